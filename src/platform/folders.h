#pragma once

#include <string>

// The per-user and shared folders the system works in, from the XDG base
// directory variables. Each answers the folder with a trailing '/', or
// NOT_OKAY when it cannot be determined (no variable and no home folder).

// $XDG_DATA_HOME, default ~/.local/share/ (local application data).
int platformGetLocalAppDataFolder(std::string& folder);
// $XDG_CONFIG_HOME, default ~/.config/ (roaming application data).
int platformGetRoamingAppDataFolder(std::string& folder);
// The first folder of $XDG_DATA_DIRS, default /usr/local/share/ (common
// application data).
int platformGetCommonAppDataFolder(std::string& folder);
// $TMPDIR, default /tmp/ (the temporary folder).
int platformGetTempFolder(std::string& folder);
