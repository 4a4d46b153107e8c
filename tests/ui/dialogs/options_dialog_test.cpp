// The Options dialog opened from the iZEL window's menu entry.

#include "ui/dialogs/options_dialog.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>

#include "dialog_fixture.h"
#include "engine/settings.h"
#include "host/prefs.h"
#include "mediahost/encoder_prefs.h"
#include "ui/text/ui_strings.h"

namespace {

template <typename Control>
Control* child(OptionsDialog& dialog, int id) {
    return dialog.findChild<Control*>(QString::number(id));
}

class OptionsDialogTest : public DialogTest {
  protected:
    void SetUp() override {
        DialogTest::SetUp();
        ASSERT_TRUE(start());
        ASSERT_EQ(itunesSdkPrefsGetPaths(prefs, prefsBackup), OKAY);
    }
    bool workOptions(const std::function<void(OptionsDialog&)>& work) {
        return workDialog<OptionsDialog>([this] { window->dialogs().options(); }, work);
    }
    int setting(int (*get)(ZelpEngine*, int&)) {
        int value = -1;
        EXPECT_EQ(get(ui.engine, value), OKAY);
        return value;
    }
    void TearDown() override {
        hostSetWindowFactory(nullptr);
        DialogTest::TearDown();
    }
    // From here on, whether the host was brought up anew (this window runs
    // without the host's own window, so the bring-up hook is free).
    void watchBringUps() {
        hostSetWindowFactory([this](const std::shared_ptr<IiTunes>&) { hostBroughtUp = true; });
    }

    std::string prefs, prefsBackup;
    bool hostBroughtUp = false;
};

TEST_F(OptionsDialogTest, ShowsTheStoredSettings) {
    ASSERT_EQ(itunesZelpSettingsSetAlwaysOnTop(ui.engine, 1), OKAY);
    ASSERT_EQ(itunesZelpSettingsSetRemoveOriginal(ui.engine, 0), OKAY);
    ASSERT_EQ(itunesZelpSettingsSetBackupBeforeReplace(ui.engine, 1), OKAY);
    ASSERT_EQ(itunesZelpSettingsSetConversionFormat(ui.engine, 2), OKAY);
    ASSERT_EQ(itunesZelpSettingsSetConversionBitWidth(ui.engine, 320), OKAY);
    ASSERT_EQ(itunesZelpSettingsSetAppendingTrackNameString(ui.engine, 1, "(zel)"), OKAY);
    ASSERT_EQ(itunesZelpSettingsSetBringUpPlayback(ui.engine, 0), OKAY);
    ASSERT_EQ(itunesZelpSettingsSetScanToggle(ui.engine, 1), OKAY);
    EXPECT_TRUE(workOptions([](OptionsDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "iZEL Options");
        EXPECT_TRUE(child<QCheckBox>(dialog, 5201)->isChecked());
        EXPECT_FALSE(child<QCheckBox>(dialog, 5202)->isChecked());
        // Not replacing: the backup box is off and cannot be used.
        QCheckBox* backup = child<QCheckBox>(dialog, 5214);
        EXPECT_FALSE(backup->isEnabled());
        EXPECT_FALSE(backup->isChecked());
        EXPECT_TRUE(child<QRadioButton>(dialog, 5204)->isChecked());
        EXPECT_TRUE(child<QRadioButton>(dialog, 5206)->isChecked());
        EXPECT_TRUE(child<QCheckBox>(dialog, 5209)->isChecked());
        EXPECT_EQ(child<QLineEdit>(dialog, 5210)->text(), "(zel)");
        EXPECT_FALSE(child<QCheckBox>(dialog, 5213)->isChecked());
        EXPECT_TRUE(child<QCheckBox>(dialog, 5212)->isChecked());
        // The encoder headroom is on by default.
        QCheckBox* headroom = dialog.findChild<QCheckBox*>(QStringLiteral("encoderHeadroom"));
        ASSERT_NE(headroom, nullptr);
        EXPECT_EQ(headroom->text(), "Leave headroom for the encoder");
        EXPECT_TRUE(headroom->isChecked());
        EXPECT_TRUE(child<QPushButton>(dialog, 5207)->isDefault());
        // Replacing brings the stored backup flag back into the box.
        child<QCheckBox>(dialog, 5202)->setChecked(true);
        EXPECT_TRUE(backup->isEnabled());
        EXPECT_TRUE(backup->isChecked());
    }));
}

TEST_F(OptionsDialogTest, OkStoresTheChoices) {
    ASSERT_EQ(itunesZelpSettingsSetRemoveOriginal(ui.engine, 0), OKAY);
    EXPECT_TRUE(workOptions([](OptionsDialog& dialog) {
        child<QCheckBox>(dialog, 5202)->setChecked(true);
        child<QCheckBox>(dialog, 5213)->setChecked(false);
        child<QRadioButton>(dialog, 5204)->setChecked(true);
        child<QCheckBox>(dialog, 5209)->setChecked(true);
        child<QLineEdit>(dialog, 5210)->setText("Enhanced");
        dialog.findChild<QCheckBox*>(QStringLiteral("encoderHeadroom"))->setChecked(false);
        child<QPushButton>(dialog, 5207)->click();
    }));
    EXPECT_EQ(setting(itunesZelpSettingsGetEncoderHeadroom), 0);
    EXPECT_EQ(setting(itunesZelpSettingsGetRemoveOriginal), 1);
    EXPECT_EQ(setting(itunesZelpSettingsGetBringUpPlayback), 0);
    EXPECT_EQ(setting(itunesZelpSettingsGetConversionFormat), 2);
    int use = 0;
    std::string text;
    ASSERT_EQ(itunesZelpSettingsGetAppendingTrackNameString(ui.engine, use, text), OKAY);
    EXPECT_EQ(use, 1);
    EXPECT_EQ(text, "Enhanced");
}

