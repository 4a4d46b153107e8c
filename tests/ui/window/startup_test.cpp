// Start-up and shutdown of the iZEL window: the sequence and its trace
// lines, the window's first place, the refused second copy, a host that
// cannot be started, and the host quitting through the same shutdown.
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/settings.h"
#include "platform/instance_lock.h"
#include "ui/text/ui_strings.h"
#include "ui/window/initializing_window.h"
#include "ui/window/window_placement.h"
#include "ui/window/window_settings.h"
#include "window_fixture.h"

namespace {

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::filesystem::path traceFolder() {
    std::string folder;
    EXPECT_EQ(itunesZelpGetFolder(FOLDER_TRACE, folder), OKAY);
    return folder;
}

// The texts of the log's lines, without their time stamps.
std::vector<std::string> logLines(const std::filesystem::path& log) {
    std::vector<std::string> lines;
    std::istringstream in(readFile(log));
    for (std::string line; std::getline(in, line);) {
        const size_t text = line.find("] ");
        lines.push_back(text == std::string::npos ? line : line.substr(text + 2));
    }
    return lines;
}

using StartupTest = WindowTest;

TEST_F(StartupTest, StartsInOrderAndShutsDownOnce) {
    std::filesystem::create_directories(traceFolder());
    std::ofstream(traceFolder() / "trace_on.txt") << "";
    std::ofstream(traceFolder() / "trace_messages.txt") << "a log of an earlier run\n";
    ModalCatcher boxes;
    ASSERT_TRUE(start());
    EXPECT_TRUE(boxes.texts().empty());

    const std::vector<std::string> expected = {
        "itunesZelgInit: Initializing",
        "itunesZelgInit: Calling itunesZelgInitCommonCtls",
        "itunesZelgInit: Calling itunesZelgInitWeb",
        "itunesZelgInit: Calling itunesZelgRegisterUserMessages",
        "itunesZelgInit: Calling itunesZelgInitItunesZelp",
        "itunesZelgInit: Calling itunesZelgBringUpInitializingDlg",
        "itunesZelgInit: Calling itunesZelpInit",
        "itunesZelgInit: Calling itunesZelgDlgWaitClose",
        "itunesZelgInit: Calling itunesZelgInitMainSkin",
        "itunesZelgInit: Calling itunesZelgCreateTooltips",
        "itunesZelgInit: Calling itunesZelgCheckToSendInstallationEmail",
        "itunesZelgInit: Calling itunesZelgBringUpWindowFirstTime",
        "itunesZelgInit: Calling itunesZelgDetermineIfTimeToDoDynamicUpdates",
        "itunesZelgInit: Calling itunesZelgInitTimer",
        "itunesZelgInit: Calling itunesZelgDoAnnouncementTasks",
        "itunesZelgInit: Success",
        "Proc: WM_CREATE done",
    };
    // The window's own lines, in order (the engine's lines come between).
    std::vector<std::string> ours;
    for (const std::string& line : logLines(traceFolder() / "trace_messages.txt"))
        if (line.rfind("itunesZelgInit:", 0) == 0 || line.rfind("Proc:", 0) == 0)
            ours.push_back(line);
    EXPECT_EQ(ours, expected);
    EXPECT_EQ(readFile(traceFolder() / "trace_messages.txt").find("earlier run"),
              std::string::npos);

    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(testskin::kWidth, testskin::kHeight));
    EXPECT_EQ(window->mask(), window->skin()->windowShape());
    EXPECT_EQ(window->windowTitle(), "iZEL");
    EXPECT_TRUE(window->timer().isActive());
    EXPECT_EQ(window->timer().interval(), 100);
    EXPECT_EQ(ui.initializingWindow, nullptr);
    EXPECT_EQ(ui.watcherRunning.load(), 1);
    EXPECT_TRUE(hostIsRunning());
    // Never saved: centred on the screen.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(window->pos(), QPoint(area.left() + area.width() / 2 - testskin::kWidth / 2,
                                    area.top() + area.height() / 2 - testskin::kHeight / 2));

    window->move(40, 50);
    itunesZelgShutdown(ui);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->timer().isActive());
    EXPECT_EQ(ui.watcherRunning.load(), 0);
    EXPECT_EQ(ui.engine, nullptr);
    EXPECT_EQ(window->skin(), nullptr);
    EXPECT_FALSE(hostIsRunning());
    int x = 0, y = 0;
    readWindowPosition(nullptr, x, y);
    EXPECT_EQ(QPoint(x, y), QPoint(40, 50));
    // A second shutdown finds nothing left to do.
    itunesZelgShutdown(ui);
    EXPECT_EQ(ui.engine, nullptr);
}

