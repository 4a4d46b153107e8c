#pragma once

// Handing an address or a file to the desktop: the user's browser or viewer
// through xdg-open, started with the address as its one argument (never
// through a shell, so no character of the address can change the command).

#include <QString>

// Starts `xdg-open <target>` detached; false when it could not be started.
bool desktopOpen(const QString& target);
