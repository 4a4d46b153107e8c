// The iZEL window without a mouse: the focus chain over the painted buttons
// and the list, the keys that press and open the menu, the accessible tree a
// screen reader reads (names, roles, states, the press action, announced
// progress), and the frame drawn at the screen's pixel ratio.
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <map>

#include "engine/process_results.h"
#include "ui/skin/skin_controls.h"
#include "ui/window/details_list.h"
#include "window_fixture.h"

namespace {

class KeyboardTest : public WindowTest {
  protected:
    // Shows the window and makes it the active one, as Alt+Tab would.
    void showActive() {
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // Where a key goes: the focus, else the window.
    QWidget* focused() {
        QWidget* focus = QApplication::focusWidget();
        return focus != nullptr ? focus : window.get();
    }
    // Presses Tab (or Shift+Tab) on whatever has the focus.
    QWidget* tab(bool back = false) {
        QTest::keyClick(focused(), back ? Qt::Key_Backtab : Qt::Key_Tab,
                        back ? Qt::ShiftModifier : Qt::NoModifier);
        return QApplication::focusWidget();
    }
    // Tabs until `target` has the focus; false when it is not in the chain.
    bool tabTo(QWidget* target) {
        for (int n = 0; n < 20 && QApplication::focusWidget() != target; ++n)
            tab();
        return QApplication::focusWidget() == target;
    }
    bool waitForSongsReady(int songs) {
        return QTest::qWaitFor(
            [&] {
                int count = 0;
                itunesZelpSelectionGetCount(ui.engine, SELECTION_COUNT_TO_PROCESS, count);
                return count == songs && window->button(MAIN_REGION_SELECTED)->isEnabled();
            },
            20000);
    }
};

// Tab walks ENHANCE, Library, Audio CD, (STOP only while a run goes), the
// menu and the list, round; Shift+Tab walks back; the ring shows on the
// button that has the focus.
TEST_F(KeyboardTest, TabWalksThePaintedButtonsAndTheList) {
    ASSERT_TRUE(start());
    select({addSong("One")});
    showActive();
    ASSERT_TRUE(waitForSongsReady(1));
    SkinButton* enhance = window->button(MAIN_REGION_SELECTED);
    ASSERT_TRUE(tabTo(enhance));
    EXPECT_TRUE(enhance->ringShown());
    const std::vector<QWidget*> expected = {
        window->button(MAIN_REGION_ALL), window->button(MAIN_REGION_CD),
        window->button(MAIN_REGION_MENU), window->detailsList(), enhance};
    for (QWidget* next : expected) {
        QWidget* got = tab();
        EXPECT_EQ(got, next) << next->objectName().toStdString() << " got "
                             << (got ? got->objectName().toStdString() + " " +
                                           got->metaObject()->className()
                                     : std::string("none"));
    }
    EXPECT_FALSE(window->button(MAIN_REGION_STOP)->isEnabled());
    EXPECT_FALSE(window->button(MAIN_REGION_ALL)->ringShown());
    EXPECT_EQ(tab(true), window->detailsList());
    EXPECT_EQ(tab(true), window->button(MAIN_REGION_MENU));
    EXPECT_TRUE(window->button(MAIN_REGION_MENU)->ringShown());
    // The ring is painted over the skin where the focused button lies.
    const QImage shown = window->grab().toImage();
    const QRect menu = skin().region(MAIN_REGION_MENU)->rect;
    EXPECT_NE(shown.pixelColor(menu.topLeft() + QPoint(3, 3)),
              skin().frame().pixelColor(menu.topLeft() + QPoint(3, 3)));
}

// Keyboard alone: Space on ENHANCE starts the run, the focus moves on to
// STOP while it goes, and the run completes with the song enhanced.
TEST_F(KeyboardTest, SpaceOnEnhanceRunsTheSelectedSongs) {
    ModalCatcher boxes;
    ASSERT_TRUE(start());
    int playback = 0;
    window->dialogs().playback = [&] { ++playback; };
    select({importTone("Tone")});
    showActive();
    ASSERT_TRUE(waitForSongsReady(1));
    ASSERT_TRUE(tabTo(window->button(MAIN_REGION_SELECTED)));
    QTest::keyClick(focused(), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui.engine->state.load() != STATE_IDLE; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return QApplication::focusWidget() == window->button(MAIN_REGION_STOP); }, 5000));
    ASSERT_TRUE(waitUntilIdle());
    int32_t processed = 0;
    itunesZelp_LastProcessedGetCount(ui.engine, processed);
    EXPECT_EQ(processed, 1);
    std::string original, enhanced;
    ASSERT_EQ(itunesZelp_LastProcessedGetFullpaths(ui.engine, 0, original, enhanced), OKAY);
    EXPECT_TRUE(std::filesystem::exists(enhanced)) << enhanced;
    EXPECT_TRUE(boxes.texts().empty());
}

