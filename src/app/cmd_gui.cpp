// izel (without a command) and izel gui: the iZEL window.
#include "app/commands.h"
#include "ui/window/zelg_startup.h"

int cmdGui(int argc, char** argv) {
    return itunesZelgRunApplication(argc, argv);
}
