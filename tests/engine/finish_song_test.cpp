// Finishing an enhanced track (details, comment, artwork, signature), the
// checks it must pass, and the clean-up after a failed attempt, against the
// real media host with MP3 files made by ffmpeg.

#include "engine/finish_song.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/process_decision.h"
#include "engine/process_results.h"
#include "engine/settings.h"
#include "engine/zelp_engine.h"
#include "engine_fixture.h"
#include "host/song_details.h"
#include "host/tracks.h"
#include "platform/status.h"

namespace fs = std::filesystem;

namespace {

// Adds a SongDetails object to the host fixture; it carries a source track's metadata from
// itunesSdkGetSongDetails into the finishing call.
class FinishSongTest : public EngineHostTest {
  protected:
    void SetUp() override {
        EngineHostTest::SetUp();
        // Made for every test; TearDown destroys it before the host fixture is torn down.
        ASSERT_EQ(songDetailsCreate(details, 1, &trace), OKAY);
    }
    void TearDown() override {
        songDetailsDestroy(details);
        HostTest::TearDown();
    }

    // A 256 kbps MP3 of a few seconds, imported into the library.
    TrackIds importMp3(const std::string& name, int kbps = 256) {
        const std::string path = at(name);
        // ffmpeg renders a two-second stereo sine from its lavfi source at the given rate; -y
        // overwrites an existing file and -nostdin keeps it off the terminal. The path is
        // single-quoted for the shell, so names used here must not contain a single quote.
        const std::string make = "ffmpeg -nostdin -v error -y -f lavfi -i sine=d=2 -ac 2 -b:a " +
                                 std::to_string(kbps) + "k '" + path + "'";
        // A nonzero exit means no file, and the import below would then have nothing to add.
        EXPECT_EQ(std::system(make.c_str()), 0);
        return importFile(path);
    }

    // The original: details only, its file at `location` with the size given.
    TrackIds original(const std::string& location, int64_t size) {
        // Only a library entry is added, never a file; the validation test uses size to set the
        // source-to-enhanced size ratio.
        TrackInfo info;
        info.name = "Ballad";
        info.artist = "Singer";
        info.album = "Record";
        info.genre = "Pop";
        info.year = 2001;
        info.trackNumber = 4;
        info.location = location;
        info.size = size;
        return addTrack(info);
    }

    int artworkCount(const TrackIds& ids) {
        std::shared_ptr<IITArtworkCollection> artwork;
        // Starts at -1, so a get_Count that never writes shows up as an impossible count.
        int32_t count = -1;
        EXPECT_EQ(trackOf(ids)->get_Artwork(artwork), S_OK);
        artwork->get_Count(count);
        return count;
    }

    SongDetails* details = nullptr;
};

TEST_F(FinishSongTest, TheEnhancedTrackTakesDetailsCommentArtworkAndSignature) {
    const TrackIds enhanced = importMp3("Ballad iZEL.mp3");
    // The source's entry points at the enhanced file with size 1; only its details are used here.
    const TrackIds source = original(at("Ballad iZEL.mp3"), 1);
    ASSERT_EQ(itunesSdkGetSongDetails(context, source, music.string() + "/", details), OKAY);
    // Artwork files too small for their kind are left out.
    struct Case {
        const char* file;
        int bytes;
        int added;
    } cases[] = {{"art.JPEG", 200, 0}, {"art.PNG", 200, 1}, {"art.jpeg", 400, 1}};
    int expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string bytes(static_cast<size_t>(c.bytes), '\0');
        // The name only chooses the header, either the 8-byte PNG signature or the 3-byte JPEG
        // start marker.
        if (std::string(c.file).find("PNG") != std::string::npos)
            bytes.replace(0, 8, "\x89PNG\r\n\x1a\n", 8);
        else
            bytes.replace(0, 3, "\xff\xd8\xff", 3);
        std::ofstream(at(c.file), std::ios::binary) << bytes;
        details->artworkFile = at(c.file);
        // Every row runs the full finishing step on the same track, so artwork accumulates:
        // expected goes 0, 1, 2.
        ASSERT_EQ(itunesZelp_ProcessChangeFinalTrackDetails(&engine, enhanced, details,
                                                            CONVERSION_FORMAT_MP3, 1),
                  OKAY);
        expected += c.added;
        EXPECT_EQ(artworkCount(enhanced), expected);
    }
    // The 200-byte JPEG is the file reported as invalid.
    EXPECT_TRUE(trace.has("Image file is invalid(" + at("art.JPEG") + ")"));