// Enter presses the focused button; F10, Shift+F10 and the Menu key open the
// menu under its button and Escape closes it again.
TEST_F(KeyboardTest, EnterPressesAndTheMenuKeysOpenTheMenu) {
    ASSERT_TRUE(start());
    int library = 0;
    window->dialogs().enhanceEntireLibrary = [&] {
        ++library;
        return false;
    };
    showActive();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->button(MAIN_REGION_ALL)->isEnabled(); }));
    ASSERT_TRUE(tabTo(window->button(MAIN_REGION_ALL)));
    QTest::keyClick(focused(), Qt::Key_Return);
    QTest::keyClick(focused(), Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(focused(), Qt::Key_Space);
    EXPECT_EQ(library, 3);
    // With Ctrl, Enter is not a press.
    QTest::keyClick(focused(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(library, 3);

    for (const auto& [key, modifiers] :
         std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>{{Qt::Key_F10, Qt::NoModifier},
                                                                {Qt::Key_F10, Qt::ShiftModifier},
                                                                {Qt::Key_Menu, Qt::NoModifier}}) {
        // (The offscreen platform gives the activation back only when asked.)
        showActive();
        QString opened;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr)
                return;
            opened = menu->objectName();
            EXPECT_NE(menu->activeAction(), nullptr);
            QTest::keyClick(menu, Qt::Key_Escape);
        });
        QTest::keyClick(focused(), key, modifiers);
        EXPECT_EQ(opened, "mainMenu") << key;
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
}

// What an accessibility client reads: every painted control by name and
// role, the buttons' state, the status lines as texts.
TEST_F(KeyboardTest, TheAccessibleTreeNamesEveryControl) {
    ASSERT_TRUE(start());
    select({addSong("One")});
    showActive();
    ASSERT_TRUE(waitForSongsReady(1));
    ASSERT_TRUE(waitForStatus("Press ENHANCE to create an|enhanced copy of your song."))
        << statusLines().toStdString();
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window.get());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->role(), QAccessible::Window);
    EXPECT_EQ(root->text(QAccessible::Name), "iZEL");
    std::map<QString, QAccessibleInterface*> byName;
    std::vector<QString> texts;
    for (int i = 0; i < root->childCount(); ++i) {
        QAccessibleInterface* child = root->child(i);
        const QString name = child->text(QAccessible::Name);
        // A text with nothing to read (the percentage while idle) needs no name.
        if (child->role() == QAccessible::StaticText) {
            if (!name.isEmpty())
                texts.push_back(name);
            continue;
        }
        EXPECT_FALSE(name.isEmpty()) << "a child of role " << child->role() << " has no name";
        byName[name] = child;
    }
    const std::pair<const char*, bool> buttons[] = {{"Enhance Selected Songs", true},
                                                    {"Enhance Entire Library", true},
                                                    {"Rip and Enhance CD", true},
                                                    {"Stop Processing", false},
                                                    {"Menu", true},
                                                    {"Minimize", true},
                                                    {"Close", true},
                                                    {"Visit iZEL Website", true}};
    for (const auto& [name, available] : buttons) {
        ASSERT_EQ(byName.count(name), 1u) << name;
        QAccessibleInterface* button = byName[name];
        EXPECT_EQ(button->role(), QAccessible::Button) << name;
        EXPECT_EQ(!button->state().disabled, available) << name;
        // What cannot be pressed now offers no press.
        ASSERT_NE(button->actionInterface(), nullptr) << name;
        EXPECT_EQ(button->actionInterface()->actionNames().contains(
                      QAccessibleActionInterface::pressAction()),
                  available)
            << name;
    }
    EXPECT_EQ(texts,
              (std::vector<QString>{"Press ENHANCE to create an", "enhanced copy of your song."}));
    ASSERT_EQ(byName.count("Songs to enhance"), 1u);
    EXPECT_EQ(byName["Songs to enhance"]->role(), QAccessible::Table);
    ASSERT_EQ(byName.count("Progress"), 1u);
    EXPECT_EQ(byName["Progress"]->role(), QAccessible::ProgressBar);
}

