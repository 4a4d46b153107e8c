// Audio CDs read from CUE/BIN images the test writes itself: the table of
// contents and names, sample-exact rips, progress and abandoning, and the
// answers to sources and tracks that cannot be read.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <thread>

#include "mediahost/audio_cd.h"
#include "mediahost/codec_tools.h"

using namespace codectest;
namespace fs = std::filesystem;

namespace {

// Raw bytes per audio CD sector: 588 stereo frames of two 16-bit samples, so a track of n sectors
// holds n*588 frames.
constexpr int kSector = 2352;

// One track of the generated image; its sector count sets both its audio length and where the next
// track starts in the BIN.
struct ImageTrack {
    int sectors;
    const char* title;      // nullptr: no TITLE line
    const char* performer;  // nullptr: no PERFORMER line
};

// Tracks 1 and 3 are tones stored with their bytes swapped and track 2 is
// noise, so the disc looks like big-endian audio to a reader that guesses the
// byte order from the samples: a rip must still give back the image's bytes.
const ImageTrack kTracks[] = {
    {100, "Opening Tone", "Sine Player"},
    {153, nullptr, nullptr},
    {80, "Closing", nullptr},
};

// Turns a sector offset into the cue sheet's minutes:seconds:frames form at 75 sectors a second;
// 253 gives 253/4500 = 0, 253/75 % 60 = 3 and 253 % 75 = 28, so "00:03:28".
std::string msf(int lsn) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", lsn / (60 * 75), lsn / 75 % 60, lsn % 75);
    return text;
}

// The bytes of each track's audio, as the BIN holds them.
std::vector<std::string> makeAudio() {
    std::vector<std::string> audio;
    // A fixed seed, so every call yields the same noise and the audio kept in an Image matches the
    // bytes written to its BIN.
    std::mt19937 noise(7);
    for (size_t t = 0; t < std::size(kTracks); ++t) {
        std::string bytes;
        // 2352 bytes a sector over 4 bytes a frame; the 100-sector first track gets 58800 frames.
        const int frames = kTracks[t].sectors * kSector / 4;
        for (int i = 0; i < frames; ++i) {
            int16_t left, right;
            if (t == 1) {
                left = static_cast<int16_t>(noise());
                right = static_cast<int16_t>(noise());
            } else {
                const double f = t == 0 ? 440.0 : 997.0;
                // The right channel runs at 1.5 times the left's frequency with the opposite sign,
                // so the channels differ and a rip that swapped or merged them would not match.
                left = static_cast<int16_t>(12000 * std::sin(2 * M_PI * f * i / 44100));
                right = static_cast<int16_t>(-9000 * std::sin(2 * M_PI * f * 1.5 * i / 44100));
            }
            for (int16_t s : {left, right}) {
                // Tracks 0 and 2 write the sample's upper byte first and track 1 writes the lower
                // byte first.
                const char low = static_cast<char>(s & 0xff), high = static_cast<char>(s >> 8);
                bytes += t != 1 ? std::string{high, low} : std::string{low, high};
            }
        }
        audio.push_back(bytes);
    }
    return audio;
}

struct Image {
    std::string cue, bin;
    std::vector<std::string> audio;  // per track
};

// Writes `cueName` and the BIN `binName` beside it into the scratch folder.
Image makeImage(const ScratchDir& dir, const std::string& cueName = "disc.cue",
                const std::string& binName = "disc.bin") {
    // The audio is kept beside the paths so rip tests can compare against the exact bytes written
    // to the BIN.
    Image image{dir.file(cueName), dir.file(binName), makeAudio()};
    std::string cue =
        "REM written by the audio CD test\nTITLE \"Test Disc\"\n"
        "PERFORMER \"The Testers\"\nFILE \"" +
        binName + "\" BINARY\n";
    std::string bin;
    for (size_t t = 0; t < std::size(kTracks); ++t) {
        char line[48];
        std::snprintf(line, sizeof line, "  TRACK %02d AUDIO\n", static_cast<int>(t + 1));
        cue += line;
        if (kTracks[t].title != nullptr)
            cue += std::string("    TITLE \"") + kTracks[t].title + "\"\n";
        if (kTracks[t].performer != nullptr)
            cue += std::string("    PERFORMER \"") + kTracks[t].performer + "\"\n";
        // Each track's INDEX 01 is the BIN's length in sectors before its audio is appended, so
        // the tracks start at sectors 0, 100 and 253.
        cue += "    INDEX 01 " + msf(static_cast<int>(bin.size() / kSector)) + "\n";
        bin += image.audio[t];
    }
    writeBytes(image.cue, cue);
    writeBytes(image.bin, bin);
    return image;
}

