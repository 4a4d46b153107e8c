/*
 * Tests the song-details record, which captures a track's details and its first artwork, writes
 * them onto another track and compares two records. Every test runs on the HostTest fixture's
 * context, sandbox, trace and fault controls. SetUp gives each test a fresh work folder and two
 * empty records: record, which holds the first capture, and copy, which holds a second capture in
 * the round trips. Between them the tests pin down which fields survive a round trip, the
 * 511-character text limit, what wav files leave out, how failures are named in the trace, how the
 * artwork file is written and which details the comparison checks.
 */
#include "host/song_details.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "host/conversion.h"
#include "host/tracks.h"
#include "host_fixture.h"

namespace {

// Two images with different contents, so the test can tell which one ended up in the artwork file.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "first image";
const std::string kJpeg = std::string("\xFF\xD8\xFF", 3) + "second image";

class SongDetailsTest : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        // The trailing slash matters: the tests build file paths by appending a bare name, as in
        // artworkFolder + "izel_album_art.png".
        artworkFolder = (sandbox.root() / "work").string() + "/";
        std::filesystem::create_directories(artworkFolder);
        // Both records exist before any test body runs, so tests that never capture still have a
        // record to set, get and compare.
        songDetailsCreate(record, 1, &trace);
        songDetailsCreate(copy, 1, &trace);
    }
    void TearDown() override {
        songDetailsDestroy(record);
        songDetailsDestroy(copy);
        // Destroy takes the pointer by reference and resets it; the reset is checked on record
        // only.
        EXPECT_EQ(record, nullptr);
        HostTest::TearDown();
    }
    // Gives every text and number field its own value, so a round trip shows which fields survive.
    // The name is 300 'x' plus 19 more characters (319 in all) with quotes and non-ASCII letters,
    // and the comment is 2000 characters, both to stress length and encoding.
    TrackInfo fullInfo(const std::string& location) {
        TrackInfo info;
        info.location = location;
        info.name = std::string(300, 'x') + " \"Quoted\" – Ünïcödé";
        info.artist = "Artist";
        info.album = "Live";
        info.albumArtist = "Album Artist";
        info.composer = "Composer";
        info.genre = "Jazz";
        info.grouping = "Group";
        info.comment = std::string(2000, 'c');
        info.lyrics = "La la la\nsecond line";
        info.category = "Category";
        info.description = "Description";
        info.longDescription = "Long description";
        info.show = "Show";
        info.sortName = "Sort name";
        info.sortArtist = "Sort artist";
        info.sortAlbum = "Sort album";
        info.sortAlbumArtist = "Sort album artist";
        info.sortComposer = "Sort composer";
        info.sortShow = "Sort show";
        info.bpm = 120;
        info.discCount = 2;
        info.discNumber = 1;
        info.rating = 80;
        info.trackCount = 12;
        info.trackNumber = 7;
        info.year = 1999;
        info.compilation = true;
        // 185000 ms is the value behind the expected time "3:05" and durationSeconds 185.
        info.durationMs = 185000;
        info.bitRate = 256;
        info.sampleRate = 44100;
        info.size = 5000000;
        return info;
    }
    // The image is written to the sandbox root rather than the work folder, so it cannot be
    // confused with the saved artwork.
    std::string writeImage(const std::string& name, const std::string& bytes) {
        const std::string path = (sandbox.root() / name).string();
        sandbox.writeFile(path, bytes);
        return path;
    }

    // Work folder handed to every capture; the artwork file is saved here.
    std::string artworkFolder;
    SongDetails* record = nullptr;
    SongDetails* copy = nullptr;
};

