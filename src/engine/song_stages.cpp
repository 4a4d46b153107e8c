#include "engine/song_stages.h"

#include <mutex>

#include "audio/process_wav.h"
#include "engine/engine_trace.h"
#include "engine/fault_points.h"
#include "engine/finish_song.h"
#include "engine/process_decision.h"
#include "engine/process_results.h"
#include "engine/settings.h"
#include "engine/song_action.h"
#include "engine/song_pipeline.h"
#include "engine/work_folder.h"
#include "engine/zelp_engine.h"
#include "host/conversion.h"
#include "host/playlists.h"
#include "host/song_details.h"
#include "host/tracks.h"
#include "platform/file_utils.h"
#include "platform/settings_paths.h"
#include "platform/status.h"

namespace {

// The failure line of point `n`, and NOT_OKAY.
int failed(ZelpEngine* engine, int n) {
    zelpFailure(engine,
                "!!!!! itunesZelp_ProcessIndividualSong - Failed [" + std::to_string(n) + "]");
    return NOT_OKAY;
}

void setStage(ZelpEngine* engine, int stage) {
    processWavResetProgress(engine->enhancer);
    itunesSdkResetConversionProgress(engine->host);
    engine->stage.store(stage);
}

// The file name without its extension.
std::string baseNameOf(const std::string& fileName) {
    const size_t dot = fileName.find_last_of('.');
    return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

// The announcement of a main call, when the trace log is on.
void announce(ZelpEngine* engine, const std::string& call) {
    zelpTrace(engine, "      itunesZelp_ProcessIndividualSong: Calling " + call);
}

bool stopRequested(const SongAttempt& a) {
    return a.engine->stopRequested.load() != 0;
}

// Removes what a failed attempt encoded before the enhanced track exists:
// the imported track with its file, or the file already moved beside the
// song. The clean-up knows neither.
void dropImported(ZelpEngine* engine, const TrackIds& importedIds, const std::string& movedPath) {
    if (importedIds.isSet())
        itunesZelpProcess_RemoveSongFromItunesAndDisk(engine, importedIds);
    if (!movedPath.empty())
        fileRemove_Wide(movedPath, engine->traceWriter);
}

// Ahead of a conversion: the host's folder for the new file of a track with
// this artist and album (both empty: a file's), and what it holds now.
void journalConversionAhead(SongAttempt& a, const std::string& artist, const std::string& album) {
    std::string folder;
    if (itunesSdkGetConversionFolder(a.engine->host, artist, album, folder) == OKAY)
        itunesZelpJournalConversionAhead(a.engine, a.journal, folder);
    else
        itunesZelpJournalWrite(a.engine, a.journal);
}

// After a stop request: cleans up and ends the attempt (not done).
int stopAttempt(SongAttempt& a, const char* point) {
    a.ended = true;
    if (itunesZelp_ProcessCleanUp(a.engine, a.wavIds, a.enhancedIds, &a.wavPath) == OKAY)
        return OKAY;
    zelpFailure(a.engine, std::string("!!!!! itunesZelp_ProcessIndividualSong ") + point +
                              " - itunesZelp_ProcessCleanUp((" + zelpIdsText(a.wavIds) + "),(" +
                              zelpIdsText(a.enhancedIds) + "), " + a.wavPath + ")");
    return NOT_OKAY;
}

int readSettings(ZelpEngine* engine, AttemptSettings& s) {
    if (itunesZelpSettingsGetRemoveOriginal(engine, s.replaceOriginal) != OKAY)
        return failed(engine, 6);
    if (itunesZelpSettingsGetConversionFormat(engine, s.format) != OKAY)
        return failed(engine, 8);
    if (itunesZelpSettingsGetConversionBitWidth(engine, s.bitWidth) != OKAY)
        return failed(engine, 9);
    if (itunesZelpSettingsGetAppendingTrackNameString(engine, s.appendFlag, s.appendText) != OKAY)
        return failed(engine, 10);
    if (itunesZelpSettingsGetKeepOriginalPath(engine, s.keepOriginalPath) != OKAY)
        return failed(engine, 11);
    if (itunesZelpSettingsGetBackupBeforeReplace(engine, s.backupBeforeReplace) != OKAY)
        return failed(engine, 12);
    return OKAY;
}

// The song the run's list names at `index`.
int takeListEntry(SongAttempt& a) {
    std::lock_guard<std::mutex> lock(a.engine->runMutex);
    const auto& list = a.engine->processingList;
    if (a.index < 0 || static_cast<size_t>(a.index) >= list.size())
        return failed(a.engine, 14);
    const ProcessListEntry& entry = list[static_cast<size_t>(a.index)];
    a.song.ids = entry.ids;
    a.song.action = entry.action;
    a.song.matchedIds = entry.matchedIds;
    return OKAY;
}

int describeSource(ZelpEngine* engine, SourceSong& song, std::string& sourcePath) {
    int found = 0;
    if (itunesSdkGetSongFileExtension(engine->host, song.ids, song.extension, found) != OKAY)
        return failed(engine, 15);
    if (!found)
        return failed(engine, 16);
    if (itunesSdkGetSongBasicInfo(engine->host, song.ids, song.title, song.artist, song.album) !=
        OKAY)
        return failed(engine, 17);
    {
        std::lock_guard<std::mutex> lock(engine->runMutex);
        engine->currentTitle = song.title;
    }
    zelpTrace(engine, "****** itunesZelp_ProcessIndividualSong: Song Basic Info\nTitle: " +
                          song.title + "\nArtist:" + song.artist + "\nAlbum:" + song.album);
    zelpTrace(engine, "      itunesZelp_ProcessIndividualSong: Action/Reason: " +
                          std::to_string(song.action));
    if (itunesSdkGetFullpathFromIDs(engine->host, song.ids, sourcePath, found) != OKAY)
        return failed(engine, 18);
    zelpTrace(engine, "****** itunesZelp_ProcessIndividualSong: Song Fullpath: " + sourcePath);
    if (!found)
        return failed(engine, 19);
    if (fileSplitFullpath_Wide(sourcePath, song.folder, song.fileName) != OKAY)
        return failed(engine, 20);
    song.baseName = baseNameOf(song.fileName);
    if (song.baseName.empty())
        return failed(engine, 21);
    return OKAY;
}

// The stages, in the order they run.

// The run's folder and settings, read once for the attempt.
int readRunSettings(SongAttempt& a) {
    if (a.engine->host == nullptr)
        return failed(a.engine, 2);
    if (itunesZelpGetWorkFolder(a.engine, a.workFolder) != OKAY)
        return failed(a.engine, 3);
    return readSettings(a.engine, a.settings);
}

// Stage 1: the song, where it lies and its details; the journal starts.
int prepareSong(SongAttempt& a) {
    setStage(a.engine, 1);
    a.wavIds = TrackIds{};
    a.enhancedIds = TrackIds{};
    if (takeListEntry(a) != OKAY || describeSource(a.engine, a.song, a.sourcePath) != OKAY)
        return NOT_OKAY;
    a.journal.sourceIds = a.song.ids;
    a.journal.sourcePath = a.sourcePath;
    a.journal.action = a.song.action;
    zelpTrace(a.engine, "      itunesZelp_ProcessIndividualSong: Calling itunesSdkGetSongDetails(" +
                            zelpIdsText(a.song.ids) + ")");
    if (itunesSdkGetSongDetails(a.engine->host, a.song.ids, a.workFolder, a.details) != OKAY)
        return failed(a.engine, 22);
    return OKAY;
}

// Stage 2: the host decodes the song to a WAV file and its library track.
int decodeToWav(SongAttempt& a) {
    setStage(a.engine, 2);
    journalConversionAhead(a, a.song.artist, a.song.album);
    zelpCrashPoint("wav-ahead");
    announce(a.engine, "itunesZelpProcess_ConvertToWAVAndImport(" + zelpIdsText(a.song.ids) + ")");
    if (itunesZelpProcess_ConvertToWAVAndImport(a.engine, a.song.ids, a.wavIds) != OKAY)
        return failed(a.engine, 24);
    zelpCrashPoint("wav-converted");
    a.journal.wavIds = a.wavIds;
    itunesZelpJournalWrite(a.engine, a.journal);
    zelpCrashPoint("wav-imported");
    if (stopRequested(a))
        return stopAttempt(a, "[24a]");
    return OKAY;
}

// The WAV's file, its length, and its track out of the library (the file
// stays for the clean-up).
int takeWavOutOfLibrary(SongAttempt& a) {
    int found = 0;
    if (itunesSdkGetFullpathFromIDs(a.engine->host, a.wavIds, a.wavPath, found) != OKAY || !found)
        return failed(a.engine, 26);
    std::string wavFileName;
    if (fileSplitFullpath_Wide(a.wavPath, a.wavFolder, wavFileName) != OKAY)
        return failed(a.engine, 27);
    a.journal.wavPath = a.wavPath;
    itunesZelpJournalConversionDone(a.journal);  // the WAV is named by its ids and path
    itunesZelpJournalWrite(a.engine, a.journal);
    if (a.engine->runKind.load() == RUN_AUDIO_CD)
        a.song.baseName = baseNameOf(wavFileName);  // a CD track's name is its WAV's
    zelpTrace(a.engine, "      itunesZelp_ProcessIndividualSong: Calling itunesSdkGetSongLength(" +
                            zelpIdsText(a.wavIds) + ")");
    if (itunesSdkGetSongLength(a.engine->host, a.wavIds, a.wavSeconds) != OKAY)
        return NOT_OKAY;
    announce(a.engine, "itunesSdkUtilsRemoveTrackFromLibrary(" + zelpIdsText(a.wavIds) + ")");
    if (itunesSdkUtilsRemoveTrackFromLibrary(a.engine->host, a.wavIds) != OKAY)
        return failed(a.engine, 30);
    a.wavIds = TrackIds{};
    zelpCrashPoint("wav-out-of-library");
    return OKAY;
}

// Stage 3: the enhancement pass over the WAV.
int enhanceWav(SongAttempt& a) {
    setStage(a.engine, 3);
    announce(a.engine, "itunesZelpProcess_EnhanceSong(" + a.wavPath + ")");
    if (itunesZelpProcess_EnhanceSong(a.engine, a.wavPath) != OKAY) {
        if (stopRequested(a))
            return stopAttempt(a, "[32b]");
        return failed(a.engine, 32);
    }
    zelpCrashPoint("wav-enhanced");
    if (stopRequested(a))
        return stopAttempt(a, "[32a]");
    return OKAY;
}

// Stage 4: the host encodes the enhanced WAV and imports it; the WAV goes.
int encodeAndImport(SongAttempt& a) {
    setStage(a.engine, 4);
    journalConversionAhead(a, "", "");  // a file's conversion
    zelpCrashPoint("encode-ahead");
    announce(a.engine, "itunesZelpProcess_ConvertAndImport(" + a.wavPath + ")");
    if (itunesZelpProcess_ConvertAndImport(a.engine, a.wavPath, a.wavSeconds, a.settings.format,
                                           a.importedIds) != OKAY) {
        dropImported(a.engine, a.importedIds, "");
        return failed(a.engine, 35);
    }
    zelpCrashPoint("encoded");
    // The listing stays until the encoded file has moved: it names the file
    // (whose path the journal does not hold) even once its track is gone.
    a.journal.importedIds = a.importedIds;
    itunesZelpJournalWrite(a.engine, a.journal);
    zelpCrashPoint("encoded-and-imported");
    if (fileRemove_Wide(a.wavPath, a.engine->traceWriter) != OKAY) {
        dropImported(a.engine, a.importedIds, "");
        return failed(a.engine, 36);
    }
    return OKAY;
}

// The encoded file moves beside the song under the enhanced name, else
// beside the WAV. A CD track's folder is the disc's, which takes no files
// (here it is the host's folder of track files, removed when the disc goes
// out): its copy goes beside the WAV at once.
int moveBesideSong(SongAttempt& a) {
    const bool fromDisc = a.engine->runKind.load() == RUN_AUDIO_CD || a.song.extension == "CDA";
    announce(a.engine, "itunesZelpProcess_MoveSongToFolder(" + a.song.baseName + ")");
    // Each name the file is about to take is written down before it moves.
    const auto aboutToMove = [&a](const std::string& candidate) {
        a.journal.movedPath = candidate;
        itunesZelpJournalWrite(a.engine, a.journal);
        zelpCrashPoint("moving-beside-song");
    };
    const auto moveTo = [&a, &aboutToMove](const std::string& folder) {
        return itunesZelpProcess_MoveSongToFolder(a.engine, a.importedIds, a.song.baseName, folder,
                                                  a.newPath, aboutToMove);
    };
    if ((fromDisc || moveTo(a.song.folder) != OKAY) && moveTo(a.wavFolder) != OKAY) {
        dropImported(a.engine, a.importedIds, "");
        return failed(a.engine, 37);
    }
    a.journal.importedIds = TrackIds{};  // out of the library; its file is the moved one
    a.journal.movedPath = a.newPath;
    itunesZelpJournalConversionDone(a.journal);
    itunesZelpJournalWrite(a.engine, a.journal);
    zelpCrashPoint("moved-beside-song");
    return OKAY;
}

// The moved file becomes the enhanced library track.
int makeEnhancedTrack(SongAttempt& a) {
    announce(a.engine, "itunesSdkUtilsAddSongToLibraryPlaylist(" + a.newPath + ")");
    if (itunesSdkUtilsAddSongToLibraryPlaylist(a.engine->host, a.newPath, a.enhancedIds) != OKAY) {
        dropImported(a.engine, TrackIds{}, a.newPath);
        return failed(a.engine, 38);
    }
    zelpCrashPoint("enhanced-track-made");
    a.journal.enhancedIds = a.enhancedIds;
    itunesZelpJournalWrite(a.engine, a.journal);
    zelpCrashPoint("enhanced-added");
    return OKAY;
}

// The original's details, the signature and the appended name.
int writeEnhancedDetails(SongAttempt& a) {
    announce(a.engine,
             "itunesZelp_ProcessChangeFinalTrackDetails(" + zelpIdsText(a.enhancedIds) + ")");
    if (itunesZelp_ProcessChangeFinalTrackDetails(a.engine, a.enhancedIds, a.details,
                                                  a.settings.format, 1) != OKAY)
        return failed(a.engine, 39);
    zelpCrashPoint("details-written");
    if (a.settings.appendFlag == 0)
        return OKAY;
    announce(a.engine, "itunesSdkUtilsUpdateTrackName(" + zelpIdsText(a.enhancedIds) + ", " +
                           a.settings.appendText + ")");
    if (itunesSdkUtilsUpdateTrackName(a.engine->host, a.enhancedIds, a.settings.appendText) != OKAY)
        return failed(a.engine, 40);
    return OKAY;
}

// The checks of the enhanced track against the song. A track that fails
// them is removed and ends the run.
int checkEnhancedTrack(SongAttempt& a) {
    int passed = 0;
    announce(a.engine, "itunesZelp_ProcessValidateEnhancedSong(" + zelpIdsText(a.song.ids) + ", " +
                           zelpIdsText(a.enhancedIds) + ")");
    const AttemptSettings& s = a.settings;
    if (itunesZelp_ProcessValidateEnhancedSong(a.engine, a.song.ids, a.enhancedIds, s.format,
                                               s.bitWidth, s.appendFlag, s.appendText,
                                               passed) != OKAY)
        return failed(a.engine, 41);
    if (passed == 0) {
        a.runEnded = 1;
        if (itunesZelp_IssueMsgString(a.engine, ISSUE_UNEXPECTED, "") != OKAY)
            failed(a.engine, 42);
        if (itunesZelpProcess_RemoveSongFromItunesAndDisk(a.engine, a.enhancedIds) != OKAY)
            return failed(a.engine, 43);
        a.enhancedIds = TrackIds{};
        return failed(a.engine, 44);
    }
    zelpCrashPoint("validated");
    return OKAY;
}

// The enhanced track joins the song's playlists.
int copyPlaylists(SongAttempt& a) {
    announce(a.engine, "itunesSdkPlaylistsCopyMembership(" + zelpIdsText(a.song.ids) + ", " +
                           zelpIdsText(a.enhancedIds) + ", " + std::to_string(a.song.action) + ")");
    const auto membership = zelpMembershipFor(a.song.action);
    if (!membership || itunesSdkPlaylistsCopyMembership(a.engine->host, a.song.ids, a.enhancedIds,
                                                        *membership) != OKAY)
        return NOT_OKAY;
    zelpCrashPoint("playlists-copied");
    return OKAY;
}

// What the action on the original needs.
int actionInput(SongAttempt& a, SongActionInput& action) {
    // The library's entry of the song, which a replacement takes out of the
    // library (a CD track has none: it is never replaced).
    int found = 0;
    announce(a.engine, "itunesSdkFindLibraryEntry(" + zelpIdsText(a.song.ids) + ")");
    if (itunesSdkFindLibraryEntry(a.engine->host, a.song.ids, found, action.libraryIds) != OKAY)
        return NOT_OKAY;
    if (!found)
        action.libraryIds = TrackIds{};
    action.sourceIds = a.song.ids;
    action.matchedIds = a.song.matchedIds;
    action.enhancedIds = a.enhancedIds;
    action.sourcePath = a.sourcePath;
    action.extension = a.song.extension;
    action.action = a.song.action;
    // A lossy copy is never left as the only copy of a lossless song.
    const bool lossless = zelpIsLosslessSong(a.song.extension, a.details->bitRate);
    action.backupBeforeReplace = a.settings.backupBeforeReplace != 0 || lossless ? 1 : 0;
    action.operationNumber = a.operationNumber;
    action.details = a.details;
    action.journal = &a.journal;
    return OKAY;
}

// The original is kept, replaced or backed up, and the song recorded.
int actOnOriginal(SongAttempt& a) {
    zelpTrace(a.engine,
              "      itunesZelp_ProcessIndividualSong: Calling itunesZelp_LastProcessedAddSong(" +
                  zelpIdsText(a.enhancedIds) + ") (" + zelpIdsText(a.song.ids) + ")");
    SongActionInput action;
    if (actionInput(a, action) != OKAY)
        return NOT_OKAY;
    SongActionResult result;
    if (itunesZelpProcess_CarryOutAction(a.engine, action, result) != OKAY)
        return NOT_OKAY;
    zelpCrashPoint("action-done");
    // From here the song is done whatever happens: a failure must not send
    // the enhanced track to the clean-up.
    a.done = 1;
    if (itunesZelp_LastProcessedAddSong(a.engine, a.enhancedIds, result.originalIds,
                                        result.action) != OKAY)
        failed(a.engine, 50);
    return OKAY;
}

using Stage = int (*)(SongAttempt&);

constexpr Stage kStages[] = {
    readRunSettings,      prepareSong,        decodeToWav,    takeWavOutOfLibrary,
    enhanceWav,           encodeAndImport,    moveBesideSong, makeEnhancedTrack,
    writeEnhancedDetails, checkEnhancedTrack, copyPlaylists,  actOnOriginal,
};

}  // namespace

int itunesZelpRunSongStages(SongAttempt& attempt) {
    for (const Stage stage : kStages) {
        const int status = stage(attempt);
        if (status != OKAY || attempt.ended)
            return status;
    }
    return OKAY;
}