// Reads an unsigned little-endian value of `bytes` bytes starting at `at` by shifting in the
// highest byte first; the bytes 0x10 0x00 give 16.
uint32_t le(const std::vector<uint8_t>& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | b[at + i];
    return v;
}

// Files left in the folder other than the image itself.
std::vector<std::string> leftovers(const ScratchDir& dir, const Image& image) {
    std::vector<std::string> names;
    // The folder is taken as the parent of the path dir.file builds for a placeholder name, so
    // nothing needs to exist under that name.
    for (const auto& e : fs::directory_iterator(fs::path(dir.file("x")).parent_path()))
        if (e.path() != image.cue && e.path() != image.bin)
            names.push_back(e.path().filename().string());
    return names;
}

TEST(AudioCd, ListsAudioTracksWithNamesAndDurations) {
    ScratchDir dir;
    const Image image = makeImage(dir);
    CdDisc disc;
    std::string why;
    // Reading must print nothing on stderr; the capture is read back before the ASSERT so that a
    // failed read still ends the capture.
    testing::internal::CaptureStderr();
    const bool read = cdReadDisc(image.cue, disc, why);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(read) << why;
    EXPECT_EQ(disc.source, image.cue);
    EXPECT_EQ(disc.title, "Test Disc");
    EXPECT_EQ(disc.performer, "The Testers");
    ASSERT_EQ(disc.tracks.size(), 3u);
    const struct {
        const char* title;
        const char* performer;
        int32_t firstLsn, sectors, durationMs;
    } expected[] = {{"Opening Tone", "Sine Player", 0, 100, 1333},
                    {"Track 02", "", 100, 153, 2040},
                    {"Closing", "", 253, 80, 1066}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i + 1);
        const CdTrack& t = disc.tracks[i];
        EXPECT_EQ(t.number, static_cast<int>(i + 1));
        EXPECT_EQ(t.title, expected[i].title);
        EXPECT_EQ(t.performer, expected[i].performer);
        EXPECT_EQ(t.firstLsn, expected[i].firstLsn);
        EXPECT_EQ(t.sectors, expected[i].sectors);
        EXPECT_EQ(t.durationMs, expected[i].durationMs);
    }
}

