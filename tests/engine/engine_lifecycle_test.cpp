// Starting and stopping the engine against the real media host: the
// preferences file carries the engine's encoder settings from start to
// shutdown, and a start that fails leaves nothing behind.

#include "engine/engine_lifecycle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/process_run.h"
#include "engine/process_worker.h"
#include "engine/settings.h"
#include "engine/zelp_engine.h"
#include "host/connection.h"
#include "host/host_fixture.h"
#include "host/prefs.h"
#include "mediahost/encoder_prefs.h"
#include "platform/status.h"

namespace fs = std::filesystem;

namespace {

class EngineLifecycleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(itunesZelpSettingsWriteValue(SETTINGS_KEY_TOP_FOLDER, "",
                                               (sandbox.root() / "share").string()),
                  OKAY);
        hostSetOptions(HostOptions{});
        ::setenv("IZEL_SOUND", "off", 1);
        std::string error;
        ASSERT_EQ(hostInstall(HostOptions{}, error), OKAY) << error;
        ASSERT_EQ(itunesSdkPrefsGetPaths(prefs, backup), OKAY);
        original = sandbox.readFile(prefs);
        ASSERT_FALSE(original.empty());
    }
    void TearDown() override {
        if (engine != nullptr) {
            EXPECT_EQ(itunesZelpShutdown(engine, 1), OKAY);
        }
    }

    int start(int mode, int& hostStarted) {
        return itunesZelpInit(engine, mode, &trace, 1, &window, hostStarted, &trace, &clock);
    }

    SettingsSandbox sandbox;
    RecordingTrace trace;
    RecordingWindow window;
    PacedClock clock;
    ZelpEngine* engine = nullptr;
    std::string prefs, backup, original;
};

TEST_F(EngineLifecycleTest, PreferencesCarryTheBitWidthFromStartToShutdown) {
    ZelpEngine settings;
    ASSERT_EQ(itunesZelpSettingsSetConversionBitWidth(&settings, 320), OKAY);
    int hostStarted = 0;
    ASSERT_EQ(start(1, hostStarted), OKAY);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(hostStarted, 1);
    EXPECT_NE(engine->host, nullptr);
    ASSERT_NE(engine->enhancer, nullptr);
    EXPECT_FLOAT_EQ(engine->enhancer->bassLevel, 0.53f);
    EXPECT_NE(engine->processingFinishedMessage, 0u);
    EXPECT_EQ(engine->state.load(), STATE_IDLE);
    EXPECT_TRUE(engine->selection.changedPending());
    EXPECT_TRUE(engine->operations.isOpen());
    const EncoderBitRates rates = encoderBitRatesFromFile(prefs);
    EXPECT_EQ(rates.aacKbps, 320);
    EXPECT_EQ(rates.mp3Kbps, 320);
    EXPECT_TRUE(fs::exists(backup));
    EXPECT_TRUE(trace.has("   itunesZelpInit: Initializing version 1.131000"));

    ASSERT_EQ(itunesZelpShutdown(engine, 1), OKAY);
    EXPECT_EQ(engine, nullptr);
    EXPECT_EQ(sandbox.readFile(prefs), original);
    EXPECT_FALSE(fs::exists(backup));
    EXPECT_EQ(itunesZelpShutdown(engine, 0), NOT_OKAY);  // no engine
}

// A bit rate changed in the options while the program runs: the host quits
// without the window hearing "about to quit", the encoder preferences carry
// the new rate, the host is back with its events, and shutdown still puts
// the user's file back. The same rate again touches nothing.
TEST_F(EngineLifecycleTest, ABitRateChangeRestartsTheHostAroundThePreferences) {
    int hostStarted = 0;
    ASSERT_EQ(start(1, hostStarted), OKAY);
    const uint32_t quitMessage = engine->host->quitMessage;
    int changed = 0;
    ASSERT_EQ(itunesZelpChangeBitRate(engine, 320, changed), OKAY);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(window.count(quitMessage), 0);
    EXPECT_EQ(encoderBitRatesFromFile(prefs).aacKbps, 320);
    int running = 0;
    ASSERT_EQ(itunesSdkIsItunesRunning(engine->host, running), OKAY);
    EXPECT_EQ(running, 1);
    ASSERT_EQ(itunesZelpChangeBitRate(engine, 320, changed), OKAY);
    EXPECT_EQ(changed, 0);
    // Refused while a run is active.
    engine->state.store(STATE_PROCESSING);
    EXPECT_EQ(itunesZelpChangeBitRate(engine, 256, changed), NOT_OKAY);
    engine->state.store(STATE_IDLE);

    ASSERT_EQ(itunesZelpShutdown(engine, 1), OKAY);
    EXPECT_EQ(sandbox.readFile(prefs), original);
}

