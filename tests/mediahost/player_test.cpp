// The player: current track, state, a position that follows the clock while
// playing, volume.

#include "mediahost/host_fixture.h"
#include "mediahost/host_paths.h"

namespace mhtest {
namespace {

using PlayerTest = HostTest;

// Starts at -1, so a call that leaves the value unset shows up in the comparison; a failed call is
// recorded and the value is still returned.
int32_t position(const std::shared_ptr<IiTunes>& app) {
    int32_t seconds = -1;
    EXPECT_EQ(app->get_PlayerPosition(seconds), S_OK);
    return seconds;
}

ITPlayerState state(const std::shared_ptr<IiTunes>& app) {
    ITPlayerState s = ITPlayerStateStopped;
    EXPECT_EQ(app->get_PlayerState(s), S_OK);
    return s;
}

TEST_F(PlayerTest, PositionFollowsTheClockWhilePlayingAndStopsAtTheEnd) {
    up();
    std::shared_ptr<IITTrack> current;
    // Before anything plays, there is no current track (S_FALSE and null) and seeking fails.
    EXPECT_EQ(app_->get_CurrentTrack(current), S_FALSE);
    EXPECT_FALSE(current);
    EXPECT_EQ(app_->put_PlayerPosition(3), E_FAIL);

    const auto t = addWav("ten seconds.wav", 44100 * 10);
    ASSERT_EQ(app_->PlayFile(root_ + "ten seconds.wav"), S_OK);
    ASSERT_EQ(app_->get_CurrentTrack(current), S_OK);
    EXPECT_EQ(idsOf(current), idsOf(t));  // the library track of that file
    EXPECT_EQ(state(app_), ITPlayerStatePlaying);
    EXPECT_EQ(position(app_), 0);

    clock_.advance(2500);
    // Only whole seconds are reported: 2500 ms reads as 2.
    EXPECT_EQ(position(app_), 2);
    ASSERT_EQ(app_->Pause(), S_OK);
    // Pausing reports the stopped state, and the position holds while the clock runs on.
    EXPECT_EQ(state(app_), ITPlayerStateStopped);
    clock_.advance(5000);
    EXPECT_EQ(position(app_), 2);
    ASSERT_EQ(app_->put_PlayerPosition(7), S_OK);
    EXPECT_EQ(position(app_), 7);
    ASSERT_EQ(app_->Play(), S_OK);
    clock_.advance(2999);
    // 7 s + 2999 ms is 9.999 s, which reads as 9. The next millisecond reaches the 10-second
    // length, so playback stops and the position returns to 0.
    EXPECT_EQ(position(app_), 9);
    EXPECT_EQ(state(app_), ITPlayerStatePlaying);
    clock_.advance(1);
    EXPECT_EQ(state(app_), ITPlayerStateStopped);
    EXPECT_EQ(position(app_), 0);
    ASSERT_EQ(app_->get_CurrentTrack(current), S_OK);  // still current

    ASSERT_EQ(app_->Play(), S_OK);
    clock_.advance(4000);
    ASSERT_EQ(app_->Stop(), S_OK);
    // Stop resets the position to 0; a negative position is rejected as invalid, not as a failure.
    EXPECT_EQ(position(app_), 0);
    EXPECT_EQ(app_->put_PlayerPosition(-1), E_INVALIDARG);
}

TEST_F(PlayerTest, AFileOutsideTheLibraryPlaysAsItsOwnTrack) {
    up();
    const std::string path = root_ + "outside.wav";
    writeWav(path, 44100 * 3);
    ASSERT_EQ(app_->PlayFile(path), S_OK);
    std::shared_ptr<IITTrack> current;
    ASSERT_EQ(app_->get_CurrentTrack(current), S_OK);
    std::shared_ptr<IITFileOrCDTrack> file;
    ASSERT_EQ(current->QueryInterface(file), S_OK);
    std::string location;
    ASSERT_EQ(file->get_Location(location), S_OK);
    // A file outside the library is reported at its canonical path, and its duration of 3 × 44100
    // frames reads as 3 seconds.
    EXPECT_EQ(location, std::filesystem::canonical(path).string());
    int32_t duration = 0;
    ASSERT_EQ(current->get_Duration(duration), S_OK);
    EXPECT_EQ(duration, 3);
    std::shared_ptr<IITTrackCollection> all;
    ASSERT_EQ(library()->get_Tracks(all), S_OK);
    EXPECT_TRUE(items(all).empty());  // not imported

    // A missing file is an invalid argument, while an existing file that is not audio is a
    // failure.
    EXPECT_EQ(app_->PlayFile(root_ + "absent.wav"), E_INVALIDARG);
    writeText(root_ + "text.wav", "not audio");
    EXPECT_EQ(app_->PlayFile(root_ + "text.wav"), E_FAIL);
}

TEST_F(PlayerTest, DeletingTheCurrentTrackLeavesNoCurrentTrack) {
    up();
    const auto t = addWav("gone.wav", 44100);
    ASSERT_EQ(app_->PlayFile(root_ + "gone.wav"), S_OK);
    // Deleting the playing track clears the current track and stops playback.
    ASSERT_EQ(t->Delete(), S_OK);
    std::shared_ptr<IITTrack> current;
    EXPECT_EQ(app_->get_CurrentTrack(current), S_FALSE);
    EXPECT_EQ(state(app_), ITPlayerStateStopped);
}

TEST_F(PlayerTest, VolumeStaysWithinZeroToHundred) {
    up();
    struct Case {
        int32_t value;
        HRESULT expected;
    };
    // 101 and -1 are rejected and leave the last accepted value, 55, in place.
    for (const Case& c : {Case{0, S_OK}, Case{100, S_OK}, Case{55, S_OK}, Case{101, E_INVALIDARG},
                          Case{-1, E_INVALIDARG}})
        EXPECT_EQ(app_->put_SoundVolume(c.value), c.expected) << c.value;
    int32_t volume = 0;
    ASSERT_EQ(app_->get_SoundVolume(volume), S_OK);
    EXPECT_EQ(volume, 55);
}

TEST(HostPathsTest, SafeFileNames) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // Slashes and tabs become underscores, leading and trailing dots are dropped, names left empty
    // take the fallback, and other punctuation and non-ASCII letters stay as they are.
    const Case cases[] = {
        {"Plain Song", "Plain Song"},
        {"AC/DC", "AC_DC"},
        {"..hidden", "hidden"},
        {" . ", "fallback"},
        {"", "fallback"},
        {"trailing dots...", "trailing dots"},
        {"tab\there", "tab_here"},
        {"-dash 'quote' \"double\" ünï", "-dash 'quote' \"double\" ünï"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mediahost::safeFileName(c.text, "fallback"), c.expected) << c.text;
    // Cut to 200 bytes without splitting a character.
    std::string longName;
    // "ü" takes two bytes in UTF-8, so 150 of them make 300 bytes; the 200-byte cut ends on a
    // character boundary after 100 of them.
    for (int i = 0; i < 150; ++i)
        longName += "ü";
    const std::string cut = mediahost::safeFileName(longName, "x");
    EXPECT_EQ(cut.size(), 200u);
    EXPECT_EQ(cut, longName.substr(0, 200));
}

}  // namespace
}  // namespace mhtest
