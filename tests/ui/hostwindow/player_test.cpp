// Playing through the host's player from the window: a double-click plays the
// song, the bar's buttons and sliders drive the player, and the window shows
// the current track.

#include <QFont>
#include <QSignalSpy>
#include <QTest>

#include "host_window_fixture.h"
#include "ui/hostwindow/player_bar.h"

// Fixture that imports two songs into the library before each test and adds helpers that read the
// player's state and current track back from the host, so each test checks the host itself and not
// only what the window shows.
class HostWindowPlayerTest : public HostWindowTest {
  protected:
    void SetUp() override {
        // The window is built by the base fixture before the songs exist, so the track list is
        // read again here; asserting the order pins row 0 to first and row 1 to second for every
        // test below.
        HostWindowTest::SetUp();
        // The second argument comes back as the position slider's maximum once that song plays:
        // Evening, given 4, gives a maximum of 4.
        first = importWav("Morning.wav", 3);
        second = importWav("Evening.wav", 4);
        hostWindow->reloadTracks();
        ASSERT_EQ(names(), (QStringList{"Morning", "Evening"}));
    }
    ITPlayerState state() {
        // Starts at Stopped, so a failed call returns Stopped as well as being flagged by the
        // EXPECT.
        ITPlayerState s = ITPlayerStateStopped;
        EXPECT_EQ(context->application()->get_PlayerState(s), S_OK);
        return s;
    }
    // Returns 0 when the host has no current track or the call fails, so a comparison with a real
    // track id fails instead of touching a null track.
    int32_t currentTrackId() {
        std::shared_ptr<IITTrack> current;
        if (context->application()->get_CurrentTrack(current) != S_OK || !current)
            return 0;
        int32_t id = 0;
        current->get_TrackID(id);
        return id;
    }
    hostwindow::PlayerBar* bar() const { return hostWindow->playerBar(); }

    TrackIds first, second;
};

TEST_F(HostWindowPlayerTest, DoubleClickPlaysTheSongAndTheWindowShowsIt) {
    QTableView* table = hostWindow->trackView();
    // Row 1 is Evening, by the order asserted in SetUp.
    const QRect cell = table->visualRect(model()->index(1, hostwindow::ColumnName));
    // A plain click comes before the double-click, as it does for a person, so the row is already
    // selected when the double-click arrives.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());

    EXPECT_EQ(currentTrackId(), second.trackId);
    EXPECT_EQ(state(), ITPlayerStatePlaying);
    EXPECT_TRUE(bar()->nowPlaying().startsWith("Evening")) << bar()->nowPlaying().toStdString();
    EXPECT_EQ(model()->currentTrack(), second.trackId);
    // Only the playing row is bold: row 1 is bold, row 0 is not.
    EXPECT_TRUE(model()->index(1, 0).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(model()->index(0, 0).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(bar()->positionSlider()->maximum(), 4);
}

TEST_F(HostWindowPlayerTest, ButtonsAndSlidersDriveThePlayer) {
    // Play with nothing current plays the selected song.
    selectRows({0});
    bar()->playButton()->click();
    EXPECT_EQ(currentTrackId(), first.trackId);
    EXPECT_EQ(state(), ITPlayerStatePlaying);

    // The host reports a paused player as Stopped; the next click carries on with the same track
    // rather than choosing a song again.
    bar()->playButton()->click();  // pause
    EXPECT_EQ(state(), ITPlayerStateStopped);
    bar()->playButton()->click();  // play on
    EXPECT_EQ(state(), ITPlayerStatePlaying);

    bar()->positionSlider()->setValue(2);
    // setValue alone does not seek: the bar seeks when the slider is released, so the release is
    // sent by hand; 2 lies within Morning's length of 3.
    emit bar()->positionSlider()->sliderReleased();
    int32_t seconds = -1;
    EXPECT_EQ(context->application()->get_PlayerPosition(seconds), S_OK);
    EXPECT_EQ(seconds, 2);

    // The volume, unlike the position, reaches the host on the value change, with no release.
    bar()->volumeSlider()->setValue(40);
    int32_t volume = -1;
    EXPECT_EQ(context->application()->get_SoundVolume(volume), S_OK);
    EXPECT_EQ(volume, 40);

    // Stop also resets the position: it was 2, and afterwards it reads 0.
    bar()->stopButton()->click();
    EXPECT_EQ(state(), ITPlayerStateStopped);
    EXPECT_EQ(context->application()->get_PlayerPosition(seconds), S_OK);
    EXPECT_EQ(seconds, 0);
}

// A song whose file has gone cannot be played: the person is told, nothing
// else changes.
TEST_F(HostWindowPlayerTest, MissingFileIsToldNotPlayed) {
    // The file is removed after import, so the song is still listed; playing it gives exactly one
    // warning and does not make Evening the current track.
    std::filesystem::remove(sandbox.root() / "Evening.wav");
    selectRows({1});
    hostWindow->playSelection();
    EXPECT_EQ(prompts.warnings, 1);
    EXPECT_NE(currentTrackId(), second.trackId);
}
