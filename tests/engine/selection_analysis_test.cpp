#include "engine/selection_analysis.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "decision_fixture.h"
#include "engine/process_decision.h"
#include "engine/settings.h"

using decisiontest::Content;

namespace {

// The thirteen reason counts by action code (index 13 unused).
std::array<int, 15> reasonCounts(ZelpEngine* engine) {
    std::array<int, 15> c;
    c.fill(-1);
    c[0] = c[13] = 0;
    EXPECT_EQ(itunesZelpSelectionGetReasonCounts(engine, c[1], c[2], c[3], c[4], c[5], c[6], c[7],
                                                 c[8], c[9], c[10], c[11], c[12], c[14]),
              OKAY);
    return c;
}

int countOf(ZelpEngine* engine, int kind) {
    int count = -1;
    EXPECT_EQ(itunesZelpSelectionGetCount(engine, kind, count), OKAY);
    return count;
}

int changed(ZelpEngine* engine) {
    int flag = -1;
    EXPECT_EQ(itunesZelpSelectionChanged(engine, flag), OKAY);
    return flag;
}

struct SongView {
    int status = -1;
    std::string title, artist, album;
    int action = -1;
};

SongView songAt(ZelpEngine* engine, int index) {
    SongView v;
    v.status = itunesZelpSelectionGetSong(engine, index, v.title, v.artist, v.album, v.action);
    return v;
}

}  // namespace

class SelectionAnalysisTest : public DecisionHostTest {
  protected:
    void SetUp() override {
        DecisionHostTest::SetUp();
        fresh = add({.name = "Fresh", .album = "First", .file = "fresh.mp3"});
        hiRes = add({.name = "HiRes", .file = "hires.m4a", .sampleRate = 48000});
        done = add({.name = "Done", .file = "done.m4a", .content = Content::Signed});
    }
    TrackIds fresh, hiRes, done;
};

// One pass over three selected songs: counts by kind and by action, and each
// song's details; the changed flag answers 1 once.
TEST_F(SelectionAnalysisTest, AnalysesTheSelectedSongs) {
    EXPECT_EQ(changed(&engine), 1);  // set from the start
    select({fresh, hiRes, done});
    ASSERT_EQ(itunesZelpAnalyseSelection(&engine), OKAY);
    EXPECT_EQ(changed(&engine), 1);
    EXPECT_EQ(changed(&engine), 0);

    EXPECT_EQ(countOf(&engine, SELECTION_COUNT_SELECTED), 3);
    EXPECT_EQ(countOf(&engine, SELECTION_COUNT_TO_PROCESS), 1);
    EXPECT_EQ(countOf(&engine, SELECTION_COUNT_NOT_PROCESSABLE), 2);
    std::array<int, 15> expected{};
    expected[ACTION_ENHANCE_KEEP] = 1;
    expected[ACTION_RATE_TOO_HIGH] = 1;
    expected[ACTION_ALREADY_ENHANCED] = 1;
    EXPECT_EQ(reasonCounts(&engine), expected);

    const SongView first = songAt(&engine, 0);
    EXPECT_EQ(first.status, OKAY);
    EXPECT_EQ(first.title, "Fresh");
    EXPECT_EQ(first.artist, "Artist");
    EXPECT_EQ(first.album, "First");
    EXPECT_EQ(first.action, ACTION_ENHANCE_KEEP);
    EXPECT_EQ(songAt(&engine, 1).action, ACTION_RATE_TOO_HIGH);
    EXPECT_EQ(songAt(&engine, 2).action, ACTION_ALREADY_ENHANCED);
    for (int index : {-1, 3}) {
        const SongView outside = songAt(&engine, index);
        EXPECT_EQ(outside.status, NOT_OKAY);
        EXPECT_EQ(outside.title, "");
        EXPECT_EQ(outside.action, 0);
    }
    int count = -1;
    EXPECT_EQ(itunesZelpSelectionGetCount(&engine, 4, count), NOT_OKAY);
    EXPECT_EQ(count, 0);

    // The snapshot keeps each song's ids and decision for a run to take.
    SelectionSnapshotEntry firstKept, lastKept;
    ASSERT_TRUE(engine.selection.song(0, firstKept));
    ASSERT_TRUE(engine.selection.song(2, lastKept));
    EXPECT_EQ(firstKept.song.ids, fresh);
    EXPECT_EQ(lastKept.song.ids, done);
}

