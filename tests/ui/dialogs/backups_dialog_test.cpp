// The Restore and Delete Backups dialogs opened from the iZEL window's menu.

#include "ui/dialogs/backups_dialog.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <filesystem>
#include <string>
#include <vector>

#include "dialog_fixture.h"
#include "engine/operations_store.h"
#include "engine/worker_fixture.h"
#include "host/host_fixture.h"
#include "ui/text/message_texts.h"

namespace fs = std::filesystem;

namespace {

class BackupsDialogTest : public DialogTest {
  protected:
    void SetUp() override {
        DialogTest::SetUp();
        ASSERT_TRUE(start());
    }
    // A replaced song: its enhanced track in the library and its original
    // kept as `title`.mp3b (a song the host can import again).
    std::string replaced(const std::string& title) {
        const std::shared_ptr<IITTrack> enhanced = addSong(title + " iZEL");
        TrackIds ids;
        EXPECT_EQ(
            enhanced->GetITObjectIDs(ids.sourceId, ids.playlistId, ids.trackId, ids.databaseId),
            S_OK);
        const std::string backup = (music / (title + ".mp3b")).string();
        writeSilentWav(backup, 1);
        EXPECT_EQ(itunesZelpOperationsRecordReplacement(ui.engine, backup, ids, 1), OKAY);
        return backup;
    }
    int backups() {
        int count = -1;
        EXPECT_EQ(itunesZelpOperationsCountBackups(ui.engine, count), OKAY);
        return count;
    }
    // Opens the dialog of `work` from its menu entry and presses button `id`
    // (OK or Cancel); gives the text the dialog showed.
    std::string press(BackupsWork work, int id) {
        const bool restore = work == BackupsWork::Restore;
        std::string text;
        EXPECT_TRUE(workDialog<BackupsDialog>(
            [&] {
                (restore ? window->dialogs().restoreBackups : window->dialogs().deleteBackups)();
            },
            [&](BackupsDialog& dialog) {
                EXPECT_EQ(dialog.windowTitle(),
                          restore ? "iZEL Restore Backups" : "iZEL Delete Backups");
                text = dialog.findChild<QLabel*>(QString::number(restore ? 6401 : 6501))
                           ->text()
                           .toStdString();
                dialog.findChild<QPushButton*>(QString::number(id))->click();
            }));
        return text;
    }

    ModalCatcher messages;
};

// Two of three backups come back under their playable names; the one the
// user deleted by hand is skipped and named in a message.
TEST_F(BackupsDialogTest, RestoreBringsBackTheBackupsAndTellsOfAMissingOne) {
    const std::string one = replaced("One");
    const std::string two = replaced("Two");
    const std::string gone = replaced("Three");
    fs::remove(gone);
    EXPECT_EQ(press(BackupsWork::Restore, 6402), restoreBackupsText(3));
    // Back in the library under their playable names.
    const std::vector<std::string> library = libraryPaths(ui.engine->host);
    EXPECT_TRUE(contains(library, (music / "One.mp3").string()));
    EXPECT_TRUE(contains(library, (music / "Two.mp3").string()));
    EXPECT_FALSE(fs::exists(one));
    EXPECT_FALSE(fs::exists(two));
    EXPECT_EQ(backups(), 0);
    ASSERT_FALSE(messages.texts().empty());
    EXPECT_EQ(messages.texts().back().toStdString(), missingBackupsText({gone}));
    // With no backups left the menu has no Backups entry.
    std::unique_ptr<QMenu> menu(window->buildMenu());
    for (QAction* action : menu->actions())
        EXPECT_NE(action->text(), "Backups...");
}

TEST_F(BackupsDialogTest, DeleteFreesTheBackups) {
    const std::string one = replaced("One");
    EXPECT_EQ(press(BackupsWork::Delete, 6502), deleteBackupsText(1));
    EXPECT_FALSE(fs::exists(one));
    EXPECT_FALSE(fs::exists(music / "One.mp3"));
    EXPECT_EQ(backups(), 0);
    EXPECT_TRUE(messages.texts().empty());
}

TEST_F(BackupsDialogTest, CancelLeavesTheBackups) {
    const std::string one = replaced("One");
    const std::string two = replaced("Two");
    const struct {
        BackupsWork work;
        int cancel;
    } cases[] = {{BackupsWork::Restore, 6403}, {BackupsWork::Delete, 6503}};
    for (const auto& c : cases) {
        press(c.work, c.cancel);
        EXPECT_TRUE(fs::exists(one));
        EXPECT_TRUE(fs::exists(two));
        EXPECT_EQ(backups(), 2);
    }
}

}  // namespace
