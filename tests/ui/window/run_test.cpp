// Whole runs started from the window: a click on Enhance Selected Songs, the
// run on the engine's worker with the real host, and the summary of the
// songs it gave up when it has finished.
#include <QLabel>
#include <cstdlib>
#include <thread>

#include "engine/process_results.h"
#include "engine/selection_analysis.h"
#include "engine/settings.h"
#include "window_fixture.h"

namespace {

using RunTest = WindowTest;

QString block(const std::string& title, const std::string& artist) {
    return QString::fromStdString("The following song could not be processed.\n\n     Name: " +
                                  title + "\n     Artist: " + artist + "\n");
}

TEST_F(RunTest, FourGivenUpAndOneEnhancedFromAClick) {
    ModalCatcher boxes;
    ASSERT_TRUE(start());
    ASSERT_EQ(itunesZelpSettingsSetBringUpPlayback(ui.engine, 1), OKAY);
    int playback = 0;
    window->dialogs().playback = [&] { ++playback; };
    // The first four songs' conversions all fail (four attempts each); the
    // fifth is enhanced.
    select({addSong("A"), addSong("B"), addSong("C"), addSong("D"), importTone("E")});
    hostFaults().failConversions(16);
    runSelected(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.texts().empty(); }, 5000));
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0], block("A", "Artist A") + "\n" + block("B", "Artist B") + "\n" +
                                    block("C", "Artist C") + "\n" +
                                    "One more song was not processed.");
    EXPECT_EQ(playback, 1);
    std::string original, enhanced;
    ASSERT_EQ(itunesZelp_LastProcessedGetFullpaths(ui.engine, 0, original, enhanced), OKAY);
    EXPECT_EQ(original, (music / "E.mp3").string());
    EXPECT_TRUE(std::filesystem::exists(enhanced)) << enhanced;
    // Back to idle: the enhanced song is now already enhanced, nothing to do.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->percentageText()->text().isEmpty(); }, 5000));
}

TEST_F(RunTest, FiveGivenUpEndWithTheNumberOfTheOthers) {
    ModalCatcher boxes;
    ASSERT_TRUE(start());
    int playback = 0;
    window->dialogs().playback = [&] { ++playback; };
    select({addSong("A"), addSong("B"), addSong("C"), addSong("D"), addSong("E")});
    hostFaults().failConversions(20);
    runSelected(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.texts().empty(); }, 5000));
    EXPECT_EQ(boxes.texts()[0], block("A", "Artist A") + "\n" + block("B", "Artist B") + "\n" +
                                    block("C", "Artist C") + "\n" +
                                    "2 more songs were not processed.");
    EXPECT_EQ(playback, 0);  // nothing was enhanced
}

// The host quitting while the summary of a run is shown (the worker still
// waiting for it) closes the summary and then shuts down, rather than
// waiting for a worker that waits for the window.
TEST_F(RunTest, TheHostQuittingDuringTheSummaryShutsDownAfterIt) {
    ModalCatcher boxes;
    ASSERT_TRUE(start());
    std::shared_ptr<IiTunes> app;
    ASSERT_EQ(hostCreateInstance(app), S_OK);
    std::thread quitter;
    boxes.handler = [&](QMessageBox*) {
        // Left open: the host's quit must close it.
        quitter = std::thread([app] { app->Quit(); });
    };
    select({addSong("Given up")});
    hostFaults().failConversions(4);
    QTimer::singleShot(0, [&] {
        if (QTest::qWaitFor([&] { return visible(MAIN_SELECTED_READY); }, 20000))
            click(testskin::kSelected);
    });
    QTimer::singleShot(60000, [] { QCoreApplication::exit(99); });  // only if it hangs
    EXPECT_EQ(QApplication::exec(), 0);
    ASSERT_TRUE(quitter.joinable());
    quitter.join();
    EXPECT_EQ(boxes.texts().size(), 1u);
    EXPECT_TRUE(ui.shutdownDone);
    EXPECT_EQ(ui.engine, nullptr);
    EXPECT_FALSE(hostIsRunning());
}

}  // namespace
