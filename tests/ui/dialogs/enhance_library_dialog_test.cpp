// The Enhance Entire Library dialog opened from the iZEL window.

#include "ui/dialogs/enhance_library_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <string>

#include "dialog_fixture.h"
#include "engine/process_run.h"
#include "engine/settings.h"
#include "ui/text/ui_strings.h"

namespace {

// Finds a control by an object name equal to its decimal id; returns null if it is absent or of
// another type.
template <typename Control>
Control* child(EnhanceLibraryDialog& dialog, int id) {
    return dialog.findChild<Control*>(QString::number(id));
}

// Each test starts from known settings: remove original off, backup on, and no appended name, with
// one song in the library.
class EnhanceLibraryDialogTest : public DialogTest {
  protected:
    void SetUp() override {
        DialogTest::SetUp();
        ASSERT_TRUE(start());
        addSong("Library song");
        ASSERT_EQ(itunesZelpSettingsSetRemoveOriginal(ui.engine, 0), OKAY);
        ASSERT_EQ(itunesZelpSettingsSetBackupBeforeReplace(ui.engine, 1), OKAY);
        ASSERT_EQ(itunesZelpSettingsSetAppendingTrackNameString(ui.engine, 0, ""), OKAY);
    }
    // Opens the dialog as the window does; true when the run was started.
    bool workEnhance(const std::function<void(EnhanceLibraryDialog&)>& work) {
        // `started` is what enhanceEntireLibrary() returned; a dialog that never came up fails the
        // test through EXPECT_TRUE, but the value is still returned.
        bool started = false;
        EXPECT_TRUE(workDialog<EnhanceLibraryDialog>(
            [&] { started = window->dialogs().enhanceEntireLibrary(); }, work));
        return started;
    }
    // Reads one integer setting, and fails the test if the getter does not return OKAY.
    int setting(int (*get)(ZelpEngine*, int&)) {
        int value = -1;
        EXPECT_EQ(get(ui.engine, value), OKAY);
        return value;
    }

    // Answers what the finished run says.
    ModalCatcher messages;
};

TEST_F(EnhanceLibraryDialogTest, ShowsItsTextsAndChoices) {
    workEnhance([](EnhanceLibraryDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "iZEL - Enhance Entire Library");
        QStringList texts;
        for (QLabel* label : dialog.findChildren<QLabel*>())
            texts << label->text();
        EXPECT_TRUE(texts.contains(QString::fromStdString(enhanceLibraryIntroText())));
        EXPECT_TRUE(texts.contains(QString::fromStdString(enhanceLibraryDurationText())));
        // 6302 starts unchecked because remove original is 0; 6308 is disabled until 6302 is
        // checked, then shows the stored backup flag of 1.
        EXPECT_FALSE(child<QCheckBox>(dialog, 6302)->isChecked());
        EXPECT_FALSE(child<QCheckBox>(dialog, 6308)->isEnabled());
        child<QCheckBox>(dialog, 6302)->setChecked(true);
        EXPECT_TRUE(child<QCheckBox>(dialog, 6308)->isChecked());
        EXPECT_FALSE(child<QCheckBox>(dialog, 6303)->isChecked());
        EXPECT_TRUE(child<QPushButton>(dialog, 6306)->isDefault());
    });
}

// Afterwards 6302 on stores remove original 1, 6308 off stores backup 0, and 6303 with 6304 store
// use 1 with the text "Whole".
TEST_F(EnhanceLibraryDialogTest, OkStoresTheChoicesAndStartsTheLibraryRun) {
    EXPECT_TRUE(workEnhance([](EnhanceLibraryDialog& dialog) {
        child<QCheckBox>(dialog, 6302)->setChecked(true);
        child<QCheckBox>(dialog, 6308)->setChecked(false);
        child<QCheckBox>(dialog, 6303)->setChecked(true);
        child<QLineEdit>(dialog, 6304)->setText("Whole");
        child<QPushButton>(dialog, 6306)->click();
    }));
    // The run kind is checked right after the dialog returns, before the run is waited on.
    EXPECT_EQ(ui.engine->runKind.load(), RUN_ENTIRE_LIBRARY);
    // Waits until the run is idle and then reads its outcome, which must be FINISHED.
    ASSERT_TRUE(waitUntilIdle());
    int32_t outcome = RUN_OUTCOME_NONE;
    ASSERT_EQ(itunesZelpProcessWait(ui.engine, outcome), OKAY);
    EXPECT_EQ(outcome, RUN_OUTCOME_FINISHED);
    EXPECT_EQ(setting(itunesZelpSettingsGetRemoveOriginal), 1);
    EXPECT_EQ(setting(itunesZelpSettingsGetBackupBeforeReplace), 0);
    int use = 0;
    std::string text;
    ASSERT_EQ(itunesZelpSettingsGetAppendingTrackNameString(ui.engine, use, text), OKAY);
    EXPECT_EQ(use, 1);
    EXPECT_EQ(text, "Whole");
}

// Leaving without OK starts nothing and puts the backup flag back.
TEST_F(EnhanceLibraryDialogTest, LeavingWithoutOkStartsNothing) {
    // The two ways out tried are button 6307 and the Escape key.
    const std::vector<std::function<void(EnhanceLibraryDialog&)>> leaves = {
        [](EnhanceLibraryDialog& dialog) { child<QPushButton>(dialog, 6307)->click(); },
        [](EnhanceLibraryDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); },
    };
    for (const auto& leave : leaves) {
        // Both boxes are toggled before leaving, so the checks below show that neither change
        // stays.
        EXPECT_FALSE(workEnhance([&](EnhanceLibraryDialog& dialog) {
            child<QCheckBox>(dialog, 6302)->setChecked(true);
            child<QCheckBox>(dialog, 6308)->setChecked(false);
            leave(dialog);
        }));
        // The engine stays idle, and both settings are back at the values from SetUp.
        EXPECT_EQ(ui.engine->state.load(), STATE_IDLE);
        EXPECT_EQ(setting(itunesZelpSettingsGetRemoveOriginal), 0);
        EXPECT_EQ(setting(itunesZelpSettingsGetBackupBeforeReplace), 1);
    }
    // Starting at -1 shows that GetOutcome wrote a value; NONE means neither way out recorded a
    // run.
    int32_t outcome = -1;
    ASSERT_EQ(itunesZelpProcessGetOutcome(ui.engine, outcome), OKAY);
    EXPECT_EQ(outcome, RUN_OUTCOME_NONE);
}

}  // namespace
