#include "ui/window/host_window_hook.h"

#include "ui/window/zelg_state.h"

void registerHostWindowFactory(ZelgState& ui) {
    // The media host's window registers its factory here
    // (hostSetWindowFactory from mediahost/api/host.h).
    (void)ui;
}
