// The playback window after a real run, on the real clock and beside the
// host's window (which polls the player too): switching versions and moving
// the volume many times in a row while the song plays never stops it.
#include <QMouseEvent>

#include "engine/settings.h"
#include "host/tracks.h"
#include "ui/dialogs/compare_player.h"
#include "ui/dialogs/dialog_fixture.h"
#include "ui/dialogs/playback_window.h"

namespace {

class CompareSwitchingTest : public DialogTest {
  protected:
    void SetUp() override {
        DialogTest::SetUp();
        const std::filesystem::path playback =
            std::filesystem::path("Skins") / "default_iZEL" / "playback";
        std::filesystem::copy(std::filesystem::path(IZEL_BUILD_SHARE) / playback, share / playback,
                              std::filesystem::copy_options::recursive);
    }
    void TearDown() override {
        DialogTest::TearDown();
        // The host window's factory is the process's: later tests start without it.
        hostSetWindowFactory(nullptr);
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
    void press(PlaybackWindow& playback, QPoint point) {
        QTest::mouseClick(&playback, Qt::LeftButton, Qt::NoModifier, point);
    }
    QPoint centre(PlaybackWindow& playback, int region) {
        return playback.skin()->region(region)->rect.center();
    }
};

TEST_F(CompareSwitchingTest, SwitchingAndTheVolumeManyTimesKeepPlaying) {
    ui.withHostWindow = true;
    ASSERT_TRUE(start());
    ASSERT_EQ(itunesZelpSettingsSetRemoveOriginal(ui.engine, 0), OKAY);
    ASSERT_EQ(itunesZelpSettingsSetBringUpPlayback(ui.engine, 1), OKAY);
    ModalCatcher boxes;
    const auto work = [&](PlaybackWindow& playback) {
        press(playback, centre(playback, PLAYBACK_REGION_PLAY_STOP));
        ASSERT_EQ(playingVersion(), COMPARE_ENHANCED);
        const SkinSlider* slider = playback.skin()->slider();
        ASSERT_NE(slider, nullptr);
        const QRect track = slider->track;
        for (int step = 0; step < 80; ++step) {
            if (step % 3 == 2) {
                const QPoint at(track.left() + (step * 7) % std::max(1, track.width()),
                                track.center().y());
                press(playback, at);
            } else {
                press(playback, centre(playback, PLAYBACK_REGION_COMPARE));
            }
            QTest::qWait(20 + (step % 5) * 15);
            const int32_t expected = playback.selectedVersion();
            ASSERT_EQ(playingVersion(), expected) << "step " << step;
        }
    };
    EXPECT_TRUE(workDialog<PlaybackWindow>(
        [&] {
            select({importTone("Duet", 20)});
            runSelected(1);
        },
        work));
}

}  // namespace
