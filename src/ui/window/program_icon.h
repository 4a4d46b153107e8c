#pragma once

// The program's icon for its windows: the desktop theme's "izel" when one is
// installed, else the picture in the data folder's Icons folder.

#include <QIcon>

QIcon programIcon();
