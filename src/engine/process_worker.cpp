/*
 * Carries out one processing run on a worker thread. Start claims the idle state atomically,
 * clears the stop flag and the outcome, and launches a thread that calls ProcessTasks.
 * ProcessTasks resets the progress fields and empties the result lists. It then reads the settings
 * and builds the list of songs whose determined action is processed. After a disk-space check, it
 * processes each song with up to four attempts and finally reports the end through
 * ProcessFinished. stopRequested is checked between the steps, and the run's work folder is closed
 * on every way out of ProcessTasks.
 */
#include "engine/process_worker.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>

#include "engine/attempt_journal.h"
#include "engine/disk_space.h"
#include "engine/engine_trace.h"
#include "engine/finish_song.h"
#include "engine/process_decision.h"
#include "engine/process_results.h"
#include "engine/settings.h"
#include "engine/song_pipeline.h"
#include "engine/work_folder.h"
#include "engine/write_room.h"
#include "engine/zelp_engine.h"
#include "host/conversion.h"
#include "host/song_details.h"
#include "host/tracks.h"
#include "platform/status.h"
#include "platform/system_info.h"
#include "platform/trace_log.h"

namespace {

// Counts failed attempts at one song; the fourth failure gives the song up.
constexpr int kMaxAttempts = 4;
constexpr auto kRetryPause = std::chrono::milliseconds(500);
constexpr int kAudioCdSourceKind = 3;

// Traces the failing step number so the log shows where the run stopped. It always returns
// NOT_OKAY, so callers can return its result directly.
int failed(ZelpEngine* engine, int n) {
    zelpFailure(engine, "!!!!! itunesZelp_ProcessTasks - Failed [" + std::to_string(n) + "]");
    return NOT_OKAY;
}

// The memory report under `heading` (only when the trace log is on); false
// when the memory status cannot be read.
bool memoryReport(ZelpEngine* engine, const char* heading) {
    MemoryStatus m;
    // Returns false only when the status cannot be read. ProcessTasks ends the run on that before
    // building the list; the other callers ignore the result.
    if (platformGetMemoryStatus(m) != OKAY)
        return false;
    // With the trace off, nothing is written but the report still counts as read.
    if (engine->traceOn == nullptr)
        return true;
    // snprintf cuts the report at 1023 characters if the heading is long.
    char text[1024];
    std::snprintf(text, sizeof text,
                  "%s\nMemory in use: %" PRIu32 " percent\nTotal Physical: %" PRIu64
                  " bytes\nFree Physical: %" PRIu64 " bytes\nTotal Page File: %" PRIu64
                  " bytes\nFree Page File: %" PRIu64 " bytes\nTotal Virtual: %" PRIu64
                  " bytes\nFree Virtual: %" PRIu64 " bytes\nFree Extended: 0 bytes",
                  heading, m.memoryLoad, m.totalPhys, m.availPhys, m.totalPageFile, m.availPageFile,
                  m.totalVirtual, m.availVirtual);
    zelpTrace(engine, text);
    return true;
}

// The analysed songs that the host still has selected (or, with nothing
// selected, playing). A song the person unselected after the last analysis
// is not enhanced, and with nothing selected there is nothing to enhance.
int selectedCandidates(ZelpEngine* engine, std::vector<ProcessListEntry>& candidates) {
    ItunesSdkSongList selection;
    int count = 0;
    if (itunesSdkGetSelectedSongs(engine->host, selection, count) != OKAY)
        return NOT_OKAY;
    // Trims or pads the host's list to the count it reported before matching it against the
    // analysed songs.
    selection.resize(static_cast<size_t>(count));
    candidates = engine->selection.songsAmong(selection);
    return OKAY;
}

// The candidates of the run's kind.
int collectCandidates(ZelpEngine* engine, std::vector<ProcessListEntry>& candidates) {
    candidates.clear();
    int count = 0;
    switch (engine->runKind.load()) {
        case RUN_SELECTED_SONGS:
            return selectedCandidates(engine, candidates);
        case RUN_ENTIRE_LIBRARY:
            if (itunesSdkGetMainLibrarySongs(engine->host, candidates, count) != OKAY)
                return NOT_OKAY;
            break;
        case RUN_AUDIO_CD:
            if (itunesSdkGetSourceSongs(engine->host, kAudioCdSourceKind, candidates, count) !=
                OKAY)
                return NOT_OKAY;
            break;
        default:
            // Start already rejects kinds outside the range, so this only covers a kind that lies
            // inside the range but matches no case.
            return NOT_OKAY;
    }
    // The host's reported count decides the list's length.
    candidates.resize(static_cast<size_t>(count));
    return OKAY;
}

// Does no bounds check. Callers pass a loop index below count, and count is the size of the list
// stored here. The ids are copied under the lock.
TrackIds listEntryIds(ZelpEngine* engine, int32_t index) {
    std::lock_guard<std::mutex> lock(engine->runMutex);
    return engine->processingList[static_cast<size_t>(index)].ids;
}

// A song whose enhanced name (its name and the appended text) would not fit
// the name field fails its checks only after all the work: it is given up
// before the work starts.
bool enhancedNameTooLong(ZelpEngine* engine, const TrackIds& ids) {
    // fits starts at 1, so a failed settings read or host query counts as fitting and the song is
    // tried.
    int appendFlag = 0, fits = 1;
    std::string appendText;
    if (itunesZelpSettingsGetAppendingTrackNameString(engine, appendFlag, appendText) != OKAY ||
        appendFlag == 0)
        return false;
    if (itunesSdkEnhancedTrackNameFits(engine->host, ids, appendText, fits) != OKAY || fits != 0)
        return false;
    zelpFailure(engine, "****** itunesZelp_ProcessTasks: the enhanced name of (" +
                            zelpIdsText(ids) + ") would be too long; the song is not processed.");
    return true;
}

// What blocks every further attempt at the song, if anything does.
WriteBlock writeBlockOf(ZelpEngine* engine, int32_t index) {
    // When the folders cannot be found, a default WriteBlock is returned and the caller goes on
    // retrying.
    std::vector<WriteFolder> folders;
    if (zelpSongWriteFolders(engine, listEntryIds(engine, index), folders) != OKAY)
        return {};
    return zelpFindWriteBlock(folders);
}

// One song, up to four attempts. OKAY to go on with the next song; `ended`
// when the run must end here (a stop, or a song that failed its checks).
int processSong(ZelpEngine* engine, int32_t index, SongDetails* details, bool& ended) {
    // The result of adding the song is returned and `ended` is left untouched, so the run goes on
    // with the next song.
    if (enhancedNameTooLong(engine, listEntryIds(engine, index)))
        return itunesZelp_LastNotProcessedAddSong(engine, listEntryIds(engine, index),
                                                  ACTION_GIVEN_UP);
    // attempts rises only after an attempt that did not finish the song or end the run.
    for (int attempts = 0;;) {
        if (engine->stopRequested.load() != 0) {
            ended = true;
            return OKAY;
        }
        songDetailsClear(details);
        memoryReport(engine, "****** itunesZelp_ProcessTasks - Memory:");
        std::string wavPath, sourcePath;
        TrackIds wavIds, enhancedIds;
        int done = 0, runEnded = 0;
        const int attempted = itunesZelp_ProcessIndividualSong(
            engine, index, 0, details, wavPath, wavIds, enhancedIds, sourcePath, done, runEnded);
        // In the remaining case the journal is kept until the cleanup below has used it, and it is
        // cleared there.
        if (done != 0 || runEnded != 0 || attempted == OKAY)
            itunesZelpJournalClear(engine);  // done, or cleaned up by the attempt itself
        if (done != 0)
            return OKAY;
        if (runEnded != 0) {
            ended = true;
            return OKAY;
        }
        ++attempts;
        // A cleanup that fails ends the whole run with NOT_OKAY, not just this song.
        if (itunesZelp_ProcessCleanUp(engine, wavIds, enhancedIds, &wavPath) != OKAY) {
            zelpTrace(engine, "****** itunesZelp_ProcessTasks: itunesZelp_ProcessCleanUp((" +
                                  zelpIdsText(wavIds) + "),(" + zelpIdsText(enhancedIds) + "), " +
                                  wavPath + ") fails");
            return NOT_OKAY;
        }
        itunesZelpJournalClear(engine);
        if (engine->stopRequested.load() != 0) {
            ended = true;
            return OKAY;
        }
        // The block is checked after the cleanup, so the folders are judged without this attempt's
        // files.
        const WriteBlock block = writeBlockOf(engine, index);
        if (block.error != 0) {
            // Another attempt would fail the same way: the song ends now, and
            // the run with it when the run's own folders are the ones blocked.
            zelpReportWriteBlock(engine, block);
            ended = block.sharedByRun;
            return itunesZelp_LastNotProcessedAddSong(engine, listEntryIds(engine, index),
                                                      ACTION_GIVEN_UP);
        }
        // After the fourth failure the song is given up. That makes three retries, each after a
        // 500 ms pause.
        if (attempts >= kMaxAttempts) {
            zelpTrace(engine, "****** itunesZelp_ProcessTasks: Reached max retries and gave up.");
            if (itunesZelp_LastNotProcessedAddSong(engine, listEntryIds(engine, index),
                                                   ACTION_GIVEN_UP) != OKAY) {
                zelpFailure(engine,
                            "****** itunesZelp_ProcessTasks: Failed to add to last not processed "
                            "list.");
                return NOT_OKAY;
            }
            return OKAY;
        }
        std::this_thread::sleep_for(kRetryPause);
        zelpTrace(engine, "****** itunesZelp_ProcessTasks: Retry: " + std::to_string(attempts));
    }
}

// The stop flag is not cleared here: the start clears it before the worker
// exists, so a stop that comes right after a start is honoured.
struct WorkFolderScope {
    // Closes the work folder when the scope ends, whichever return leaves ProcessTasks.
    explicit WorkFolderScope(ZelpEngine* e) : engine(e) {}
    ~WorkFolderScope() { itunesZelpWorkFolderClose(engine); }
    WorkFolderScope(const WorkFolderScope&) = delete;
    WorkFolderScope& operator=(const WorkFolderScope&) = delete;
    ZelpEngine* engine;
};

// The atomics are reset before the lock is taken. The title and the list are cleared under
// runMutex because the interface reads them.
void resetRun(ZelpEngine* engine) {
    engine->state.store(STATE_BUILDING_LIST);
    engine->songIndex.store(0);
    engine->analysisFraction.store(0.0f);
    engine->songCount.store(0);
    for (auto& weight : engine->stageWeights)
        weight.store(1.0f / 3);
    std::lock_guard<std::mutex> lock(engine->runMutex);
    engine->currentTitle.clear();
    engine->processingList.clear();
}

}  // namespace

