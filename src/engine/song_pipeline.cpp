#include "engine/song_pipeline.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "audio/process_wav.h"
#include "engine/attempt_journal.h"
#include "engine/engine_trace.h"
#include "engine/fault_points.h"
#include "engine/file_naming.h"
#include "engine/finish_song.h"
#include "engine/operations_store.h"
#include "engine/process_decision.h"
#include "engine/process_results.h"
#include "engine/settings.h"
#include "engine/song_action.h"
#include "engine/track_presence.h"
#include "engine/work_folder.h"
#include "engine/zelp_engine.h"
#include "host/conversion.h"
#include "host/playlists.h"
#include "host/song_details.h"
#include "host/tracks.h"
#include "platform/file_move.h"
#include "platform/file_utils.h"
#include "platform/settings_paths.h"
#include "platform/status.h"
#include "platform/text_utils.h"
#include "platform/trace_log.h"

namespace {

// A conversion may take twice the song's length, and at least six minutes.
constexpr int kMinConversionSeconds = 360;
// How long the encoded file may take to appear on disk after the import.
constexpr auto kFileAppearPoll = std::chrono::milliseconds(100);
constexpr int kFileAppearPolls = 100;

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

int conversionTimeout(int lengthSeconds) {
    return std::max(2 * lengthSeconds, kMinConversionSeconds);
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
void journalConversionAhead(ZelpEngine* engine, AttemptJournal& journal, const std::string& artist,
                            const std::string& album) {
    std::string folder;
    if (itunesSdkGetConversionFolder(engine->host, artist, album, folder) == OKAY)
        itunesZelpJournalConversionAhead(engine, journal, folder);
    else
        itunesZelpJournalWrite(engine, journal);
}

// The settings one attempt works with, read afresh.
struct AttemptSettings {
    int replaceOriginal = 0;
    int format = 0;
    int bitWidth = 0;
    int appendFlag = 0;
    std::string appendText;
    int keepOriginalPath = 0;
    int backupBeforeReplace = 0;
};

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

// After a stop request: cleans up and ends the attempt (not done).
int stopAttempt(ZelpEngine* engine, const char* point, const TrackIds& wavIds,
                const TrackIds& enhancedIds, const std::string& wavPath) {
    if (itunesZelp_ProcessCleanUp(engine, wavIds, enhancedIds, &wavPath) == OKAY)
        return OKAY;
    zelpFailure(engine, std::string("!!!!! itunesZelp_ProcessIndividualSong ") + point +
                            " - itunesZelp_ProcessCleanUp((" + zelpIdsText(wavIds) + "),(" +
                            zelpIdsText(enhancedIds) + "), " + wavPath + ")");
    return NOT_OKAY;
}

// What the song is and where it lies.
struct SourceSong {
    TrackIds ids;
    int32_t action = 0;
    TrackIds matchedIds;
    std::string extension, title, artist, album;
    std::string folder, fileName, baseName;
};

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

}  // namespace

int itunesZelpProcess_ConvertToWAVAndImport(ZelpEngine* engine, const TrackIds& sourceIds,
                                            TrackIds& wavIds) {
    if (engine == nullptr || itunesSdkUtilsSetEncoder(engine->host, "WAV Encoder") != OKAY)
        return NOT_OKAY;
    std::string path;
    int found = 0;
    if (itunesSdkGetFullpathFromIDs(engine->host, sourceIds, path, found) != OKAY)
        return NOT_OKAY;
    if (!found || !zelpFileThere(path)) {
        zelpTrace(engine, "      itunesZelp_ExecThreadedProcessTasks: " + path + " is missing");
        return NOT_OKAY;
    }
    int seconds = 0;
    if (itunesSdkGetSongLength(engine->host, sourceIds, seconds) != OKAY)
        return NOT_OKAY;
    return itunesSdkUtilsConvertAndImportFile(engine->host, sourceIds, conversionTimeout(seconds),
                                              wavIds);
}

int itunesZelpProcess_EnhanceSong(ZelpEngine* engine, const std::string& wavPath) {
    if (engine == nullptr)
        return NOT_OKAY;
    std::string folder, fileName, output;
    if (fileSplitFullpath_Wide(wavPath, folder, fileName) != OKAY) {
        zelpFailure(
            engine,
            "           fileSplitFullpath_Wide() failed [itunesZelpProcess_EnhanceSong][1]");
        return NOT_OKAY;
    }
    if (itunesZelpMakeWorkFile(engine, fileName, output) != OKAY) {
        zelpFailure(
            engine,
            "           fileSplitFullpath_Wide() failed [itunesZelpProcess_EnhanceSong][2]");
        return NOT_OKAY;
    }
    int unsupported = 0;
    int headroom = 1;
    itunesZelpSettingsGetEncoderHeadroom(engine, headroom);
    processWavSetEncoderHeadroom(engine->enhancer, headroom);
    // A stop of the run ends the pass between two blocks.
    engine->enhancer->stopRequested = [engine] { return engine->stopRequested.load() != 0; };
    if (processWavProcess(engine->enhancer, wavPath.c_str(), output.c_str(), 1, &unsupported) !=
        OKAY) {
        if (engine->enhancer->stopped != 0) {
            // Stopped between two blocks; the pass removed its output.
            zelpTrace(engine,
                      "           processWavProcess() stopped [itunesZelpProcess_EnhanceSong]");
            return NOT_OKAY;
        }
        zelpFailure(engine,
                    "!!!!!      processWavProcess() failed [itunesZelpProcess_EnhanceSong][4]");
        fileRemove_Wide(output, nullptr);
        return NOT_OKAY;
    }
    if (unsupported != 0) {
        itunesZelp_IssueMsgString(engine, ISSUE_WAV_UNSUPPORTED, wavPath);
        // Nothing was written: the WAV stays for the clean-up to remove.
        zelpFailure(engine, "           _wrename() failed [itunesZelpProcess_EnhanceSong][6]");
        return NOT_OKAY;
    }
    // The enhanced WAV takes the decoded one's place in one step, so a crash
    // leaves one of the two (the decoded WAV is a temporary file anyway).
    if (fileCommitReplace_Wide(output, wavPath, engine->traceWriter) != OKAY) {
        zelpFailure(engine, "           _wrename() failed [itunesZelpProcess_EnhanceSong][6]");
        fileRemove_Wide(output, nullptr);
        return NOT_OKAY;
    }
    return OKAY;
}

int itunesZelpProcess_ConvertAndImport(ZelpEngine* engine, const std::string& wavPath,
                                       int lengthSeconds, int conversionFormat,
                                       TrackIds& importedIds) {
    if (engine == nullptr)
        return NOT_OKAY;
    const char* encoder = conversionFormat == CONVERSION_FORMAT_MP3   ? "MP3 Encoder"
                          : conversionFormat == CONVERSION_FORMAT_AAC ? "AAC Encoder"
                                                                      : nullptr;
    if (encoder == nullptr || itunesSdkUtilsSetEncoder(engine->host, encoder) != OKAY)
        return NOT_OKAY;
    if (!zelpFileThere(wavPath)) {
        zelpTrace(engine, "      itunesZelp_ExecThreadedProcessTasks: " + wavPath + " is missing");
        return NOT_OKAY;
    }
    return itunesSdkUtilsConvertAndImportFile(engine->host, wavPath,
                                              conversionTimeout(lengthSeconds), importedIds);
}

int itunesZelpProcess_MoveSongToFolder(ZelpEngine* engine, const TrackIds& importedIds,
                                       const std::string& baseName, const std::string& folder,
                                       std::string& newPath,
                                       const std::function<void(const std::string&)>& aboutToMove) {
    if (engine == nullptr)
        return NOT_OKAY;
    std::string path;
    int found = 0;
    if (itunesSdkGetFullpathFromIDs(engine->host, importedIds, path, found) != OKAY || !found)
        return NOT_OKAY;
    for (int poll = 0; !zelpFileThere(path); ++poll) {
        if (poll == kFileAppearPolls || engine->stopRequested.load() != 0)
            return NOT_OKAY;
        std::this_thread::sleep_for(kFileAppearPoll);
    }
    if (itunesZelpMakeEnhancedName(engine, path, folder, baseName, newPath, aboutToMove) != OKAY)
        return NOT_OKAY;
    zelpCrashPoint("enhanced-name-taken");
    if (itunesSdkUtilsRemoveTrackFromLibrary(engine->host, importedIds) == OKAY)
        return OKAY;
    // The library still holds the imported track: its file goes back under
    // it, so that a second try or the clean-up finds the two together.
    int existed = 0;
    fileMoveNoReplace_Wide(newPath, path, existed, engine->traceWriter);
    newPath.clear();
    return NOT_OKAY;
}

int itunesZelp_ProcessIndividualSong(ZelpEngine* engine, int32_t index, int operationNumber,
                                     SongDetails* details, std::string& wavPath, TrackIds& wavIds,
                                     TrackIds& enhancedIds, std::string& sourcePath, int& done,
                                     int& runEnded) {
    done = 0;
    runEnded = 0;
    if (engine == nullptr)
        return NOT_OKAY;
    if (engine->host == nullptr)
        return failed(engine, 2);
    std::string workFolder;
    if (itunesZelpGetWorkFolder(engine, workFolder) != OKAY)
        return failed(engine, 3);
    AttemptSettings settings;
    if (readSettings(engine, settings) != OKAY)
        return NOT_OKAY;
    setStage(engine, 1);
    wavIds = TrackIds{};
    enhancedIds = TrackIds{};
    TrackIds importedIds;
    SourceSong song;
    {
        std::lock_guard<std::mutex> lock(engine->runMutex);
        if (index < 0 || static_cast<size_t>(index) >= engine->processingList.size())
            return failed(engine, 14);
        const ProcessListEntry& entry = engine->processingList[static_cast<size_t>(index)];
        song.ids = entry.ids;
        song.action = entry.action;
        song.matchedIds = entry.matchedIds;
    }
    if (describeSource(engine, song, sourcePath) != OKAY)
        return NOT_OKAY;
    // What the attempt makes, kept on disk for the next start after a crash.
    AttemptJournal journal;
    journal.sourceIds = song.ids;
    journal.sourcePath = sourcePath;
    journal.action = song.action;
    zelpTrace(engine, "      itunesZelp_ProcessIndividualSong: Calling itunesSdkGetSongDetails(" +
                          zelpIdsText(song.ids) + ")");
    if (itunesSdkGetSongDetails(engine->host, song.ids, workFolder, details) != OKAY)
        return failed(engine, 22);

    setStage(engine, 2);
    journalConversionAhead(engine, journal, song.artist, song.album);
    zelpCrashPoint("wav-ahead");
    announce(engine, "itunesZelpProcess_ConvertToWAVAndImport(" + zelpIdsText(song.ids) + ")");
    if (itunesZelpProcess_ConvertToWAVAndImport(engine, song.ids, wavIds) != OKAY)
        return failed(engine, 24);
    zelpCrashPoint("wav-converted");
    journal.wavIds = wavIds;
    itunesZelpJournalWrite(engine, journal);
    zelpCrashPoint("wav-imported");
    if (engine->stopRequested.load() != 0)
        return stopAttempt(engine, "[24a]", wavIds, enhancedIds, wavPath);
    int found = 0;
    if (itunesSdkGetFullpathFromIDs(engine->host, wavIds, wavPath, found) != OKAY || !found)
        return failed(engine, 26);
    std::string wavFolder, wavFileName;
    if (fileSplitFullpath_Wide(wavPath, wavFolder, wavFileName) != OKAY)
        return failed(engine, 27);
    journal.wavPath = wavPath;
    itunesZelpJournalConversionDone(journal);  // the WAV is named by its ids and path
    itunesZelpJournalWrite(engine, journal);
    if (engine->runKind.load() == RUN_AUDIO_CD)
        song.baseName = baseNameOf(wavFileName);  // a CD track's name is its WAV's
    zelpTrace(engine, "      itunesZelp_ProcessIndividualSong: Calling itunesSdkGetSongLength(" +
                          zelpIdsText(wavIds) + ")");
    int seconds = 0;
    if (itunesSdkGetSongLength(engine->host, wavIds, seconds) != OKAY)
        return NOT_OKAY;
    announce(engine, "itunesSdkUtilsRemoveTrackFromLibrary(" + zelpIdsText(wavIds) + ")");
    if (itunesSdkUtilsRemoveTrackFromLibrary(engine->host, wavIds) != OKAY)
        return failed(engine, 30);
    wavIds = TrackIds{};  // the library forgot it; the file stays for the clean-up
    zelpCrashPoint("wav-out-of-library");

    setStage(engine, 3);
    announce(engine, "itunesZelpProcess_EnhanceSong(" + wavPath + ")");
    if (itunesZelpProcess_EnhanceSong(engine, wavPath) != OKAY) {
        if (engine->stopRequested.load() != 0)
            return stopAttempt(engine, "[32b]", wavIds, enhancedIds, wavPath);
        return failed(engine, 32);
    }
    zelpCrashPoint("wav-enhanced");
    if (engine->stopRequested.load() != 0)
        return stopAttempt(engine, "[32a]", wavIds, enhancedIds, wavPath);

    setStage(engine, 4);
    journalConversionAhead(engine, journal, "", "");  // a file's conversion
    zelpCrashPoint("encode-ahead");
    announce(engine, "itunesZelpProcess_ConvertAndImport(" + wavPath + ")");
    if (itunesZelpProcess_ConvertAndImport(engine, wavPath, seconds, settings.format,
                                           importedIds) != OKAY) {
        dropImported(engine, importedIds, "");
        return failed(engine, 35);
    }
    zelpCrashPoint("encoded");
    // The listing stays until the encoded file has moved: it names the file
    // (whose path the journal does not hold) even once its track is gone.
    journal.importedIds = importedIds;
    itunesZelpJournalWrite(engine, journal);
    zelpCrashPoint("encoded-and-imported");
    if (fileRemove_Wide(wavPath, engine->traceWriter) != OKAY) {
        dropImported(engine, importedIds, "");
        return failed(engine, 36);
    }
    // The copy goes beside the song, else beside the WAV. A CD track's folder
    // is the disc's, which takes no files (here it is the host's folder of
    // track files, removed when the disc goes out): its copy goes beside
    // the WAV at once.
    const bool fromDisc = engine->runKind.load() == RUN_AUDIO_CD || song.extension == "CDA";
    std::string newPath;
    announce(engine, "itunesZelpProcess_MoveSongToFolder(" + song.baseName + ")");
    // Each name the file is about to take is written down before it moves.
    const auto aboutToMove = [&](const std::string& candidate) {
        journal.movedPath = candidate;
        itunesZelpJournalWrite(engine, journal);
        zelpCrashPoint("moving-beside-song");
    };
    if ((fromDisc ||
         itunesZelpProcess_MoveSongToFolder(engine, importedIds, song.baseName, song.folder,
                                            newPath, aboutToMove) != OKAY) &&
        itunesZelpProcess_MoveSongToFolder(engine, importedIds, song.baseName, wavFolder, newPath,
                                           aboutToMove) != OKAY) {
        dropImported(engine, importedIds, "");
        return failed(engine, 37);
    }
    journal.importedIds = TrackIds{};  // out of the library; its file is the moved one
    journal.movedPath = newPath;
    itunesZelpJournalConversionDone(journal);
    itunesZelpJournalWrite(engine, journal);
    zelpCrashPoint("moved-beside-song");
    announce(engine, "itunesSdkUtilsAddSongToLibraryPlaylist(" + newPath + ")");
    if (itunesSdkUtilsAddSongToLibraryPlaylist(engine->host, newPath, enhancedIds) != OKAY) {
        dropImported(engine, TrackIds{}, newPath);
        return failed(engine, 38);
    }
    zelpCrashPoint("enhanced-track-made");
    journal.enhancedIds = enhancedIds;
    itunesZelpJournalWrite(engine, journal);
    zelpCrashPoint("enhanced-added");
    announce(engine, "itunesZelp_ProcessChangeFinalTrackDetails(" + zelpIdsText(enhancedIds) + ")");
    if (itunesZelp_ProcessChangeFinalTrackDetails(engine, enhancedIds, details, settings.format,
                                                  1) != OKAY)
        return failed(engine, 39);
    zelpCrashPoint("details-written");
    if (settings.appendFlag != 0) {
        announce(engine, "itunesSdkUtilsUpdateTrackName(" + zelpIdsText(enhancedIds) + ", " +
                             settings.appendText + ")");
        if (itunesSdkUtilsUpdateTrackName(engine->host, enhancedIds, settings.appendText) != OKAY)
            return failed(engine, 40);
    }

    int passed = 0;
    announce(engine, "itunesZelp_ProcessValidateEnhancedSong(" + zelpIdsText(song.ids) + ", " +
                         zelpIdsText(enhancedIds) + ")");
    if (itunesZelp_ProcessValidateEnhancedSong(engine, song.ids, enhancedIds, settings.format,
                                               settings.bitWidth, settings.appendFlag,
                                               settings.appendText, passed) != OKAY)
        return failed(engine, 41);
    if (passed == 0) {
        runEnded = 1;
        if (itunesZelp_IssueMsgString(engine, ISSUE_UNEXPECTED, "") != OKAY)
            failed(engine, 42);
        if (itunesZelpProcess_RemoveSongFromItunesAndDisk(engine, enhancedIds) != OKAY)
            return failed(engine, 43);
        enhancedIds = TrackIds{};
        return failed(engine, 44);
    }
    zelpCrashPoint("validated");
    announce(engine, "itunesSdkPlaylistsCopyMembership(" + zelpIdsText(song.ids) + ", " +
                         zelpIdsText(enhancedIds) + ", " + std::to_string(song.action) + ")");
    const auto membership = zelpMembershipFor(song.action);
    if (!membership ||
        itunesSdkPlaylistsCopyMembership(engine->host, song.ids, enhancedIds, *membership) != OKAY)
        return NOT_OKAY;
    zelpCrashPoint("playlists-copied");
    zelpTrace(engine,
              "      itunesZelp_ProcessIndividualSong: Calling itunesZelp_LastProcessedAddSong(" +
                  zelpIdsText(enhancedIds) + ") (" + zelpIdsText(song.ids) + ")");
    // The library's entry of the song, which a replacement takes out of the
    // library (a CD track has none: it is never replaced).
    SongActionInput action;
    announce(engine, "itunesSdkFindLibraryEntry(" + zelpIdsText(song.ids) + ")");
    if (itunesSdkFindLibraryEntry(engine->host, song.ids, found, action.libraryIds) != OKAY)
        return NOT_OKAY;
    if (!found)
        action.libraryIds = TrackIds{};
    action.sourceIds = song.ids;
    action.matchedIds = song.matchedIds;
    action.enhancedIds = enhancedIds;
    action.sourcePath = sourcePath;
    action.extension = song.extension;
    action.action = song.action;
    // A lossy copy is never left as the only copy of a lossless song.
    action.backupBeforeReplace =
        settings.backupBeforeReplace != 0 || zelpIsLosslessSong(song.extension, details->bitRate)
            ? 1
            : 0;
    action.operationNumber = operationNumber;
    action.details = details;
    action.journal = &journal;
    SongActionResult result;
    if (itunesZelpProcess_CarryOutAction(engine, action, result) != OKAY)
        return NOT_OKAY;
    zelpCrashPoint("action-done");
    // From here the song is done whatever happens: a failure must not send
    // the enhanced track to the clean-up.
    done = 1;
    if (itunesZelp_LastProcessedAddSong(engine, enhancedIds, result.originalIds, result.action) !=
        OKAY)
        failed(engine, 50);
    return OKAY;
}
