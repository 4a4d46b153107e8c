#pragma once

// The stages one attempt at a song goes through, in order: the run's
// settings, the song and its details, decoding it to WAV, taking the WAV out
// of the library, the enhancement pass, encoding and importing the result,
// the move beside the song, the new library track, its details, its checks,
// its playlists, and the action on the original. Each stage writes the
// journal entry of what it is about to make and of what it made.

#include <cstdint>
#include <string>

#include "engine/attempt_journal.h"
#include "host/host_types.h"

struct SongDetails;
struct ZelpEngine;

// The settings one attempt works with, read once at its start.
struct AttemptSettings {
    int replaceOriginal = 0;
    int format = 0;
    int bitWidth = 0;
    int appendFlag = 0;
    std::string appendText;
    int keepOriginalPath = 0;
    int backupBeforeReplace = 0;
};

// What the song is and where it lies.
struct SourceSong {
    TrackIds ids;
    int32_t action = 0;
    TrackIds matchedIds;
    std::string extension, title, artist, album;
    std::string folder, fileName, baseName;
};

// One attempt at the list entry `index`: what it was given, what it has
// made so far, and its journal.
struct SongAttempt {
    ZelpEngine* engine = nullptr;
    int32_t index = 0;
    int operationNumber = 0;
    SongDetails* details = nullptr;  // the original's details, captured here

    std::string workFolder;
    AttemptSettings settings;
    SourceSong song;
    std::string sourcePath;

    // What the attempt has made. The WAV's and the enhanced track's ids and
    // the WAV's path go back to the caller, which cleans up a failed attempt.
    TrackIds wavIds, importedIds, enhancedIds;
    std::string wavPath, wavFolder, newPath;
    int wavSeconds = 0;

    AttemptJournal journal;

    bool ended = false;  // a stage ended the attempt early (a stop)
    int done = 0;        // the song was enhanced and recorded
    int runEnded = 0;    // the enhanced track failed its checks
};

// Runs the stages in order until one fails or ends the attempt: OKAY when
// the attempt got through (see `done`) or was stopped and cleaned up.
int itunesZelpRunSongStages(SongAttempt& attempt);
