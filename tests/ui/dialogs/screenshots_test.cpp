// Pictures of the dialogs and the playback window over the real iZEL window
// with the default skin, for the documentation. Runs only when
// IZEL_SCREENSHOT_DIR names a folder, under a real display (a window manager
// gives the dialogs their title bars):
//   xvfb-run -a -s "-screen 0 1280x800x24" sh -c 'openbox & sleep 1;
//     QT_QPA_PLATFORM=xcb IZEL_SCREENSHOT_DIR=$PWD/docs/screenshots
//     build/tests/ui/dialogs/ui_dialogs_tests --gtest_filter="DialogScreenshots.*"'
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>

#include "dialog_fixture.h"
#include "engine/operations_store.h"
#include "engine/settings.h"
#include "host/host_fixture.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/dialogs/backups_dialog.h"
#include "ui/dialogs/enhance_library_dialog.h"
#include "ui/dialogs/options_dialog.h"
#include "ui/dialogs/playback_window.h"

namespace fs = std::filesystem;

namespace {

class DialogScreenshots : public DialogTest {
  protected:
    void SetUp() override {
        const char* folder = std::getenv("IZEL_SCREENSHOT_DIR");
        if (folder == nullptr || *folder == '\0')
            GTEST_SKIP() << "IZEL_SCREENSHOT_DIR is not set";
        out_ = folder;
        DialogTest::SetUp();
        fs::remove_all(share);
        fs::copy(IZEL_BUILD_SHARE, share, fs::copy_options::recursive);
        ASSERT_TRUE(start());
        window->move(120, 120);
        ASSERT_EQ(itunesZelpSettingsSetConversionFormat(ui.engine, 2), OKAY);
    }

    // The main window and `dialog` over it, after letting both paint.
    void shoot(const char* name, QWidget& dialog) {
        QTest::qWait(500);
        const QRect area =
            window->frameGeometry().united(dialog.frameGeometry()).adjusted(-24, -24, 24, 24);
        const QPixmap picture = QGuiApplication::primaryScreen()->grabWindow(
            0, area.x(), area.y(), area.width(), area.height());
        ASSERT_TRUE(picture.save(QString::fromStdString((out_ / name).string()), "PNG"));
    }
    template <typename Dialog>
    void shootDialog(const char* name, const std::function<void()>& open) {
        EXPECT_TRUE(workDialog<Dialog>(open, [&](Dialog& dialog) { shoot(name, dialog); }));
    }
    // A song replaced by its enhanced copy, its original kept as a backup.
    void backUp(const std::string& title) {
        TrackIds ids;
        ASSERT_EQ(addSong(title + " iZEL")
                      ->GetITObjectIDs(ids.sourceId, ids.playlistId, ids.trackId, ids.databaseId),
                  S_OK);
        const std::string backup = (music / (title + ".mp3b")).string();
        writeSilentWav(backup, 1);
        ASSERT_EQ(itunesZelpOperationsRecordReplacement(ui.engine, backup, ids, 1), OKAY);
    }
    // Enhances a tone with the playback window coming up after the run.
    void shootPlayback(const char* name, const std::string& title) {
        ASSERT_EQ(itunesZelpSettingsSetBringUpPlayback(ui.engine, 1), OKAY);
        shootDialog<PlaybackWindow>(name, [&] {
            select({importTone(title, 4)});
            runSelected(1);
        });
    }

    fs::path out_;
    ModalCatcher boxes;
};

TEST_F(DialogScreenshots, EveryDialog) {
    shootDialog<OptionsDialog>("options.png", [&] { window->dialogs().options(); });
    shootDialog<EnhanceLibraryDialog>("enhance_library.png",
                                      [&] { window->dialogs().enhanceEntireLibrary(); });
    backUp("Blue in Green");
    backUp("So What");
    shootDialog<BackupsDialog>("restore_backups.png", [&] { window->dialogs().restoreBackups(); });
    shootDialog<AboutDialog>("about.png", [&] { window->dialogs().about(); });

    ASSERT_EQ(itunesZelpSettingsSetRemoveOriginal(ui.engine, 0), OKAY);
    shootPlayback("playback_double.png", "Freddie Freeloader");
    ASSERT_EQ(itunesZelpSettingsSetRemoveOriginal(ui.engine, 1), OKAY);
    ASSERT_EQ(itunesZelpSettingsSetBackupBeforeReplace(ui.engine, 0), OKAY);
    shootPlayback("playback_single.png", "All Blues");
}

}  // namespace
