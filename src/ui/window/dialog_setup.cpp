#include "ui/window/dialog_setup.h"

#include <QApplication>
#include <string>

#include "engine/engine_lifecycle.h"
#include "platform/status.h"
#include "platform/trace_log.h"
#include "ui/dialogs/options_dialog.h"
#include "ui/window/main_window.h"
#include "ui/window/zelg_startup.h"
#include "ui/window/zelg_state.h"

namespace {

void trace(ZelgState& ui, const std::string& line) {
    if (ui.traceOn && ui.trace)
        ui.trace->MessageW(1, line);
}

// The engine waits for the host to end and to come back; the window keeps
// handling the engine's messages meanwhile.
bool changeBitRate(ZelgState& ui, int bitWidth) {
    const ZelgBusyScope busy(ui);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    int changed = 0;
    const bool done = itunesZelpChangeBitRate(ui.engine, bitWidth, changed) == OKAY;
    QApplication::restoreOverrideCursor();
    if (!done)
        trace(ui, "itunesZelgOptions: the bit rate could not be changed to " +
                      std::to_string(bitWidth));
    return done;
}

void openOptions(ZelgState& ui) {
    if (ui.engine == nullptr || ui.mainWindow == nullptr)
        return;
    OptionsDialog::Actions actions;
    actions.applyAlwaysOnTop = [&ui](bool onTop) { ui.mainWindow->applyAlwaysOnTop(onTop); };
    actions.changeBitRate = [&ui](int bitWidth) { return changeBitRate(ui, bitWidth); };
    OptionsDialog dialog(ui.engine, std::move(actions), ui.mainWindow);
    dialog.exec();
}

}  // namespace

void installDialogHooks(ZelgState& ui) {
    DialogHooks& hooks = ui.mainWindow->dialogs();
    hooks.options = [&ui] { openOptions(ui); };
}
