#include "engine/engine_lifecycle.h"

#include <cstdio>
#include <memory>
#include <string>

#include "audio/process_wav.h"
#include "engine/attempt_journal.h"
#include "engine/engine_trace.h"
#include "engine/operations_store.h"
#include "engine/process_results.h"
#include "engine/process_run.h"
#include "engine/settings.h"
#include "engine/settings_report.h"
#include "engine/work_folder.h"
#include "engine/zelp_engine.h"
#include "host/connection.h"
#include "host/prefs.h"
#include "platform/status.h"
#include "platform/trace_log.h"

namespace {

// What the preference editing needs of the engine: its trace and a way to
// tell the window about a problem with the preferences file.
ItunesSdkEngineLink prefsLink(ZelpEngine* engine) {
    ItunesSdkEngineLink link;
    link.traceSink = engine->traceWriter;
    link.traceOn = engine->traceOn != nullptr ? 1 : 0;
    link.window = engine->window;
    link.issueMessage = [engine](MessageWindow*, int code, const std::string& text) {
        return itunesZelp_IssueMsgString(engine, code, text);
    };
    return link;
}

// Backs up the preferences file and writes the encoder settings for the
// configured bit width into it; both must be done. `backedUp` tells whether
// there is a backup to put back.
int patchPreferences(ZelpEngine* engine, bool& backedUp) {
    ItunesSdkEngineLink link = prefsLink(engine);
    int done = 0;
    backedUp = false;
    if (itunesSdkPrefsBackup(&link, done) != OKAY || done == 0)
        return NOT_OKAY;
    backedUp = true;
    int bitWidth = 0;
    if (itunesZelpSettingsGetConversionBitWidth(engine, bitWidth) != OKAY)
        return NOT_OKAY;
    done = 0;
    if (itunesSdkPrefsSetEncoderBitRate(&link, bitWidth, done) != OKAY || done == 0) {
        // The file is there but holds no encoder settings the edit can
        // replace: the user is told which file, rather than only that the
        // start failed.
        std::string prefsPath, backupPath;
        itunesSdkPrefsGetPaths(prefsPath, backupPath);
        if (engine->traceWriter != nullptr)
            engine->traceWriter->ErrorW(1, "The encoder settings could not be written into " +
                                               prefsPath +
                                               ": it is not a preferences file of the host.");
        return NOT_OKAY;
    }
    return OKAY;
}

int createEnhancer(ZelpEngine* engine) {
    if (processWavCreate(engine->enhancerContext, engine->traceWriter,
                         engine->traceOn != nullptr ? 1 : 0) != OKAY)
        return NOT_OKAY;
    engine->enhancer = engine->enhancerContext.get();
    return processWavSetLevels(engine->enhancer, kProcessWavDefaultGain, kProcessWavDefaultAmbience,
                               kProcessWavDefaultExciter, kProcessWavDefaultBass,
                               kProcessWavDefaultWidth);
}

// Undoes what a failed start made, so that nothing is left behind: the
// connection, the enhancement object, the store and the preferences file.
// A host this start had to bring up is quit again.
void undoStart(std::unique_ptr<ZelpEngine>& engine, bool prefsPatched, int hostStarted) {
    if (engine->host != nullptr)
        itunesSdkUninit(engine->host, hostStarted);
    if (prefsPatched) {
        ItunesSdkEngineLink link = prefsLink(engine.get());
        int done = 0;
        itunesSdkPrefsRestore(&link, done);
    }
    itunesZelpOperationsClose(engine.get());
    engine.reset();
}

}  // namespace

