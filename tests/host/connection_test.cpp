#include "host/connection.h"

#include <gtest/gtest.h>

#include "host/tracks.h"
#include "host_fixture.h"

namespace {

using ConnectionTest = HostTest;

TEST_F(ConnectionTest, BringUpConnectsAndSubscribes) {
    EXPECT_TRUE(context->application());
    EXPECT_NE(context->eventCookie, 0u);
    EXPECT_EQ(context->retryOn.load(), 1);
    EXPECT_EQ(context->quitMessage, quitMessage());
    EXPECT_EQ(context->playMessage, playMessage());
    EXPECT_TRUE(trace.has("\t\t\titunesSdkBringUpItunes: iTunes version 1.5"));
    EXPECT_TRUE(trace.has("      itunesSdkInit: Done"));
    int running = 0;
    ASSERT_EQ(itunesSdkIsItunesRunning(context, running), OKAY);
    EXPECT_EQ(running, 1);
}

TEST_F(ConnectionTest, ModeZeroGivesNoContext) {
    ItunesSdkContext* none = &*context;  // anything but null
    int hostUp = 0;
    ASSERT_EQ(itunesSdkInit(none, 0, &window, hostUp, 1, &trace, &clock), OKAY);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(hostUp, 1);
    EXPECT_EQ(itunesSdkUninit(none, 1), OKAY);
}

TEST_F(ConnectionTest, AboutToQuitSetsTheFlagBeforeTheMessageAndTeardownDoesNotQuitAgain) {
    int flagAtMessage = -1;
    window.onMessage = [&](uint32_t message) {
        if (message == context->quitMessage)
            flagAtMessage = context->hostQuitting.load();
    };
    // Someone else (the host window) quits the host.
    std::shared_ptr<IiTunes> other;
    ASSERT_EQ(hostCreateInstance(other), S_OK);
    ASSERT_EQ(other->Quit(), S_OK);
    EXPECT_EQ(window.count(quitMessage()), 1);
    EXPECT_EQ(flagAtMessage, 1);
    EXPECT_EQ(hostFaults().calls("IiTunes.Quit"), 1);
    EXPECT_EQ(itunesSdkUninit(context, 1), OKAY);
    EXPECT_EQ(context, nullptr);
    EXPECT_EQ(hostFaults().calls("IiTunes.Quit"), 1);
}

TEST_F(ConnectionTest, EveryPlayEventSendsOnePlayMessage) {
    const std::string path = (sandbox.root() / "play.wav").string();
    writeSilentWav(path, 2);
    ASSERT_EQ(itunesSdkPlayerLoadFile(context, path), OKAY);
    ASSERT_TRUE(window.waitFor(playMessage(), 1));
    ASSERT_EQ(itunesSdkPlayerPlay(context), OKAY);
    ASSERT_TRUE(window.waitFor(playMessage(), 2));
    EXPECT_EQ(window.count(quitMessage()), 0);
}

TEST_F(ConnectionTest, TeardownWhileEventsAreUnderWay) {
    const std::string path = (sandbox.root() / "play.wav").string();
    writeSilentWav(path, 2);
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(itunesSdkPlayerLoadFile(context, path), OKAY);
    // Play events may still be on their way; the context goes at once.
    ASSERT_EQ(itunesSdkUninit(context, 1), OKAY);
    EXPECT_EQ(context, nullptr);
    EXPECT_FALSE(hostIsRunning());
    EXPECT_LE(window.count(playMessage()), 5);
}

TEST_F(ConnectionTest, CloseAndRestart) {
    int timedOut = 1;
    ASSERT_EQ(itunesSdkCloseItunes(context, timedOut), OKAY);
    EXPECT_EQ(timedOut, 0);
    EXPECT_FALSE(hostIsRunning());
    EXPECT_EQ(context->hostQuitting.load(), 1);
    // Closing a host that is gone does nothing.
    ASSERT_EQ(itunesSdkCloseItunes(context, timedOut), OKAY);
    EXPECT_EQ(hostFaults().calls("IiTunes.Quit"), 1);

    int hostUp = 0;
    ASSERT_EQ(itunesSdkBringUpItunes(context, hostUp), OKAY);
    EXPECT_EQ(hostUp, 1);
    EXPECT_EQ(context->hostQuitting.load(), 0);
    ASSERT_EQ(itunesSdkRestartItunes(context, hostUp), OKAY);
    EXPECT_EQ(hostUp, 1);
    EXPECT_EQ(hostFaults().calls("IiTunes.Quit"), 2);
    EXPECT_TRUE(trace.has("\t\t\titunesSdkRestartItunes: Callling itunesSdkCloseItunes()"));
    EXPECT_TRUE(hostIsRunning());
}

// Our own quit (close, restart) is no news for the window: only a quit by
// someone else reaches it as "about to quit", before and after a restart.
TEST_F(ConnectionTest, OwnQuitSendsNoQuitMessage) {
    int timedOut = 1;
    ASSERT_EQ(itunesSdkCloseItunes(context, timedOut), OKAY);
    EXPECT_FALSE(hostIsRunning());
    int hostUp = 0;
    ASSERT_EQ(itunesSdkBringUpItunes(context, hostUp), OKAY);
    ASSERT_EQ(hostUp, 1);
    ASSERT_EQ(itunesSdkRestartItunes(context, hostUp), OKAY);
    ASSERT_EQ(hostUp, 1);
    EXPECT_NE(context->eventCookie, 0u);
    EXPECT_EQ(hostFaults().calls("IiTunes.Quit"), 2);
    EXPECT_EQ(window.count(quitMessage()), 0);

    // Subscribed again: the host's events still arrive.
    const std::string path = (sandbox.root() / "play.wav").string();
    writeSilentWav(path, 2);
    ASSERT_EQ(itunesSdkPlayerLoadFile(context, path), OKAY);
    ASSERT_TRUE(window.waitFor(playMessage(), 1));
    std::shared_ptr<IiTunes> other;
    ASSERT_EQ(hostCreateInstance(other), S_OK);
    ASSERT_EQ(other->Quit(), S_OK);
    EXPECT_EQ(window.count(quitMessage()), 1);
    EXPECT_EQ(context->hostQuitting.load(), 1);
}

// A message on its way to the window when the bridge is torn down is
// finished before the teardown returns; nothing arrives after it.
TEST_F(ConnectionTest, TeardownWaitsForAMessageOnItsWay) {
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool tearingDown = false;
    std::atomic<bool> finished{false};
    window.onMessage = [&](uint32_t message) {
        if (message != playMessage())
            return;
        std::unique_lock<std::mutex> lock(mutex);
        started = true;
        changed.notify_all();
        changed.wait(lock, [&] { return tearingDown; });
        lock.unlock();
        // Give a teardown that does not wait the chance to return first.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        finished = true;
    };
    const std::string path = (sandbox.root() / "play.wav").string();
    writeSilentWav(path, 2);
    ASSERT_EQ(itunesSdkPlayerLoadFile(context, path), OKAY);
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return started; }));
        tearingDown = true;
        changed.notify_all();
    }
    // Without quitting the host, whose own quit would wait for the event too.
    ASSERT_EQ(itunesSdkUninit(context, 0), OKAY);
    EXPECT_TRUE(finished.load());
    window.onMessage = nullptr;
    std::shared_ptr<IiTunes> left;
    ASSERT_EQ(hostCreateInstance(left), S_OK);
    EXPECT_EQ(left->Quit(), S_OK);
}

