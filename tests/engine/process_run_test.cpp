// A processing run as the window sees it: its messages, its result lists,
// its progress and stopping it.

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "audio/process_wav.h"
#include "engine/process_results.h"
#include "engine/process_run.h"
#include "engine/zelp_engine.h"
#include "host/host_fixture.h"
#include "platform/status.h"

namespace {

// A window that keeps every message with its parameters (and the text an
// issue message points at, read while the send is running).
class MessageLog : public MessageWindow {
  public:
    // One recorded message. The text is copied into the entry only for issue messages that carry a
    // nonzero lparam; every other entry keeps an empty string.
    struct Entry {
        uint32_t message;
        uintptr_t wparam;
        intptr_t lparam;
        std::string text;
    };
    // Appends every message under the mutex, so sends from a run thread and reads from the test
    // thread do not race on entries_. It answers 0 to everything.
    intptr_t handleMessage(uint32_t message, uintptr_t wparam, intptr_t lparam) override {
        std::lock_guard<std::mutex> lock(mutex_);
        // For the issue message, lparam is read as a pointer to a std::string. Zero means no text:
        // ISSUE_DISK_SPACE sent with "" arrives with lparam 0 and an empty text.
        const bool withText = message == textMessage && lparam != 0;
        entries_.push_back(
            {message, wparam, lparam,
             withText ? *reinterpret_cast<const std::string*>(lparam) : std::string()});
        return 0;
    }
    // Returns a copy taken under the lock, so a caller can inspect the entries while further sends
    // keep appending.
    std::vector<Entry> entries() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return entries_;
    }
    // Stays 0 until SetUp sets it, so before then no message is dereferenced as text.
    uint32_t textMessage = 0;

  private:
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

class ProcessRunTest : public HostTest {
  protected:
    // The window's text message is copied from engine.issueErrorMessage only after
    // itunesZelpRegisterRunMessages has run, so it holds whatever value registration leaves there.
    void SetUp() override {
        HostTest::SetUp();
        engine.traceWriter = &trace;
        engine.host = context;
        engine.window = &log;
        ASSERT_EQ(itunesZelpRegisterRunMessages(&engine), OKAY);
        log.textMessage = engine.issueErrorMessage;
    }
    ZelpEngine engine;
    MessageLog log;
};

// Each issue code arrives in wparam and its text behind lparam. Finishing sends a third message
// with both parameters 0, sets the state back to idle and sets resultsChanged to 1.
TEST_F(ProcessRunTest, FinishingAndIssuesReachTheWindow) {
    engine.state.store(STATE_PROCESSING);
    ASSERT_EQ(itunesZelp_IssueMsgString(&engine, ISSUE_INSERT_MP3_TAG, "/music/Song iZEL.mp3"),
              OKAY);
    ASSERT_EQ(itunesZelp_IssueMsgString(&engine, ISSUE_DISK_SPACE, ""), OKAY);
    ASSERT_EQ(itunesZelp_ProcessFinished(&engine), OKAY);
    const auto entries = log.entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].message, engine.issueErrorMessage);
    EXPECT_EQ(entries[0].wparam, 8u);
    EXPECT_EQ(entries[0].text, "/music/Song iZEL.mp3");
    EXPECT_EQ(entries[1].wparam, 13u);
    EXPECT_EQ(entries[1].lparam, 0);  // no text
    EXPECT_EQ(entries[2].message, engine.processingFinishedMessage);
    EXPECT_EQ(entries[2].wparam, 0u);
    EXPECT_EQ(entries[2].lparam, 0);
    EXPECT_EQ(engine.state.load(), STATE_IDLE);
    EXPECT_EQ(engine.resultsChanged.load(), 1);
    EXPECT_NE(engine.processingFinishedMessage, engine.issueErrorMessage);
    EXPECT_EQ(itunesZelp_ProcessFinished(nullptr), NOT_OKAY);
}

