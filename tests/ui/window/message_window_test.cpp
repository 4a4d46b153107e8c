// The message window: texts stacked newest first within its capacity, the
// single-OK and OK/Cancel forms, Escape.
#include <gtest/gtest.h>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "ui/window/message_window.h"
#include "ui/window/zelg_state.h"

namespace {

TEST(MessageWindowText, NewestOnTopWithinTheCapacity) {
    struct Case {
        const char* what;
        QString incoming;
        QString shown;
        QString expected;
    };
    const QString half(1000, 'a');
    // Here fits holds 1045 characters, so 1000 + 1 + 1045 = 2046 and the incoming text is stacked
    // above the shown one.
    const QString fits(2046 - 1000 - 1, 'b');                    // together 2046: stays below 2048
    const QString reaches(2047 - 1000 - 1, 'b');                 // together 2047 with the break
    // The four-byte UTF-8 sequence becomes one character but two UTF-16 units in QString. This is
    // why the last case can tell characters from units apart.
    const QString wide = QString::fromUtf8("\xF0\x9F\x8E\xB5");  // one character, two units
    // In the last case the texts are 1000 + 1 + 1046 = 2047 characters, which is below 2048, so
    // both are kept, though in UTF-16 units the total would be 3047. In the third case the total
    // is 1001 + 1 + 1046 = 2048, so only the incoming text is kept.
    const std::vector<Case> cases = {
        {"stacked", "new", "old\n", "new\nold\n"},
        {"just below", half, fits, half + "\n" + fits},
        {"reaching 2048 with the break", half + "x", reaches, half + "x"},
        {"counted in characters", wide.repeated(1000), QString(1046, 'c'),
         wide.repeated(1000) + "\n" + QString(1046, 'c')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(stackedMessageText(c.incoming, c.shown), c.expected);
    }
}

class MessageWindowTest : public ::testing::Test {
  protected:
    // Closed windows are deleted before the state they report to goes.
    void TearDown() override {
        closeMessageWindow(ui);
        // Flushing DeferredDelete runs the pending deleteLater calls now, so no window outlives ui
        // when the fixture is destroyed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ZelgState ui;
};

TEST_F(MessageWindowTest, OneWindowStacksTextsAndEscapeClosesIt) {
    showMessageWindow(ui, "First");
    ASSERT_NE(ui.messageWindow, nullptr);
    MessageWindowDialog* window = ui.messageWindow;
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());
    EXPECT_EQ(window->windowTitle(), "iZEL Message");
    EXPECT_EQ(window->text(), "First\n");
    EXPECT_NE(window->findChild<QPushButton*>("button5802"), nullptr);
    EXPECT_EQ(window->findChild<QPushButton*>("button5804"), nullptr);

    showMessageWindow(ui, "Second");
    // A second text goes into the open window instead of creating another one.
    EXPECT_EQ(ui.messageWindow, window);
    EXPECT_EQ(window->text(), "Second\nFirst\n");
    EXPECT_EQ(window->findChild<QLabel*>("text5801")->text(), "Second\nFirst\n");

    // QPointer clears itself when the dialog is destroyed, so deletion can be watched without a
    // dangling pointer.
    QPointer<MessageWindowDialog> watched(window);
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_EQ(ui.messageWindow, nullptr);
    // qWaitFor spins the event loop, which lets the deferred delete run.
    EXPECT_TRUE(QTest::qWaitFor([&] { return watched.isNull(); }, 2000));

    // Closed, the next text opens a fresh window.
    showMessageWindow(ui, "Third");
    ASSERT_NE(ui.messageWindow, nullptr);
    EXPECT_EQ(ui.messageWindow->text(), "Third\n");
    // Clicking OK clears ui.messageWindow just as Escape does.
    ui.messageWindow->findChild<QPushButton*>("button5802")->click();
    EXPECT_EQ(ui.messageWindow, nullptr);
}

TEST_F(MessageWindowTest, OkCancelFormAnswersEscapeAsCancel) {
    // The true argument asks for the OK/Cancel form, and okCancel() below confirms it.
    showMessageWindow(ui, "A new version", true, QString());
    ASSERT_NE(ui.messageWindow, nullptr);
    MessageWindowDialog* window = ui.messageWindow;
    EXPECT_TRUE(window->okCancel());
    EXPECT_EQ(window->findChild<QPushButton*>("button5802"), nullptr);
    EXPECT_NE(window->findChild<QPushButton*>("button5803"), nullptr);
    EXPECT_NE(window->findChild<QPushButton*>("button5804"), nullptr);
    // The spy counts rejected emissions, so Escape must reject the dialog exactly once.
    QSignalSpy rejected(window, &QDialog::rejected);
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_EQ(rejected.count(), 1);
    EXPECT_EQ(ui.messageWindow, nullptr);
}

}  // namespace
