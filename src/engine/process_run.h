#pragma once

// A processing run as the user interface sees it: its state, its progress,
// and asking it to stop.

#include <cstdint>
#include <string>

struct ZelpEngine;

// The current state and run kind.
int itunesZelpProcessGetState(ZelpEngine* engine, int32_t& state, int32_t& runKind);

// State, song count, song index, a copy of the current title and the
// overall progress, 0..1: 0 when idle; the list-building fraction while the
// list is built; while processing (index + share of the current song) /
// count, the share following the song's stage: converting to WAV w2 x p,
// enhancing w2 + w3 x p, encoding w2 + w3 + w4 x p, where p is the progress
// of the host's conversion or of the enhancement pass.
int itunesZelpProcessGetProgress(ZelpEngine* engine, int32_t& state, int32_t& count, int32_t& index,
                                 std::string& title, float& progress);

// Stops a running library enumeration, then asks the run to stop (a host
// conversion in flight is abandoned, a wait for the window's answer ends)
// and waits, polling every 100 ms at most 100 times, until it is idle. OKAY
// either way. The engine's wait pump runs between the polls.
int itunesZelpProcessStop(ZelpEngine* engine);

// Waits until the worker of the current or last run has ended (running the
// wait pump meanwhile) and gives how that run ended (a ZelpRunOutcome;
// RUN_OUTCOME_NONE when there was none).
int itunesZelpProcessWait(ZelpEngine* engine, int32_t& outcome);

// How the last run ended, without waiting; RUN_OUTCOME_NONE while one runs.
int itunesZelpProcessGetOutcome(ZelpEngine* engine, int32_t& outcome);
