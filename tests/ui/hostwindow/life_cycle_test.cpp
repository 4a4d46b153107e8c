// Closing the window quits the host, whose "about to quit" reaches iZEL's
// notification window (which ends the application through its shutdown); a
// host that quits otherwise takes its window with it. And what a screen reader
// finds in it.

#include <QAccessible>
#include <QLineEdit>
#include <QThread>
#include <atomic>
#include <functional>
#include <set>

#include "host_window_fixture.h"
#include "ui/hostwindow/host_window_factory.h"
#include "ui/text/ui_strings.h"

TEST_F(HostWindowTest, ClosingTheWindowQuitsTheHost) {
    EXPECT_EQ(hostWindow->windowTitle(), QString::fromUtf8(kMediaHostName));
    ASSERT_TRUE(hostIsRunning());
    ASSERT_TRUE(hostWindow->close());
    EXPECT_FALSE(hostIsRunning());
    EXPECT_EQ(window.count(quitMessage()), 1) << "iZEL was told the host is about to quit";
    EXPECT_TRUE(hwtest::waitUntil([&] { return hostWindow.isNull(); }))
        << "the closed window is deleted";
}

TEST_F(HostWindowTest, HostQuittingElsewhereClosesTheWindow) {
    ASSERT_EQ(context->application()->Quit(), S_OK);
    EXPECT_TRUE(hwtest::waitUntil([&] { return hostWindow.isNull(); }));
    EXPECT_EQ(window.count(quitMessage()), 1);
}

// The application's entry: every bring-up of the host opens its window.
TEST_F(HostWindowTest, RegisteredFactoryOpensTheWindowAtBringUp) {
    ASSERT_EQ(context->application()->Quit(), S_OK);
    ASSERT_TRUE(hwtest::waitUntil([&] { return hostWindow.isNull(); }));
    hostwindow::registerHostWindowFactory();
    std::shared_ptr<IiTunes> app;
    ASSERT_EQ(hostCreateInstance(app), S_OK) << hostLastError();
    QPointer<hostwindow::HostWindow> opened;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* w = qobject_cast<hostwindow::HostWindow*>(widget); w && w->isVisible())
            opened = w;
    ASSERT_FALSE(opened.isNull());
    EXPECT_EQ(opened->windowTitle(), QString::fromUtf8(kMediaHostName));
    opened->close();
    EXPECT_FALSE(hostIsRunning());
    EXPECT_TRUE(hwtest::waitUntil([&] { return opened.isNull(); }));
}

// iZEL's window handles "about to quit" on its UI thread while the host's
// event thread waits (a synchronous message). The host window quits the host
// from the same UI thread, so it must keep handling events while the host
// quits, or the two would wait for each other.
TEST_F(HostWindowTest, QuittingKeepsTheUiThreadServingSynchronousMessages) {
    std::atomic<bool> handledOnUiThread{false};
    window.onMessage = [&](uint32_t message) {
        if (message != quitMessage())
            return;
        QMetaObject::invokeMethod(
            qApp, [&] { handledOnUiThread = QThread::currentThread() == qApp->thread(); },
            Qt::BlockingQueuedConnection);
    };
    ASSERT_TRUE(hostWindow->close());
    EXPECT_TRUE(handledOnUiThread);
    EXPECT_FALSE(hostIsRunning());
    window.onMessage = nullptr;
}

// A host restart (as a new bit rate makes) closes the window and opens
// another: it comes up where the first was, on its playlist and search.
TEST_F(HostWindowTest, TheWindowAfterARestartKeepsItsPlaceAndView) {
    const PlaylistIds mix = createPlaylist("Mix");
    ASSERT_EQ(context->application()->Quit(), S_OK);
    ASSERT_TRUE(hwtest::waitUntil([&] { return hostWindow.isNull(); }));
    hostwindow::registerHostWindowFactory();
    const auto openWindow = [] {
        std::shared_ptr<IiTunes> app;
        EXPECT_EQ(hostCreateInstance(app), S_OK) << hostLastError();
        hostwindow::HostWindow* opened = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* w = qobject_cast<hostwindow::HostWindow*>(widget); w && w->isVisible())
                opened = w;
        return QPointer<hostwindow::HostWindow>(opened);
    };
    QPointer<hostwindow::HostWindow> first = openWindow();
    ASSERT_FALSE(first.isNull());
    first->setGeometry(130, 90, 900, 600);
    first->reloadSources();
    ASSERT_TRUE(first->showPlaylist({mix.sourceId, mix.playlistId, 0, 0}));
    const hostwindow::PlaylistEntry chosen = first->currentPlaylist();
    first->searchBox()->setText("blue");
    const QRect place = first->geometry();

    std::shared_ptr<IiTunes> app;
    ASSERT_EQ(hostCreateInstance(app), S_OK);
    ASSERT_EQ(app->Quit(), S_OK);
    ASSERT_TRUE(hwtest::waitUntil([&] { return first.isNull(); }));
    QPointer<hostwindow::HostWindow> second = openWindow();
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(second->geometry(), place);
    EXPECT_EQ(second->currentPlaylist().ids, chosen.ids);
    EXPECT_EQ(second->searchBox()->text(), "blue");
    second->close();
    EXPECT_TRUE(hwtest::waitUntil([&] { return second.isNull(); }));
}

// A screen reader finds a name on every control a person can work: the
// player's buttons and sliders, the search field and its clear button.
TEST_F(HostWindowTest, EveryControlHasAnAccessibleName) {
    hostWindow->findChild<QLineEdit*>()->setText(QStringLiteral("x"));  // shows the clear button
    QStringList unnamed;
    int controls = 0;
    const std::set<QAccessible::Role> workable = {QAccessible::Button, QAccessible::Slider,
                                                  QAccessible::EditableText};
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        if (node == nullptr || node->state().invisible)
            return;
        if (workable.count(node->role()) != 0) {
            ++controls;
            if (node->text(QAccessible::Name).trimmed().isEmpty())
                unnamed << QString::fromLatin1(
                    node->object() != nullptr ? node->object()->metaObject()->className() : "?");
        }
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(hostWindow.data()));
    EXPECT_GE(controls, 5);
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(QLatin1Char(' ')).toStdString();
}
