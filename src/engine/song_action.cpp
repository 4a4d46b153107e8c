#include "engine/song_action.h"

#include "engine/attempt_journal.h"
#include "engine/engine_trace.h"
#include "engine/fault_points.h"
#include "engine/file_naming.h"
#include "engine/operations_store.h"
#include "engine/process_decision.h"
#include "engine/process_results.h"
#include "engine/track_presence.h"
#include "engine/zelp_engine.h"
#include "host/conversion.h"
#include "host/playlists.h"
#include "host/song_details.h"
#include "host/tracks.h"
#include "platform/file_move.h"
#include "platform/file_utils.h"
#include "platform/status.h"

std::optional<ItunesSdkMembership> zelpMembershipFor(int action) {
    switch (action) {
        case ACTION_ENHANCE_REPLACE:
            return ItunesSdkMembership::SourcePlaylists;
        case ACTION_ENHANCE_KEEP:
        case ACTION_REPLACE_ENHANCED_COPY:
            return ItunesSdkMembership::CompanionPlaylists;
        default:
            return std::nullopt;
    }
}

namespace {

#define ACTION_TRACE "      itunesZelp_ProcessIndividualSong: "

// The original is about to change: from here a crash must be finished, not
// undone, at the next start.
void journalOriginalOut(ZelpEngine* engine, const SongActionInput& in,
                        const std::string& olderCopyPath) {
    if (in.journal == nullptr)
        return;
    in.journal->phase = ATTEMPT_ORIGINAL_OUT;
    in.journal->action = in.action;
    in.journal->backupBeforeReplace = in.backupBeforeReplace;
    in.journal->matchedIds = in.matchedIds;
    in.journal->olderCopyPath = olderCopyPath;
    itunesZelpJournalWrite(engine, *in.journal);
}

int failed(ZelpEngine* engine, int n) {
    zelpFailure(engine,
                "!!!!! itunesZelp_ProcessIndividualSong - Failed [" + std::to_string(n) + "]");
    return NOT_OKAY;
}

bool deleteFile(ZelpEngine* engine, const std::string& path) {
    if (zelpFaultInjected(ZelpFault::DeleteFile, path))
        return false;
    zelpTrace(engine, ACTION_TRACE "Calling fileRemove_Wide(" + path + ")");
    return fileRemove_Wide(path, engine->traceWriter) == OKAY;
}

bool recordReplacement(ZelpEngine* engine, const SongActionInput& in,
                       const std::string& backupPath) {
    return !zelpFaultInjected(ZelpFault::Record, in.sourcePath) &&
           itunesZelpOperationsRecordReplacement(engine, backupPath, in.enhancedIds,
                                                 in.operationNumber) == OKAY;
}

// The original's file is back at its path but the library could not take
// it: the user is told which song and where its file is, so that it is
// never left out of the library unseen.
void reportOriginalOutOfLibrary(ZelpEngine* engine, const SongActionInput& in) {
    zelpFailure(engine, ACTION_TRACE "could not add " + in.sourcePath + " to the library");
    const std::string title =
        in.details != nullptr && !in.details->name.empty() ? "\"" + in.details->name + "\" " : "";
    itunesZelp_IssueMsgString(engine, ISSUE_CANNOT_PROCESS,
                              title + "is not in the library; its file is " + in.sourcePath);
}

// The original's file is back at its path but out of the library: it is
// added again with the details captured before the run touched it and the
// playlists it shared with the enhanced track (which joined them for the
// replacement). The enhanced track stays as a copy beside it. `reportFailure`
// raises the failed replacement as an issue: a run does, a start that
// finishes a crashed attempt does not when the original is back.
int putOriginalBack(ZelpEngine* engine, const SongActionInput& in, SongActionResult& out,
                    bool reportFailure = true) {
    zelpFailure(engine, ACTION_TRACE "the original could not be replaced; putting " +
                            in.sourcePath + " back into the library");
    if (reportFailure)
        itunesZelp_IssueMsgString(engine, ISSUE_REPLACE_SONG_FILE, in.sourcePath);
    if (!zelpFileThere(in.sourcePath)) {
        // The file went away by other hands: the enhanced track is the song
        // now, recorded as a replacement without a backup.
        if (!recordReplacement(engine, in, ""))
            zelpFailure(engine,
                        ACTION_TRACE "the replacement of " + in.sourcePath + " was not recorded");
        return OKAY;
    }
    TrackIds readded;
    if (itunesSdkUtilsAddSongToLibraryPlaylist(engine->host, in.sourcePath, readded) != OKAY) {
        reportOriginalOutOfLibrary(engine, in);
        out.originalIds = TrackIds{};
        out.action = ACTION_ENHANCE_KEEP;
        return OKAY;  // the file is on disk; the enhanced track is kept
    }
    if (in.details != nullptr)
        itunesSdkSetTrackInfoFromSongDetails(engine->host, readded, in.details);
    itunesSdkPlaylistsCopyMembership(engine->host, in.enhancedIds, readded,
                                     *zelpMembershipFor(ACTION_ENHANCE_REPLACE));
    out.originalIds = readded;
    out.action = ACTION_ENHANCE_KEEP;
    if (itunesZelpOperationsRecordCopy(engine, readded, in.enhancedIds, in.operationNumber) != OKAY)
        zelpFailure(engine, ACTION_TRACE "the copy of " + in.sourcePath + " was not recorded");
    return OKAY;
}

// The replacement happened but cannot be recorded. A backup that no record
// lists would be lost to restore: it goes back to the original's name and
// into the library. Without a backup the enhanced track is the song now.
int unrecordedReplacement(ZelpEngine* engine, const SongActionInput& in,
                          const std::string& backupPath, SongActionResult& out) {
    zelpFailure(engine,
                ACTION_TRACE "the replacement of " + in.sourcePath + " could not be recorded");
    int existed = 0;
    if (!backupPath.empty() &&
        fileMoveNoReplace_Wide(backupPath, in.sourcePath, existed, engine->traceWriter) == OKAY)
        return putOriginalBack(engine, in, out);
    // Either nothing was backed up or the backup cannot move back: the user
    // learns where it is.
    itunesZelp_IssueMsgString(engine, ISSUE_CANNOT_PROCESS,
                              backupPath.empty() ? in.sourcePath : backupPath);
    return OKAY;
}

// Action 2 outside a CD: the original leaves the library and moves to its
// backup name or is deleted.
int replaceOriginal(ZelpEngine* engine, const SongActionInput& in, SongActionResult& out) {
    if (!in.libraryIds.isSet())
        return NOT_OKAY;
    journalOriginalOut(engine, in, "");
    if (itunesSdkUtilsRemoveTrackFromLibrary(engine->host, in.libraryIds) != OKAY)
        return failed(engine, in.backupBeforeReplace != 0 ? 45 : 47);
    zelpCrashPoint("original-out-of-library");
    std::string backupPath;
    if (in.backupBeforeReplace != 0) {
        if (zelpFaultInjected(ZelpFault::BackupMove, in.sourcePath) ||
            itunesZelpBackupOriginal(engine, in.sourcePath, backupPath) != OKAY) {
            failed(engine, 46);
            return putOriginalBack(engine, in, out);
        }
        zelpCrashPoint("original-backed-up");
    } else if (!deleteFile(engine, in.sourcePath)) {
        failed(engine, 47);
        return putOriginalBack(engine, in, out);
    }
    if (!recordReplacement(engine, in, backupPath))
        return unrecordedReplacement(engine, in, backupPath, out);
    return OKAY;
}

// Action 3 outside a CD: the older enhanced copy leaves the library and the
// disk. A file that cannot be deleted stays where it is, and the user is
// told; the original is not touched by this action.
int replaceOlderCopy(ZelpEngine* engine, const SongActionInput& in) {
    std::string oldPath;
    int found = 0;
    if (itunesSdkGetFullpathFromIDs(engine->host, in.matchedIds, oldPath, found) != OKAY)
        return failed(engine, 48);
    if (found) {
        journalOriginalOut(engine, in, oldPath);
        if (itunesSdkUtilsRemoveTrackFromLibrary(engine->host, in.matchedIds) != OKAY)
            return failed(engine, 48);
        if (zelpFileThere(oldPath) && !deleteFile(engine, oldPath)) {
            failed(engine, 48);
            itunesZelp_IssueMsgString(engine, ISSUE_REPLACE_SONG_FILE, oldPath);
        }
    }
    if (!recordReplacement(engine, in, "")) {
        zelpFailure(engine,
                    ACTION_TRACE "the replacement of " + oldPath + " could not be recorded");
        itunesZelp_IssueMsgString(engine, ISSUE_CANNOT_PROCESS, in.sourcePath);
    }
    return OKAY;
}

}  // namespace

