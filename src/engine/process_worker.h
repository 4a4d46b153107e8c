#pragma once

// The processing run's worker: builds the list of songs of the run's kind,
// checks the disk space, and enhances the songs one after the other, giving
// each up to four attempts.

#include <vector>

#include "host/host_types.h"

struct ZelpEngine;

// Stores the run kind and starts the worker thread (which is not waited
// for). Start a run only while the engine is idle.
int itunesZelpProcessStart(ZelpEngine* engine, int runKind);

// The worker's routine: the whole run, ending with the processing-finished
// message. NOT_OKAY at a failure point (the run then ends without it).
int itunesZelp_ProcessTasks(ZelpEngine* engine);

// The songs of the run's kind whose action is 1, 2 or 3. A stop request
// gives an empty list; a CD run raises issue 11 without tracks and issue 12
// when none is left to enhance.
int itunesZelpProcess_CreateListOfSongToProcess(ZelpEngine* engine,
                                                std::vector<ProcessListEntry>& list);