// The initializing window is up, at the saved place, while the engine
// brings the host up; the main window then takes the same place.
TEST_F(StartupTest, ASavedPlaceIsUsedAgain) {
    saveWindowPosition(nullptr, 12, 34);
    bool initializingShown = false;
    QPoint initializingAt;
    hostSetWindowFactory([&](const std::shared_ptr<IiTunes>&) {
        initializingShown = ui.initializingWindow != nullptr && ui.initializingWindow->isVisible();
        if (initializingShown)
            initializingAt = ui.initializingWindow->pos();
    });
    const bool started = start();
    hostSetWindowFactory(nullptr);
    ASSERT_TRUE(started);
    EXPECT_TRUE(initializingShown);
    EXPECT_EQ(initializingAt, QPoint(12, 34));
    EXPECT_EQ(ui.initializingWindow, nullptr);
    EXPECT_EQ(window->pos(), QPoint(12, 34));
}

// The sibling program in the data folder's Apps folder is started without
// arguments and without a shell: a folder name a shell would expand stays
// as it is.
TEST_F(StartupTest, TheSiblingProgramIsStartedWithoutAShell) {
    const std::filesystem::path top = sandbox.root() / "data $(touch expanded) here";
    std::filesystem::copy(share, top, std::filesystem::copy_options::recursive);
    ASSERT_EQ(itunesZelpSettingsWriteValue(SETTINGS_KEY_TOP_FOLDER, "", top.string()), OKAY);
    const std::filesystem::path program = top / "Apps" / "kelvarnix_sm";
    std::filesystem::create_directories(program.parent_path());
    std::ofstream(program) << "#!/bin/sh\necho \"$#\" > \"$(dirname \"$0\")/started\"\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    ASSERT_TRUE(start());
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return std::filesystem::exists(top / "Apps" / "started"); }, 10000));
    EXPECT_EQ(readFile(top / "Apps" / "started"), "0\n");
    EXPECT_FALSE(std::filesystem::exists("expanded"));
}

TEST_F(StartupTest, AlwaysOnTopFollowsTheSetting) {
    ZelpEngine settingsOnly;
    ASSERT_EQ(itunesZelpSettingsSetAlwaysOnTop(&settingsOnly, 1), OKAY);
    saveWindowPosition(nullptr, 30, 40);
    ASSERT_TRUE(start());
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    window->applyAlwaysOnTop(false);
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->pos(), QPoint(30, 40));
}

TEST_F(StartupTest, ASecondCopyIsRefusedAndStartsNothing) {
    SingleInstanceLock first(kInstanceLockName);
    ASSERT_TRUE(first.acquired());
    ModalCatcher boxes;
    EXPECT_EQ(itunesZelgMain(), 0);
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0], "iZEL is already running.");
    EXPECT_FALSE(hostIsRunning());
}

TEST_F(StartupTest, AHostThatCannotStartIsNamedAndTheStartFails) {
    hostFaults().failCreation(E_FAIL, 1000);
    ModalCatcher boxes;
    EXPECT_FALSE(start());
    // One box, naming the reason.
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0], "iZEL execution failed.\n\n" +
                                    QString::fromStdString(uiString(STR_HOST_NOT_STARTED)));
    EXPECT_TRUE(boxes.texts()[0].contains(kMediaHostName));
    EXPECT_TRUE(ui.shutdownDone);
    EXPECT_EQ(ui.engine, nullptr);
    EXPECT_FALSE(window->isVisible());
}

// A start that fails with an issue in the message window (the host's
// preferences file is missing) shows one box holding both texts; the
// message window is closed first.
TEST_F(StartupTest, AFailedStartShowsOneBoxWithTheMessageWindowsTexts) {
    ASSERT_TRUE(std::filesystem::remove(hostPrefsFolder(HostOptions{}) + "iTunesPrefs.xml"));
    ModalCatcher boxes;
    EXPECT_FALSE(start());
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_TRUE(boxes.texts()[0].startsWith("iZEL execution failed.\n\n"))
        << boxes.texts()[0].toStdString();
    EXPECT_TRUE(boxes.texts()[0].contains("preferences file")) << boxes.texts()[0].toStdString();
    EXPECT_EQ(ui.messageWindow, nullptr);
}

// A skin without its definition file (or of another version) names the
// file it could not use rather than failing with an empty reason.
TEST_F(StartupTest, ASkinWithoutItsDefinitionNamesTheFile) {
    const auto definition = share / "Skins" / "default_iZEL" / "main" / "skin_definition.txt";
    ASSERT_TRUE(std::filesystem::remove(definition));
    ModalCatcher boxes;
    EXPECT_FALSE(start());
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0],
              "iZEL execution failed.\n\nUnable to read main skin definition file.:\n   " +
                  QString::fromStdString(definition.string()));
}