int itunesZelpProcess_CarryOutAction(ZelpEngine* engine, const SongActionInput& in,
                                     SongActionResult& out) {
    if (engine == nullptr)
        return NOT_OKAY;
    out.originalIds = in.sourceIds;
    out.action = in.action;
    const bool fromDisc = engine->runKind.load() == RUN_AUDIO_CD || in.extension == "CDA";
    if (in.action == ACTION_REPLACE_ENHANCED_COPY && engine->runKind.load() != RUN_AUDIO_CD)
        return replaceOlderCopy(engine, in);
    if (in.action == ACTION_ENHANCE_REPLACE && !fromDisc)
        return replaceOriginal(engine, in, out);
    // A copy beside the original (and any song from a disc, which is never
    // replaced). Nothing has changed yet, so a failing record fails the attempt.
    return itunesZelpOperationsRecordCopy(engine, in.sourceIds, in.enhancedIds, in.operationNumber);
}

namespace {

// The backup a crash left unrecorded: the newest backup name of the
// original that exists and that no record lists.
std::string unrecordedBackup(ZelpEngine* engine, const std::string& sourcePath) {
    std::string found;
    for (int n = 1; n <= 100; ++n) {
        const std::string name = sourcePath + "b" + (n > 1 ? std::to_string(n) : "");
        int listed = 0;
        if (zelpFileThere(name) &&
            itunesZelpOperationsIsListed(engine, COLUMN_ORIGINAL_SONG_FULLPATH, name, listed) ==
                OKAY &&
            listed == 0)
            found = name;
    }
    return found;
}

}  // namespace

int itunesZelpProcess_FinishInterruptedAction(ZelpEngine* engine, const AttemptJournal& journal) {
    if (engine == nullptr)
        return NOT_OKAY;
    SongActionInput in;
    in.sourceIds = journal.sourceIds;
    in.matchedIds = journal.matchedIds;
    in.enhancedIds = journal.enhancedIds;
    in.sourcePath = journal.sourcePath;
    in.action = journal.action;
    in.backupBeforeReplace = journal.backupBeforeReplace;
    SongActionResult out;
    if (journal.action == ACTION_REPLACE_ENHANCED_COPY) {
        if (zelpFileThere(journal.olderCopyPath))
            deleteFile(engine, journal.olderCopyPath);
        return recordReplacement(engine, in, "") ? OKAY : NOT_OKAY;
    }
    // The original back in the library is the recovery done: the next run
    // has nothing to report about it.
    if (zelpFileThere(journal.sourcePath))
        return putOriginalBack(engine, in, out, false);
    const std::string backup =
        journal.backupBeforeReplace != 0 ? unrecordedBackup(engine, journal.sourcePath) : "";
    return recordReplacement(engine, in, backup) ? OKAY : NOT_OKAY;
}