    std::string name, comment;
    ASSERT_EQ(trackOf(enhanced)->get_Name(name), S_OK);
    ASSERT_EQ(trackOf(enhanced)->get_Comment(comment), S_OK);
    EXPECT_EQ(name, "Ballad");
    // Only the ending is fixed; whatever text precedes the suffix is not checked.
    EXPECT_EQ(comment.substr(comment.size() - itunesZelpCommentSuffix().size()),
              itunesZelpCommentSuffix());
    EXPECT_EQ(itunesZelpCommentSuffix(), "     ZEL Enhanced - izel.example");
    int has = 0, both = 0, checked = 0;
    // After finishing, all three status values read 1 for the enhanced track.
    ASSERT_EQ(itunesZelpGetSongZelStatus(&engine, enhanced, has, both, checked), OKAY);
    EXPECT_EQ(has, 1);
    EXPECT_EQ(both, 1);
    EXPECT_EQ(checked, 1);
}

TEST_F(FinishSongTest, AFileTheWriterCannotSignStaysAsItWas) {
    const TrackIds enhanced = importMp3("Plain.mp3");
    const std::string before = sandbox.readFile(at("Plain.mp3"));
    // The AAC writer refuses an MP3 file: issue 9 with its path.
    EXPECT_EQ(
        itunesZelpProcess_TagSongWithIZELSignature(&engine, enhanced, CONVERSION_FORMAT_AAC, 1),
        NOT_OKAY);
    // A byte-for-byte comparison of the whole file shows the refused write changed nothing.
    EXPECT_EQ(sandbox.readFile(at("Plain.mp3")), before);
    // With format 7 the call fails as well, and the file again stays the same.
    EXPECT_EQ(itunesZelpProcess_TagSongWithIZELSignature(&engine, enhanced, 7, 1), NOT_OKAY);
    EXPECT_EQ(sandbox.readFile(at("Plain.mp3")), before);
}

TEST_F(FinishSongTest, ValidationChecksTheEnhancedTrackAgainstItsSource) {
    struct Case {
        const char* what;
        int kbps, bitWidth, appendFlag;
        const char* appendText;
        const char* enhancedName;    // null: the source's name
        int64_t sizeFactorTimesTen;  // source size = enhanced size x factor / 10
        int passed;
    } cases[] = {
        {"all hold", 256, 256, 0, "", nullptr, 10, 1},
        {"half the bit width", 128, 256, 0, "", nullptr, 10, 1},
        {"other bit width", 256, 320, 0, "", nullptr, 10, 0},
        {"name differs without append", 256, 256, 0, "", "Ballad (live)", 10, 0},
        {"appended name", 256, 256, 1, "/ iZEL", "Ballad / iZEL", 10, 1},
        {"enhanced ten times the source", 256, 256, 0, "", nullptr, 1, 1},
        {"enhanced more than ten times", 256, 256, 0, "", nullptr, 0, 0},
    };
    // Numbers each row's file, so every case imports a fresh MP3 instead of a track an earlier row
    // changed.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = "Song" + std::to_string(++n) + ".mp3";
        const TrackIds enhanced = importMp3(file, c.kbps);
        // The copy's file takes its details (and grows by their tag) before
        // its size is measured, as in a run.
        ASSERT_EQ(
            itunesSdkGetSongDetails(context, original(at(file), 1), music.string() + "/", details),
            OKAY);
        // This first pass only tags the file so its size can be measured as a run would see it;
        // the size-1 source used here is discarded.
        ASSERT_EQ(itunesZelp_ProcessChangeFinalTrackDetails(&engine, enhanced, details,
                                                            CONVERSION_FORMAT_MP3, 1),
                  OKAY);
        const int64_t size = static_cast<int64_t>(fs::file_size(at(file)));
        // Sizes of 10 x and more than 10 x: the source at a tenth, or less.
        const int64_t sourceSize = c.sizeFactorTimesTen == 10  ? size
                                   : c.sizeFactorTimesTen == 1 ? (size + 9) / 10
                                                               : size / 11;
        // Factor 10 gives equal sizes. Factor 1 rounds a tenth up, so 1001 bytes gives 101 and 10
        // × 101 = 1010 ≥ 1001 passes. Factor 0 divides by 11, so 1001 gives 91 and 910 < 1001
        // fails.
        const TrackIds source = original(at(file), sourceSize);
        ASSERT_EQ(itunesSdkGetSongDetails(context, source, music.string() + "/", details), OKAY);
        // The enhanced track now takes the details of the source it is validated against.
        ASSERT_EQ(itunesZelp_ProcessChangeFinalTrackDetails(&engine, enhanced, details,
                                                            CONVERSION_FORMAT_MP3, 1),
                  OKAY);
        // The source is named "Ballad". A different name fails unless appendFlag is set and the
        // name is the source's name, a space, and appendText: "Ballad" and "/ iZEL" give "Ballad /
        // iZEL".
        if (c.enhancedName != nullptr) {
            ASSERT_EQ(trackOf(enhanced)->put_Name(c.enhancedName), S_OK);
        }
        // Starts at -1, so an output the call never writes cannot pass for 0 or 1.
        int passed = -1;
        ASSERT_EQ(
            itunesZelp_ProcessValidateEnhancedSong(&engine, source, enhanced, CONVERSION_FORMAT_MP3,
                                                   c.bitWidth, c.appendFlag, c.appendText, passed),
            OKAY);
        EXPECT_EQ(passed, c.passed);
    }
    // An unsigned track fails the first check; a missing one cannot be asked.
    const TrackIds unsigned_ = importMp3("Unsigned.mp3");
    int passed = -1;
    // An unfinished track serves as both source and enhanced: the call still returns OKAY, and
    // passed comes back 0.
    ASSERT_EQ(itunesZelp_ProcessValidateEnhancedSong(&engine, unsigned_, unsigned_,
                                                     CONVERSION_FORMAT_MP3, 256, 0, "", passed),
              OKAY);
    EXPECT_EQ(passed, 0);
}