TEST_F(EngineLifecycleTest, AStartModeOutsideTheRangeMakesNoConnection) {
    int hostStarted = -1;
    ASSERT_EQ(start(3, hostStarted), OKAY);
    EXPECT_EQ(hostStarted, 0);
    EXPECT_EQ(engine->host, nullptr);
    EXPECT_FALSE(hostIsRunning());
}

TEST_F(EngineLifecycleTest, AFailedStartLeavesNothingBehind) {
    // Without the installation's top folder the operations store cannot be
    // opened, the last step of the start.
    ASSERT_EQ(itunesZelpSettingsWriteValue(SETTINGS_KEY_TOP_FOLDER, "", ""), OKAY);
    int hostStarted = 0;
    EXPECT_EQ(start(1, hostStarted), NOT_OKAY);
    EXPECT_EQ(engine, nullptr);
    EXPECT_EQ(sandbox.readFile(prefs), original);
    EXPECT_FALSE(fs::exists(backup));
    EXPECT_FALSE(hostIsRunning());
}

}  // namespace

namespace {

// A preferences file that is not one the host wrote: the start fails, says
// which file, and leaves the file as it was.
TEST_F(EngineLifecycleTest, APreferencesFileThatIsNotAPropertyListStopsTheStartClearly) {
    sandbox.writeFile(prefs, "not a property list\n");
    int hostStarted = 0;
    EXPECT_EQ(start(1, hostStarted), NOT_OKAY);
    EXPECT_EQ(engine, nullptr);
    EXPECT_TRUE(trace.has("The encoder settings could not be written into " + prefs));
    EXPECT_EQ(sandbox.readFile(prefs), "not a property list\n");
    EXPECT_FALSE(fs::exists(backup));
}

}  // namespace

namespace {

// A run at its end waits for the window's answer (the summary, the playback
// window). A window that never answers (it is busy, or shutting down) does
// not hold the engine: a stop ends the wait, and so does the shutdown,
// which joins the worker before it lets the host go.
TEST_F(EngineLifecycleTest, AStopOrTheShutdownEndsARunsWaitForTheWindow) {
    int hostStarted = 0;
    ASSERT_EQ(start(1, hostStarted), OKAY);
    std::atomic<int> wakeUps{0};
    engine->messages.attachReader([&wakeUps] { ++wakeUps; });
    auto runUntilItWaits = [&] {
        // Nothing is selected: the run ends at once and waits for the window.
        ASSERT_EQ(itunesZelpProcessStart(engine, RUN_SELECTED_SONGS), OKAY);
        for (int i = 0; i < 1000 && !engine->messages.waiting(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(engine->messages.waiting());
        EXPECT_EQ(engine->state.load(), STATE_IDLE);
        EXPECT_EQ(engine->workerActive.load(), 1);
        const auto finished = engine->messages.take();
        ASSERT_TRUE(finished.has_value());
        EXPECT_EQ(finished->message, engine->processingFinishedMessage);
    };

    runUntilItWaits();
    EXPECT_EQ(itunesZelpProcessStop(engine), OKAY);
    int32_t outcome = RUN_OUTCOME_NONE;
    EXPECT_EQ(itunesZelpProcessWait(engine, outcome), OKAY);
    EXPECT_EQ(outcome, RUN_OUTCOME_FINISHED);
    EXPECT_FALSE(engine->worker.joinable());

    runUntilItWaits();
    const auto began = std::chrono::steady_clock::now();
    ASSERT_EQ(itunesZelpShutdown(engine, 1), OKAY);
    EXPECT_EQ(engine, nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10));
    EXPECT_GE(wakeUps.load(), 2);
    EXPECT_EQ(sandbox.readFile(prefs), original);
}

}  // namespace
