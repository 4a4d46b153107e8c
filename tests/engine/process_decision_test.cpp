#include "engine/process_decision.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "decision_fixture.h"
#include "engine/settings.h"
#include "host/tracks.h"

using decisiontest::Content;
using decisiontest::Song;

namespace {

struct Decision {
    int status = -1;
    int action = -1;
    TrackIds matched;
};

std::string idsText(const TrackIds& ids) {
    char text[96];
    std::snprintf(text, sizeof text, "(%i, %i, %i, %i)", ids.sourceId, ids.playlistId, ids.trackId,
                  ids.databaseId);
    return text;
}

}  // namespace

class ProcessDecisionTest : public DecisionHostTest {
  protected:
    Decision decide(const TrackIds& ids, int replace = 0, int bitWidth = 256,
                    int format = CONVERSION_FORMAT_AAC, const std::string& append = " / iZEL") {
        Decision d;
        d.matched = TrackIds{9, 9, 9, 9};
        d.status = itunesZelpProcess_DetermineProcessingAction(
            &engine, ids, replace, append, bitWidth, format, d.action, d.matched);
        return d;
    }
};

// Songs that are refused for their file or format, and the boundaries of the
// accepted rates. Nothing is matched for them.
TEST_F(ProcessDecisionTest, RefusesByFileAndFormat) {
    struct Case {
        const char* what;
        Song song;
        int action;
    };
    auto song = [](const char* name, const char* file, int kbps, int hz,
                   Content content = Content::Plain) {
        Song s;
        s.name = name;
        s.file = file;
        s.bitRate = kbps;
        s.sampleRate = hz;
        s.content = content;
        return s;
    };
    const std::vector<Case> cases = {
        {"48 kHz", song("A", "a.mp3", 256, 48000), ACTION_RATE_TOO_HIGH},
        {"96 kHz", song("B", "b.m4a", 256, 96000), ACTION_RATE_TOO_HIGH},
        {"44.1 kHz at 128 kbps", song("C", "c.mp3", 128, 44100), ACTION_ENHANCE_KEEP},
        {"lowest accepted rates", song("D", "d.mp3", 64, 32000), ACTION_ENHANCE_KEEP},
        {"22.05 kHz", song("E", "e.mp3", 128, 22050), ACTION_RATE_TOO_LOW},
        {"63 kbps", song("F", "f.mp3", 63, 44100), ACTION_RATE_TOO_LOW},
        {"protected", song("G", "g.m4p", 128, 44100), ACTION_PROTECTED},
        {"WAV file", song("H", "h.wav", 1411, 44100), ACTION_UNSUPPORTED_FORMAT},
        {"MP4 named .mp4", song("I", "i.mp4", 128, 44100), ACTION_UNSUPPORTED_FORMAT},
        // Empty counts before every other fault of the song.
        {"empty file", song("J", "j.mp3", 8, 96000, Content::Empty), ACTION_EMPTY_FILE},
        {"file gone from disk", song("K", "k.mp3", 128, 44100, Content::Absent),
         ACTION_FILE_MISSING},
        {"no location", song("L", "", 128, 44100), ACTION_FILE_MISSING},
        // The signature counts before the format and the rates.
        {"enhanced song", song("M", "m.m4a", 8, 96000, Content::Signed), ACTION_ALREADY_ENHANCED},
        {"enhanced MP3", song("N", "n.mp3", 256, 44100, Content::Signed), ACTION_ALREADY_ENHANCED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Decision d = decide(add(c.song));
        EXPECT_EQ(d.status, OKAY);
        EXPECT_EQ(d.action, c.action);
        EXPECT_EQ(d.matched, TrackIds{});
    }
}

// Replacing the original names the song itself; keeping it names nothing.
TEST_F(ProcessDecisionTest, ReplaceOriginalMatchesTheSongItself) {
    const TrackIds ids = add({.name = "Song", .file = "song.mp3"});
    Decision keep = decide(ids, 0);
    EXPECT_EQ(keep.status, OKAY);
    EXPECT_EQ(keep.action, ACTION_ENHANCE_KEEP);
    EXPECT_EQ(keep.matched, TrackIds{});
    Decision replace = decide(ids, 1);
    EXPECT_EQ(replace.status, OKAY);
    EXPECT_EQ(replace.action, ACTION_ENHANCE_REPLACE);
    EXPECT_EQ(replace.matched, ids);
}

// A song on the iPod is refused before anything else is asked of it.
TEST_F(ProcessDecisionTest, SongOnIPodIsRefusedFirst) {
    std::shared_ptr<IITSource> iPod;
    ASSERT_EQ(control->AttachSource(ITSourceKindIPod, "My iPod", iPod), S_OK);
    TrackInfo info;
    info.name = "Pod song";
    info.location = at("pod.mp3");
    info.sampleRate = 96000;
    writeContent(info.location, Content::Empty);
    std::shared_ptr<IITTrack> track;
    ASSERT_EQ(control->AddSourceTrack(iPod, info, track), S_OK);
    TrackIds ids;
    ASSERT_EQ(itunesSdkTrackIds(context, track.get(), ids), S_OK);

    hostFaults().reset();
    const Decision d = decide(ids);
    EXPECT_EQ(d.status, OKAY);
    EXPECT_EQ(d.action, ACTION_ON_IPOD);
    EXPECT_EQ(hostFaults().calls("IITFileOrCDTrack.get_Location"), 0);
}

// A song X with an enhanced copy "X  / iZEL": whether the copy was made with
// the current encoder settings decides between "exists" and "replace it".
TEST_F(ProcessDecisionTest, EnhancedCopyWithSameOrOtherSettings) {
    struct Case {
        const char* what;
        const char* copyFile;
        int copyKbps;
        int format;
        int bitWidth;
        int action;
    };
    const std::vector<Case> cases = {
        {"AAC 256 copy, AAC 256 run", "c1.m4a", 256, CONVERSION_FORMAT_AAC, 256,
         ACTION_SAME_COPY_EXISTS},
        {"AAC 256 copy, AAC 320 run", "c2.m4a", 256, CONVERSION_FORMAT_AAC, 320,
         ACTION_REPLACE_ENHANCED_COPY},
        {"AAC 128 copy, AAC 256 run", "c3.m4a", 128, CONVERSION_FORMAT_AAC, 256,
         ACTION_SAME_COPY_EXISTS},
        {"AAC 160 copy, AAC 320 run", "c4.m4a", 160, CONVERSION_FORMAT_AAC, 320,
         ACTION_SAME_COPY_EXISTS},
        {"AAC 192 copy, AAC 256 run", "c5.m4a", 192, CONVERSION_FORMAT_AAC, 256,
         ACTION_REPLACE_ENHANCED_COPY},
        {"AAC 256 copy, MP3 256 run", "c6.m4a", 256, CONVERSION_FORMAT_MP3, 256,
         ACTION_REPLACE_ENHANCED_COPY},
        {"MP3 320 copy, MP3 320 run", "c7.mp3", 320, CONVERSION_FORMAT_MP3, 320,
         ACTION_SAME_COPY_EXISTS},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "Song " + std::to_string(++n);
        const TrackIds song = add({.name = name, .file = name + ".mp3"});
        const TrackIds copy = add({.name = name + "  / iZEL",
                                   .file = c.copyFile,
                                   .bitRate = c.copyKbps,
                                   .content = Content::Signed});
        for (int replace : {0, 1}) {
            const Decision d = decide(song, replace, c.bitWidth, c.format);
            EXPECT_EQ(d.status, OKAY);
            EXPECT_EQ(d.action, c.action);
            EXPECT_EQ(d.matched, c.action == ACTION_REPLACE_ENHANCED_COPY ? copy : TrackIds{});
        }
    }
}

// The three names a copy is looked for under, and what does not count as one.
TEST_F(ProcessDecisionTest, FindsEnhancedCopyUnderEachName) {
    const std::string append = "(enhanced)";
    const TrackIds song = add({.name = "Tune", .file = "tune.mp3"});
    int found = -1, both = -1;
    TrackIds matched;
    auto search = [&] {
        return itunesZelpProcess_DoesProcessedMatchExist(&engine, "Tune", "Artist", "Album", "Rock",
                                                         append, song, found, both, matched);
    };
    // Not an enhanced copy: no signature, another genre, or the song itself.
    add({.name = "Tune (enhanced)", .file = "plain.m4a"});
    add({.name = "Tune  / iZEL", .genre = "Jazz", .file = "jazz.m4a", .content = Content::Signed});
    ASSERT_EQ(search(), OKAY);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(matched, TrackIds{});

    // The bare name, the default and the current append text, each found.
    const TrackIds bare = add({.name = "Tune", .file = "bare.m4a", .content = Content::Signed});
    ASSERT_EQ(search(), OKAY);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(both, 1);
    EXPECT_EQ(matched, bare);

    const TrackIds byDefault =
        add({.name = "Tune  / iZEL", .file = "default.m4a", .content = Content::Signed});
    ASSERT_EQ(search(), OKAY);
    EXPECT_EQ(matched, byDefault);

    const TrackIds byText =
        add({.name = "Tune (enhanced)", .file = "text.mp3", .content = Content::Signed});
    ASSERT_EQ(search(), OKAY);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(matched, byText);

    // The decision takes the append text it is given.
    const Decision d = decide(song, 0, 320, CONVERSION_FORMAT_AAC, append);
    EXPECT_EQ(d.action, ACTION_REPLACE_ENHANCED_COPY);
    EXPECT_EQ(d.matched, byText);
}

// An enhanced copy of a song without an album or artist cannot be told apart
// from others: the song is left alone.
TEST_F(ProcessDecisionTest, CopyOfSongWithoutAlbumOrArtist) {
    const TrackIds noAlbum = add({.name = "Lone", .album = "", .file = "lone.mp3"});
    add({.name = "Lone  / iZEL", .album = "", .file = "lone-z.m4a", .content = Content::Signed});
    const TrackIds noArtist = add({.name = "Solo", .artist = "", .file = "solo.mp3"});
    add({.name = "Solo  / iZEL", .artist = "", .file = "solo-z.m4a", .content = Content::Signed});
    for (const TrackIds& ids : {noAlbum, noArtist}) {
        const Decision d = decide(ids, 1, 320);
        EXPECT_EQ(d.status, OKAY);
        EXPECT_EQ(d.action, ACTION_COPY_WITHOUT_ARTIST_OR_ALBUM);
        EXPECT_EQ(d.matched, TrackIds{});
    }
    // Without a copy such a song is enhanced as any other.
    const TrackIds alone = add({.name = "Other", .album = "", .file = "other.mp3"});
    EXPECT_EQ(decide(alone).action, ACTION_ENHANCE_KEEP);
}

// A library entry named like an enhanced copy whose file is gone: its status
// cannot be read, and the whole decision fails.
// A search result named like an enhanced copy whose file is gone is not a
// copy: the song is still enhanced (and a run holding it goes on).
TEST_F(ProcessDecisionTest, SearchResultWithMissingFileIsNotACopy) {
    const TrackIds song = add({.name = "Gone", .file = "gone.mp3"});
    add({.name = "Gone  / iZEL", .file = "gone-z.m4a", .content = Content::Absent});
    const Decision d = decide(song);
    EXPECT_EQ(d.status, OKAY);
    EXPECT_EQ(d.action, ACTION_ENHANCE_KEEP);
    EXPECT_FALSE(d.matched.isSet());
    EXPECT_TRUE(trace.has("            itunesZelpGetSongZelStatus: TagsCheckZELTag(" +
                          at("gone-z.m4a") + ") fails"));
}

// A failing host call fails the decision, wherever it comes.
TEST_F(ProcessDecisionTest, FailingHostCallFailsTheDecision) {
    const TrackIds song = add({.name = "Busy", .file = "busy.mp3"});
    for (const char* method : {"IITTrack.get_SourceID", "IITTrack.get_Genre",
                               "IITTrack.get_SampleRate", "IITPlaylist.Search"}) {
        SCOPED_TRACE(method);
        hostFaults().reset();
        hostFaults().failNext(method, E_FAIL, 1);
        EXPECT_EQ(decide(song).status, NOT_OKAY);
        EXPECT_GT(hostFaults().calls(method), 0);
    }
    hostFaults().reset();
    EXPECT_EQ(decide(song).status, OKAY);
}

// The signature status of a track by its file.
TEST_F(ProcessDecisionTest, SongZelStatus) {
    struct Case {
        const char* what;
        Song song;
        int status, has, both, checked;
    };
    const std::vector<Case> cases = {
        {"signed MP4", {.name = "1", .file = "1.m4a", .content = Content::Signed}, OKAY, 1, 1, 1},
        {"signed MP3", {.name = "2", .file = "2.MP3", .content = Content::Signed}, OKAY, 1, 1, 1},
        {"plain MP4", {.name = "3", .file = "3.m4a"}, OKAY, 0, 0, 1},
        {"plain MP3", {.name = "4", .file = "4.mp3"}, OKAY, 0, 0, 1},
        {"other kind", {.name = "5", .file = "5.wav"}, OKAY, 0, 0, 1},
        {"file gone",
         {.name = "6", .file = "6.m4a", .content = Content::Absent},
         NOT_OKAY,
         0,
         0,
         0},
        {"no file", {.name = "7", .file = ""}, NOT_OKAY, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TrackIds ids = add(c.song);
        int has = -1, both = -1, checked = -1;
        EXPECT_EQ(itunesZelpGetSongZelStatus(&engine, ids, has, both, checked), c.status);
        EXPECT_EQ(has, c.has);
        EXPECT_EQ(both, c.both);
        EXPECT_EQ(checked, c.checked);
    }
    int has = -1, both = -1, checked = -1;
    EXPECT_EQ(itunesZelpGetSongZelStatus(nullptr, TrackIds{1, 1, 1, 1}, has, both, checked),
              NOT_OKAY);
    EXPECT_EQ(checked, 0);
}

// The calls a decision announces, with the search names spelled out; none of
// them without the trace log.
TEST_F(ProcessDecisionTest, TraceLines) {
    const TrackIds song = add({.name = "Echo", .file = "echo.mp3"});
    const TrackIds copy = add({.name = "Echo", .file = "echo.m4a", .content = Content::Signed});
    ASSERT_EQ(decide(song, 0, 256, CONVERSION_FORMAT_AAC, "zel").status, OKAY);
    const std::string decision = "         itunesZelpProcess_DetermineProcessingAction: ";
    const std::string match = "         itunesZelpProcess_DoesProcessedMatchExist: ";
    EXPECT_TRUE(trace.has(decision + "Calling itunesSdkGetSongMatchCriteria" + idsText(song)));
    for (const char* name : {"Echo zel", "Echo  / iZEL", "Echo"}) {
        EXPECT_EQ(trace.count(match + "Calling itunesSdkSearchMatchedTracks(" + name +
                              ", Artist, Album, Rock)"),
                  1)
            << name;
    }
    EXPECT_TRUE(trace.has(match + "Calling itunesZelpGetSongZelStatus" + idsText(copy)));
    EXPECT_FALSE(trace.has(match + "Calling itunesZelpGetSongZelStatus" + idsText(song)));

    trace.clear();
    engine.traceOn = nullptr;
    ASSERT_EQ(decide(song).status, OKAY);
    EXPECT_FALSE(trace.has("itunesZelpProcess_"));
}

TEST(ProcessDecision, MissingEngineOrHost) {
    ZelpEngine engine;
    int action = -1, found = -1, both = -1;
    TrackIds matched{1, 1, 1, 1};
    const TrackIds ids{1, 2, 3, 4};
    EXPECT_EQ(
        itunesZelpProcess_DetermineProcessingAction(nullptr, ids, 0, "", 256, 2, action, matched),
        NOT_OKAY);
    EXPECT_EQ(
        itunesZelpProcess_DetermineProcessingAction(&engine, ids, 0, "", 256, 2, action, matched),
        NOT_OKAY);
    EXPECT_EQ(action, 0);
    EXPECT_EQ(matched, TrackIds{});
    EXPECT_EQ(itunesZelpProcess_DoesProcessedMatchExist(&engine, "a", "b", "c", "d", "e", ids,
                                                        found, both, matched),
              NOT_OKAY);
    EXPECT_EQ(found, 0);
}