TEST_F(SongDetailsTest, CapturedDetailsAreWrittenOntoAnotherTrackAndCompareEqual) {
    const TrackInfo info = fullInfo("/music/Original.m4a");
    const TrackIds original = addTrack(info);
    // Two artworks are attached in this order, so the check below can show that only the first is
    // saved.
    ASSERT_EQ(itunesSdkUtilsAddArtworkFromFile(context, original, writeImage("a.png", kPng)), OKAY);
    ASSERT_EQ(itunesSdkUtilsAddArtworkFromFile(context, original, writeImage("b.jpg", kJpeg)),
              OKAY);
    ASSERT_EQ(itunesSdkGetSongDetails(context, original, artworkFolder, record), OKAY);

    EXPECT_EQ(record->name, info.name);
    EXPECT_EQ(record->comment, info.comment);
    EXPECT_EQ(record->lyrics, info.lyrics);
    // 185000 ms is 185 s, that is 3 minutes and 5 seconds, with the seconds padded to two digits.
    EXPECT_EQ(record->time, "3:05");
    EXPECT_EQ(record->durationSeconds, 185);
    EXPECT_EQ(record->compilation, VARIANT_TRUE);
    EXPECT_EQ(record->location, "/music/Original.m4a");
    // Only the first artwork is saved.
    EXPECT_EQ(record->artworkFile, artworkFolder + "izel_album_art.png");
    EXPECT_EQ(sandbox.readFile(record->artworkFile), kPng);
    // The second artwork is not saved under its own extension either.
    EXPECT_FALSE(std::filesystem::exists(artworkFolder + "izel_album_art.jpeg"));

    const TrackIds enhanced = addTrack("Enhanced", "/music/Enhanced.m4a");
    // Writes the captured record onto a fresh track, then captures that track into copy so the two
    // records can be compared.
    ASSERT_EQ(itunesSdkSetTrackInfoFromSongDetails(context, enhanced, record), OKAY);
    ASSERT_EQ(itunesSdkGetSongDetails(context, enhanced, artworkFolder, copy), OKAY);
    int equal = 0;
    ASSERT_EQ(songDetailsCompare(record, copy, equal), OKAY);
    EXPECT_EQ(equal, 1);
    EXPECT_EQ(copy->name, info.name);
    EXPECT_EQ(copy->sortShow, info.sortShow);
    EXPECT_EQ(copy->comment, info.comment);
    EXPECT_EQ(copy->artworkFile, "");  // no artwork on the new track
    EXPECT_EQ(copy->bitRate, 0);       // captured, never written
}

// A wav original keeps album artist but gives no lyrics or artwork. Writing onto a wav track sets
// album and year but leaves album artist and sort name empty, so those details are skipped in both
// directions.
TEST_F(SongDetailsTest, WavFilesCarryNoFileTrackDetails) {
    const TrackIds original = addTrack(fullInfo("/music/Original.wav"));
    ASSERT_EQ(itunesSdkGetSongDetails(context, original, artworkFolder, record), OKAY);
    EXPECT_EQ(record->lyrics, "");
    EXPECT_EQ(record->albumArtist, "Album Artist");
    EXPECT_EQ(record->artworkFile, "");

    const TrackIds wav = addTrack("Decoded", "/tmp/Decoded.wav");
    ASSERT_EQ(itunesSdkSetTrackInfoFromSongDetails(context, wav, record), OKAY);
    TrackInfo written;
    ASSERT_EQ(control->GetTrackInfo(trackOf(wav), written), S_OK);
    EXPECT_EQ(written.album, "Live");
    EXPECT_EQ(written.year, 1999);
    EXPECT_EQ(written.albumArtist, "");
    EXPECT_EQ(written.sortName, "");
}

TEST_F(SongDetailsTest, WriteFailuresNameTheFailedCall) {
    const TrackIds original = addTrack(fullInfo("/music/o.m4a"));
    ASSERT_EQ(itunesSdkGetSongDetails(context, original, artworkFolder, record), OKAY);
    const TrackIds target = addTrack("Target", "/music/t.m4a");
    // The fault makes the next put_Genre call answer E_FAIL, so the write stops partway through.
    hostFaults().failNext("IITTrack.put_Genre", E_FAIL, 1);
    EXPECT_EQ(itunesSdkSetTrackInfoFromSongDetails(context, target, record), NOT_OKAY);
    // The trace line is matched exactly, including its leading spaces.
    EXPECT_TRUE(trace.has(
        "      itunesSdkSetTrackInfoFromSongDetails: itunesSdk_IITTrack_put_Genre() failed"));
    TrackInfo written;
    ASSERT_EQ(control->GetTrackInfo(trackOf(target), written), S_OK);
    // Composer is written before genre, and the write does not undo fields that were already set
    // when it stops.
    EXPECT_EQ(written.composer, "Composer");  // written before the failure
    EXPECT_EQ(written.genre, "");

    // Once the track is deleted, both writing to it and capturing it fail.
    ASSERT_EQ(itunesSdk_IITTrack_Delete(context, trackOf(target).get()), S_OK);
    EXPECT_EQ(itunesSdkSetTrackInfoFromSongDetails(context, target, record), NOT_OKAY);
    EXPECT_TRUE(trace.has("      itunesSdkSetTrackInfoFromSongDetails: Itrack is NULL"));
    EXPECT_EQ(itunesSdkGetSongDetails(context, target, artworkFolder, record), NOT_OKAY);
}

