#pragma once

// The person's music folder, the one a first start offers to import.

#include <QString>

// XDG_MUSIC_DIR from the environment when set, else the folder the desktop's
// user-dirs.dirs names (as xdg-user-dirs writes it), else ~/Music. Empty
// when that folder does not exist, or is the home folder itself (how
// xdg-user-dirs marks a folder the person switched off).
QString musicFolder();