// The lists are filled with track ids, and every getter reads titles, paths, artist and album back
// from the library.
TEST_F(ProcessRunTest, ResultListsAnswerFromTheLibrary) {
    const TrackIds original = addTrack("Song", "/music/Song.mp3");
    const TrackIds enhanced = addTrack("Song / iZEL", "/music/Song iZEL.mp3");
    TrackInfo info;
    info.name = "Other";
    info.artist = "Somebody";
    info.album = "Somewhere";
    info.location = "/music/Other.mp3";
    const TrackIds givenUp = addTrack(info);
    // Added as (enhanced, original), yet both Get calls below hand back the original first and the
    // enhanced song second.
    ASSERT_EQ(itunesZelp_LastProcessedAddSong(&engine, enhanced, original, 1), OKAY);
    ASSERT_EQ(itunesZelp_LastNotProcessedAddSong(&engine, givenUp, 13), OKAY);

    int32_t count = 0;
    ASSERT_EQ(itunesZelp_LastProcessedGetCount(&engine, count), OKAY);
    EXPECT_EQ(count, 1);
    std::string a, b;
    ASSERT_EQ(itunesZelp_LastProcessedGetFullpaths(&engine, 0, a, b), OKAY);
    EXPECT_EQ(a, "/music/Song.mp3");
    EXPECT_EQ(b, "/music/Song iZEL.mp3");
    ASSERT_EQ(itunesZelp_LastProcessedGetTitles(&engine, 0, a, b), OKAY);
    EXPECT_EQ(a, "Song");
    EXPECT_EQ(b, "Song / iZEL");

    ASSERT_EQ(itunesZelp_LastNotProcessedGetCount(&engine, count), OKAY);
    EXPECT_EQ(count, 1);
    int32_t reason = 0;
    ASSERT_EQ(itunesZelp_LastNotProcessedGetReason(&engine, 0, reason), OKAY);
    EXPECT_EQ(reason, 13);
    ASSERT_EQ(itunesZelp_LastNotProcessedGetTitle(&engine, 0, a), OKAY);
    EXPECT_EQ(a, "Other");
    ASSERT_EQ(itunesZelp_LastNotProcessedGetArtist(&engine, 0, a), OKAY);
    EXPECT_EQ(a, "Somebody");
    ASSERT_EQ(itunesZelp_LastNotProcessedGetAlbum(&engine, 0, a), OKAY);
    EXPECT_EQ(a, "Somewhere");

    // Indexes outside the lists.
    for (int32_t index : {-1, 1}) {
        EXPECT_EQ(itunesZelp_LastProcessedGetFullpaths(&engine, index, a, b), NOT_OKAY);
        EXPECT_EQ(itunesZelp_LastNotProcessedGetReason(&engine, index, reason), NOT_OKAY);
        EXPECT_EQ(itunesZelp_LastNotProcessedGetTitle(&engine, index, a), NOT_OKAY);
    }
    // Empties both lists at once: after it, both counts read 0.
    itunesZelpEmptyRunResults(&engine);
    ASSERT_EQ(itunesZelp_LastProcessedGetCount(&engine, count), OKAY);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(itunesZelp_LastNotProcessedGetCount(&engine, count), OKAY);
    EXPECT_EQ(count, 0);
}

