#pragma once

// Playing the songs of the last run to compare them: the enhanced version
// and, when it was kept, the original, switching from one to the other at
// the same playing position. The engine remembers the file it last started;
// the playback window calls these from its own thread only.

#include <cstdint>

struct ZelpEngine;

// Versions of a last processed entry.
enum ZelpCompareVersion : int32_t { COMPARE_ORIGINAL = 1, COMPARE_ENHANCED = 2 };

// Plays `version` of last processed entry `index`. When the player is
// playing the entry's other version, the chosen one starts where that one
// is; otherwise from the start. An entry without an original (replaced
// without a kept file) plays its enhanced file for both versions.
int itunesZelpComparePlay(ZelpEngine* engine, int32_t index, int32_t version);

// Stops our file (pause, back to the start) when it is the current track,
// and forgets it.
int itunesZelpCompareStop(ZelpEngine* engine);

// Called every 100 ms: stops our file one second before its end, so the
// player does not go on to another song.
int itunesZelpCompareCheck(ZelpEngine* engine);

// `version` the remembered version while our file plays, else 0; `index`
// the remembered entry.
int itunesZelpCompareIsPlaying(ZelpEngine* engine, int32_t& version, int32_t& index);
