#pragma once

// The journal of the song being enhanced: what the attempt has made or is
// about to make (tracks, files, folders) and how far the original has been
// changed. It is written ahead of each step that creates a file or a track,
// naming what is about to exist, and again after it with what came of it;
// it is removed when the attempt is over. After a crash the next start
// finishes or undoes everything it names: nothing of the attempt is left
// behind, and the original song is never lost.
//
// The host names a conversion's new file itself, so ahead of a conversion
// the journal holds the host's folder for it and the names already there:
// any other file in that folder is the conversion's.
//
// It lives beside the operations store as "attempt.journal", a few lines of
// "key=value" written by an atomic replace that is flushed to disk.

#include <cstdint>
#include <string>
#include <vector>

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
    // The conversion under way: the host's folder for its new file (empty:
    // none) and the names that were in it before the conversion started.
    std::string conversionFolder;
    std::vector<std::string> conversionListing;
    // Folders the attempt's conversions created, deepest first: removed
    // when the attempt ends if they are empty.
    std::vector<std::string> createdFolders;
};

// Ahead of a conversion into `folder`: notes the folder, the names in it and
// the folders up to the media folder that do not exist yet, and writes the
// journal.
void itunesZelpJournalConversionAhead(ZelpEngine* engine, AttemptJournal& journal,
                                      const std::string& folder);
// The conversion's result is written: the folder's listing is no longer
// needed (the caller writes the journal with the result).
void itunesZelpJournalConversionDone(AttemptJournal& journal);

// Writes the journal (replacing the last one). A journal that cannot be
// written is traced; the attempt goes on.
void itunesZelpJournalWrite(ZelpEngine* engine, const AttemptJournal& journal);
// Removes the journal: the attempt is over. Folders it names as created and
// that are empty go with it.
void itunesZelpJournalClear(ZelpEngine* engine);
// Reads the journal; NOT_OKAY when there is none (or it cannot be read).
int itunesZelpJournalRead(ZelpEngine* engine, AttemptJournal& journal);

// At start: finishes or undoes the attempt a crash interrupted, then
// removes the journal. Needs the host and the operations store.
int itunesZelpJournalRecover(ZelpEngine* engine);
