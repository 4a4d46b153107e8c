/*
 * Lets the user interface watch and control a run that a worker thread carries out. State, counts,
 * index, stage and fractions are read from the engine's atomics, and the current title is copied
 * under runMutex because the worker changes it. Stop raises stopRequested, ends a wait for the
 * window's answer, abandons a host conversion in flight, and then polls state until it is idle.
 * Wait polls workerActive, which the worker clears as its very last step, and then joins the
 * thread. Both loops run the wait pump between sleeps.
 */
#include "engine/process_run.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "audio/process_wav.h"
#include "engine/zelp_engine.h"
#include "host/conversion.h"
#include "host/tracks.h"
#include "platform/status.h"

namespace {

// 100 polls of 100 ms bound a stop's wait to about ten seconds. After that the stop returns OKAY
// even if the run is not yet idle.
constexpr auto kStopPoll = std::chrono::milliseconds(100);
constexpr int kStopPolls = 100;
constexpr auto kWorkerPoll = std::chrono::milliseconds(10);

// Waits `span` on the calling thread, letting its window deliver sends.
void pausePumping(ZelpEngine* engine, std::chrono::milliseconds span) {
    // The pump runs before each sleep, so sends to this thread's window are handled while it
    // waits. With no pump set, the wait is a plain sleep.
    if (engine->waitPump)
        engine->waitPump();
    std::this_thread::sleep_for(span);
}

// The share of the current song done, from its stage and the progress of
// the step running in it.
float songShare(ZelpEngine* engine) {
    // resetRun sets each weight to 1/3. For example, stage 3 with p = 0.5 gives 1/3 + 1/3 × 0.5 =
    // 0.5 of the song.
    const float w2 = engine->stageWeights[0].load();
    const float w3 = engine->stageWeights[1].load();
    const float w4 = engine->stageWeights[2].load();
    float p = 0.0f;
    switch (engine->stage.load()) {
        case 2:
            itunesSdkGetConversionProgress(engine->host, p);
            return w2 * p;
        case 3:
            processWavGetProgress(engine->enhancer, &p);
            return w2 + w3 * p;
        case 4:
            itunesSdkGetConversionProgress(engine->host, p);
            return w2 + w3 + w4 * p;
        // Any stage other than 2 to 4 counts as no share of the current song.
        default:
            return 0.0f;
    }
}

}  // namespace

int itunesZelpProcessGetState(ZelpEngine* engine, int32_t& state, int32_t& runKind) {
    if (engine == nullptr)
        return NOT_OKAY;
    state = engine->state.load();
    runKind = engine->runKind.load();
    return OKAY;
}

int itunesZelpProcessGetProgress(ZelpEngine* engine, int32_t& state, int32_t& count, int32_t& index,
                                 std::string& title, float& progress) {
    if (engine == nullptr)
        return NOT_OKAY;
    state = engine->state.load();
    count = engine->songCount.load();
    index = engine->songIndex.load();
    {
        std::lock_guard<std::mutex> lock(engine->runMutex);
        title = engine->currentTitle;
    }
    progress = 0.0f;
    if (state == STATE_BUILDING_LIST)
        progress = std::clamp(engine->analysisFraction.load(), 0.0f, 1.0f);
    else if (state == STATE_PROCESSING && count > 0)
        progress = (static_cast<float>(index) + songShare(engine)) / static_cast<float>(count);
    return OKAY;
}

int itunesZelpProcessStop(ZelpEngine* engine) {
    if (engine == nullptr)
        return NOT_OKAY;
    itunesSdkStopGetMainLibrarySongs(engine->host);
    engine->analysisFraction.store(0.0f);
    engine->stopRequested.store(1);
    // A run waiting for the window's answer at its end waits no longer.
    engine->messages.cancelWait();
    // A conversion in flight is abandoned rather than waited for, so the
    // stop takes effect within a poll or two.
    if (engine->workerActive.load() != 0)
        itunesSdkAbandonConversion(engine->host, 1);
    for (int poll = 0; poll < kStopPolls && engine->state.load() != STATE_IDLE; ++poll)
        pausePumping(engine, kStopPoll);
    return OKAY;
}

int itunesZelpProcessWait(ZelpEngine* engine, int32_t& outcome) {
    outcome = RUN_OUTCOME_NONE;
    if (engine == nullptr)
        return NOT_OKAY;
    // The worker clears workerActive only after its last host call, so once this loop ends the
    // thread is about to return.
    while (engine->workerActive.load() != 0)
        pausePumping(engine, kWorkerPoll);
    // Joining is skipped when called from the worker itself, because a thread joining itself makes
    // std::thread::join throw.
    if (engine->worker.joinable() && engine->worker.get_id() != std::this_thread::get_id())
        engine->worker.join();
    outcome = engine->runOutcome.load();
    return OKAY;
}

int itunesZelpProcessGetOutcome(ZelpEngine* engine, int32_t& outcome) {
    if (engine == nullptr)
        return NOT_OKAY;
    outcome = engine->runOutcome.load();
    return OKAY;
}