TEST_F(StartupTest, AMissingSkinFailsTheStartWithItsMessage) {
    std::filesystem::remove(share / "Skins" / "default_iZEL" / "main" / "stop_active.bmp");
    saveWindowPosition(nullptr, 7, 8);
    ModalCatcher boxes;
    EXPECT_FALSE(start());
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0], "iZEL execution failed.\n\nUnable to read main skin bitmaps.");
    EXPECT_EQ(ui.engine, nullptr);
    EXPECT_FALSE(hostIsRunning());
    // The window was never placed: the saved place stays as it was.
    int x = 0, y = 0;
    readWindowPosition(nullptr, x, y);
    EXPECT_EQ(QPoint(x, y), QPoint(7, 8));
}

// The host quitting ends the program through the window's shutdown: the
// event loop returns, everything is torn down.
TEST_F(StartupTest, TheHostQuittingClosesTheWindow) {
    ASSERT_TRUE(start());
    std::shared_ptr<IiTunes> app;
    ASSERT_EQ(hostCreateInstance(app), S_OK);
    std::thread quitter;
    QTimer::singleShot(200, [&] { quitter = std::thread([app] { app->Quit(); }); });
    QTimer::singleShot(30000, [] { QCoreApplication::exit(99); });  // only if it hangs
    EXPECT_EQ(QApplication::exec(), 0);
    quitter.join();
    EXPECT_TRUE(ui.shutdownDone);
    EXPECT_EQ(ui.engine, nullptr);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(hostIsRunning());
}

TEST(WindowPlacement, SavedPlaceOrCentred) {
    const QRect primary(0, 0, 1280, 800);
    const QRect second(1280, 0, 1024, 768);
    const QSize size(400, 300);
    struct Case {
        const char* what;
        QList<QRect> screens;
        QSize size;
        int x, y;
        QPoint expected;
    };
    const std::vector<Case> cases = {
        {"never saved", {primary}, size, -1, -1, {440, 250}},
        {"saved and fits", {primary}, size, 10, 20, {10, 20}},
        {"touches the right edge exactly", {primary}, size, 880, 500, {880, 500}},
        {"one past the right edge", {primary}, size, 881, 0, {440, 250}},
        {"past the bottom edge", {primary}, size, 0, 501, {440, 250}},
        {"on the second screen", {primary, second}, size, 1500, 100, {1500, 100}},
        {"off every screen", {primary, second}, size, 5000, 5000, {440, 250}},
        {"across two screens", {primary, second}, size, 1100, 100, {440, 250}},
        {"larger than the screen", {primary}, QSize(1400, 900), -1, -1, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(firstPlacementPosition(c.screens, primary, c.size, c.x, c.y), c.expected);
    }
}

// A window the main window opens goes under it, else over it, kept on the
// screen sideways; with room for neither it is left to Qt.
TEST(WindowPlacement, BesideTheOwner) {
    const QRect room(0, 0, 1280, 800);
    const QSize size(340, 177);
    struct Case {
        const char* what;
        QRect owner;
        std::optional<QPoint> expected;
    };
    const std::vector<Case> cases = {
        {"room below", QRect(100, 100, 400, 300), QPoint(129, 408)},
        {"room above only", QRect(100, 450, 400, 300), QPoint(129, 265)},
        {"kept inside at the left edge", QRect(-150, 100, 400, 300), QPoint(0, 408)},
        {"kept inside at the right edge", QRect(1100, 100, 400, 300), QPoint(940, 408)},
        {"no room either way", QRect(100, 100, 400, 600), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(besidePosition(room, c.owner, size), c.expected);
    }
}

// On the first start the host window goes left and the iZEL window beside
// it, never over the host's song list while the screen has room.
TEST(WindowPlacement, SideBySideOnTheFirstStart) {
    const QSize izel(560, 420);
    struct Case {
        const char* what;
        QRect room;
        QSize host;
        QRect hostPlace;
        QPoint izelPlace;
    };
    const std::vector<Case> cases = {
        {"both fit", QRect(0, 0, 1920, 1080), QSize(1280, 760), QRect(0, 0, 1280, 760),
         QPoint(1288, 170)},
        {"the host narrowed", QRect(0, 0, 1280, 800), QSize(1280, 760), QRect(0, 0, 712, 760),
         QPoint(720, 170)},
        {"a panel at the left and top", QRect(60, 30, 1860, 1050), QSize(1280, 760),
         QRect(60, 30, 1280, 760), QPoint(1348, 200)},
        {"too small to share: the right edge", QRect(0, 0, 800, 600), QSize(1280, 760),
         QRect(0, 0, 400, 600), QPoint(240, 90)},
        {"a host taller than the screen", QRect(0, 0, 1920, 700), QSize(1280, 900),
         QRect(0, 0, 1280, 700), QPoint(1288, 140)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SideBySide places = sideBySide(c.room, c.host, izel);
        EXPECT_EQ(places.host, c.hostPlace);
        EXPECT_EQ(places.izel, c.izelPlace);
        EXPECT_TRUE(c.room.contains(QRect(places.izel, izel)));
    }
}

}  // namespace
