// izel library: the media host's library at a terminal (import, list,
// playlists, selection), as a person uses the player's own window.
#include <cstdio>

#include "app/commands.h"
#include "app/library_command.h"

int cmdLibrary(const std::vector<std::string>& args) {
    return libraryCommand(args, stdout, stderr);
}
