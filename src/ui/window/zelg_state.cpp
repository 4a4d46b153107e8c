#include "ui/window/zelg_state.h"

#include "platform/trace_log.h"
#include "ui/window/web_services.h"

ZelgState::ZelgState() = default;

ZelgState::~ZelgState() {
    // Shutdown joins the watcher; a state dropped without it (a test, a
    // start that never got so far, a driver giving up) must neither end the
    // process nor wait for ever: the thread ends after its current pass.
    watcherRunning.store(0);
    if (watcher.joinable())
        watcher.join();
}

void zelgTrace(ZelgState& ui, const std::string& line) {
    if (ui.traceOn && ui.trace)
        ui.trace->MessageW(1, line);
}