TEST_F(ConnectionTest, IncompatibleHostIsClosedAgain) {
    ASSERT_EQ(itunesSdkUninit(context, 1), OKAY);
    // A host that does not confirm the version it is asked for.
    hostFaults().failNext("IiTunes.CheckVersion", S_FALSE, 1);
    int hostUp = 1;
    ASSERT_EQ(itunesSdkInit(context, 1, &window, hostUp, 1, &trace, &clock), OKAY);
    EXPECT_EQ(hostUp, 0);
    EXPECT_FALSE(hostIsRunning());
    EXPECT_FALSE(context->application());
    EXPECT_TRUE(
        trace.has("Incompatible type library found (asked for 1.5). Shutting down iTunes..."));

    // A failing version check is a failure of the bring-up.
    ASSERT_EQ(itunesSdkUninit(context, 1), OKAY);
    hostFaults().failNext("IiTunes.CheckVersion", E_FAIL, 1);
    EXPECT_EQ(itunesSdkInit(context, 1, &window, hostUp, 1, &trace, &clock), NOT_OKAY);
    EXPECT_EQ(context, nullptr);
    // That host was left running; end it so that no later test attaches to it.
    std::shared_ptr<IiTunes> left;
    ASSERT_EQ(hostCreateInstance(left), S_OK);
    EXPECT_EQ(left->Quit(), S_OK);
}

class HostNotInstalledTest : public HostTest {
  protected:
    bool installHost() const override { return false; }
};

TEST_F(HostNotInstalledTest, TwentyAttemptsThenHostUpClear) {
    ASSERT_NE(context, nullptr);
    EXPECT_FALSE(context->application());
    EXPECT_EQ(clock.sleepCount(), 20u);
    EXPECT_EQ(clock.nowMs(), 5000u);
    EXPECT_EQ(trace.count("\t\t\titunesSdkBringUpItunes: Callling CoCreateInstance()"), 20);
    EXPECT_EQ(trace.count("      itunesSdkInit: Failed to load iTunes: 0x80040154"), 21);
}

}  // namespace
