#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/process_wav.h"
#include "engine/analysed_selection.h"
#include "engine/engine_messages.h"
#include "engine/operations_store.h"
#include "host/host_types.h"

class CSlout;
class MessageWindow;
struct ItunesSdkContext;

// The state of the engine's processing run.
enum ZelpProcessState : int32_t { STATE_IDLE = 1, STATE_BUILDING_LIST = 2, STATE_PROCESSING = 3 };

// What a run enhances.
enum ZelpRunKind : int32_t {
    RUN_SELECTED_SONGS = 1,
    RUN_ENTIRE_LIBRARY = 2,
    RUN_AUDIO_CD = 3,
};

// How the last run ended, for callers that must know when a run is over
// (a run that fails at a numbered point ends without the finished message).
enum ZelpRunOutcome : int32_t {
    RUN_OUTCOME_NONE = 0,      // no run yet, or one is under way
    RUN_OUTCOME_FINISHED = 1,  // went through its list (songs may have been given up)
    RUN_OUTCOME_STOPPED = 2,   // a stop request ended it
    RUN_OUTCOME_FAILED = 3,    // ended at a failure point, without the finished message
};

// One song a run enhanced: the new track, the song it came from and the
// action that was taken.
struct LastProcessedEntry {
    TrackIds enhancedIds;
    TrackIds originalIds;
    int32_t action = 0;
};

// One song a run gave up on, with the reason (an action code from 4 up).
struct LastNotProcessedEntry {
    TrackIds ids;
    int32_t reason = 0;
};

// The engine context, one per process, shared by the user-interface thread,
// the selection watcher and the processing worker. Fields are added here as
// the engine's operations need them.
//
// Scalars that several threads read are atomic, each written by one side
// (the worker writes the run's state and progress, the user interface only
// the stop flag; the selection watcher the analysis). Texts and lists that
// cross threads are handed over under the mutex named beside them.
struct ZelpEngine {
    // The user interface's trace object; every trace line goes through it.
    CSlout* traceWriter = nullptr;
    // Non-null when the trace log is on (the same object as traceWriter).
    CSlout* traceOn = nullptr;

    // The host bridge's connection object.
    ItunesSdkContext* host = nullptr;
    // The operations database (izel.db), its statements and their results.
    OperationsDatabase operations;

    // ---- Processing run ----
    std::atomic<int32_t> state{STATE_IDLE};
    // Set by a stop request, cleared at the start of each run.
    std::atomic<int32_t> stopRequested{0};
    std::atomic<int32_t> runKind{RUN_SELECTED_SONGS};
    // The current song's stage: 1 preparing, 2 converting to WAV, 3
    // enhancing, 4 encoding and importing.
    std::atomic<int32_t> stage{0};
    std::atomic<int32_t> songCount{0};
    std::atomic<int32_t> songIndex{0};
    // Share of one song's progress taken by stages 2, 3 and 4.
    std::atomic<float> stageWeights[3] = {1.0f / 3, 1.0f / 3, 1.0f / 3};
    // Progress of list building, 0..1.
    std::atomic<float> analysisFraction{0.0f};
    // Set whenever a run finishes, so that the selection is analysed again.
    std::atomic<int32_t> resultsChanged{0};
    // How the last run ended (a ZelpRunOutcome); set before the finished
    // message is sent, so the window's handler can read it.
    std::atomic<int32_t> runOutcome{RUN_OUTCOME_NONE};
    // The worker thread of the current or last run. workerActive is 1 from
    // the start of a run until its worker's last step; only one worker
    // lives at a time, and shutdown waits for it.
    std::thread worker;
    std::atomic<int32_t> workerActive{0};
    // Called on the waiting thread between the polls of a stop or of a wait
    // for the worker, so that a window waiting on its own thread stays drawn.
    // The worker never needs that thread: a wait without it is as short.
    // Empty: no pump.
    std::function<void()> waitPump;
    // The messages to the window (finished, issues), as values it drains.
    EngineMessages messages;
    // The run's private work folder (mode 0700), made at the start of a run
    // and removed at its end; empty outside a run.
    std::string runWorkFolder;
    uint32_t processingFinishedMessage = 0;
    uint32_t issueErrorMessage = 0;
    // The WAV enhancement object (owned by enhancerContext when the engine
    // made it).
    processWavContext* enhancer = nullptr;
    std::unique_ptr<processWavContext> enhancerContext;
    // 1 when the engine put its encoder settings into the host's preferences
    // file and puts the file back at shutdown.
    int patchPreferences = 0;
    // The user interface's main window: the host bridge's notifications go
    // to it, and the engine's messages when no reader drains them.
    MessageWindow* window = nullptr;
    // Guards the title, the processing list and both result lists.
    std::mutex runMutex;
    std::string currentTitle;
    std::vector<ProcessListEntry> processingList;
    std::vector<LastProcessedEntry> lastProcessed;
    std::vector<LastNotProcessedEntry> lastNotProcessed;


    // ---- Selection analysis ----
    AnalysedSelection selection;

    ZelpEngine() = default;
    ZelpEngine(const ZelpEngine&) = delete;
    ZelpEngine& operator=(const ZelpEngine&) = delete;
    // Shutdown waits for the worker; this only keeps an engine that a test
    // drops with a finished worker from ending the process.
    ~ZelpEngine() {
        if (worker.joinable())
            worker.join();
    }
};