// The press action a screen reader offers on ENHANCE starts the run; the
// progress it reads follows the run.
TEST_F(KeyboardTest, APressThroughTheAccessibleInterfaceAndTheProgressRead) {
    ASSERT_TRUE(start());
    int playback = 0;
    window->dialogs().playback = [&] { ++playback; };
    select({importTone("Tone")});
    showActive();
    ASSERT_TRUE(waitForSongsReady(1));
    QAccessibleInterface* enhance =
        QAccessible::queryAccessibleInterface(window->button(MAIN_REGION_SELECTED));
    ASSERT_NE(enhance, nullptr);

    enhance->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui.engine->state.load() != STATE_IDLE; }, 5000));
    ASSERT_TRUE(waitUntilIdle());
    int32_t processed = 0;
    itunesZelp_LastProcessedGetCount(ui.engine, processed);
    EXPECT_EQ(processed, 1);

    // A run at 40 % or more (the engine's state as its worker sets it for the third
    // of five songs), then back to idle: the progress a reader reads. (Qt
    // announces each change of a progress bar's value to the accessibility
    // bridge; the AT-SPI check sees them arrive.)
    QAccessibleInterface* progress = QAccessible::queryAccessibleInterface(
        window->findChild<SkinProgress*>(QString(), Qt::FindDirectChildrenOnly));
    ASSERT_NE(progress, nullptr);
    ASSERT_NE(progress->valueInterface(), nullptr);
    window->timer().stop();
    ui.engine->runKind.store(RUN_SELECTED_SONGS);
    ui.engine->songCount.store(5);
    ui.engine->songIndex.store(2);
    ui.engine->state.store(STATE_PROCESSING);
    window->refreshProgress();
    const int percent = progress->valueInterface()->currentValue().toInt();
    EXPECT_GE(percent, 40);
    EXPECT_EQ(QString::number(percent) + "%", window->percentageText()->text().trimmed());
    EXPECT_EQ(progress->valueInterface()->maximumValue().toInt(), 100);
    ui.engine->state.store(STATE_IDLE);
    window->refreshProgress();
    EXPECT_EQ(progress->valueInterface()->currentValue().toInt(), 0);
}

// On a screen of two pixels per point the window is drawn with two pixels
// per point: the texts are sharp, not a 1x picture blown up.
TEST_F(KeyboardTest, TheFrameIsDrawnAtTheScreensPixelRatio) {
    ASSERT_TRUE(start());
    window->setStatusLines("Sharp text on a fine screen", "");
    QImage fine(window->size() * 2, QImage::Format_RGB32);
    fine.setDevicePixelRatio(2.0);
    fine.fill(Qt::black);
    window->render(&fine);
    const QRect line = skin().element(MAIN_TEXT_STATUS1)->textRect;
    // Some 2x2 block of device pixels under the text holds two colours: the
    // glyphs' edges fall between the logical pixels.
    int split = 0;
    for (int y = line.top(); y < line.bottom(); ++y) {
        for (int x = line.left(); x < line.right(); ++x) {
            const QRgb first = fine.pixel(2 * x, 2 * y);
            if (fine.pixel(2 * x + 1, 2 * y) != first || fine.pixel(2 * x, 2 * y + 1) != first ||
                fine.pixel(2 * x + 1, 2 * y + 1) != first)
                ++split;
        }
    }
    EXPECT_GT(split, 20) << fine.devicePixelRatio();
    // And the 1x screen is still drawn at 1x, from the same skin.
    EXPECT_EQ(window->grab().size(), window->size());
}

}  // namespace
