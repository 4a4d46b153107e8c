#pragma once

// Creating the engine when the main window is made, and tearing it down when
// the window closes.

class Clock;
class CSlout;
class MessageWindow;
struct ZelpEngine;

// The engine's version, as the start-up trace names it.
inline constexpr double kZelpEngineVersion = 1.131;

// Builds the engine: registers the run's two window messages; with
// `patchPreferences` backs up the host's preferences file and writes the
// encoder settings for the configured bit width into it; connects to the
// host (`hostStartMode` 0, 1 or 2 as the host bridge takes it; any other
// value skips the connection), telling in `hostStarted` whether the host had
// to be started; creates the enhancement object with the program's levels;
// opens the operations store. On failure nothing that was made is kept.
// `clock` paces the host connection's waits (null: the system clock).
int itunesZelpInit(ZelpEngine*& engine, int hostStartMode, CSlout* traceOn, int patchPreferences,
                   MessageWindow* window, int& hostStarted, CSlout* traceWriter,
                   Clock* clock = nullptr);

// Tears the engine down: disconnects from the host (quitting it when asked),
// lets go of the enhancement object and the lists, puts the preferences file
// back, closes the operations store and frees the engine (null afterwards).
// When the store cannot be closed the engine is kept and the answer is
// NOT_OKAY. A run still going is stopped and its worker waited for first;
// stop the selection watcher before.
int itunesZelpShutdown(ZelpEngine*& engine, int quitItunes);

// The bit rate chosen in the options while the program runs: stores it and,
// when it differs from the stored one, quits the host deliberately (the
// window does not take that quit as its own end), rewrites the encoder
// preferences and brings the host up again with its events. `changed` is 1
// when the bit rate was new. Refused (NOT_OKAY, nothing changed) while a run
// is active, which the host must not be pulled from under.
int itunesZelpChangeBitRate(ZelpEngine* engine, int bitWidth, int& changed);
