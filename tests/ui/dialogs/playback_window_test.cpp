// The playback window comparing the last run's song with its original,
// opened by the iZEL window after a real run, played through the host's
// player on a clock the test moves.

#include "ui/dialogs/playback_window.h"

#include <QMouseEvent>
#include <QTest>
#include <filesystem>
#include <string>

#include "dialog_fixture.h"
#include "engine/process_results.h"
#include "engine/settings.h"
#include "host/tracks.h"
#include "platform/clock.h"
#include "ui/dialogs/compare_player.h"

namespace fs = std::filesystem;

namespace {

class PlaybackWindowTest : public DialogTest {
  protected:
    void SetUp() override {
        DialogTest::SetUp();
        // The default skin's playback sets, as the build paints them.
        const fs::path playback = fs::path("Skins") / "default_iZEL" / "playback";
        fs::copy(fs::path(IZEL_BUILD_SHARE) / playback, share / playback,
                 fs::copy_options::recursive);
        HostOptions options;
        options.clock = &clock;
        hostSetOptions(options);
        ASSERT_TRUE(start());
        ASSERT_EQ(itunesZelpSettingsSetConversionFormat(ui.engine, 2), OKAY);
    }

    // Enhances a 6-second tone from a click, with the playback window coming
    // up after the run; `work` gets the window once it is up, and the window
    // is closed afterwards if `work` left it open. False when it never came.
    bool enhanceAndWork(const std::string& title,
                        const std::function<void(PlaybackWindow&)>& work) {
        EXPECT_EQ(itunesZelpSettingsSetBringUpPlayback(ui.engine, 1), OKAY);
        return workDialog<PlaybackWindow>(
            [&] {
                select({importTone(title, 6)});
                runSelected(1);
            },
            work);
    }

    void press(PlaybackWindow& playback, int region) {
        const QPoint centre = playback.skin()->region(region)->rect.center();
        QTest::mouseClick(&playback, Qt::LeftButton, Qt::NoModifier, centre);
    }
    void moveTo(PlaybackWindow& playback, QPoint point) {
        QMouseEvent move(QEvent::MouseMove, point, playback.mapToGlobal(point), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&playback, &move);
    }
    int32_t playingVersion() {
        int32_t version = -1, index = -1;
        if (ui.playbackWindow == nullptr) {
            // The window has gone: none of its files may still play.
            int playing = -1;
            EXPECT_EQ(itunesSdkPlayerIsPlaying(ui.engine->host, playing), OKAY);
            return playing != 0 ? -1 : 0;
        }
        EXPECT_EQ(ui.playbackWindow->comparePlayer().isPlaying(version, index), OKAY);
        return version;
    }
    int positionMs() {
        int position = -1;
        EXPECT_EQ(itunesSdkPlayerGetPosition(ui.engine->host, position), OKAY);
        return position;
    }
    int volume() {
        int value = -1;
        EXPECT_EQ(itunesSdkPlayerGetVolume(ui.engine->host, value), OKAY);
        return value;
    }
    QString text(PlaybackWindow& playback, int id) { return playback.skin()->element(id)->text; }
    QColor colour(PlaybackWindow& playback, int id) { return playback.skin()->element(id)->colour; }
    bool shown(PlaybackWindow& playback, int id) { return playback.skin()->element(id)->visible; }

