// Windows that do not get in each other's way: the iZEL window's dialogs
// block that window only, and the always-on-top iZEL window gives way to the
// dialogs of the program's other windows (the host's).
#include <QDialog>
#include <QGuiApplication>
#include <QPushButton>
#include <QWindow>

#include "ui/window/window_stacking.h"
#include "window_fixture.h"

namespace {

using StackingTest = WindowTest;

bool onTop(QWidget* widget) {
    return widget->windowHandle() != nullptr &&
           widget->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
}

// Shows the widget and tells the program its window has the focus, as the
// window manager would (the offscreen platform moves the focus window only
// now and then).
bool activate(QWidget* widget) {
    widget->show();
    if (!QTest::qWaitForWindowExposed(widget))
        return false;
    emit qGuiApp->focusWindowChanged(widget->windowHandle());
    return true;
}

// While Options is open over the iZEL window, another window of the program
// (here a stand-in for the host's) still takes clicks.
TEST_F(StackingTest, DialogsBlockTheIzelWindowOnly) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(window->dialogs().options);
    QPushButton other(QStringLiteral("Host"));
    int clicks = 0;
    QObject::connect(&other, &QPushButton::clicked, [&] { ++clicks; });
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    bool seen = false;
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        seen = true;
        EXPECT_EQ(modal->windowModality(), Qt::WindowModal);
        QTest::mouseClick(&other, Qt::LeftButton);
        EXPECT_EQ(clicks, 1);
        modal->close();
    });
    window->dialogs().options();
    EXPECT_TRUE(seen);
}

// The on-top window drops below while a dialog of another window has the
// focus and is on top again after; its own dialogs leave it on top.
TEST_F(StackingTest, TheOnTopWindowGivesWayToTheHostsDialogs) {
    ASSERT_TRUE(start());
    window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    ASSERT_TRUE(activate(window.get()));
    EXPECT_TRUE(onTop(window.get()));

    QWidget host;
    host.resize(300, 200);
    ASSERT_TRUE(activate(&host));
    EXPECT_TRUE(onTop(window.get()));  // an ordinary window: no change
    QDialog import(&host);
    ASSERT_TRUE(activate(&import));
    EXPECT_FALSE(onTop(window.get()));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));  // the setting stays
    import.close();
    ASSERT_TRUE(activate(window.get()));
    EXPECT_TRUE(onTop(window.get()));

    QDialog own(window.get());
    ASSERT_TRUE(activate(&own));
    EXPECT_TRUE(onTop(window.get()));
    own.close();

    // Without the setting nothing is put on top.
    window->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    ASSERT_TRUE(activate(window.get()));
    ASSERT_TRUE(activate(&host));
    EXPECT_FALSE(onTop(window.get()));
}

}  // namespace
