#pragma once

// Playing the songs of the last run to compare them: the enhanced version
// and, when it was kept, the original, switching from one to the other at
// the same playing position. The player remembers the file it last started;
// the playback window owns one and calls it from its own thread only.

#include <cstdint>
#include <string>

struct ZelpEngine;

// Versions of a last processed entry.
enum ZelpCompareVersion : int32_t { COMPARE_ORIGINAL = 1, COMPARE_ENHANCED = 2 };

// The file the player last started: its path (empty when none), its length,
// the last processed entry it belongs to and which version it is.
struct ComparePlayback {
    std::string path;
    int durationMs = 0;
    int32_t index = 0;
    int32_t version = 0;
};

class ComparePlayer {
  public:
    explicit ComparePlayer(ZelpEngine* engine) : engine_(engine) {}

    // Plays `version` of last processed entry `index`. When the player is
    // playing the entry's other version, the chosen one starts where that
    // one is; otherwise from the start. An entry without an original
    // (replaced without a kept file) plays its enhanced file for both.
    int play(int32_t index, int32_t version);
    // Stops our file (pause, back to the start) when it is the current
    // track, and forgets it.
    int stop();
    // Called every 100 ms: stops our file one second before its end, so the
    // player does not go on to another song.
    int check();
    // `version` the remembered version while our file plays, else 0;
    // `index` the remembered entry.
    int isPlaying(int32_t& version, int32_t& index) const;

    const ComparePlayback& record() const { return record_; }

  private:
    ZelpEngine* engine_;
    ComparePlayback record_;
};
