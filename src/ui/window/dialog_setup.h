#pragma once

// Connects the main window's dialog entries to the dialogs, with what each
// needs of the window and the start-up (the always-on-top switch, the wait
// frame around the engine's bit-rate change).

struct ZelgState;

void installDialogHooks(ZelgState& ui);
