#pragma once

// Before a command brings the media host up on its own (`izel library ...`,
// the host's window): a preferences backup that an iZEL run which did not
// end left behind is put back first, so the host reads the user's own
// encoder settings and not the run's. Only while no copy of iZEL works on
// the same data: a running copy's backup is its own, and it puts it back
// itself when it ends. `err` hears when the backup cannot be put back.
#include <cstdio>

void restoreLeftPreferences(std::FILE* err);