TEST_F(ProcessRunTest, ProgressFollowsStateStageAndTheRunningStep) {
    std::unique_ptr<processWavContext> enhancer;
    ASSERT_EQ(processWavCreate(enhancer, nullptr, 0), OKAY);
    engine.enhancer = enhancer.get();
    // Traced from the cases. Idle gives 0. Building gives analysisFraction, capped at 1.
    // Processing gives (index + step)/count. For three songs at index 1 with stage 3 and
    // enhancement 0.5, that is (1 + 0.5)/3 = 0.5. Stage 4 counts as 2/3, so (1 + 2/3)/2 = 0.5 +
    // 1/3. Stages 1 and 2 add nothing. A count of 0 gives 0.
    struct Case {
        const char* what;
        int32_t state, count, index, stage;
        float analysis, enhancement, expected;
    } cases[] = {
        {"idle", STATE_IDLE, 3, 1, 3, 0.7f, 0.5f, 0.0f},
        {"building", STATE_BUILDING_LIST, 0, 0, 0, 0.25f, 0.0f, 0.25f},
        {"building, clamped", STATE_BUILDING_LIST, 0, 0, 0, 1.5f, 0.0f, 1.0f},
        {"second of three, half enhanced", STATE_PROCESSING, 3, 1, 3, 0.0f, 0.5f, 0.5f},
        {"preparing the first of two", STATE_PROCESSING, 2, 0, 1, 0.0f, 0.9f, 0.0f},
        {"converting, nothing converting", STATE_PROCESSING, 4, 2, 2, 0.0f, 0.9f, 0.5f},
        {"encoding the last", STATE_PROCESSING, 2, 1, 4, 0.0f, 0.0f, 0.5f + 1.0f / 3},
        {"no songs", STATE_PROCESSING, 0, 0, 3, 0.0f, 0.5f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine.state.store(c.state);
        engine.songCount.store(c.count);
        engine.songIndex.store(c.index);
        engine.stage.store(c.stage);
        engine.analysisFraction.store(c.analysis);
        // The enhancer's progress is set to 0.9 in the stage 1 and 2 cases, yet it adds nothing
        // there. Only the stage 3 case shows it counted.
        enhancer->progress.store(c.enhancement);
        {
            // The title is a plain string rather than an atomic like the other fields, so it is
            // written while holding engine.runMutex.
            std::lock_guard<std::mutex> lock(engine.runMutex);
            engine.currentTitle = c.what;
        }
        int32_t state = 0, count = 0, index = 0;
        std::string title;
        float progress = -1.0f;
        ASSERT_EQ(itunesZelpProcessGetProgress(&engine, state, count, index, title, progress),
                  OKAY);
        EXPECT_EQ(state, c.state);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(title, c.what);
        EXPECT_NEAR(progress, c.expected, 1e-6);
    }
}

TEST_F(ProcessRunTest, StopWaitsUntilTheRunIsIdle) {
    // An idle engine: the flag is set and the call returns at once.
    ASSERT_EQ(itunesZelpProcessStop(&engine), OKAY);
    EXPECT_EQ(engine.stopRequested.load(), 1);

    engine.stopRequested.store(0);
    engine.state.store(STATE_PROCESSING);
    engine.analysisFraction.store(0.6f);
    // Stands in for the run thread. It polls the stop flag every 5 ms, then needs another 150 ms
    // before it goes idle, so Stop can only return that late if it waits for the idle state.
    std::thread worker([this] {
        while (engine.stopRequested.load() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        engine.state.store(STATE_IDLE);
    });
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(itunesZelpProcessStop(&engine), OKAY);
    const auto waited = std::chrono::steady_clock::now() - started;
    worker.join();
    EXPECT_EQ(engine.state.load(), STATE_IDLE);
    // Stopping also leaves the analysis fraction at 0, though it was set to 0.6 before the run.
    EXPECT_EQ(engine.analysisFraction.load(), 0.0f);
    EXPECT_GE(waited, std::chrono::milliseconds(150));
    // Bounds the wait so a Stop that keeps blocking fails the test instead of hanging it.
    EXPECT_LT(waited, std::chrono::seconds(5));

    int32_t state = 0, kind = 0;
    // Set after the run went idle, to show GetState reports the run kind next to the state as it
    // stands.
    engine.runKind.store(RUN_AUDIO_CD);
    ASSERT_EQ(itunesZelpProcessGetState(&engine, state, kind), OKAY);
    EXPECT_EQ(state, STATE_IDLE);
    EXPECT_EQ(kind, RUN_AUDIO_CD);
    EXPECT_EQ(itunesZelpProcessGetState(nullptr, state, kind), NOT_OKAY);
}

}  // namespace