int itunesZelpInit(ZelpEngine*& out, int hostStartMode, CSlout* traceOn, int patchPrefs,
                   MessageWindow* window, int& hostStarted, CSlout* traceWriter, Clock* clock) {
    out = nullptr;
    hostStarted = 0;
    auto engine = std::make_unique<ZelpEngine>();
    engine->traceWriter = traceWriter;
    engine->traceOn = traceOn;
    engine->patchPreferences = patchPrefs;
    engine->window = window;
    if (itunesZelpRegisterRunMessages(engine.get()) != OKAY)
        return NOT_OKAY;
    char version[64];
    std::snprintf(version, sizeof version, "   itunesZelpInit: Initializing version %f",
                  kZelpEngineVersion);
    zelpTrace(engine.get(), version);
    bool prefsPatched = false;
    if (patchPrefs != 0 && patchPreferences(engine.get(), prefsPatched) != OKAY) {
        undoStart(engine, prefsPatched, hostStarted);
        return NOT_OKAY;
    }
    if (hostStartMode >= 0 && hostStartMode <= 2) {
        zelpTrace(engine.get(), "   itunesZelpInit: Calling itunesSdkInit");
        if (itunesSdkInit(engine->host, hostStartMode, window, hostStarted,
                          traceOn != nullptr ? 1 : 0, traceWriter, clock) != OKAY) {
            undoStart(engine, prefsPatched, hostStarted);
            return NOT_OKAY;
        }
    }
    zelpTrace(engine.get(), "   itunesZelpInit: Calling itunesZelp_InitProcessWav");
    if (createEnhancer(engine.get()) != OKAY || itunesZelpOperationsOpen(engine.get()) != OKAY) {
        undoStart(engine, prefsPatched, hostStarted);
        return NOT_OKAY;
    }
    // A run that a crash interrupted is finished or undone before anything else.
    if (engine->host != nullptr)
        itunesZelpJournalRecover(engine.get());
    itunesZelpSweepWorkFolders(engine.get());
    itunesZelpSettingsReportUnreadable(engine.get());
    zelpTrace(engine.get(), "   itunesZelpInit: Success");
    out = engine.release();
    return OKAY;
}

int itunesZelpShutdown(ZelpEngine*& engine, int quitItunes) {
    if (engine == nullptr)
        return NOT_OKAY;
    // A run still going is stopped, and its worker is waited for: nothing
    // below may be freed while it lives. It waits for no answer from the
    // window from now on.
    engine->messages.close();
    if (engine->workerActive.load() != 0)
        itunesZelpProcessStop(engine);
    int32_t outcome = RUN_OUTCOME_NONE;
    itunesZelpProcessWait(engine, outcome);
    // What the run said last is still the window's to show.
    engine->messages.wakeReader();
    if (engine->host != nullptr)
        itunesSdkUninit(engine->host, quitItunes);
    engine->enhancer = nullptr;
    processWavDestroy(engine->enhancerContext);
    {
        std::lock_guard<std::mutex> lock(engine->runMutex);
        engine->processingList = {};
        engine->lastProcessed = {};
        engine->lastNotProcessed = {};
    }
    engine->selection.clear();
    if (engine->patchPreferences != 0) {
        ItunesSdkEngineLink link = prefsLink(engine);
        int done = 0;
        itunesSdkPrefsRestore(&link, done);
    }
    itunesZelpWorkFolderClose(engine);
    if (itunesZelpOperationsClose(engine) != OKAY)
        return NOT_OKAY;
    delete engine;
    engine = nullptr;
    return OKAY;
}

int itunesZelpChangeBitRate(ZelpEngine* engine, int bitWidth, int& changed) {
    changed = 0;
    if (engine == nullptr || (bitWidth != 256 && bitWidth != 320))
        return NOT_OKAY;
    int current = 0;
    if (itunesZelpSettingsGetConversionBitWidth(engine, current) != OKAY)
        return NOT_OKAY;
    if (current == bitWidth)
        return OKAY;
    // The host must not be pulled from under a run.
    if (engine->state.load() != STATE_IDLE || engine->workerActive.load() != 0)
        return NOT_OKAY;
    if (itunesZelpSettingsSetConversionBitWidth(engine, bitWidth) != OKAY)
        return NOT_OKAY;
    changed = 1;
    zelpTrace(engine, "   itunesZelpChangeBitRate: Calling itunesSdkCloseItunes");
    int timedOut = 0;
    if (engine->host != nullptr && itunesSdkCloseItunes(engine->host, timedOut) != OKAY)
        return NOT_OKAY;
    // Only a file the engine backed up at start is edited: the backup puts
    // the user's own settings back at shutdown.
    if (engine->patchPreferences != 0) {
        ItunesSdkEngineLink link = prefsLink(engine);
        int done = 0;
        if (itunesSdkPrefsSetEncoderBitRate(&link, bitWidth, done) != OKAY || done == 0)
            zelpFailure(engine,
                        "   itunesZelpChangeBitRate: the encoder preferences were not "
                        "rewritten");
    }
    int hostUp = 0;
    zelpTrace(engine, "   itunesZelpChangeBitRate: Calling itunesSdkBringUpItunes");
    if (engine->host != nullptr &&
        (itunesSdkBringUpItunes(engine->host, hostUp) != OKAY || hostUp == 0))
        return NOT_OKAY;
    return OKAY;
}