// Text fields hold at most 511 characters. A refused set leaves the old value in place. Length is
// counted in characters: 510 'a' plus "é" is 511 characters but 512 bytes in UTF-8, and it is
// accepted.
TEST_F(SongDetailsTest, TextTooLongForItsFieldIsRefused) {
    EXPECT_EQ(songDetailsSetName(record, std::string(511, 'n')), OKAY);
    EXPECT_EQ(songDetailsSetName(record, std::string(512, 'n')), NOT_OKAY);
    EXPECT_EQ(record->name, std::string(511, 'n'));
    EXPECT_EQ(songDetailsSetAlbum(record, std::string(510, 'a') + "é"), OKAY);  // characters
    std::string buffer = "old";
    // A buffer size must be larger than the name's length: 511 is refused for a 511-character name
    // and leaves the buffer untouched, while 512 is accepted.
    EXPECT_EQ(songDetailsGetName(record, buffer, 511), NOT_OKAY);
    EXPECT_EQ(buffer, "old");
    EXPECT_EQ(songDetailsGetName(record, buffer, 512), OKAY);
    // The comment field has no limit.
    EXPECT_EQ(songDetailsSetComment(record, std::string(5000, 'c')), OKAY);  // any length

    TrackInfo info = fullInfo("/music/long.m4a");
    info.name = std::string(600, 'L');
    const TrackIds longName = addTrack(info);
    // A capture fails when a track's name is longer than the field can hold.
    EXPECT_EQ(itunesSdkGetSongDetails(context, longName, artworkFolder, copy), NOT_OKAY);
}

