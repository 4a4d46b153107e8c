// What the window says around a run beyond its progress: a stopped run says
// it was stopped and how many songs it enhanced (and opens no playback
// window), a failed run says it failed, the selected songs a run will skip
// are counted and marked before it and named in its summary after it.
#include <QLabel>

#include "engine/process_results.h"
#include "engine/process_run.h"
#include "engine/settings.h"
#include "ui/window/details_list.h"
#include "window_fixture.h"

namespace {

using decisiontest::Content;
using RunEndTest = WindowTest;

// A stop after the first of two songs: the lines say so until other songs
// are selected, the playback window stays closed, no box is shown.
TEST_F(RunEndTest, AStopSaysSoWithTheSongsEnhanced) {
    ModalCatcher boxes;
    ASSERT_TRUE(start());
    ASSERT_EQ(itunesZelpSettingsSetBringUpPlayback(ui.engine, 1), OKAY);
    int playback = 0;
    window->dialogs().playback = [&] { ++playback; };
    const auto other = addSong("Other");
    select({importTone("First"), importTone("Second")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return visible(MAIN_SELECTED_READY); }, 20000));
    click(testskin::kSelected);
    // The second song's conversion never ends: the stop ends the run there.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            int32_t enhanced = 0;
            itunesZelp_LastProcessedGetCount(ui.engine, enhanced);
            if (enhanced == 1)
                hostFaults().holdConversions(true);
            return enhanced == 1;
        },
        30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return visible(MAIN_STOP_ACTIVE); }, 5000));
    click(testskin::kStop);
    EXPECT_EQ(ui.engine->state.load(), STATE_IDLE);
    hostFaults().holdConversions(false);
    EXPECT_TRUE(waitForStatus("Processing was stopped.|1 of 2 songs were enhanced."))
        << statusLines().toStdString();
    QTest::qWait(500);  // the next ticks keep them
    EXPECT_EQ(statusLines(), "Processing was stopped.|1 of 2 songs were enhanced.");
    EXPECT_EQ(playback, 0);
    EXPECT_TRUE(boxes.texts().empty());
    // Another selection: the lines are about it again.
    select({other});
    EXPECT_TRUE(waitForStatus("Press ENHANCE to create an|enhanced copy of your song."))
        << statusLines().toStdString();
}

// A run that fails ends without the finished message: the window still says
// how it ended.
TEST_F(RunEndTest, AFailedRunSaysItFailed) {
    ModalCatcher boxes;
    ASSERT_TRUE(start());
    select({addSong("Song")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return visible(MAIN_SELECTED_READY); }, 20000));
    // The host no longer tells its selection: the run cannot build its list.
    hostFaults().failNext("IiTunes.get_SelectedTracks", E_FAIL, 1000000);
    click(testskin::kSelected);
    ASSERT_TRUE(waitUntilIdle());
    int32_t outcome = 0;
    ASSERT_EQ(itunesZelpProcessGetOutcome(ui.engine, outcome), OKAY);
    ASSERT_EQ(outcome, RUN_OUTCOME_FAILED);
    EXPECT_TRUE(waitForStatus("Processing failed.|No song was enhanced."))
        << statusLines().toStdString();
    hostFaults().reset();
}

// Three songs selected, two of which a run leaves alone: the line under the
// status says so with the reasons on hover, the list marks them, and the
// summary after the run names them.
TEST_F(RunEndTest, SkippedSongsAreCountedMarkedAndNamed) {
    ModalCatcher boxes;
    ASSERT_TRUE(start());
    ASSERT_EQ(itunesZelpSettingsSetBringUpPlayback(ui.engine, 1), OKAY);
    int playback = 0;
    window->dialogs().playback = [&] { ++playback; };
    select({importTone("Fresh"), addSong("Done", Content::Signed),
            addSong("Wave", Content::Plain, "wav")});
    ASSERT_TRUE(waitForStatus("Press ENHANCE to create an|enhanced copy of your song."));
    QLabel* line = window->skippedSongsLine();
    ASSERT_TRUE(QTest::qWaitFor([&] { return line->isVisible(); }, 5000));
    EXPECT_EQ(line->text(), "2 of 3 selected songs will be skipped.");
    EXPECT_EQ(line->toolTip(), "1 already enhanced\n1 unsupported format");
    EXPECT_TRUE(line->geometry().top() >= skin().element(MAIN_TEXT_STATUS2)->textRect.bottom());
    DetailsList* list = window->detailsList();
    ASSERT_EQ(list->rowCount(), 3);
    EXPECT_EQ(list->text(0, 0), "Fresh");
    EXPECT_EQ(list->skipReason(0), "");
    EXPECT_EQ(list->text(1, 0), "Done");
    EXPECT_EQ(list->skipReason(1), "already enhanced");
    EXPECT_EQ(list->item(1, 0)->toolTip(), "Skipped: already enhanced");
    EXPECT_EQ(list->skipReason(2), "unsupported format");
    EXPECT_TRUE(list->item(2, 1)->font().italic());

    runSelected(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.texts().empty(); }, 5000));
    EXPECT_EQ(boxes.texts()[0],
              "The following song was not processed because it has already been enhanced by "
              "iZEL.\n\n     Name: Done\n     Artist: Artist Done\n\n"
              "The following song was not processed because it has an unsupported format.\n\n"
              "     Name: Wave\n     Artist: Artist Wave\n");
    EXPECT_EQ(playback, 1);  // a run that went through its list
    // Now every selected song is left alone, the enhanced one first in the
    // rules' order.
    EXPECT_TRUE(waitForStatus("Selected song has already been|enhanced with iZEL."))
        << statusLines().toStdString();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return line->text() == "All 3 selected songs will be skipped."; }, 5000))
        << line->text().toStdString();
}

}  // namespace