// Names come back as UTF-8 whether the cue sheet was written in UTF-8 or in
// Latin-1, quoted or as a single word.
TEST(AudioCd, ReadsCueSheetNamesInEitherEncoding) {
    ScratchDir dir;
    const Image image = makeImage(dir);
    const struct {
        std::string title, expected;
    } cases[] = {
        {"\"Caf\xC3\xA9 \xE2\x80\x94 \xE6\x97\xA5\xE6\x9C\xAC\"",
         "Caf\xC3\xA9 \xE2\x80\x94 \xE6\x97\xA5\xE6\x9C\xAC"},
        {"\"Caf\xE9 \xC0 la carte\"", "Caf\xC3\xA9 \xC3\x80 la carte"},
        {"Unquoted", "Unquoted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // The cue sheet is rewritten with a single track while makeImage's BIN stays, so only the
        // name handling changes between cases.
        writeBytes(image.cue,
                   "TITLE " + c.title + "\nPERFORMER \"P\xC3\xA9rez\"\nFILE \"disc.bin\" BINARY\n" +
                       "  TRACK 01 AUDIO\n    TITLE " + c.title + "\n    INDEX 01 00:00:00\n");
        CdDisc disc;
        std::string why;
        ASSERT_TRUE(cdReadDisc(image.cue, disc, why)) << why;
        // Every case, the Latin-1 one included, must read back as the expected UTF-8 text for both
        // disc and track title, and the performer as its fixed UTF-8 text.
        EXPECT_EQ(disc.title, c.expected);
        EXPECT_EQ(disc.performer, "P\xC3\xA9rez");
        ASSERT_FALSE(disc.tracks.empty());
        EXPECT_EQ(disc.tracks[0].title, c.expected);
    }
}

// A cue sheet named like its BIN, and one whose BIN has a name of its own.
class AudioCdRip : public testing::TestWithParam<std::pair<const char*, const char*>> {};

// Runs once per name pair, one of them with spaces and an upper-case extension, so the BIN must be
// found by the name in the FILE line.
TEST_P(AudioCdRip, EveryTrackIsSampleIdenticalToTheImage) {
    ScratchDir dir;
    const Image image = makeImage(dir, GetParam().first, GetParam().second);
    for (int track = 1; track <= 3; ++track) {
        SCOPED_TRACE(track);
        const std::string out = dir.file("track" + std::to_string(track) + ".wav");
        std::string why;
        ASSERT_TRUE(cdRipTrack(image.cue, track, out, nullptr, why)) << why;
        const std::vector<uint8_t> wav = readBytes(out);
        const std::string& audio = image.audio[track - 1];
        // A WAV here is a 44-byte header followed by the track's bytes, so any added or dropped
        // sample changes the size.
        ASSERT_EQ(wav.size(), 44 + audio.size());
        EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
        // The RIFF size counts everything after its own 8 bytes: the remaining 36 header bytes
        // plus the data.
        EXPECT_EQ(le(wav, 4, 4), 36 + audio.size());
        EXPECT_EQ(std::memcmp(wav.data() + 8, "WAVEfmt ", 8), 0);
        EXPECT_EQ(le(wav, 16, 4), 16u);
        EXPECT_EQ(le(wav, 20, 2), 1u);  // PCM
        EXPECT_EQ(le(wav, 22, 2), 2u);
        EXPECT_EQ(le(wav, 24, 4), 44100u);
        // The byte rate is 44100 frames a second of 4 bytes each, and the block align below is
        // those 4 bytes.
        EXPECT_EQ(le(wav, 28, 4), 44100u * 4);
        EXPECT_EQ(le(wav, 32, 2), 4u);
        EXPECT_EQ(le(wav, 34, 2), 16u);
        EXPECT_EQ(std::memcmp(wav.data() + 36, "data", 4), 0);
        EXPECT_EQ(le(wav, 40, 4), audio.size());
        // Tracks 1 and 3 were written upper byte first, so an exact match shows the rip copies the
        // BIN's bytes without swapping them.
        EXPECT_TRUE(std::memcmp(wav.data() + 44, audio.data(), audio.size()) == 0)
            << "the ripped audio differs from the image";
    }
    // An independent reader agrees on the format.
    const auto probed = probe(dir.file("track2.wav"));
    EXPECT_EQ(probed.at("codec_name"), "pcm_s16le");
    EXPECT_EQ(probed.at("sample_rate"), "44100");
    EXPECT_EQ(probed.at("channels"), "2");
}

INSTANTIATE_TEST_SUITE_P(AudioCdLayouts, AudioCdRip,
                         testing::Values(std::make_pair("disc.cue", "disc.bin"),
                                         std::make_pair("My Album.CUE", "image data.bin")));

TEST(AudioCd, ReportsSectorProgressAndAbandonsWithoutLeavingAFile) {
    ScratchDir dir;
    const Image image = makeImage(dir);
    const std::string out = dir.file("out.wav");
    std::vector<std::pair<int32_t, int32_t>> calls;
    std::string why;
    // The first rip answers true every time so every report it makes is recorded.
    ASSERT_TRUE(cdRipTrack(
        image.cue, 2, out,
        [&](int32_t done, int32_t maximum) {
            calls.emplace_back(done, maximum);
            return true;
        },
        why))
        << why;
    ASSERT_GE(calls.size(), 2u);
    // Reports count the track's sectors: the last must be the full 153 of 153, and every report
    // must carry that maximum and rise strictly.
    EXPECT_EQ(calls.back(), std::make_pair(153, 153));
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].second, 153);
        if (i > 0) {
            EXPECT_GT(calls[i].first, calls[i - 1].first);
        }
    }
    // Removed so the leftovers check below sees only what an abandoned rip leaves.
    fs::remove(out);

    // With 0 the callback refuses at its first call, with 1 at its second; either way the rip must
    // ask exactly once more than it was allowed and then stop.
    for (int answersTrue : {0, 1}) {
        SCOPED_TRACE(answersTrue);
        int asked = 0;
        EXPECT_FALSE(cdRipTrack(
            image.cue, 2, out, [&](int32_t, int32_t) { return asked++ < answersTrue; }, why));
        EXPECT_EQ(why, "cancelled");
        EXPECT_EQ(asked, answersTrue + 1);
        // No partial output or temporary file may remain in the folder after a cancelled rip.
        EXPECT_EQ(leftovers(dir, image), std::vector<std::string>{});
    }
    // A file already at the output stays as it was when the rip is abandoned.
    writeBytes(out, "earlier");
    EXPECT_FALSE(cdRipTrack(
        image.cue, 2, out, [](int32_t, int32_t) { return false; }, why));
    const std::vector<uint8_t> kept = readBytes(out);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "earlier");
}

