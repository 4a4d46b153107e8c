#pragma once

// The journal of the song being enhanced: what the attempt has made so far
// (tracks, files) and how far the original has been changed. It is written
// at each step that touches a file or the library and removed when the
// attempt is over, so that after a crash the next start can finish or undo
// what the crash interrupted: nothing of the attempt is left behind, and the
// original song is never lost.
//
// It lives beside the operations store as "attempt.journal", a few lines of
// "key=value" written by an atomic replace.

#include <cstdint>
#include <string>

#include "host/host_types.h"

struct ZelpEngine;

// How far the original has been changed.
enum ZelpAttemptPhase : int32_t {
    ATTEMPT_WORKING = 1,       // the original is untouched
    ATTEMPT_ORIGINAL_OUT = 2,  // the original (or older copy) may have left the library
};

struct AttemptJournal {
    int32_t phase = ATTEMPT_WORKING;
    int32_t action = 0;
    int backupBeforeReplace = 0;
    TrackIds sourceIds, wavIds, importedIds, enhancedIds, matchedIds;
    std::string sourcePath, wavPath, movedPath, olderCopyPath;
};

// Writes the journal (replacing the last one). A journal that cannot be
// written is traced; the attempt goes on.
void itunesZelpJournalWrite(ZelpEngine* engine, const AttemptJournal& journal);
// Removes the journal: the attempt is over.
void itunesZelpJournalClear(ZelpEngine* engine);
// Reads the journal; NOT_OKAY when there is none (or it cannot be read).
int itunesZelpJournalRead(ZelpEngine* engine, AttemptJournal& journal);

// At start: finishes or undoes the attempt a crash interrupted, then
// removes the journal. Needs the host and the operations store.
int itunesZelpJournalRecover(ZelpEngine* engine);