int itunesZelpProcessStart(ZelpEngine* engine, int runKind) {
    if (engine == nullptr)
        return NOT_OKAY;
    zelpTrace(engine, "itunesZelpProcessStart: Entered");
    // The range test relies on RUN_SELECTED_SONGS and RUN_AUDIO_CD bounding the run kinds.
    if (runKind < RUN_SELECTED_SONGS || runKind > RUN_AUDIO_CD)
        return NOT_OKAY;
    // Only one run at a time: the state leaves idle here, before the worker
    // exists, and a worker still in its last step (sending the finished
    // message) counts as running.
    int32_t idle = STATE_IDLE;
    // The exchange succeeds only from idle. The workerActive test catches a worker that has
    // already set idle in ProcessFinished but has not yet returned.
    if (engine->workerActive.load() != 0 ||
        !engine->state.compare_exchange_strong(idle, STATE_BUILDING_LIST)) {
        zelpFailure(engine, "itunesZelpProcessStart: a run is already active");
        return NOT_OKAY;
    }
    // workerActive is 0 here, so the last worker has passed its final store and the join returns
    // at once.
    if (engine->worker.joinable())
        engine->worker.join();  // the last run's worker, already past its last step
    engine->runKind.store(runKind);
    engine->stopRequested.store(0);
    engine->runOutcome.store(RUN_OUTCOME_NONE);
    // Resets the abandon flag raised by a stop, so the new run's host calls wait for a busy host
    // again.
    itunesSdkAbandonConversion(engine->host, 0);
    engine->workerActive.store(1);
    zelpTrace(engine, "itunesZelpProcessStart: Calling CreateThread");
    try {
        engine->worker = std::thread([engine] {
            // On OKAY, ProcessFinished has already set the outcome and idle. Only a failure is
            // recorded here.
            if (itunesZelp_ProcessTasks(engine) != OKAY) {
                engine->runOutcome.store(RUN_OUTCOME_FAILED);
                engine->state.store(STATE_IDLE);
            }
            // A stop abandons the run's host calls only: later calls wait
            // for a busy host again.
            itunesSdkAbandonConversion(engine->host, 0);
            // Clearing this last lets Wait return and a new Start begin.
            engine->workerActive.store(0);
        });
    } catch (const std::system_error&) {
        zelpFailure(engine, "itunesZelpProcessStart: CreateThread failed");
        engine->workerActive.store(0);
        engine->state.store(STATE_IDLE);
        return NOT_OKAY;
    }
    return OKAY;
}