TEST_F(FinishSongTest, CleanUpRemovesTheAttemptsTracksAndFilesOnly) {
    // Nothing to remove: nothing happens.
    const std::string none = at("none.wav");
    // Empty ids, with a path to a file that does not exist, are not an error.
    EXPECT_EQ(itunesZelp_ProcessCleanUp(&engine, TrackIds{}, TrackIds{}, &none), OKAY);

    const TrackIds song = importMp3("Keep.mp3");
    const TrackIds wav = importWav("attempt.wav", 1);
    std::string wavPath;
    int found = 0;
    // The path is looked up now, because after clean-up the track is no longer there to ask.
    ASSERT_EQ(itunesSdkGetFullpathFromIDs(context, wav, wavPath, found), OKAY);
    const TrackIds enhanced = importMp3("Keep iZEL.mp3");
    const std::string stray = at("stray.wav");
    writeSilentWav(stray, 1);
    // Removes the WAV track and its file, the enhanced track and its file, and the stray file at
    // the given path, while the original song is left alone.
    ASSERT_EQ(itunesZelp_ProcessCleanUp(&engine, wav, enhanced, &stray), OKAY);
    EXPECT_FALSE(fs::exists(wavPath));
    EXPECT_FALSE(fs::exists(at("Keep iZEL.mp3")));
    EXPECT_FALSE(fs::exists(stray));
    EXPECT_TRUE(fs::exists(at("Keep.mp3")));
    ASSERT_EQ(itunesSdkGetFullpathFromIDs(context, enhanced, wavPath, found), OKAY);
    // found 0 means the enhanced entry is gone from the library, not just its file.
    EXPECT_EQ(found, 0);
    ASSERT_EQ(itunesSdkGetFullpathFromIDs(context, song, wavPath, found), OKAY);
    EXPECT_EQ(found, 1);

    // A null path is refused, and the trace names the parameter.
    EXPECT_EQ(itunesZelp_ProcessCleanUp(&engine, TrackIds{}, TrackIds{}, nullptr), NOT_OKAY);
    EXPECT_TRUE(trace.has("   itunesZelp_ProcessCleanUp: wcp_converted_wav_song_fullpath is NULL"));
}

}  // namespace
