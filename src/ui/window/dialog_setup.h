#pragma once

// Connects the main window's dialog entries to the dialogs, with what each
// needs of the window and the start-up (the always-on-top switch, the wait
// frame around the engine's bit-rate change).

struct ZelgState;

void installDialogHooks(ZelgState& ui);

// Changes the bit rate the host encodes at, with the host's restart (the
// window keeps handling the engine's messages meanwhile). A host that will
// not quit keeps the old rate and says so; a host that does not come back
// ends the program. True when the new rate is in use.
bool changeHostBitRate(ZelgState& ui, int bitWidth);