// What makes a pass rebuild: another selection (length, order or songs, or
// none at all) or a finished run; not the same selection, not a changed
// setting on its own. The serial follows only the selections.
TEST_F(SelectionAnalysisTest, RebuildsOnlyWhenSelectionOrResultsChange) {
    auto serial = [&] {
        int32_t value = -1;
        EXPECT_EQ(itunesZelpSelectionGetSerial(&engine, value), OKAY);
        return value;
    };
    select({fresh, hiRes});
    ASSERT_EQ(itunesZelpAnalyseSelection(&engine), OKAY);
    changed(&engine);
    const int32_t first = serial();

    ASSERT_EQ(itunesZelpAnalyseSelection(&engine), OKAY);
    EXPECT_EQ(changed(&engine), 0) << "same selection";
    EXPECT_EQ(serial(), first);

    select({hiRes, fresh});
    ASSERT_EQ(itunesZelpAnalyseSelection(&engine), OKAY);
    EXPECT_EQ(changed(&engine), 1) << "other order";
    EXPECT_EQ(songAt(&engine, 0).title, "HiRes");

    select({hiRes, done});
    ASSERT_EQ(itunesZelpAnalyseSelection(&engine), OKAY);
    EXPECT_EQ(changed(&engine), 1) << "other song";

    // Nothing selected and nothing playing: nothing left to enhance, rather
    // than the songs selected before.
    select({});
    ASSERT_EQ(itunesZelpAnalyseSelection(&engine), OKAY);
    EXPECT_EQ(changed(&engine), 1) << "nothing selected";
    EXPECT_EQ(countOf(&engine, SELECTION_COUNT_SELECTED), 0);
    EXPECT_EQ(countOf(&engine, SELECTION_COUNT_TO_PROCESS), 0);
    EXPECT_EQ(songAt(&engine, 0).status, NOT_OKAY);
    ASSERT_EQ(itunesZelpAnalyseSelection(&engine), OKAY);
    EXPECT_EQ(changed(&engine), 0) << "still nothing selected";

    select({fresh});
    ASSERT_EQ(itunesZelpAnalyseSelection(&engine), OKAY);
    EXPECT_EQ(changed(&engine), 1) << "shorter";
    EXPECT_EQ(countOf(&engine, SELECTION_COUNT_SELECTED), 1);
    EXPECT_EQ(songAt(&engine, 0).action, ACTION_ENHANCE_KEEP);
    EXPECT_EQ(songAt(&engine, 1).status, NOT_OKAY);

    // The settings are read afresh at each rebuild, and only then.
    ASSERT_EQ(itunesZelpSettingsSetRemoveOriginal(&engine, 1), OKAY);
    ASSERT_EQ(itunesZelpAnalyseSelection(&engine), OKAY);
    EXPECT_EQ(songAt(&engine, 0).action, ACTION_ENHANCE_KEEP);
    engine.resultsChanged.store(1);
    ASSERT_EQ(itunesZelpAnalyseSelection(&engine), OKAY);
    EXPECT_EQ(engine.resultsChanged.load(), 0);
    EXPECT_EQ(changed(&engine), 1) << "finished run";
    EXPECT_EQ(serial(), first + 4) << "order, song, none and shorter; not the finished run";
    EXPECT_EQ(songAt(&engine, 0).action, ACTION_ENHANCE_REPLACE);
    EXPECT_EQ(reasonCounts(&engine)[ACTION_ENHANCE_REPLACE], 1);
    EXPECT_EQ(reasonCounts(&engine)[ACTION_ENHANCE_KEEP], 0);
}

// While a rebuild runs, every query answers empty and the changed flag is
// neither reported nor cleared.
TEST_F(SelectionAnalysisTest, QueriesAnswerEmptyWhileAnalysing) {
    select({fresh, done});
    ASSERT_EQ(itunesZelpAnalyseSelection(&engine), OKAY);
    engine.selection.beginRebuild();
    EXPECT_EQ(changed(&engine), 0);
    for (int kind : {1, 2, 3})
        EXPECT_EQ(countOf(&engine, kind), 0);
    EXPECT_EQ(reasonCounts(&engine), (std::array<int, 15>{}));
    const SongView song = songAt(&engine, 0);
    EXPECT_EQ(song.status, OKAY);
    EXPECT_EQ(song.title, "");
    EXPECT_EQ(song.artist, "");
    EXPECT_EQ(song.album, "");
    EXPECT_EQ(song.action, 0);
    engine.resultsChanged.store(1);  // the same songs decided again
    ASSERT_EQ(itunesZelpAnalyseSelection(&engine), OKAY);
    EXPECT_EQ(changed(&engine), 1);
    EXPECT_EQ(songAt(&engine, 1).title, "Done");
}

