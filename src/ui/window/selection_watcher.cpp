#include "ui/window/selection_watcher.h"

#include <chrono>
#include <thread>

#include "engine/selection_analysis.h"
#include "ui/window/zelg_state.h"

namespace {

constexpr auto kPeriod = std::chrono::milliseconds(100);
constexpr int kStopChecks = 100;

// The thread's routine; the engine outlives it (shutdown joins it first).
void itunesZelgSelectionWatcher(ZelpEngine* engine, std::atomic<int>* running) {
    while (running->load() != 0) {
        itunesZelpAnalyseSelection(engine);
        int stopped = 0;
        itunesZelpSelectionWatcherStopped(engine, stopped);
        if (stopped != 0) {
            running->store(0);
            return;
        }
        std::this_thread::sleep_for(kPeriod);
    }
}

}  // namespace

void startSelectionWatcher(ZelgState& ui) {
    ui.watcherRunning.store(1);
    ui.watcher = std::thread(itunesZelgSelectionWatcher, ui.engine, &ui.watcherRunning);
}

void stopSelectionWatcher(ZelgState& ui) {
    if (!ui.watcher.joinable())
        return;
    itunesZelpStopSelectionWatcher(ui.engine);
    for (int i = 0; i < kStopChecks && ui.watcherRunning.load() != 0; ++i)
        std::this_thread::sleep_for(kPeriod);
    // A pass still in a slow host call ends with it; the engine must not go
    // away under it, so the thread is waited for in any case.
    ui.watcher.join();
}
