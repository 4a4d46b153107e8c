// izel library: the media host's library at a terminal (import, list,
// playlists, selection), as a person uses the player's own window; and
// `izel library window`, that window itself.
#include <cstdio>

#include "app/commands.h"
#include "app/left_preferences.h"
#include "app/library_command.h"
#include "ui/hostwindow/host_window_factory.h"

int cmdLibrary(const std::vector<std::string>& args) {
    restoreLeftPreferences(stderr);
    if (args.size() == 1 && args[0] == "window")
        return hostwindow::runHostWindowAlone(stderr);
    return libraryCommand(args, stdout, stderr);
}
