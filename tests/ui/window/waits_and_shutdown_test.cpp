// The window while it waits for the engine and while it shuts down: input
// made during a wait is dropped, a selection analysis stops when asked, an
// issue raised by the shutdown is shown, and a host that will not quit for a
// bit-rate change is named as such.
#include <QPointer>

#include "engine/settings.h"
#include "host/prefs.h"
#include "ui/window/dialog_setup.h"
#include "ui/window/selection_watcher.h"
#include "window_fixture.h"

namespace {

using WaitsAndShutdownTest = WindowTest;

// Counts the mouse presses that reach a widget.
class PressCounter : public QObject {
  public:
    int presses = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress)
            ++presses;
        return false;
    }
};

// A click on Audio CD while the window waits for the engine (as during a
// stop) does not reach the window, then or afterwards: no CD run starts.
TEST_F(WaitsAndShutdownTest, ClicksDuringAWaitAreDropped) {
    ASSERT_TRUE(start());
    PressCounter counter;
    window->installEventFilter(&counter);
    const QPoint cd = skin().region(MAIN_REGION_CD)->rect.center();
    QTimer::singleShot(0, window.get(), [&] {
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, cd);
    });
    ASSERT_TRUE(ui.engine->waitPump);
    ui.engine->waitPump();
    QTest::qWait(300);
    EXPECT_EQ(counter.presses, 0);
    EXPECT_EQ(ui.engine->state.load(), STATE_IDLE);
    EXPECT_NE(ui.engine->runKind.load(), RUN_AUDIO_CD);

    // Outside a wait the same click arrives.
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, cd);
    EXPECT_EQ(counter.presses, 1);
    window->removeEventFilter(&counter);
    waitUntilIdle();
}

// A selection analysis asked to stop gives its pass up between songs
// instead of deciding every selected song first.
TEST_F(WaitsAndShutdownTest, ASelectionAnalysisStopsWhenAsked) {
    ASSERT_TRUE(start());
    stopSelectionWatcher(ui);
    std::vector<std::shared_ptr<IITTrack>> songs;
    for (int i = 0; i < 40; ++i)
        songs.push_back(addSong("Song " + std::to_string(i)));
    select(songs);
    EXPECT_EQ(itunesZelpAnalyseSelection(ui.engine), NOT_OKAY);
    int count = -1;
    itunesZelpSelectionGetCount(ui.engine, SELECTION_COUNT_SELECTED, count);
    EXPECT_EQ(count, 0);
}

// The host's preferences cannot be put back at shutdown (their backup is
// gone): the issue is shown in a box that stays until read, not in a
// message window that closes with the program.
TEST_F(WaitsAndShutdownTest, AnIssueOfTheShutdownIsShown) {
    ASSERT_TRUE(start());
    std::string prefs, backup;
    ASSERT_EQ(itunesSdkPrefsGetPaths(prefs, backup), OKAY);
    ASSERT_TRUE(std::filesystem::remove(backup));
    ModalCatcher boxes;
    itunesZelgShutdown(ui);
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_TRUE(boxes.texts()[0].contains(QString::fromStdString(backup)))
        << boxes.texts()[0].toStdString();
    EXPECT_EQ(ui.messageWindow, nullptr);
}

// A bit-rate change whose host refuses to quit: the box says so, the old
// rate stays set, and the window goes on with the host it has.
TEST_F(WaitsAndShutdownTest, AHostThatWillNotQuitKeepsTheOldBitRate) {
    ASSERT_TRUE(start());
    int before = 0;
    ASSERT_EQ(itunesZelpSettingsGetConversionBitWidth(ui.engine, before), OKAY);
    const int wanted = before == 320 ? 256 : 320;
    hostFaults().failNext("IiTunes.Quit", E_FAIL, 1000);
    ModalCatcher boxes;
    EXPECT_FALSE(changeHostBitRate(ui, wanted));
    hostFaults().reset();
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_TRUE(boxes.texts()[0].startsWith("iZEL Media Host did not quit"))
        << boxes.texts()[0].toStdString();
    EXPECT_TRUE(boxes.texts()[0].contains(QString::number(before)));
    int after = 0;
    ASSERT_EQ(itunesZelpSettingsGetConversionBitWidth(ui.engine, after), OKAY);
    EXPECT_EQ(after, before);
    QTest::qWait(200);
    EXPECT_FALSE(ui.shutdownDone);
    EXPECT_TRUE(hostIsRunning());
    EXPECT_TRUE(window->isVisible());
}

}  // namespace