// A pass that gives up leaves no half-built results, and the next pass
// analyses the selection again.
TEST_F(SelectionAnalysisTest, FailedPassIsRetried) {
    select({fresh, hiRes});
    ASSERT_EQ(itunesZelpAnalyseSelection(&engine), OKAY);
    select({fresh, hiRes, done});
    // A song's sample rate cannot be read, once.
    hostFaults().failNext("IITTrack.get_SampleRate", E_FAIL, 1);
    EXPECT_EQ(itunesZelpAnalyseSelection(&engine), NOT_OKAY);
    EXPECT_FALSE(engine.selection.rebuilding());
    EXPECT_EQ(changed(&engine), 1);
    EXPECT_EQ(countOf(&engine, SELECTION_COUNT_SELECTED), 0);
    EXPECT_EQ(countOf(&engine, SELECTION_COUNT_TO_PROCESS), 0);
    EXPECT_EQ(reasonCounts(&engine), (std::array<int, 15>{}));
    EXPECT_EQ(songAt(&engine, 0).status, NOT_OKAY);

    ASSERT_EQ(itunesZelpAnalyseSelection(&engine), OKAY);
    EXPECT_EQ(changed(&engine), 1);
    EXPECT_EQ(countOf(&engine, SELECTION_COUNT_SELECTED), 3);
    EXPECT_EQ(countOf(&engine, SELECTION_COUNT_NOT_PROCESSABLE), 2);
}

TEST(SelectionAnalysis, WatcherStopFlagAndMissingEngine) {
    ZelpEngine engine;
    int flag = -1;
    EXPECT_EQ(itunesZelpSelectionWatcherStopped(&engine, flag), OKAY);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(itunesZelpStopSelectionWatcher(&engine), OKAY);
    EXPECT_EQ(itunesZelpSelectionWatcherStopped(&engine, flag), OKAY);
    EXPECT_EQ(flag, 1);

    // Without a host there is nothing to analyse.
    EXPECT_EQ(itunesZelpAnalyseSelection(&engine), NOT_OKAY);
    EXPECT_EQ(itunesZelpAnalyseSelection(nullptr), NOT_OKAY);
    EXPECT_EQ(itunesZelpStopSelectionWatcher(nullptr), NOT_OKAY);
    EXPECT_EQ(itunesZelpSelectionWatcherStopped(nullptr, flag), NOT_OKAY);
    EXPECT_EQ(itunesZelpSelectionChanged(nullptr, flag), NOT_OKAY);
    int count = -1;
    EXPECT_EQ(itunesZelpSelectionGetCount(nullptr, 1, count), NOT_OKAY);
    std::string t, a, b;
    EXPECT_EQ(itunesZelpSelectionGetSong(nullptr, 0, t, a, b, flag), NOT_OKAY);
}

// The watcher thread analyses while the user interface thread polls and
// reads, as in the running program: whatever the interleaving, once the
// selection has settled the interface is told and reads the settled results.
TEST_F(SelectionAnalysisTest, WatcherAndInterfaceThreads) {
    select({fresh});
    std::thread watcher([this] {
        int stop = 0;
        while (stop == 0) {
            itunesZelpAnalyseSelection(&engine);
            itunesZelpSelectionWatcherStopped(&engine, stop);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // The interface's view, refreshed whenever it is told of new results.
    auto refresh = [this](int& selected, int& notProcessable, std::string& last) {
        int flag = 0;
        itunesZelpSelectionChanged(&engine, flag);
        if (flag == 0)
            return;
        itunesZelpSelectionGetCount(&engine, SELECTION_COUNT_SELECTED, selected);
        itunesZelpSelectionGetCount(&engine, SELECTION_COUNT_NOT_PROCESSABLE, notProcessable);
        std::string artist, album;
        int action = 0;
        last.clear();
        if (selected > 0)
            itunesZelpSelectionGetSong(&engine, selected - 1, last, artist, album, action);
    };
    int selected = 0, notProcessable = 0;
    std::string last;
    const std::vector<std::vector<TrackIds>> selections = {
        {fresh, hiRes}, {done}, {hiRes, done, fresh}, {fresh, done}};
    for (const auto& selection : selections) {
        select(selection);
        for (int i = 0; i < 20; ++i) {
            refresh(selected, notProcessable, last);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    }
    // Settled on {fresh, done}.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((selected != 2 || notProcessable != 1 || last != "Done") &&
           std::chrono::steady_clock::now() < deadline) {
        refresh(selected, notProcessable, last);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    itunesZelpStopSelectionWatcher(&engine);
    watcher.join();
    EXPECT_EQ(selected, 2);
    EXPECT_EQ(notProcessable, 1);
    EXPECT_EQ(last, "Done");
}