// The backup box is stored the moment it is toggled; leaving without OK, by
// either way, puts the flag back.
TEST_F(OptionsDialogTest, LeavingWithoutOkRestoresTheBackupFlag) {
    const std::vector<std::function<void(OptionsDialog&)>> leaves = {
        [](OptionsDialog& dialog) { child<QPushButton>(dialog, 5208)->click(); },
        [](OptionsDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); },
    };
    for (const auto& leave : leaves) {
        ASSERT_EQ(itunesZelpSettingsSetRemoveOriginal(ui.engine, 1), OKAY);
        ASSERT_EQ(itunesZelpSettingsSetBackupBeforeReplace(ui.engine, 1), OKAY);
        EXPECT_TRUE(workOptions([&](OptionsDialog& dialog) {
            child<QCheckBox>(dialog, 5214)->setChecked(false);
            EXPECT_EQ(setting(itunesZelpSettingsGetBackupBeforeReplace), 0);
            leave(dialog);
            EXPECT_FALSE(dialog.isVisible());
        }));
        EXPECT_EQ(setting(itunesZelpSettingsGetBackupBeforeReplace), 1);
    }
}

TEST_F(OptionsDialogTest, TheSameBitRateTouchesNeitherHostNorPreferences) {
    const int stored = setting(itunesZelpSettingsGetConversionBitWidth);
    const std::string before = sandbox.readFile(prefs);
    const auto modified = std::filesystem::last_write_time(prefs);
    watchBringUps();
    EXPECT_TRUE(workOptions([&](OptionsDialog& dialog) {
        child<QRadioButton>(dialog, stored == 320 ? 5206 : 5205)->setChecked(true);
        child<QPushButton>(dialog, 5207)->click();
    }));
    EXPECT_EQ(sandbox.readFile(prefs), before);
    EXPECT_EQ(std::filesystem::last_write_time(prefs), modified);
    EXPECT_FALSE(hostBroughtUp);
    EXPECT_TRUE(hostIsRunning());
}

// A new bit rate: the host goes down and comes up again around the encoder
// preferences, and iZEL stays open on the new host.
TEST_F(OptionsDialogTest, ANewBitRateRewritesThePreferencesAndBringsTheHostBack) {
    const int stored = setting(itunesZelpSettingsGetConversionBitWidth);
    const int chosen = stored == 320 ? 256 : 320;
    watchBringUps();
    EXPECT_TRUE(workOptions([&](OptionsDialog& dialog) {
        child<QRadioButton>(dialog, chosen == 320 ? 5206 : 5205)->setChecked(true);
        child<QPushButton>(dialog, 5207)->click();
    }));
    EXPECT_EQ(setting(itunesZelpSettingsGetConversionBitWidth), chosen);
    EXPECT_EQ(encoderBitRatesFromFile(prefs).aacKbps, chosen);
    EXPECT_TRUE(hostIsRunning());
    EXPECT_TRUE(hostBroughtUp);
    EXPECT_FALSE(ui.shutdownDone);
    EXPECT_TRUE(window->isVisible());
    // The window follows the selection of the host that came back.
    std::shared_ptr<IiTunes> app;
    ASSERT_EQ(hostCreateInstance(app), S_OK);
    ASSERT_EQ(app->QueryInterface(control), S_OK);
    select({addSong("After the restart")});
    EXPECT_TRUE(waitForStatus("Press ENHANCE to create an|enhanced copy of your song."))
        << statusLines().toStdString();
}

// A host that does not come back after the bit rate change: the user is
// told, and iZEL ends as its close button would end it, giving the user's
// preferences file back.
TEST_F(OptionsDialogTest, AHostThatDoesNotComeBackEndsTheProgramCleanly) {
    const std::string users = sandbox.readFile(prefsBackup);
    ASSERT_FALSE(users.empty());
    const int stored = setting(itunesZelpSettingsGetConversionBitWidth);
    ModalCatcher boxes;
    hostFaults().failCreation(E_FAIL, 20);
    EXPECT_TRUE(workOptions([&](OptionsDialog& dialog) {
        child<QRadioButton>(dialog, stored == 320 ? 5205 : 5206)->setChecked(true);
        child<QPushButton>(dialog, 5207)->click();
    }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui.shutdownDone; }, 20000));
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0].toStdString(), uiString(STR_HOST_NOT_STARTED));
    EXPECT_EQ(sandbox.readFile(prefs), users);
    EXPECT_FALSE(hostIsRunning());
    EXPECT_EQ(ui.engine, nullptr);
}

// While songs are being enhanced the host must stay up: the bit rate cannot
// be chosen, and the dialog says why.
TEST_F(OptionsDialogTest, TheBitRateIsLockedWhileARunIsActive) {
    ui.engine->state.store(STATE_PROCESSING);
    EXPECT_TRUE(workOptions([](OptionsDialog& dialog) {
        for (int id : {5205, 5206}) {
            EXPECT_FALSE(child<QRadioButton>(dialog, id)->isEnabled());
            EXPECT_FALSE(child<QRadioButton>(dialog, id)->toolTip().isEmpty());
        }
    }));
    ui.engine->state.store(STATE_IDLE);
}

}  // namespace