TEST(AudioCd, SourcesAndTracksThatCannotBeReadFailWithAReason) {
    ScratchDir dir;
    const Image image = makeImage(dir);
    // The folder gets one source of each broken kind: plain text, an empty file, a cue naming a
    // BIN that does not exist, a cue with no cue commands, a cue whose FILE is WAVE, and a
    // directory.
    writeBytes(dir.file("notes.txt"), "these are not the sectors you are looking for\n");
    writeBytes(dir.file("empty.img"), "");
    writeBytes(dir.file("orphan.cue"),
               "FILE \"gone.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    writeBytes(dir.file("text.cue"), "hello\n");
    writeBytes(dir.file("wave.cue"),
               "FILE \"disc.bin\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    fs::create_directory(dir.file("folder"));
    // Kept so the end of the test can check that these and the image are the only files left.
    const std::vector<std::string> made = {"notes.txt", "empty.img", "orphan.cue",
                                           "text.cue",  "wave.cue",  "folder"};

    const struct {
        std::string source;
        int track;
        bool discReads;  // the disc itself is fine, the track is not
        const char* reason;
    } cases[] = {
        {dir.file("missing.cue"), 1, false, "no such file"},
        {dir.file("orphan.cue"), 1, false, "gone.bin"},
        {dir.file("text.cue"), 1, false, "not a cue sheet"},
        {dir.file("wave.cue"), 1, false, "WAVE"},
        {dir.file("notes.txt"), 1, false, "not a disc image"},
        {dir.file("empty.img"), 1, false, "empty"},
        {dir.file("folder"), 1, false, "folder"},
        {"", 1, false, "no disc"},
        {image.cue, 4, true, "no track 4"},
        {image.cue, 0, true, "no track 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source + " track " + std::to_string(c.track));
        testing::internal::CaptureStderr();
        CdDisc disc;
        std::string readWhy, ripWhy;
        // readWhy must be empty exactly when reading succeeds and filled whenever it fails.
        EXPECT_EQ(cdReadDisc(c.source, disc, readWhy), c.discReads);
        EXPECT_EQ(readWhy.empty(), c.discReads) << readWhy;
        const std::string out = dir.file("out.wav");
        EXPECT_FALSE(cdRipTrack(c.source, c.track, out, nullptr, ripWhy));
        // The reason only has to contain the case's word, such as the missing BIN's name.
        EXPECT_NE(ripWhy.find(c.reason), std::string::npos) << ripWhy;
        EXPECT_FALSE(fs::exists(out));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    std::vector<std::string> left = leftovers(dir, image);
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected = made;
    std::sort(expected.begin(), expected.end());
    // Both lists are sorted because directory order is unspecified; an extra name means a failed
    // rip left a file behind.
    EXPECT_EQ(left, expected);
}

TEST(AudioCd, ReadsTheDiscWhileAnotherThreadRips) {
    ScratchDir dir;
    const Image image = makeImage(dir, "shared.cue", "shared data.bin");
    std::string ripWhy;
    // Written by the ripper thread and read only after join; the loop stops at the first failed
    // rip.
    bool ripped = true;
    // Rips all three tracks in turn into one output while the main thread reads the cue sheet
    // twenty times, so reading and ripping run at once, with a space in the BIN's name.
    std::thread ripper([&] {
        for (int track = 1; track <= 3 && ripped; ++track)
            ripped = cdRipTrack(image.cue, track, dir.file("t.wav"), nullptr, ripWhy);
    });
    for (int i = 0; i < 20; ++i) {
        CdDisc disc;
        std::string why;
        ASSERT_TRUE(cdReadDisc(image.cue, disc, why)) << why;
        ASSERT_EQ(disc.tracks.size(), 3u);
        EXPECT_EQ(disc.tracks[0].title, "Opening Tone");
    }
    ripper.join();
    EXPECT_TRUE(ripped) << ripWhy;
    // Track 3 is ripped last, so t.wav must be its 44-byte header plus its audio; anything kept
    // from the longer track 2 would change the size.
    EXPECT_EQ(readBytes(dir.file("t.wav")).size(), 44 + image.audio[2].size());
}

}  // namespace
