#pragma once

// The selection watcher thread: analyses the host's selection every 100 ms
// for the life of the window, until the engine is asked to stop it.

struct ZelgState;

// Sets the watcher flag and starts the thread.
void startSelectionWatcher(ZelgState& ui);
// Asks the watcher to stop and waits for it, checking every 100 ms for about
// 10 seconds; the thread is then joined (it ends after its current pass).
void stopSelectionWatcher(ZelgState& ui);
