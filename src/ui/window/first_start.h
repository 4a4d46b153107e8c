#pragma once

// The first start: with no media host library yet, the window creates it
// (as `izel library init` does) before the engine starts, and once the host
// is up offers to import the person's music folder.

struct ZelgState;

// Installs the host when it is not installed yet and marks the start as the
// first (ui.firstStart). False, with ui.startFailure set, when it cannot be
// installed.
bool installHostOnFirstStart(ZelgState& ui);

// On a first start, when the person has a music folder: one box offers to
// import it, and on OK the host's import runs on a worker thread behind a
// progress dialog that can be cancelled. Returns when the import has ended.
void offerMusicImport(ZelgState& ui);
