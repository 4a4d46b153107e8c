#pragma once

// The selection analysis: what pressing the enhance button would do with the
// songs selected in the host (or its current track). The selection watcher
// thread runs one pass every 100 ms; the user interface reads the results
// once the changed-query reports new ones. While a pass rebuilds the results
// every query answers empty.

#include <cstdint>
#include <string>

struct ZelpEngine;

// Kinds of itunesZelpSelectionGetCount.
enum ZelpSelectionCountKind : int {
    SELECTION_COUNT_SELECTED = 1,
    SELECTION_COUNT_TO_PROCESS = 2,
    SELECTION_COUNT_NOT_PROCESSABLE = 3,
};

// One pass: rebuilds the results when a run has finished since the last
// rebuild or when the selection differs from the analysed one. Nothing
// selected and nothing playing empties the results: a run never enhances
// songs the person no longer sees selected. NOT_OKAY when the pass gave up
// (a failing host call or settings read); the next pass tries again.
int itunesZelpAnalyseSelection(ZelpEngine* engine);

// flag: 0 while a rebuild runs; otherwise 1 when results were rebuilt since
// the last time this answered 1 (asking clears it).
int itunesZelpSelectionChanged(ZelpEngine* engine, int& flag);

// kind 1 the number of analysed songs, 2 those to process, 3 those that
// cannot be processed; 0 while a rebuild runs. NOT_OKAY for another kind.
int itunesZelpSelectionGetCount(ZelpEngine* engine, int kind, int& count);

// The number of analysed songs with each of the actions 1 to 12 and 14; all 0
// while a rebuild runs.
int itunesZelpSelectionGetReasonCounts(ZelpEngine* engine, int& count1, int& count2, int& count3,
                                       int& count4, int& count5, int& count6, int& count7,
                                       int& count8, int& count9, int& count10, int& count11,
                                       int& count12, int& count14);

// The number of analysed songs refused for their format or sample rate (an
// action 6 or 12) that the setting "Enhance other formats" would take; 0
// while a rebuild runs.
int itunesZelpSelectionGetOtherFormatsCount(ZelpEngine* engine, int& count);

// Title, artist and album (each at most 511 characters) and the action of the
// analysed song at `index` (from 0), as the analysis found them (read from
// memory: the host is not asked). Empty texts and action 0 while a rebuild
// runs; NOT_OKAY for an index outside the results or a song the host could
// not name when it was analysed.
int itunesZelpSelectionGetSong(ZelpEngine* engine, int index, std::string& title,
                               std::string& artist, std::string& album, int& action);

// serial: changes whenever the analysed selection becomes another one (the
// person selected other songs), but not when a finished run has the same
// songs decided again.
int itunesZelpSelectionGetSerial(ZelpEngine* engine, int32_t& serial);

// Asks the selection watcher to stop.
int itunesZelpStopSelectionWatcher(ZelpEngine* engine);
// flag: 1 once the watcher was asked to stop.
int itunesZelpSelectionWatcherStopped(ZelpEngine* engine, int& flag);
