#pragma once

// The last step of a song's enhancement: keeping the original beside its
// enhanced copy, replacing it (with or without a backup), or replacing an
// older enhanced copy, and recording what was done.
//
// Once the original has left the library or its file has been moved or
// deleted, no failure may send the attempt to the clean-up (which removes
// the enhanced track): the song would be in neither version. From there on
// every failure is recovered here: the original is put back into the library
// with its details and playlists and the enhanced track stays as a copy, or,
// where the original can no longer come back, the enhanced track stays as
// the song's version; the window is told with issue 1 ("Unable to replace
// song file") or 15 ("Unable to process song."), and no backup file is left
// that the operations store does not list.

#include <cstdint>
#include <optional>
#include <string>

#include "host/host_types.h"
#include "host/playlists.h"

struct AttemptJournal;
struct SongDetails;
struct ZelpEngine;

// The song whose original is kept, replaced or backed up, with the enhanced
// track that takes its place.
struct SongActionInput {
    TrackIds sourceIds;      // the song as the run's list names it
    TrackIds libraryIds;     // its entry in the main library (unset: none)
    TrackIds matchedIds;     // action 3: the older enhanced copy
    TrackIds enhancedIds;    // the new, validated enhanced track
    std::string sourcePath;  // the original's file
    std::string extension;   // the original's extension, upper-case
    int32_t action = 0;      // 1 keep, 2 replace, 3 replace an older copy
    int backupBeforeReplace = 0;
    int operationNumber = 0;
    SongDetails* details = nullptr;     // the original's details, to re-apply
    AttemptJournal* journal = nullptr;  // written before the original is touched
};

// What became of the song.
struct SongActionResult {
    TrackIds originalIds;  // the original's ids for the result list
    int32_t action = 0;    // the action as carried out (1 when a replace fell back)
};

// OKAY when the song is done (possibly after a recovery, which the window
// was told of); NOT_OKAY only while the original is untouched, so that the
// attempt may be cleaned up and retried.
int itunesZelpProcess_CarryOutAction(ZelpEngine* engine, const SongActionInput& in,
                                     SongActionResult& out);

// At start, after a crash while the original was being replaced: the step
// the crash interrupted is finished as far as the files on disk allow (a
// backup or a deleted original is recorded; an original still at its place
// goes back into the library), or undone when the original never left.
// The playlists an enhanced track joins for an action: a replacement
// (ACTION_ENHANCE_REPLACE) the song's own, a kept original or a replaced
// enhanced copy their companions; none for any other number.
std::optional<ItunesSdkMembership> zelpMembershipFor(int action);

int itunesZelpProcess_FinishInterruptedAction(ZelpEngine* engine, const AttemptJournal& journal);