int itunesZelpProcess_CreateListOfSongToProcess(ZelpEngine* engine,
                                                std::vector<ProcessListEntry>& list) {
    // The list is emptied first, so every failure leaves the caller an empty list.
    list.clear();
    if (engine == nullptr || engine->host == nullptr)
        return NOT_OKAY;
    int replaceOriginal = 0, format = 0, bitWidth = 0, appendFlag = 0;
    std::string appendText;
    if (itunesZelpSettingsGetRemoveOriginal(engine, replaceOriginal) != OKAY ||
        itunesZelpSettingsGetConversionFormat(engine, format) != OKAY ||
        itunesZelpSettingsGetConversionBitWidth(engine, bitWidth) != OKAY ||
        itunesZelpSettingsGetAppendingTrackNameString(engine, appendFlag, appendText) != OKAY)
        return NOT_OKAY;
    std::vector<ProcessListEntry> candidates;
    if (collectCandidates(engine, candidates) != OKAY)
        return NOT_OKAY;
    const bool cdRun = engine->runKind.load() == RUN_AUDIO_CD;
    // A stop during enumeration returns OKAY with an empty list, so the run ends without
    // processing.
    if (engine->stopRequested.load() != 0)
        return OKAY;
    if (candidates.empty()) {
        if (cdRun)
            itunesZelp_IssueMsgString(engine, ISSUE_NO_AUDIO_CD, "");
        return OKAY;
    }
    for (size_t j = 0; j < candidates.size(); ++j) {
        if (engine->stopRequested.load() != 0) {
            list.clear();
            return OKAY;
        }
        // Reports the fraction of candidates already analysed. For example, j = 3 of 10 gives 0.3;
        // the last value stored is (n−1)/n.
        engine->analysisFraction.store(static_cast<float>(j) /
                                       static_cast<float>(candidates.size()));
        memoryReport(engine, "itunesZelpProcess_CreateListOfSongToProcess: Memory:");
        int action = 0;
        TrackIds matched;
        if (itunesZelpProcess_DetermineProcessingAction(engine, candidates[j].ids, replaceOriginal,
                                                        appendText, bitWidth, format, action,
                                                        matched) != OKAY)
            return NOT_OKAY;
        // Only songs whose action zelpActionIsProcessed accepts are listed, each with its action
        // and matched ids.
        if (zelpActionIsProcessed(action))
            list.push_back({candidates[j].ids, action, matched});
    }
    // A CD run whose songs all need no processing is reported as already ripped.
    if (list.empty() && cdRun)
        itunesZelp_IssueMsgString(engine, ISSUE_CD_ALREADY_RIPPED, "");
    return OKAY;
}