    FakeClock clock;
    ModalCatcher boxes;
};

TEST_F(PlaybackWindowTest, DoubleFormShowsBothVersionsAndTheRunsEnd) {
    ASSERT_EQ(itunesZelpSettingsSetRemoveOriginal(ui.engine, 0), OKAY);
    EXPECT_TRUE(enhanceAndWork("Duet", [&](PlaybackWindow& playback) {
        EXPECT_EQ(playback.mode(), PlaybackSkinMode::Double);
        EXPECT_TRUE(ui.playbackOpen);
        EXPECT_EQ(statusLines(), "Processing is complete.|");
        EXPECT_EQ(text(playback, PLAYBACK_TEXT_ENHANCED_LABEL), "ENHANCED");
        EXPECT_EQ(text(playback, PLAYBACK_TEXT_ORIGINAL_LABEL), "ORIGINAL");
        EXPECT_EQ(text(playback, PLAYBACK_TEXT_ENHANCED_TITLE), "Duet  / iZEL");
        EXPECT_EQ(text(playback, PLAYBACK_TEXT_ORIGINAL_TITLE), "Duet");
        // The enhanced version is selected: its texts in the first colour.
        EXPECT_EQ(colour(playback, PLAYBACK_TEXT_ENHANCED_TITLE), QColor(56, 200, 255));
        EXPECT_EQ(colour(playback, PLAYBACK_TEXT_ORIGINAL_TITLE), QColor(138, 148, 166));
        EXPECT_TRUE(shown(playback, PLAYBACK_SELECTED_ICON_ENHANCED));
        EXPECT_FALSE(shown(playback, PLAYBACK_SELECTED_ICON_ORIGINAL));
        press(playback, PLAYBACK_REGION_COMPARE);
        EXPECT_EQ(playback.selectedVersion(), COMPARE_ORIGINAL);
        EXPECT_EQ(colour(playback, PLAYBACK_TEXT_ORIGINAL_LABEL), QColor(56, 200, 255));
        EXPECT_TRUE(shown(playback, PLAYBACK_SELECTED_ICON_ORIGINAL));
        // The timer keeps the status line; the buttons are greyed.
        QTest::qWait(250);
        EXPECT_EQ(statusLines(), "Processing is complete.|");
        EXPECT_TRUE(visible(MAIN_ALL_GREYED));
    }));
    EXPECT_FALSE(ui.playbackOpen);
    EXPECT_EQ(ui.playbackWindow, nullptr);
    EXPECT_TRUE(waitForStatus("An iZEL enhanced version of|selected song already exists."))
        << statusLines().toStdString();
}

// Switching versions while one plays goes on at the same position in the
// other; our file stops by itself one second before its end.
TEST_F(PlaybackWindowTest, SwitchingKeepsThePositionAndPlayingStopsBeforeTheEnd) {
    ASSERT_EQ(itunesZelpSettingsSetRemoveOriginal(ui.engine, 0), OKAY);
    EXPECT_TRUE(enhanceAndWork("Duet", [&](PlaybackWindow& playback) {
        press(playback, PLAYBACK_REGION_PLAY_STOP);
        ASSERT_EQ(playingVersion(), COMPARE_ENHANCED);
        EXPECT_TRUE(shown(playback, PLAYBACK_STOP));
        clock.advance(2000);
        EXPECT_EQ(positionMs(), 2000);
        press(playback, PLAYBACK_REGION_ORIGINAL_NAME);
        ASSERT_EQ(playingVersion(), COMPARE_ORIGINAL);
        EXPECT_EQ(ui.playbackWindow->comparePlayer().record().path, (music / "Duet.mp3").string());
        EXPECT_EQ(positionMs(), 2000);
        press(playback, PLAYBACK_REGION_ENHANCED_NAME);
        ASSERT_EQ(playingVersion(), COMPARE_ENHANCED);
        EXPECT_EQ(positionMs(), 2000);

        const int duration = ui.playbackWindow->comparePlayer().record().durationMs;
        ASSERT_GT(duration, 5000);
        clock.advance(duration - 2000 - 1100);
        playback.tick();
        EXPECT_EQ(playingVersion(), COMPARE_ENHANCED);  // more than a second to go
        clock.advance(200);
        playback.tick();
        EXPECT_EQ(playingVersion(), 0);
        EXPECT_EQ(positionMs(), 0);
        EXPECT_FALSE(shown(playback, PLAYBACK_STOP));

        // Play, then stop with the same button; closing stops playing too.
        press(playback, PLAYBACK_REGION_PLAY_STOP);
        EXPECT_EQ(playingVersion(), COMPARE_ENHANCED);
        press(playback, PLAYBACK_REGION_PLAY_STOP);
        EXPECT_EQ(playingVersion(), 0);
        press(playback, PLAYBACK_REGION_PLAY_STOP);
        press(playback, PLAYBACK_REGION_CLOSE);
        EXPECT_FALSE(playback.isVisible());
        EXPECT_EQ(playingVersion(), 0);
    }));
}

// Hover pictures follow the pointer and what a click would do; the slider
// drives the host's volume and follows it.
TEST_F(PlaybackWindowTest, HoverAndTheVolumeSlider) {
    ASSERT_EQ(itunesZelpSettingsSetRemoveOriginal(ui.engine, 0), OKAY);
    EXPECT_TRUE(enhanceAndWork("Duet", [&](PlaybackWindow& playback) {
        const QPoint play = playback.skin()->region(PLAYBACK_REGION_PLAY_STOP)->rect.center();
        moveTo(playback, play);
        EXPECT_TRUE(shown(playback, PLAYBACK_HOVER_PLAY));
        EXPECT_FALSE(shown(playback, PLAYBACK_HOVER_STOP));
        press(playback, PLAYBACK_REGION_PLAY_STOP);
        EXPECT_FALSE(shown(playback, PLAYBACK_HOVER_PLAY));
        EXPECT_TRUE(shown(playback, PLAYBACK_HOVER_STOP));
        moveTo(playback, playback.skin()->region(PLAYBACK_REGION_COMPARE)->rect.center());
        EXPECT_TRUE(shown(playback, PLAYBACK_HOVER_COMPARE));
        EXPECT_FALSE(shown(playback, PLAYBACK_HOVER_STOP));

        const QRect track = playback.skin()->slider()->track;
        const QPoint left(track.left(), track.center().y());
        const QPoint right(track.right(), track.center().y());
        QTest::mousePress(&playback, Qt::LeftButton, Qt::NoModifier, left);
        EXPECT_EQ(volume(), 0);
        QMouseEvent drag(QEvent::MouseMove, right, playback.mapToGlobal(right), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&playback, &drag);
        EXPECT_EQ(volume(), 100);
        QTest::mouseRelease(&playback, Qt::LeftButton, Qt::NoModifier, right);
        // Once released, the slider shows the host's volume.
        ASSERT_EQ(itunesSdkPlayerSetVolume(ui.engine->host, 40), OKAY);
        playback.tick();
        EXPECT_DOUBLE_EQ(playback.skin()->slider()->position, 0.4);
    }));
}

TEST_F(PlaybackWindowTest, SingleFormAfterAReplace) {
    ASSERT_EQ(itunesZelpSettingsSetRemoveOriginal(ui.engine, 1), OKAY);
    ASSERT_EQ(itunesZelpSettingsSetBackupBeforeReplace(ui.engine, 0), OKAY);
    EXPECT_TRUE(enhanceAndWork("Solo", [&](PlaybackWindow& playback) {
        EXPECT_EQ(playback.mode(), PlaybackSkinMode::Single);
        EXPECT_EQ(text(playback, PLAYBACK_TEXT_ENHANCED_TITLE), "Solo  / iZEL");
        EXPECT_EQ(playback.skin()->element(PLAYBACK_TEXT_ORIGINAL_LABEL), nullptr);
        EXPECT_EQ(playback.skin()->region(PLAYBACK_REGION_COMPARE), nullptr);
        press(playback, PLAYBACK_REGION_PLAY_STOP);
        EXPECT_EQ(playingVersion(), COMPARE_ENHANCED);
    }));
}

// A shutdown asked for while the window is open (a signal, the host
// quitting) closes it, stopping our file, before the engine goes.
TEST_F(PlaybackWindowTest, AShutdownClosesTheWindowFirst) {
    ASSERT_EQ(itunesZelpSettingsSetRemoveOriginal(ui.engine, 0), OKAY);
    EXPECT_TRUE(enhanceAndWork("Duet", [&](PlaybackWindow& playback) {
        press(playback, PLAYBACK_REGION_PLAY_STOP);
        ASSERT_EQ(playingVersion(), COMPARE_ENHANCED);
        itunesZelgShutdown(ui);
        EXPECT_FALSE(playback.isVisible());
        EXPECT_EQ(playingVersion(), 0);
    }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ui.shutdownDone; }, 20000));
    EXPECT_EQ(ui.engine, nullptr);
    EXPECT_EQ(ui.playbackWindow, nullptr);
}

