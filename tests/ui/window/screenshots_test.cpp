// Pictures of the real window with the default skin, for the documentation.
// Runs only when IZEL_SCREENSHOT_DIR names a folder, under a real display
// (one command line):
//   xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb
//     IZEL_SCREENSHOT_DIR=$PWD/docs/screenshots build/tests/ui/window/ui_window_tests
//     --gtest_filter='Screenshots.*'
// With QT_SCALE_FACTOR=2 the same pictures show the window at two pixels per
// point.
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <cstdlib>

#include "engine/process_results.h"
#include "ui/skin/skin_controls.h"
#include "ui/window/message_window.h"
#include "window_fixture.h"

namespace {

class Screenshots : public WindowTest {
  protected:
    void SetUp() override {
        const char* folder = std::getenv("IZEL_SCREENSHOT_DIR");
        if (folder == nullptr || *folder == '\0')
            GTEST_SKIP() << "IZEL_SCREENSHOT_DIR is not set";
        out_ = folder;
        WindowTest::SetUp();
        std::filesystem::remove_all(share);
        std::filesystem::copy(IZEL_BUILD_SHARE, share, std::filesystem::copy_options::recursive);
    }

    QPoint centreOf(int regionId) { return skin().region(regionId)->rect.center(); }

    // The screen around the main window (and what lies over it), after
    // letting everything paint.
    void shoot(const char* name, QRect area = QRect()) {
        QTest::qWait(400);
        if (area.isNull())
            area = window->frameGeometry().adjusted(-24, -24, 24, 24);
        const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(
            0, area.x(), area.y(), area.width(), area.height());
        ASSERT_TRUE(picture.save(QString::fromStdString((out_ / name).string()), "PNG"));
    }

    std::filesystem::path out_;
};

TEST_F(Screenshots, EveryState) {
    ModalCatcher boxes;
    ASSERT_TRUE(start());
    window->move(120, 120);
    shoot("idle.png");

    std::vector<std::shared_ptr<IITTrack>> songs;
    for (const char* name : {"Blue in Green", "So What", "Freddie Freeloader", "All Blues"})
        songs.push_back(addSong(name));
    select(songs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return visible(MAIN_SELECTED_READY); }, 20000));
    QTest::mouseMove(window.get(), centreOf(MAIN_REGION_SELECTED));
    window->refreshButtonImages();
    shoot("songs_selected.png");

    // Keyboard alone: Tab brings the focus ring to ENHANCE.
    QTest::mouseMove(window.get(), QPoint(-1, -1));
    window->refreshButtonImages();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    for (int n = 0; n < 10 && QApplication::focusWidget() != window->button(MAIN_REGION_SELECTED);
         ++n)
        QTest::keyClick(
            QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : window.get(),
            Qt::Key_Tab);
    shoot("focus_ring.png");

    // A run at 40 %: the engine's state as its worker sets it for the third
    // of five songs.
    QTest::mouseMove(window.get(), QPoint(-1, -1));
    ui.engine->runKind.store(RUN_SELECTED_SONGS);
    ui.engine->songCount.store(5);
    ui.engine->songIndex.store(2);
    {
        std::lock_guard<std::mutex> lock(ui.engine->runMutex);
        ui.engine->currentTitle = "Freddie Freeloader";
    }
    ui.engine->state.store(STATE_PROCESSING);
    shoot("processing.png");
    ui.engine->state.store(STATE_IDLE);

    // A finished run that gave up on songs: its summary over the window.
    boxes.handler = [&](QMessageBox* box) {
        const QRect area = window->frameGeometry().united(box->frameGeometry());
        shoot("finished.png", area.adjusted(-24, -24, 24, 24));
        box->button(QMessageBox::Ok)->click();
    };
    hostFaults().failConversions(16);
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, centreOf(MAIN_REGION_SELECTED));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.texts().empty(); }, 60000));
    boxes.handler = nullptr;

    // Issues in the message window, the newest on top.
    itunesZelp_IssueMsgString(ui.engine, ISSUE_NO_AUDIO_CD, "");
    itunesZelp_IssueMsgString(ui.engine, ISSUE_REPLACE_SONG_FILE, "/home/me/Music/So What.mp3");
    ASSERT_NE(ui.messageWindow, nullptr);
    ui.messageWindow->move(window->x() + 60, window->y() + 80);
    shoot("message_window.png", window->frameGeometry()
                                    .united(ui.messageWindow->frameGeometry())
                                    .adjusted(-24, -24, 24, 24));
}

// The states around a run: the selected songs a run will skip (the line
// under the status and the marked rows), and a stopped run.
TEST_F(Screenshots, SkippedSongsAndAStoppedRun) {
    ModalCatcher boxes;
    ASSERT_TRUE(start());
    window->move(120, 120);
    select({addSong("Blue in Green"), addSong("So What", decisiontest::Content::Signed),
            addSong("Flamenco Sketches", decisiontest::Content::Plain, "wav"),
            addSong("All Blues")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->skippedSongsLine()->isVisible(); }, 20000));
    shoot("skipped_songs.png");

    hostFaults().holdConversions(true);
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, centreOf(MAIN_REGION_SELECTED));
    ASSERT_TRUE(QTest::qWaitFor([&] { return visible(MAIN_STOP_ACTIVE); }, 20000));
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, centreOf(MAIN_REGION_STOP));
    hostFaults().holdConversions(false);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return elementText(MAIN_TEXT_STATUS1) == "Processing was stopped."; }, 20000));
    shoot("stopped.png");
}

// The first start: the library was just created and the music folder is
// offered for import, the host's window (empty) behind the one box.
TEST_F(Screenshots, FirstStart) {
    std::filesystem::remove_all(hostDataFolder(HostOptions{}));
    std::filesystem::remove(hostPrefsFolder(HostOptions{}) + "iTunesPrefs.xml");
    const std::filesystem::path folder = sandbox.root() / "home" / "Music";
    std::filesystem::create_directories(folder);
    for (const char* name : {"Blue in Green", "So What"}) {
        const std::string make = "ffmpeg -nostdin -v error -y -f lavfi -i 'sine=f=440:d=1' '" +
                                 (folder / name).string() + ".mp3'";
        ASSERT_EQ(std::system(make.c_str()), 0);
    }
    const char* oldMusic = std::getenv("XDG_MUSIC_DIR");
    const std::string savedMusic = oldMusic != nullptr ? oldMusic : "";
    ::setenv("XDG_MUSIC_DIR", folder.c_str(), 1);
    ui.withHostWindow = true;
    // The host window's factory is the process's: later tests start without it.
    struct FactoryReset {
        ~FactoryReset() { hostSetWindowFactory(nullptr); }
    } factoryReset;
    ModalCatcher boxes;
    boxes.handler = [&](QMessageBox* box) {
        shoot("first_start.png", QGuiApplication::primaryScreen()->geometry());
        box->button(QMessageBox::Ok)->click();
    };
    const bool started = start();
    if (oldMusic != nullptr)
        ::setenv("XDG_MUSIC_DIR", savedMusic.c_str(), 1);
    else
        ::unsetenv("XDG_MUSIC_DIR");
    ASSERT_TRUE(started);
    EXPECT_EQ(boxes.texts().size(), 1u);
}

}  // namespace
