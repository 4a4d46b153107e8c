// izel (without a command) and izel gui: the iZEL window.
#include <cstdio>
#include <cstdlib>

#include "app/commands.h"
#include "app/exit_codes.h"
#include "ui/window/zelg_startup.h"

namespace {

bool set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// A window needs a display (or a platform chosen for Qt, such as
// offscreen); without one Qt would abort the program.
bool displayAvailable() {
    return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

}  // namespace

int cmdGui(int argc, char** argv, bool asked) {
    if (!displayAvailable()) {
        std::fputs(
            "izel: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not "
            "set); give a command to work at the terminal\n",
            stderr);
        return asked ? kExitCannotStart : kExitUsage;
    }
    return itunesZelgRunApplication(argc, argv);
}
