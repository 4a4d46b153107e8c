#include "ui/window/zelg_state.h"

#include "platform/trace_log.h"
#include "ui/window/web_services.h"

ZelgState::ZelgState() = default;

ZelgState::~ZelgState() {
    // Shutdown joins the watcher; a state dropped without it (a test, a
    // start that never got so far) must not end the process.
    if (watcher.joinable())
        watcher.join();
}

void zelgTrace(ZelgState& ui, const std::string& line) {
    if (ui.traceOn && ui.trace)
        ui.trace->MessageW(1, line);
}