int itunesZelp_ProcessTasks(ZelpEngine* engine) {
    if (engine == nullptr)
        return NOT_OKAY;
    zelpTrace(engine, "\n\n****** itunesZelp_ProcessTasks: Entered ******");
    // The run's work files go with it, however it ends.
    const WorkFolderScope workFolder(engine);
    resetRun(engine);
    itunesZelpEmptyRunResults(engine);
    // A stop that comes before the list is built finishes the run at once, and ProcessFinished
    // records it as stopped.
    if (engine->stopRequested.load() != 0)
        return itunesZelp_ProcessFinished(engine) == OKAY ? OKAY : failed(engine, 3);
    int bitWidth = 0, replaceOriginal = 0, threshold = 0;
    if (itunesZelpSettingsGetConversionBitWidth(engine, bitWidth) != OKAY)
        return failed(engine, 4);
    if (itunesZelpSettingsGetRemoveOriginal(engine, replaceOriginal) != OKAY)
        return failed(engine, 5);
    if (itunesZelpSettingsGetFreeSpaceThreshold(engine, threshold) != OKAY)
        return failed(engine, 6);
    zelpTrace(engine, "\n\n ****** itunesZelp_ProcessTasks - Creating List of Songs to Process");
    // This failure returns without the failed() trace.
    if (!memoryReport(engine, "****** itunesZelp_ProcessTasks - Memory in pre-processing stage:"))
        return NOT_OKAY;
    std::vector<ProcessListEntry> list;
    if (itunesZelpProcess_CreateListOfSongToProcess(engine, list) != OKAY)
        return failed(engine, 7);
    const int32_t count = static_cast<int32_t>(list.size());
    {
        std::lock_guard<std::mutex> lock(engine->runMutex);
        // The list is moved under runMutex because listEntryIds and the progress readers use the
        // same lock.
        engine->processingList = std::move(list);
    }
    engine->songCount.store(count);
    int insufficient = 0;
    if (count > 0 && itunesZelp_ProcessCheckDiskSpace(engine, replaceOriginal, bitWidth, threshold,
                                                      insufficient) != OKAY)
        return failed(engine, 8);
    // An empty list or too little space ends the run without processing a song, through the normal
    // finished message.
    if (count < 1 || insufficient != 0)
        return itunesZelp_ProcessFinished(engine) == OKAY ? OKAY : failed(engine, 9);
    SongDetails* details = nullptr;
    // One details object serves every attempt; processSong clears it before each one, and it is
    // destroyed on both exits below.
    if (songDetailsCreate(details, engine->traceOn != nullptr ? 1 : 0, engine->traceWriter) != OKAY)
        return failed(engine, 10);
    engine->songIndex.store(0);
    engine->state.store(STATE_PROCESSING);
    zelpTrace(engine,
              "   itunesZelp_ProcessTasks: Starting Loop for " + std::to_string(count) + " songs");
    bool ended = false;
    // songIndex is stored after each song, so it counts the songs done and reaches count when the
    // loop ends.
    for (int32_t index = 0; index < count && !ended && engine->stopRequested.load() == 0;
         engine->songIndex.store(++index)) {
        zelpTrace(engine, "\n\n ****** itunesZelp_ProcessTasks - Processing Song " +
                              std::to_string(index + 1) + " of " + std::to_string(count));
        // A failed song ends the run without the finished message, so the thread's lambda records
        // the outcome as failed.
        if (processSong(engine, index, details, ended) != OKAY) {
            songDetailsDestroy(details);
            return NOT_OKAY;
        }
    }
    songDetailsDestroy(details);
    zelpTrace(engine, "****** itunesZelp_ProcessTasks: Finished ******\n");
    return itunesZelp_ProcessFinished(engine) == OKAY ? OKAY : failed(engine, 11);
}
