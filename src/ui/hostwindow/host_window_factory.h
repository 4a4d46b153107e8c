#pragma once

// The application's entry to the media host's own window.

#include <cstdio>

namespace hostwindow {

// Registers the host window with the media host (hostSetWindowFactory): from
// then on every bring-up of the host opens its window, on the thread of the
// QApplication (which must exist by then). Closing the window quits the host.
void registerHostWindowFactory();

// `izel library window`: brings the host up with its window alone and runs a
// QApplication until the window is closed (which quits the host). 0 when the
// window ran, 1 when there is no display or the host cannot start (the reason
// goes to `err`).
int runHostWindowAlone(std::FILE* err);

}  // namespace hostwindow