// A song that came from a CD has no original file to compare with.
TEST_F(PlaybackWindowTest, SingleFormForACdTrack) {
    ASSERT_EQ(itunesZelpSettingsSetRemoveOriginal(ui.engine, 0), OKAY);
    auto idsOf = [](const std::shared_ptr<IITTrack>& track) {
        TrackIds ids;
        EXPECT_EQ(track->GetITObjectIDs(ids.sourceId, ids.playlistId, ids.trackId, ids.databaseId),
                  S_OK);
        return ids;
    };
    const TrackIds disc = idsOf(addSong("Track 01", decisiontest::Content::Plain, "cda"));
    const TrackIds copy = idsOf(addSong("Track 01 iZEL", decisiontest::Content::Plain, "m4a"));
    ASSERT_EQ(itunesZelp_LastProcessedAddSong(ui.engine, copy, disc, 1), OKAY);
    EXPECT_EQ(playbackModeFor(ui.engine, 0), PlaybackSkinMode::Single);
    // The same entry from a file is compared in the double form.
    const TrackIds file = idsOf(addSong("Track 02"));
    ASSERT_EQ(itunesZelp_LastProcessedAddSong(ui.engine, copy, file, 1), OKAY);
    EXPECT_EQ(playbackModeFor(ui.engine, 1), PlaybackSkinMode::Double);
}

}  // namespace
