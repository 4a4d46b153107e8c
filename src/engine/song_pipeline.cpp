/*
 * Carries out the individual steps of one song attempt and runs the attempt itself. The host
 * decodes the song to WAV, the enhancement pass rewrites that WAV in place, and the host encodes
 * and imports the result. The imported file is then moved beside the song and its own track is
 * dropped. itunesZelp_ProcessIndividualSong copies the caller's paths and ids into a SongAttempt,
 * runs the stages and copies them back, so the caller always holds what a clean-up needs. The
 * engine's stop flag is read both by the enhancement pass and by the wait for the encoded file.
 */
#include "engine/song_pipeline.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "audio/process_wav.h"
#include "engine/engine_trace.h"
#include "engine/fault_points.h"
#include "engine/file_naming.h"
#include "engine/process_results.h"
#include "engine/settings.h"
#include "engine/song_stages.h"
#include "engine/track_presence.h"
#include "engine/work_folder.h"
#include "engine/zelp_engine.h"
#include "host/conversion.h"
#include "host/tracks.h"
#include "platform/file_move.h"
#include "platform/file_utils.h"
#include "platform/settings_paths.h"
#include "platform/status.h"

namespace {

// A conversion may take twice the song's length, and at least six minutes.
constexpr int kMinConversionSeconds = 360;
// How long the encoded file may take to appear on disk after the import.
constexpr auto kFileAppearPoll = std::chrono::milliseconds(100);
// One hundred polls of 100 ms give the imported file about ten seconds to appear.
constexpr int kFileAppearPolls = 100;

// A 240-second song gets max(480, 360) = 480 seconds; a 100-second song gets the 360-second floor.
int conversionTimeout(int lengthSeconds) {
    return std::max(2 * lengthSeconds, kMinConversionSeconds);
}

}  // namespace

int itunesZelpProcess_ConvertToWAVAndImport(ZelpEngine* engine, const TrackIds& sourceIds,
                                            TrackIds& wavIds) {
    // The encoder is set before each conversion because ConvertAndImport sets MP3 or AAC on the
    // same host.
    if (engine == nullptr || itunesSdkUtilsSetEncoder(engine->host, "WAV Encoder") != OKAY)
        return NOT_OKAY;
    std::string path;
    int found = 0;
    if (itunesSdkGetFullpathFromIDs(engine->host, sourceIds, path, found) != OKAY)
        return NOT_OKAY;
    // A track the host cannot place, or whose file is gone, fails before its length is read or a
    // conversion starts.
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
    // Only the file name is used: the work file for the pass's output is made from it.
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
        // stopped tells a stop apart from a failure, and only a failure removes the output here.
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
    // The pass reports a WAV it cannot handle through unsupported while still returning OKAY.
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
    // Any format other than MP3 or AAC leaves encoder null and fails before the WAV is checked.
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
    // Poll 0 checks at once; each miss sleeps 100 ms, and at poll 100, or on a stop request, the
    // wait gives up with NOT_OKAY.
    for (int poll = 0; !zelpFileThere(path); ++poll) {
        if (poll == kFileAppearPolls || engine->stopRequested.load() != 0)
            return NOT_OKAY;
        std::this_thread::sleep_for(kFileAppearPoll);
    }
    // The file is moved to its enhanced name here, and aboutToMove is called before each candidate
    // name it tries.
    if (itunesZelpMakeEnhancedName(engine, path, folder, baseName, newPath, aboutToMove) != OKAY)
        return NOT_OKAY;
    zelpCrashPoint("enhanced-name-taken");
    if (itunesSdkUtilsRemoveTrackFromLibrary(engine->host, importedIds) == OKAY)
        return OKAY;
    // The library still holds the imported track: its file goes back under
    // it, so that a second try or the clean-up finds the two together.
    int existed = 0;
    // The existed flag is not consulted, and newPath is cleared so that the caller does not treat
    // the moved file as existing.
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
    // The stages work on this copy; the caller's references are written back only after the whole
    // run, whatever its status.
    SongAttempt attempt;
    attempt.engine = engine;
    attempt.index = index;
    attempt.operationNumber = operationNumber;
    attempt.details = details;
    attempt.wavPath = wavPath;
    attempt.wavIds = wavIds;
    attempt.enhancedIds = enhancedIds;
    attempt.sourcePath = sourcePath;
    const int status = itunesZelpRunSongStages(attempt);
    wavPath = attempt.wavPath;
    wavIds = attempt.wavIds;
    enhancedIds = attempt.enhancedIds;
    sourcePath = attempt.sourcePath;
    // done may be 1 while status is NOT_OKAY's opposite only; runEnded tells the caller not to
    // retry after failed checks.
    done = attempt.done;
    runEnded = attempt.runEnded;
    return status;
}