// The artwork name in the work folder may hold an earlier run's file, or a
// link planted there: either is replaced by a new file, never followed.
TEST_F(SongDetailsTest, ArtworkFileIsCreatedAfreshNeverThroughALink) {
    const TrackIds original = addTrack(fullInfo("/music/Original.m4a"));
    ASSERT_EQ(itunesSdkUtilsAddArtworkFromFile(context, original, writeImage("a.png", kPng)), OKAY);
    // The artwork is always saved under this fixed name, so every case below targets the same
    // path.
    const std::string artwork = artworkFolder + "izel_album_art.png";
    const std::string victim = writeImage("victim.txt", "keep me");
    struct Case {
        const char* name;
        std::function<void()> plant;
    };
    // The earlier artwork is longer than the new one, so any leftover tail would show in the
    // exact-contents check. The dangling link points at "new", which must not come into being.
    const std::vector<Case> cases = {
        {"nothing there", [] {}},
        {"an earlier artwork", [&] { sandbox.writeFile(artwork, "old artwork, longer than new"); }},
        {"a link to another file", [&] { std::filesystem::create_symlink(victim, artwork); }},
        {"a dangling link",
         [&] { std::filesystem::create_symlink(artworkFolder + "new", artwork); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty slot. std::filesystem::remove deletes a link itself, not
        // its target.
        std::filesystem::remove(artwork);
        std::filesystem::remove(artworkFolder + "new");
        c.plant();
        ASSERT_EQ(itunesSdkGetSongDetails(context, original, artworkFolder, record), OKAY);
        // After every case the artwork is a regular file holding exactly the PNG bytes, the link
        // target is unchanged and no dangling target has been created.
        EXPECT_FALSE(std::filesystem::is_symlink(artwork));
        EXPECT_EQ(sandbox.readFile(artwork), kPng);
        EXPECT_EQ(sandbox.readFile(victim), "keep me");
        EXPECT_FALSE(std::filesystem::exists(artworkFolder + "new"));
    }
}

// Capture failures name the wrapper that failed, not the expression.
TEST_F(SongDetailsTest, CaptureFailuresNameTheFailedCall) {
    const TrackIds original = addTrack(fullInfo("/music/o.m4a"));
    // Making grouping fail shows that a capture stops with NOT_OKAY at the first failing getter.
    hostFaults().failNext("IITTrack.get_Grouping", E_FAIL, 1);
    EXPECT_EQ(itunesSdkGetSongDetails(context, original, artworkFolder, record), NOT_OKAY);
    EXPECT_TRUE(
        trace.has("      itunesSdkGetSongDetails: itunesSdk_IITTrack_get_Grouping() failed"));
    // No source expression text such as "(context" reaches the trace.
    EXPECT_FALSE(trace.has("(context"));
}

// The name an enhanced track will get (name, blank, appended text) is known
// before the song's work starts, and must fit the field the capture fills.
TEST_F(SongDetailsTest, EnhancedNameMustFitItsField) {
    struct Case {
        const char* name;
        std::string songName;
        std::string appendText;
        int fits;
    };
    // The appended text " / iZEL" has 7 characters, so with the blank the name adds 8. 503 + 8 =
    // 511 fits and 504 + 8 = 512 does not. 499 'n' plus four "é" is 503 characters (507 bytes) and
    // fits, because characters are counted. With empty appended text only the name is measured, so
    // 511 fits.
    const std::vector<Case> cases = {
        {"short", "Song", " / iZEL", 1},
        {"exactly 511 characters", std::string(503, 'n'), " / iZEL", 1},
        {"512 characters", std::string(504, 'n'), " / iZEL", 0},
        {"511 characters in more bytes", std::string(499, 'n') + "éééé", " / iZEL", 1},
        {"no appended text", std::string(511, 'n'), "", 1},
        {"the name alone too long", std::string(512, 'n'), "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int fits = -1;
        // The check on strings alone and the check on a track's current name must agree.
        ASSERT_EQ(itunesSdkEnhancedNameFits(c.songName, c.appendText, fits), OKAY);
        EXPECT_EQ(fits, c.fits);
        const TrackIds ids = addTrack(c.songName, "/music/n.m4a");
        fits = -1;
        ASSERT_EQ(itunesSdkEnhancedTrackNameFits(context, ids, c.appendText, fits), OKAY);
        EXPECT_EQ(fits, c.fits);
        // What fits is what the capture of the enhanced track accepts.
        ASSERT_EQ(itunesSdkUtilsUpdateTrackName(context, ids, c.appendText), OKAY);
        EXPECT_EQ(itunesSdkGetSongDetails(context, ids, artworkFolder, copy),
                  c.fits == 1 ? OKAY : NOT_OKAY);
    }
    int fits = -1;
    // With no context the call fails and still sets fits to 0, not leaving it at -1.
    EXPECT_EQ(itunesSdkEnhancedTrackNameFits(nullptr, TrackIds{}, "x", fits), NOT_OKAY);
    EXPECT_EQ(fits, 0);
}

// The cases show the rules: text in the enhanced record may start with the original in another
// letter case, a shorter enhanced text differs, an empty original matches anything, and name and
// sort fields are ignored. Numbers must match exactly.
TEST_F(SongDetailsTest, ComparisonRules) {
    struct Case {
        const char* what;
        void (*change)(SongDetails& original, SongDetails& enhanced);
        int equal;
    };
    const Case cases[] = {
        {"same", [](SongDetails&, SongDetails&) {}, 1},
        {"album prefix in another case",
         [](SongDetails& o, SongDetails& e) {
             o.album = "Live";
             e.album = "live (remaster)";
         },
         1},
        {"bpm differs",
         [](SongDetails& o, SongDetails& e) {
             o.bpm = 120;
             e.bpm = 0;
         },
         0},
        {"enhanced text shorter",
         [](SongDetails& o, SongDetails& e) {
             o.lyrics = "La la la";
             e.lyrics = "La";
         },
         0},
        {"empty original text",
         [](SongDetails& o, SongDetails& e) {
             o.artist = "";
             e.artist = "Anyone";
         },
         1},
        {"name and sort fields are not compared",
         [](SongDetails& o, SongDetails& e) {
             o.name = "A";
             e.name = "B";
             e.sortArtist = "Z";
         },
         1},
        {"compilation differs", [](SongDetails&, SongDetails& e) { e.compilation = -1; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SongDetails original, enhanced;
        // Both sides share a non-ASCII genre, which must still compare equal in every case.
        original.genre = enhanced.genre = "Ünïcode Genre";
        c.change(original, enhanced);
        int equal = -1;
        ASSERT_EQ(songDetailsCompare(&original, &enhanced, equal), OKAY);
        EXPECT_EQ(equal, c.equal);
    }
}

// Compares two records that differ in `member` alone.
template <class T>
int equalWhenOnlyDiffers(T SongDetails::*member, T original, T enhanced) {
    SongDetails o, e;
    o.*member = original;
    e.*member = enhanced;
    // Starting at -1 shows a compare that never wrote its answer.
    int equal = -1;
    EXPECT_EQ(songDetailsCompare(&o, &e, equal), OKAY);
    return equal;
}

// Each detail on its own: the enhanced track must keep the song's details,
// may differ in its name, comment, grouping, category, sort fields and in
// what the file itself decides (time, bit rate, size, ...).
TEST_F(SongDetailsTest, WhichDetailsTheComparisonHolds) {
    struct TextCase {
        const char* what;
        std::string SongDetails::*member;
        int equal;
    };
    const TextCase texts[] = {
        {"album", &SongDetails::album, 0},
        {"artist", &SongDetails::artist, 0},
        {"composer", &SongDetails::composer, 0},
        {"genre", &SongDetails::genre, 0},
        {"album artist", &SongDetails::albumArtist, 0},
        {"show", &SongDetails::show, 0},
        {"lyrics", &SongDetails::lyrics, 0},
        {"description", &SongDetails::description, 0},
        {"long description", &SongDetails::longDescription, 0},
        {"name", &SongDetails::name, 1},
        {"comment", &SongDetails::comment, 1},
        {"grouping", &SongDetails::grouping, 1},
        {"category", &SongDetails::category, 1},
        {"sort album", &SongDetails::sortAlbum, 1},
        {"sort album artist", &SongDetails::sortAlbumArtist, 1},
        {"sort artist", &SongDetails::sortArtist, 1},
        {"sort composer", &SongDetails::sortComposer, 1},
        {"sort name", &SongDetails::sortName, 1},
        {"sort show", &SongDetails::sortShow, 1},
        {"time", &SongDetails::time, 1},
        {"artwork file", &SongDetails::artworkFile, 1},
        {"location", &SongDetails::location, 1},
    };
    // "Other" does not start with "Original", so any field that is compared reports 0.
    for (const TextCase& c : texts)
        EXPECT_EQ(equalWhenOnlyDiffers<std::string>(c.member, "Original", "Other"), c.equal)
            << c.what;
    struct NumberCase {
        const char* what;
        int32_t SongDetails::*member;
        int equal;
    };
    const NumberCase numbers[] = {
        {"bpm", &SongDetails::bpm, 0},
        {"disc count", &SongDetails::discCount, 0},
        {"disc number", &SongDetails::discNumber, 0},
        {"rating", &SongDetails::rating, 0},
        {"track count", &SongDetails::trackCount, 0},
        {"track number", &SongDetails::trackNumber, 0},
        {"year", &SongDetails::year, 0},
        {"compilation", &SongDetails::compilation, 0},
        {"bit rate", &SongDetails::bitRate, 1},
        {"size", &SongDetails::size, 1},
        {"duration", &SongDetails::durationSeconds, 1},
        {"sample rate", &SongDetails::sampleRate, 1},
    };
    // 7 against 8 differs in every number field, so only the fields that are compared report 0.
    for (const NumberCase& c : numbers)
        EXPECT_EQ(equalWhenOnlyDiffers<int32_t>(c.member, 7, 8), c.equal) << c.what;
}

}  // namespace
