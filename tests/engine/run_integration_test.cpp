// Whole runs through the real media host and its codecs, checked the way a
// user would see them: the files on disk, the library's entries and
// playlists, the window's messages, the operations store, and no WAV left
// anywhere.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "engine/disk_space.h"
#include "engine/engine_lifecycle.h"
#include "engine/finish_song.h"
#include "engine/operations_store.h"
#include "engine/process_decision.h"
#include "engine/process_results.h"
#include "engine/process_run.h"
#include "engine/process_worker.h"
#include "engine/selection_analysis.h"
#include "engine/settings.h"
#include "engine/zelp_engine.h"
#include "host/playlists.h"
#include "host/prefs.h"
#include "host/song_details.h"
#include "host/tracks.h"
#include "platform/settings_paths.h"
#include "platform/status.h"
#include "support/command_runner.h"
#include "worker_fixture.h"

namespace fs = std::filesystem;

namespace {

// One row of the operations store.
struct OperationRow {
    std::string original, enhanced, type;
};

class RunIntegrationTest : public ProcessWorkerTest {
  protected:
    void SetUp() override {
        ProcessWorkerTest::SetUp();
        ASSERT_EQ(itunesZelpSettingsSetConversionFormat(&engine, CONVERSION_FORMAT_AAC), OKAY);
    }

    // A tagged song of 2 s made by ffmpeg in `folder` ("mp3" or "m4a"),
    // imported into the library.
    TrackIds importedSong(const std::string& name, const std::string& extension = "mp3",
                          const fs::path& folder = {}) {
        const fs::path where = folder.empty() ? music : folder;
        fs::create_directories(where);
        const std::string path = (where / (name + "." + extension)).string();
        const std::string codec = extension == "m4a" ? "-c:a aac" : "-c:a libmp3lame";
        const std::string make =
            "ffmpeg -nostdin -v error -y -f lavfi -i 'sine=f=330:d=2' -ac 2 -ar 44100 " + codec +
            " -b:a 256k -metadata title='" + name +
            "' -metadata artist=Band -metadata album=Record '" + path + "'";
        EXPECT_EQ(std::system(make.c_str()), 0) << make;
        return importFile(path);
    }

    // A song made by ffmpeg (`make`: its input and output options) at
    // `path`, imported.
    TrackIds importMade(const std::string& path, const std::string& make) {
        const std::string command = "ffmpeg -nostdin -v error -y " + make + " '" + path + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return importFile(path);
    }

    // What a command prints.
    static std::string codecOut(const std::string& command) {
        return testkit::runCommand(command + " 2>&1").output;
    }

    // Selects the songs in the host, in this order, and analyses the selection.
    void select(const std::vector<TrackIds>& songs) {
        std::vector<std::shared_ptr<IITTrack>> tracks;
        for (const TrackIds& ids : songs)
            tracks.push_back(trackOf(ids));
        ASSERT_EQ(control->SetSelection(tracks), S_OK);
        ASSERT_EQ(itunesZelpAnalyseSelection(&engine), OKAY);
    }

    // Both of the host's encoders at this bit rate, as the program sets them
    // at start: the preferences file is rewritten and the host restarted.
    void hostEncodesAt(int bitWidth) {
        ItunesSdkEngineLink link;
        link.traceSink = &trace;
        link.window = &window;
        link.issueMessage = [](MessageWindow*, int, const std::string&) { return OKAY; };
        int done = 0, hostUp = 0;
        ASSERT_EQ(itunesSdkPrefsSetEncoderBitRate(&link, bitWidth, done), OKAY);
        ASSERT_EQ(done, 1);
        ASSERT_EQ(itunesSdkRestartItunes(context, hostUp), OKAY);
        ASSERT_EQ(hostUp, 1);
        ASSERT_EQ(context->application()->QueryInterface(control), S_OK);
    }

    int run(int kind) {
        engine.runKind.store(kind);
        return itunesZelp_ProcessTasks(&engine);
    }

    std::string pathOf(const TrackIds& ids) {
        std::string path;
        int found = 0;
        EXPECT_EQ(itunesSdkGetFullpathFromIDs(context, ids, path, found), OKAY);
        return found != 0 ? path : std::string();
    }

    // The new track of the run's entry `index`, with the action taken.
    LastProcessedEntry processed(size_t index) {
        std::lock_guard<std::mutex> lock(engine.runMutex);
        return index < engine.lastProcessed.size() ? engine.lastProcessed[index]
                                                   : LastProcessedEntry{};
    }

    std::vector<OperationRow> operations() {
        EXPECT_EQ(itunesZelpSqlite_exec(&engine, "SELECT * FROM operations", 1), OKAY);
        const OperationsResults& results = engine.operations.results();
        std::vector<OperationRow> rows;
        for (int i = 0; i < results.rowCount; ++i) {
            const auto at = static_cast<size_t>(i);
            rows.push_back(
                {results.columns[0][at], results.columns[1][at], results.columns[2][at]});
        }
        return rows;
    }

    int issues(int32_t code) const {
        return window.count(engine.issueErrorMessage, static_cast<uintptr_t>(code));
    }
    int allIssues() const { return window.count(engine.issueErrorMessage); }
    int finished() const { return window.count(engine.processingFinishedMessage); }

    // The files under `folder`, by name.
    static std::set<std::string> filesIn(const fs::path& folder) {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }

    void expectNoWavLeft() {
        for (const auto& entry : fs::recursive_directory_iterator(sandbox.root()))
            EXPECT_NE(entry.path().extension(), ".wav") << entry.path();
    }

    std::multiset<std::string> libraryPathSet() {
        const std::vector<std::string> paths = libraryPaths(context);
        return {paths.begin(), paths.end()};
    }

    // Every playlist of the library by name, with how many carry that name.
    std::map<std::string, int> playlistNames() {
        ItunesSdkPlaylistList all;
        int n = 0;
        EXPECT_EQ(itunesSdkPlaylistsGetAll(context, all, n), OKAY);
        std::map<std::string, int> names;
        for (int i = 0; i < n; ++i) {
            std::string name;
            EXPECT_EQ(itunesSdkPlaylistsGetName(context, all[static_cast<size_t>(i)], name, 512),
                      OKAY);
            ++names[name];
        }
        return names;
    }
    PlaylistIds playlistNamed(const std::string& name) {
        int found = 0;
        PlaylistIds ids;
        EXPECT_EQ(itunesSdkPlaylistsFindByName(context, name, found, ids), OKAY);
        EXPECT_EQ(found, 1) << name;
        return ids;
    }
    // The names of the playlists that hold the track, but for the host's own
    // "Music", which holds every song.
    std::set<std::string> playlistsHolding(const TrackIds& track) {
        ItunesSdkPlaylistList list;
        int n = 0;
        EXPECT_EQ(itunesSdkPlaylistsGetAllPlaylistsContainingTheTrack(context, track, list, n),
                  OKAY);
        std::set<std::string> names;
        for (int i = 0; i < n; ++i) {
            const PlaylistIds& ids = list[static_cast<size_t>(i)];
            std::shared_ptr<IITPlaylist> playlist;
            std::shared_ptr<IITUserPlaylist> user;
            ITUserPlaylistSpecialKind kind = ITUserPlaylistSpecialKindNone;
            EXPECT_EQ(itunesSdkGet_IITPlaylistByIDs(context, ids, playlist), OKAY);
            if (playlist && playlist->QueryInterface(user) == S_OK && user &&
                user->get_SpecialKind(kind) == S_OK && kind == ITUserPlaylistSpecialKindMusic)
                continue;
            std::string name;
            EXPECT_EQ(itunesSdkPlaylistsGetName(context, ids, name, 512), OKAY);
            names.insert(name);
        }
        return names;
    }
    std::string parentName(const PlaylistIds& playlist) {
        int hasParent = 0;
        PlaylistIds parent;
        EXPECT_EQ(itunesSdkPlaylistsGetParent(context, playlist, hasParent, parent), OKAY);
        if (hasParent == 0)
            return {};
        std::string name;
        EXPECT_EQ(itunesSdkPlaylistsGetName(context, parent, name, 512), OKAY);
        return name;
    }

    // A one-track disc image of a 2 s tone, inserted as the audio CD.
    void insertToneDisc() {
        std::string bin;
        for (int i = 0; i < 2 * 44100; ++i) {
            const auto sample = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440.0 * i / 44100));
            for (int channel = 0; channel < 2; ++channel) {
                bin += static_cast<char>(sample & 0xff);
                bin += static_cast<char>((sample >> 8) & 0xff);
            }
        }
        bin.resize((bin.size() + 2351) / 2352 * 2352, '\0');
        sandbox.writeFile(sandbox.root() / "disc" / "disc.bin", bin);
        sandbox.writeFile(sandbox.root() / "disc" / "disc.cue",
                          "TITLE \"Live\"\nPERFORMER \"Band\"\nFILE \"disc.bin\" BINARY\n"
                          "  TRACK 01 AUDIO\n    TITLE \"Opener\"\n    INDEX 01 00:00:00\n");
        std::shared_ptr<IITSource> disc;
        std::string reason;
        ASSERT_EQ(
            control->InsertDisc((sandbox.root() / "disc" / "disc.cue").string(), disc, reason),
            S_OK)
            << reason;
    }
};

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An MP3 or an M4A, encoded as AAC or MP3 (both encoders at 256 kbps, as
// the program sets them at start): the signed copy lies beside the
// song under the song's name, the original is untouched, and the copy is
// recorded as a copy.
TEST_F(RunIntegrationTest, ASelectedSongBecomesASignedCopyInEitherFormat) {
    struct Case {
        const char* source;
        int format;
        const char* copyExtension;
    };
    const Case cases[] = {
        {"m4a", CONVERSION_FORMAT_AAC, ".m4a"},
        {"m4a", CONVERSION_FORMAT_MP3, ".mp3"},
        {"mp3", CONVERSION_FORMAT_MP3, ".mp3"},
    };
    hostEncodesAt(256);
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = std::string("Song ") + static_cast<char>('A' + n++);
        SCOPED_TRACE(name + " from " + c.source + " to " + c.copyExtension);
        ASSERT_EQ(itunesZelpSettingsSetConversionFormat(&engine, c.format), OKAY);
        const fs::path folder = music / name;
        const TrackIds song = importedSong(name, c.source, folder);
        const std::string original = pathOf(song);
        const std::string originalBytes = fileBytes(original);
        select({song});
        const int finishedBefore = finished();

        ASSERT_EQ(run(RUN_SELECTED_SONGS), OKAY);
        EXPECT_EQ(finished(), finishedBefore + 1);
        EXPECT_EQ(allIssues(), 0);
        ASSERT_EQ(count(itunesZelp_LastProcessedGetCount), 1) << traceText();
        EXPECT_EQ(count(itunesZelp_LastNotProcessedGetCount), 0);
        const LastProcessedEntry entry = processed(0);
        EXPECT_EQ(entry.action, ACTION_ENHANCE_KEEP);
        const std::string copy = (folder / (name + " iZEL" + c.copyExtension)).string();
        EXPECT_EQ(pathOf(entry.enhancedIds), copy);
        EXPECT_EQ(filesIn(folder), (std::set<std::string>{fs::path(original).filename().string(),
                                                          fs::path(copy).filename().string()}));
        EXPECT_EQ(fileBytes(original), originalBytes);
        int signedCopy = 0, both = 0, checked = 0;
        ASSERT_EQ(itunesZelpGetSongZelStatus(&engine, entry.enhancedIds, signedCopy, both, checked),
                  OKAY);
        EXPECT_EQ(signedCopy, 1);
        int originalSigned = 1;
        ASSERT_EQ(itunesZelpGetSongZelStatus(&engine, song, originalSigned, both, checked), OKAY);
        EXPECT_EQ(originalSigned, 0);
        EXPECT_EQ(libraryPathSet().count(original), 1u);
        EXPECT_EQ(libraryPathSet().count(copy), 1u);
        const std::vector<OperationRow> rows = operations();
        ASSERT_EQ(rows.size(), static_cast<size_t>(n));
        EXPECT_EQ(rows.back().original, original);
        EXPECT_EQ(rows.back().enhanced, copy);
        EXPECT_EQ(rows.back().type, "0");
    }
    expectNoWavLeft();
}

// Replacing without a backup: the original's file and entry are gone, no
// backup is kept or counted, the record names no original, and the enhanced
// track has taken the original's place in its playlist.
TEST_F(RunIntegrationTest, AReplacedSongWithoutBackupLeavesOnlyTheEnhancedVersion) {
    ASSERT_EQ(itunesZelpSettingsSetRemoveOriginal(&engine, 1), OKAY);
    ASSERT_EQ(itunesZelpSettingsSetBackupBeforeReplace(&engine, 0), OKAY);
    const TrackIds song = importedSong("Gone");
    const std::string original = pathOf(song);
    const PlaylistIds road = createPlaylist("Road");
    ASSERT_EQ(itunesSdkPlaylistsAddTrack(context, road, song), OKAY);
    select({song});

    ASSERT_EQ(run(RUN_SELECTED_SONGS), OKAY);
    EXPECT_EQ(finished(), 1);
    EXPECT_EQ(allIssues(), 0);
    ASSERT_EQ(count(itunesZelp_LastProcessedGetCount), 1) << traceText();
    const LastProcessedEntry entry = processed(0);
    EXPECT_EQ(entry.action, ACTION_ENHANCE_REPLACE);
    const std::string copy = at("Gone iZEL.m4a");
    EXPECT_EQ(pathOf(entry.enhancedIds), copy);
    EXPECT_EQ(filesIn(music), std::set<std::string>{"Gone iZEL.m4a"});
    EXPECT_EQ(libraryPathSet(), std::multiset<std::string>{copy});
    int backups = -1;
    ASSERT_EQ(itunesZelpOperationsCountBackups(&engine, backups), OKAY);
    EXPECT_EQ(backups, 0);
    const std::vector<OperationRow> rows = operations();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].original, "");
    EXPECT_EQ(rows[0].enhanced, copy);
    EXPECT_EQ(rows[0].type, "1");
    EXPECT_EQ(playlistsHolding(entry.enhancedIds), std::set<std::string>{"Road"});
    EXPECT_EQ(playlistNames().count("Road - Enhanced"), 0u);
    expectNoWavLeft();
    (void)original;
}

// The playlists of two songs: a copy joins the companion playlist
// "<playlist> - Enhanced", made once, in the same folder as the playlist; a
// replacement joins the playlist itself. Smart playlists get no companion
// and are not written to.
TEST_F(RunIntegrationTest, TheEnhancedTracksFollowTheSongsPlaylists) {
    struct Case {
        const char* what;
        int replace;
    };
    const Case cases[] = {{"copies", 0}, {"replacements", 1}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++n;
        ASSERT_EQ(itunesZelpSettingsSetRemoveOriginal(&engine, c.replace), OKAY);
        ASSERT_EQ(itunesZelpSettingsSetBackupBeforeReplace(&engine, 1), OKAY);
        const std::string suffix = std::to_string(n);
        const PlaylistIds trips = createFolder("Trips " + suffix);
        const PlaylistIds road = createPlaylist("Road " + suffix);
        ASSERT_EQ(itunesSdkPlaylistsSetParent(context, road, trips), OKAY);
        const PlaylistIds top = createPlaylist("Top " + suffix);
        // Holds every song of its album, the enhanced ones too.
        createSmart("Smart " + suffix, "album is Record " + suffix);
        std::vector<TrackIds> songs;
        for (const char* name : {"First", "Second"}) {
            const std::string songName = name + std::string(" ") + suffix;
            songs.push_back(importedSong(songName, "mp3", music / suffix));
            std::shared_ptr<IITTrack> track = trackOf(songs.back());
            ASSERT_EQ(track->put_Album("Record " + suffix), S_OK);
            ASSERT_EQ(itunesSdkPlaylistsAddTrack(context, road, songs.back()), OKAY);
        }
        ASSERT_EQ(itunesSdkPlaylistsAddTrack(context, top, songs[0]), OKAY);
        select(songs);
        ASSERT_EQ(playlistsHolding(songs[0]),
                  (std::set<std::string>{"Road " + suffix, "Top " + suffix, "Smart " + suffix}));

        ASSERT_EQ(run(RUN_SELECTED_SONGS), OKAY);
        ASSERT_EQ(count(itunesZelp_LastProcessedGetCount), 2) << traceText();
        const TrackIds first = processed(0).enhancedIds;
        const TrackIds second = processed(1).enhancedIds;
        const std::map<std::string, int> names = playlistNames();
        EXPECT_EQ(names.count("Smart " + suffix + " - Enhanced"), 0u);
        if (c.replace == 0) {
            EXPECT_EQ(names.at("Road " + suffix + " - Enhanced"), 1);
            EXPECT_EQ(parentName(playlistNamed("Road " + suffix + " - Enhanced")),
                      "Trips " + suffix);
            EXPECT_EQ(parentName(playlistNamed("Top " + suffix + " - Enhanced")), "");
            EXPECT_EQ(playlistsHolding(first),
                      (std::set<std::string>{"Road " + suffix + " - Enhanced",
                                             "Top " + suffix + " - Enhanced", "Smart " + suffix}));
            EXPECT_EQ(playlistsHolding(second),
                      (std::set<std::string>{"Road " + suffix + " - Enhanced", "Smart " + suffix}));
            // The originals keep their own playlists.
            EXPECT_EQ(
                playlistsHolding(songs[0]),
                (std::set<std::string>{"Road " + suffix, "Top " + suffix, "Smart " + suffix}));
        } else {
            EXPECT_EQ(names.count("Road " + suffix + " - Enhanced"), 0u);
            EXPECT_EQ(names.count("Top " + suffix + " - Enhanced"), 0u);
            EXPECT_EQ(
                playlistsHolding(first),
                (std::set<std::string>{"Road " + suffix, "Top " + suffix, "Smart " + suffix}));
            EXPECT_EQ(playlistsHolding(second),
                      (std::set<std::string>{"Road " + suffix, "Smart " + suffix}));
        }
    }
    expectNoWavLeft();
}

// Every detail the user gave the song, its artwork and its lyrics are on the
// new track; its comment ends with the enhancement note.
TEST_F(RunIntegrationTest, TheCopyCarriesTheSongsDetailsArtworkAndLyrics) {
    const TrackIds song = importedSong("Ballad");
    {
        std::shared_ptr<IITTrack> track = trackOf(song);
        ASSERT_EQ(track->put_Composer("Writer"), S_OK);
        ASSERT_EQ(track->put_Genre("Folk"), S_OK);
        ASSERT_EQ(track->put_Grouping("Side A"), S_OK);
        std::shared_ptr<IITFileOrCDTrack> file;
        ASSERT_EQ(track->QueryInterface(file), S_OK);
        ASSERT_EQ(file->put_AlbumArtist("The Band"), S_OK);
        ASSERT_EQ(track->put_Comment("Recorded live"), S_OK);
        ASSERT_EQ(file->put_Lyrics("First line\nSecond line"), S_OK);
        ASSERT_EQ(track->put_Year(1999), S_OK);
        ASSERT_EQ(track->put_TrackNumber(3), S_OK);
        ASSERT_EQ(track->put_TrackCount(9), S_OK);
        ASSERT_EQ(track->put_DiscNumber(1), S_OK);
        ASSERT_EQ(track->put_DiscCount(2), S_OK);
        ASSERT_EQ(track->put_Rating(80), S_OK);
        ASSERT_EQ(track->put_BPM(96), S_OK);
        const std::string cover = (sandbox.root() / "cover.jpg").string();
        const std::string make =
            "ffmpeg -nostdin -v error -y -f lavfi -i testsrc=s=96x96 "
            "-frames:v 1 '" +
            cover + "'";
        ASSERT_EQ(std::system(make.c_str()), 0);
        std::shared_ptr<IITArtwork> artwork;
        ASSERT_EQ(track->AddArtworkFromFile(cover, artwork), S_OK);
    }
    select({song});
    fs::create_directories(sandbox.root() / "before");
    fs::create_directories(sandbox.root() / "after");
    SongDetails* before = nullptr;
    SongDetails* after = nullptr;
    ASSERT_EQ(songDetailsCreate(before, 0, nullptr), OKAY);
    ASSERT_EQ(songDetailsCreate(after, 0, nullptr), OKAY);
    ASSERT_EQ(
        itunesSdkGetSongDetails(context, song, (sandbox.root() / "before").string() + "/", before),
        OKAY);
    ASSERT_FALSE(before->artworkFile.empty());

    ASSERT_EQ(run(RUN_SELECTED_SONGS), OKAY);
    ASSERT_EQ(count(itunesZelp_LastProcessedGetCount), 1) << traceText();
    const TrackIds copy = processed(0).enhancedIds;
    ASSERT_EQ(
        itunesSdkGetSongDetails(context, copy, (sandbox.root() / "after").string() + "/", after),
        OKAY);
    EXPECT_EQ(after->name, before->name + " " + kDefaultAppendingTrackNameString);
    for (auto member :
         {&SongDetails::artist, &SongDetails::album, &SongDetails::genre, &SongDetails::grouping,
          &SongDetails::albumArtist, &SongDetails::composer, &SongDetails::lyrics})
        EXPECT_EQ(after->*member, before->*member);
    EXPECT_EQ(after->lyrics, "First line\nSecond line");
    for (auto member : {&SongDetails::year, &SongDetails::trackNumber, &SongDetails::trackCount,
                        &SongDetails::discNumber, &SongDetails::discCount, &SongDetails::rating,
                        &SongDetails::bpm})
        EXPECT_EQ(after->*member, before->*member);
    EXPECT_EQ(after->year, 1999);
    EXPECT_EQ(after->comment, "Recorded live" + itunesZelpCommentSuffix());
    ASSERT_FALSE(after->artworkFile.empty());
    EXPECT_FALSE(fileBytes(before->artworkFile).empty());
    EXPECT_EQ(fileBytes(after->artworkFile), fileBytes(before->artworkFile));
    // The original keeps its own comment.
    std::string comment;
    ASSERT_EQ(trackOf(song)->get_Comment(comment), S_OK);
    EXPECT_EQ(comment, "Recorded live");
    songDetailsDestroy(before);
    songDetailsDestroy(after);
    expectNoWavLeft();
}

// A new track that fails its checks ends the whole run at once: one issue
// 14, one finished message, the track and its file removed, and the next
// song never started. Here the setting asks for 320 kbps while the host
// encodes at 256.
TEST_F(RunIntegrationTest, AFailedCheckEndsTheRunOnceWithTheUnexpectedIssue) {
    ASSERT_EQ(itunesZelpSettingsSetConversionBitWidth(&engine, 320), OKAY);
    const TrackIds first = importedSong("One");
    const TrackIds second = importedSong("Two");
    select({first, second});

    ASSERT_EQ(run(RUN_SELECTED_SONGS), OKAY);
    EXPECT_EQ(issues(ISSUE_UNEXPECTED), 1);
    EXPECT_EQ(allIssues(), 1);
    EXPECT_EQ(finished(), 1);
    EXPECT_EQ(engine.state.load(), STATE_IDLE);
    EXPECT_EQ(count(itunesZelp_LastProcessedGetCount), 0);
    EXPECT_EQ(hostFaults().calls("IiTunes.ConvertTrack2"), 1) << "the second song was started";
    EXPECT_EQ(trace.count("Failed [44]"), 1);
    EXPECT_EQ(libraryPathSet(), (std::multiset<std::string>{at("One.mp3"), at("Two.mp3")}));
    EXPECT_EQ(filesIn(music), (std::set<std::string>{"One.mp3", "Two.mp3"}));
    EXPECT_TRUE(operations().empty());
    expectNoWavLeft();
}

// A disc whose tracks all have their copies says so on the next CD run.
TEST_F(RunIntegrationTest, ASecondRunOfTheSameDiscSaysItIsAlreadyRipped) {
    insertToneDisc();
    ASSERT_EQ(run(RUN_AUDIO_CD), OKAY);
    ASSERT_EQ(count(itunesZelp_LastProcessedGetCount), 1) << traceText();
    const std::string copy = pathOf(processed(0).enhancedIds);
    ASSERT_TRUE(fs::exists(copy));
    const std::multiset<std::string> library = libraryPathSet();

    ASSERT_EQ(run(RUN_AUDIO_CD), OKAY);
    EXPECT_EQ(issues(ISSUE_CD_ALREADY_RIPPED), 1);
    EXPECT_EQ(allIssues(), 1);
    EXPECT_EQ(finished(), 2);
    EXPECT_EQ(engine.state.load(), STATE_IDLE);
    EXPECT_EQ(count(itunesZelp_LastProcessedGetCount), 0);
    EXPECT_EQ(count(itunesZelp_LastNotProcessedGetCount), 0);
    EXPECT_EQ(hostFaults().calls("IiTunes.ConvertTrack2"), 1) << "the track was ripped again";
    EXPECT_EQ(libraryPathSet(), library);
    EXPECT_EQ(operations().size(), 1u);
    EXPECT_TRUE(fs::exists(copy));
    expectNoWavLeft();
}

// Failed conversions of the first of two songs: one failure is retried and
// both songs are enhanced; four give the first song up and the second is
// still enhanced. A failed attempt leaves no stray track or file.
TEST_F(RunIntegrationTest, ASongIsRetriedAndTheNextSongFollowsOneGivenUp) {
    struct Case {
        int failures;
        std::vector<std::string> enhanced;
        bool firstGivenUp;
    };
    const Case cases[] = {
        {1, {"Alpha 1", "Beta 1"}, false},
        {4, {"Beta 4"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.failures) + " failed conversions");
        const std::string suffix = " " + std::to_string(c.failures);
        const fs::path folder = music / std::to_string(c.failures);
        const TrackIds alpha = importedSong("Alpha" + suffix, "mp3", folder);
        const TrackIds beta = importedSong("Beta" + suffix, "mp3", folder);
        select({alpha, beta});
        trace.clear();
        const int finishedBefore = finished();
        hostFaults().failConversions(c.failures);

        ASSERT_EQ(run(RUN_SELECTED_SONGS), OKAY);
        EXPECT_EQ(finished(), finishedBefore + 1);
        EXPECT_EQ(allIssues(), 0);
        EXPECT_EQ(trace.count("!!!!! itunesZelp_ProcessIndividualSong - Failed [24]"), c.failures);
        ASSERT_EQ(count(itunesZelp_LastProcessedGetCount), static_cast<int32_t>(c.enhanced.size()));
        std::set<std::string> expectedFiles = {"Alpha" + suffix + ".mp3", "Beta" + suffix + ".mp3"};
        for (size_t i = 0; i < c.enhanced.size(); ++i) {
            std::string originalTitle, enhancedTitle;
            ASSERT_EQ(itunesZelp_LastProcessedGetTitles(&engine, static_cast<int32_t>(i),
                                                        originalTitle, enhancedTitle),
                      OKAY);
            EXPECT_EQ(originalTitle, c.enhanced[i]);
            expectedFiles.insert(c.enhanced[i] + " iZEL.m4a");
        }
        if (c.firstGivenUp) {
            ASSERT_EQ(count(itunesZelp_LastNotProcessedGetCount), 1);
            int32_t reason = 0;
            std::string title;
            ASSERT_EQ(itunesZelp_LastNotProcessedGetReason(&engine, 0, reason), OKAY);
            ASSERT_EQ(itunesZelp_LastNotProcessedGetTitle(&engine, 0, title), OKAY);
            EXPECT_EQ(reason, ACTION_GIVEN_UP);
            EXPECT_EQ(title, "Alpha" + suffix);
        } else {
            EXPECT_EQ(count(itunesZelp_LastNotProcessedGetCount), 0);
        }
        EXPECT_EQ(filesIn(folder), expectedFiles);
        std::multiset<std::string> library;
        for (const std::string& name : expectedFiles)
            library.insert((folder / name).string());
        std::multiset<std::string> inFolder;
        for (const std::string& path : libraryPaths(context))
            if (fs::path(path).parent_path() == folder)
                inFolder.insert(path);
        EXPECT_EQ(inFolder, library);
    }
    expectNoWavLeft();
}

// Disk space is planned per file system before any song: one that falls
// short of its songs' needs and the installation's reserve ends the run with
// issue 13 before anything is touched, whichever file system it is. The
// reserve comes from the installation's free-space threshold.
TEST_F(RunIntegrationTest, DiskSpaceShortOnOneFileSystemEndsTheRunBeforeAnySong) {
    struct Case {
        const char* what;
        uint64_t freeOnA, freeOnB;
        const char* thresholdMegabytes;
    };
    constexpr uint64_t kPlenty = 1ull << 40;
    constexpr uint64_t kMegabyte = 1ull << 20;
    const Case cases[] = {
        {"the first file system is short", 1 * kMegabyte, kPlenty, "500"},
        {"the second file system is short", kPlenty, 1 * kMegabyte, "500"},
        {"the second has room for its song but not the reserve", kPlenty, 400 * kMegabyte, "500"},
        {"a reserve larger than any disk", kPlenty, kPlenty, "2000000"},
    };
    const TrackIds first = importedSong("Left", "mp3", music / "a");
    const TrackIds second = importedSong("Right", "mp3", music / "b");
    select({first, second});
    const std::multiset<std::string> library = libraryPathSet();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::set<std::string> asked;
        DiskSpaceQueries queries;
        queries.driveOfPath = [&](const std::string& path, std::string& root) {
            root = path.find("/music/a/") != std::string::npos ? "/a/" : "/b/";
            return OKAY;
        };
        queries.diskInfo = [&](const std::string& root, uint64_t& total, uint64_t& free) {
            asked.insert(root);
            total = 2 * kPlenty;
            free = root == "/a/" ? c.freeOnA : c.freeOnB;
            return OKAY;
        };
        ASSERT_EQ(itunesZelpSettingsWriteValue(SETTINGS_KEY_FREE_SPACE_THRESHOLD, "",
                                               c.thresholdMegabytes),
                  OKAY);
        const int issuesBefore = issues(ISSUE_DISK_SPACE);
        const int finishedBefore = finished();
        itunesZelpSetDiskSpaceQueriesForTest(&queries);
        const int result = run(RUN_SELECTED_SONGS);
        itunesZelpSetDiskSpaceQueriesForTest(nullptr);

        ASSERT_EQ(result, OKAY);
        EXPECT_EQ(issues(ISSUE_DISK_SPACE), issuesBefore + 1);
        EXPECT_EQ(finished(), finishedBefore + 1);
        EXPECT_EQ(asked, (std::set<std::string>{"/a/", "/b/"}));
        EXPECT_EQ(count(itunesZelp_LastProcessedGetCount), 0);
        EXPECT_EQ(hostFaults().calls("IiTunes.ConvertTrack2"), 0);
        EXPECT_EQ(libraryPathSet(), library);
    }
    EXPECT_EQ(allIssues(), static_cast<int>(std::size(cases)));
    EXPECT_EQ(filesIn(music / "a"), std::set<std::string>{"Left.mp3"});
    EXPECT_EQ(filesIn(music / "b"), std::set<std::string>{"Right.mp3"});
    EXPECT_TRUE(operations().empty());
    expectNoWavLeft();
}

// A real full disk: a small tmpfs as the temporary folder, where the run's
// work folder lives. Needs root (CI runs as root).
class SmallTmpfs {
  public:
    SmallTmpfs(const fs::path& at, const char* size) : at_(at) {
        fs::create_directories(at);
        const std::string options = std::string("size=") + size;
        mounted_ =
            ::getuid() == 0 && ::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallTmpfs() {
        if (mounted_)
            ::umount2(at_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    // Writes a file until the file system is full.
    void fill() const {
        std::FILE* f = std::fopen((at_ / "filler").c_str(), "wb");
        const std::string block(4096, 'x');
        while (f != nullptr && std::fwrite(block.data(), 1, block.size(), f) == block.size() &&
               std::fflush(f) == 0) {
        }
        if (f != nullptr)
            std::fclose(f);
    }

  private:
    fs::path at_;
    bool mounted_ = false;
};

// A temporary folder too small for the song's WAV is refused before any
// song is touched, and one that fills once the run has begun ends it at the
// first failed attempt: either way the disk-space message names the work
// folder, no attempt is retried, the song stays as it was, no WAV is left
// in the library or on disk, and it takes seconds.
TEST_F(RunIntegrationTest, AFullTemporaryFolderEndsTheRunAtOnceWithTheDiskSpaceMessage) {
    const fs::path temp = sandbox.root() / "tmp";
    struct Case {
        const char* what;
        bool fillDuringRun;
        int attempts;  // conversions to WAV asked for
    };
    const Case cases[] = {{"full before the run", false, 0}, {"filled during the run", true, 1}};
    ASSERT_EQ(itunesZelpSettingsWriteValue(SETTINGS_KEY_FREE_SPACE_THRESHOLD, "", "0"), OKAY);
    const TrackIds song = importedSong("Roomless");
    const std::multiset<std::string> library = libraryPathSet();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A 2 s song's WAV is 345 KiB: 1 MiB takes it, 64 KiB does not.
        const SmallTmpfs tmpfs(temp, c.fillDuringRun ? "1m" : "64k");
        if (!tmpfs.mounted())
            GTEST_SKIP() << "a small tmpfs needs root and mount rights";
        select({song});
        std::vector<std::string> named;
        window.onParams = [&](uint32_t message, uintptr_t code, intptr_t text) {
            if (message == engine.issueErrorMessage && code == ISSUE_DISK_SPACE && text != 0)
                named.push_back(*reinterpret_cast<const std::string*>(text));
        };
        engine.traceOn = &trace;
        trace.onLine = [&](const std::string& line) {
            if (c.fillDuringRun && line.find("Starting Loop for") != std::string::npos)
                tmpfs.fill();
        };
        hostFaults().reset();
        const auto started = std::chrono::steady_clock::now();
        const int result = run(RUN_SELECTED_SONGS);
        const auto took = std::chrono::steady_clock::now() - started;
        trace.onLine = nullptr;
        window.onParams = nullptr;

        ASSERT_EQ(result, OKAY);
        EXPECT_LT(took, std::chrono::seconds(20));
        ASSERT_EQ(named.size(), 1u);
        EXPECT_EQ(named[0].rfind(temp.string() + "/iZEL-work-", 0), 0u) << named[0];
        EXPECT_EQ(hostFaults().calls("IiTunes.ConvertTrack2"), c.attempts);
        EXPECT_EQ(trace.count("****** itunesZelp_ProcessTasks: Retry: 1"), 0);
        EXPECT_EQ(count(itunesZelp_LastProcessedGetCount), 0);
        EXPECT_EQ(libraryPathSet(), library);
        EXPECT_EQ(filesIn(music), std::set<std::string>{"Roomless.mp3"});
        expectNoWavLeft();
    }
}

// A song whose copy's file name would be longer than its folder's file
// system takes fails the same way on every attempt: after the first, the
// song is given up with a message naming the name and the reason, and the
// run goes on with the next song.
TEST_F(RunIntegrationTest, ASongWhoseCopysFileNameIsTooLongIsGivenUpAfterOneAttempt) {
    const std::string base(250, 'L');  // "<base>.mp3" fits, "<base> iZEL.m4a" does not
    const TrackIds longSong =
        importMade((music / (base + ".mp3")).string(),
                   "-f lavfi -i 'sine=f=330:d=2' -ac 2 -ar 44100 -c:a libmp3lame -b:a 256k "
                   "-metadata title=Long -metadata artist=Band -metadata album=Record");
    const TrackIds next = importedSong("Next");
    select({longSong, next});
    std::vector<std::string> named;
    window.onParams = [&](uint32_t message, uintptr_t code, intptr_t text) {
        if (message == engine.issueErrorMessage && code == ISSUE_CANNOT_PROCESS && text != 0)
            named.push_back(*reinterpret_cast<const std::string*>(text));
    };
    trace.clear();

    ASSERT_EQ(run(RUN_SELECTED_SONGS), OKAY);
    window.onParams = nullptr;
    EXPECT_EQ(named,
              std::vector<std::string>{(music / base).string() + " iZEL.m4a (File name too long)"});
    EXPECT_EQ(allIssues(), 1);
    EXPECT_EQ(trace.count("****** itunesZelp_ProcessTasks: Retry: 1"), 0);
    ASSERT_EQ(count(itunesZelp_LastNotProcessedGetCount), 1);
    std::string title;
    ASSERT_EQ(itunesZelp_LastNotProcessedGetTitle(&engine, 0, title), OKAY);
    EXPECT_EQ(title, "Long");
    EXPECT_EQ(count(itunesZelp_LastProcessedGetCount), 1);
    EXPECT_EQ(filesIn(music), (std::set<std::string>{base + ".mp3", "Next.mp3", "Next iZEL.m4a"}));
    expectNoWavLeft();
}

// A stop while the song's WAV is being enhanced ends the pass before its
// next block: the attempt is cleaned up as for any stop (no failure, no
// retry), nothing of the WAV or the pass's output is left, the song is as
// it was.
TEST_F(RunIntegrationTest, AStopDuringTheEnhancementPassEndsItAtOnce) {
    const TrackIds song = importedSong("Halted");
    const std::multiset<std::string> library = libraryPathSet();
    select({song});
    trace.clear();
    engine.traceOn = &trace;
    trace.onLine = [&](const std::string& line) {
        if (line.find("Calling itunesZelpProcess_EnhanceSong") != std::string::npos)
            engine.stopRequested.store(1);
    };
    hostFaults().reset();
    const int result = run(RUN_SELECTED_SONGS);
    trace.onLine = nullptr;
    engine.stopRequested.store(0);

    ASSERT_EQ(result, OKAY);
    EXPECT_EQ(trace.count("           processWavProcess() stopped [itunesZelpProcess_EnhanceSong]"),
              1);
    EXPECT_EQ(trace.count("!!!!! itunesZelp_ProcessIndividualSong - Failed [32]"), 0);
    EXPECT_EQ(trace.count("****** itunesZelp_ProcessTasks: Retry: 1"), 0);
    EXPECT_EQ(hostFaults().calls("IiTunes.ConvertTrack2"), 1);  // the WAV only
    EXPECT_EQ(count(itunesZelp_LastProcessedGetCount), 0);
    EXPECT_EQ(libraryPathSet(), library);
    EXPECT_EQ(filesIn(music), std::set<std::string>{"Halted.mp3"});
    expectNoWavLeft();
}

// A copy made at 256 kbps is replaced by a run at 320: the bit-rate change
// rewrites the host's encoder preferences and restarts it, the song's
// decision becomes "replace the older copy", and afterwards only the new
// copy is left, in the companion playlist, recorded as a replacement that
// names no backup.
TEST_F(RunIntegrationTest, ARunAt320ReplacesTheCopyMadeAt256) {
    const TrackIds song = importedSong("Anthem");
    const PlaylistIds road = createPlaylist("Road");
    ASSERT_EQ(itunesSdkPlaylistsAddTrack(context, road, song), OKAY);
    select({song});
    ASSERT_EQ(run(RUN_SELECTED_SONGS), OKAY);
    ASSERT_EQ(count(itunesZelp_LastProcessedGetCount), 1) << traceText();
    const TrackIds olderCopy = processed(0).enhancedIds;
    const std::string olderPath = pathOf(olderCopy);
    int bitRate = 0, sampleRate = 0;
    ASSERT_EQ(itunesSdkGetSongFormat(context, olderCopy, bitRate, sampleRate), OKAY);
    ASSERT_EQ(bitRate, 256);

    // The host's encoders move to 320 kbps (the engine's preferences edit).
    engine.patchPreferences = 1;
    int changed = 0;
    ASSERT_EQ(itunesZelpChangeBitRate(&engine, 320, changed), OKAY);
    ASSERT_EQ(changed, 1);
    ASSERT_EQ(context->application()->QueryInterface(control), S_OK);
    int action = 0;
    TrackIds matched;
    ASSERT_EQ(itunesZelpProcess_DetermineProcessingAction(&engine, song, 0, " / iZEL", 320,
                                                          CONVERSION_FORMAT_AAC, action, matched),
              OKAY);
    ASSERT_EQ(action, ACTION_REPLACE_ENHANCED_COPY);
    ASSERT_EQ(matched, olderCopy);
    select({song});

    ASSERT_EQ(run(RUN_SELECTED_SONGS), OKAY);
    EXPECT_EQ(allIssues(), 0);
    EXPECT_EQ(finished(), 2);
    ASSERT_EQ(count(itunesZelp_LastProcessedGetCount), 1) << traceText();
    const LastProcessedEntry entry = processed(0);
    EXPECT_EQ(entry.action, ACTION_REPLACE_ENHANCED_COPY);
    const std::string newPath = pathOf(entry.enhancedIds);
    ASSERT_EQ(itunesSdkGetSongFormat(context, entry.enhancedIds, bitRate, sampleRate), OKAY);
    EXPECT_EQ(bitRate, 320);
    EXPECT_EQ(pathOf(olderCopy), "") << "the older copy is still in the library";
    EXPECT_EQ(libraryPathSet(), (std::multiset<std::string>{at("Anthem.mp3"), newPath}));
    EXPECT_EQ(filesIn(music),
              (std::set<std::string>{"Anthem.mp3", fs::path(newPath).filename().string()}));
    if (newPath != olderPath) {
        EXPECT_FALSE(fs::exists(olderPath));
    }
    EXPECT_EQ(playlistsHolding(entry.enhancedIds), std::set<std::string>{"Road - Enhanced"});
    EXPECT_EQ(playlistsHolding(song), std::set<std::string>{"Road"});
    const std::vector<OperationRow> rows = operations();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].original, "");
    EXPECT_EQ(rows[1].enhanced, newPath);
    EXPECT_EQ(rows[1].type, "1");
    int backups = -1;
    ASSERT_EQ(itunesZelpOperationsCountBackups(&engine, backups), OKAY);
    EXPECT_EQ(backups, 0);
    // Now the song has its copy with these settings.
    ASSERT_EQ(itunesZelpProcess_DetermineProcessingAction(&engine, song, 0, " / iZEL", 320,
                                                          CONVERSION_FORMAT_AAC, action, matched),
              OKAY);
    EXPECT_EQ(action, ACTION_SAME_COPY_EXISTS);
    expectNoWavLeft();
}

// A song whose file disappears after the run's list was made is given up
// with its title, its library entry left alone; the other song is enhanced.
TEST_F(RunIntegrationTest, ASongWhoseFileVanishesMidRunIsGivenUpAndNothingIsLost) {
    const TrackIds kept = importedSong("Kept");
    const TrackIds vanishing = importedSong("Vanishing");
    select({kept, vanishing});
    const std::string vanishingPath = pathOf(vanishing);
    engine.traceOn = &trace;
    trace.onLine = [&](const std::string& line) {
        if (line.find("****** itunesZelp_ProcessTasks - Processing Song 1 of 2") !=
            std::string::npos)
            fs::remove(vanishingPath);
    };
    const int result = run(RUN_SELECTED_SONGS);
    trace.onLine = nullptr;

    ASSERT_EQ(result, OKAY);
    EXPECT_EQ(finished(), 1);
    EXPECT_EQ(allIssues(), 0);
    ASSERT_EQ(count(itunesZelp_LastProcessedGetCount), 1);
    EXPECT_EQ(pathOf(processed(0).enhancedIds), at("Kept iZEL.m4a"));
    ASSERT_EQ(count(itunesZelp_LastNotProcessedGetCount), 1);
    int32_t reason = 0;
    std::string title;
    ASSERT_EQ(itunesZelp_LastNotProcessedGetReason(&engine, 0, reason), OKAY);
    ASSERT_EQ(itunesZelp_LastNotProcessedGetTitle(&engine, 0, title), OKAY);
    EXPECT_EQ(reason, ACTION_GIVEN_UP);
    EXPECT_EQ(title, "Vanishing");
    EXPECT_EQ(
        trace.count("      itunesZelp_ExecThreadedProcessTasks: " + vanishingPath + " is missing"),
        4);
    EXPECT_EQ(libraryPathSet(),
              (std::multiset<std::string>{at("Kept.mp3"), vanishingPath, at("Kept iZEL.m4a")}));
    EXPECT_EQ(filesIn(music), (std::set<std::string>{"Kept.mp3", "Kept iZEL.m4a"}));
    EXPECT_EQ(operations().size(), 1u);
    expectNoWavLeft();
}

// A song whose file disappears while its WAV is being enhanced still gets
// its enhanced version, which is then all there is of it: kept as a copy,
// or as the replacement; when the original cannot be moved to its backup
// name the user is told and the enhanced track stays in the library.
TEST_F(RunIntegrationTest, ASongWhoseFileVanishesDuringItsWorkKeepsItsEnhancedVersion) {
    struct Case {
        const char* what;
        int replace, backup;
        int32_t action;         // what the run reports it did
        const char* operation;  // the record's type; null: not asserted
        int replaceIssues;
    };
    const Case cases[] = {
        {"a copy", 0, 0, ACTION_ENHANCE_KEEP, "0", 0},
        {"a replacement", 1, 0, ACTION_ENHANCE_REPLACE, "1", 0},
        // The backup cannot be made (the file is gone): the enhanced track
        // is the song's only version, recorded as a replacement without a
        // backup, and the user hears that the file could not be replaced.
        {"a replacement with backup", 1, 1, ACTION_ENHANCE_REPLACE, "1", 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(itunesZelpSettingsSetRemoveOriginal(&engine, c.replace), OKAY);
        ASSERT_EQ(itunesZelpSettingsSetBackupBeforeReplace(&engine, c.backup), OKAY);
        const std::string name = "Late " + std::to_string(++n);
        const fs::path folder = music / name;
        const TrackIds song = importedSong(name, "mp3", folder);
        const std::string path = pathOf(song);
        select({song});
        const size_t rowsBefore = operations().size();
        const int replaceIssuesBefore = issues(ISSUE_REPLACE_SONG_FILE);
        engine.traceOn = &trace;
        trace.onLine = [&](const std::string& line) {
            if (line.find("Calling itunesZelpProcess_EnhanceSong(") != std::string::npos)
                fs::remove(path);
        };
        const int result = run(RUN_SELECTED_SONGS);
        trace.onLine = nullptr;
        engine.traceOn = nullptr;

        ASSERT_EQ(result, OKAY);
        EXPECT_EQ(finished(), n);
        EXPECT_EQ(issues(ISSUE_REPLACE_SONG_FILE) - replaceIssuesBefore, c.replaceIssues);
        EXPECT_EQ(issues(ISSUE_UNEXPECTED), 0);
        ASSERT_EQ(count(itunesZelp_LastProcessedGetCount), 1) << traceText();
        EXPECT_EQ(processed(0).action, c.action);
        const std::string copy = (folder / (name + " iZEL.m4a")).string();
        EXPECT_EQ(pathOf(processed(0).enhancedIds), copy);
        EXPECT_EQ(filesIn(folder), std::set<std::string>{name + " iZEL.m4a"});
        const std::vector<OperationRow> rows = operations();
        if (c.operation != nullptr) {
            ASSERT_EQ(rows.size(), rowsBefore + 1);
            EXPECT_EQ(rows.back().enhanced, copy);
            EXPECT_EQ(rows.back().type, c.operation);
        }
        // The original's entry stays only for a copy (the user removes it).
        EXPECT_EQ(libraryPathSet().count(path), c.replace == 0 ? 1u : 0u);
        EXPECT_EQ(libraryPathSet().count(copy), 1u);
    }
    int backups = -1;
    ASSERT_EQ(itunesZelpOperationsCountBackups(&engine, backups), OKAY);
    EXPECT_EQ(backups, 0);
    expectNoWavLeft();
}

// A host that answers "busy" to a call for a while is waited for; the run
// completes as if nothing happened, or after one more attempt when the host
// stays busy for longer than the bridge waits.
TEST_F(RunIntegrationTest, AHostThatAnswersBusyForAWhileStillCompletes) {
    struct Case {
        const char* fault;     // the host's method, or a method of every kind of object
        int busyAnswers;       // 100 answers are as long as the bridge waits
        const char* retrying;  // the bridge's line for each busy answer
        int failedAttempts;
    };
    const Case cases[] = {
        // Decoding the song.
        {"IiTunes.ConvertTrack2", 30, "itunesSdk_IiTunes_ConvertTrack2: Retrying for", 0},
        // Encoding the enhanced WAV.
        {"IiTunes.ConvertFile2", 30, "itunesSdk_IiTunes_ConvertFile2: Retrying for", 0},
        // Every look-up of a track or playlist.
        {"GetITObjectByID", 30, "itunesSdk_IiTunes_GetITObjectByID: Retrying for", 0},
        // Busy for longer than the bridge waits: the attempt fails, the next
        // one gets through.
        {"IiTunes.ConvertTrack2", 120, "itunesSdk_IiTunes_ConvertTrack2: Retrying for", 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fault) + " busy " + std::to_string(c.busyAnswers) + " times");
        const std::string name = "Patient " + std::to_string(++n);
        const TrackIds song = importedSong(name);
        select({song});
        trace.clear();
        hostFaults().failNext(c.fault, RPC_E_SERVERCALL_RETRYLATER, c.busyAnswers);

        ASSERT_EQ(run(RUN_SELECTED_SONGS), OKAY);
        EXPECT_EQ(trace.count(c.retrying), c.busyAnswers);
        EXPECT_EQ(trace.count("!!!!! itunesZelp_ProcessIndividualSong - Failed ["),
                  c.failedAttempts);
        EXPECT_EQ(finished(), n);
        EXPECT_EQ(allIssues(), 0);
        ASSERT_EQ(count(itunesZelp_LastProcessedGetCount), 1) << traceText();
        EXPECT_EQ(count(itunesZelp_LastNotProcessedGetCount), 0);
        EXPECT_EQ(pathOf(processed(0).enhancedIds), at(name + " iZEL.m4a"));
        EXPECT_EQ(libraryPathSet().count(at(name + " iZEL.m4a")), 1u);
    }
    EXPECT_EQ(operations().size(), std::size(cases));
    EXPECT_EQ(libraryPaths(context).size(), 2 * std::size(cases)) << "a stray track was left";
    expectNoWavLeft();
}

// The copy carries the song's details and pictures in its own file, where
// any player reads them, and stays signed. The song lasts a fraction of a
// second and carries far more picture than audio: with the pictures in both
// files the size check compares like with like, and the song is enhanced.
TEST_F(RunIntegrationTest, TheCopysFileCarriesItsDetailsAndATinySongWithBigPicturesPasses) {
    hostEncodesAt(256);
    std::vector<std::string> pictures;
    for (int i = 0; i < 2; ++i) {
        pictures.push_back((sandbox.root() / ("noise" + std::to_string(i) + ".png")).string());
        const std::string make =
            "ffmpeg -nostdin -v error -y -f lavfi -i "
            "'nullsrc=s=320x320,geq=random(1)*255:random(1)*255:"
            "random(1)*255' -frames:v 1 '" +
            pictures.back() + "'";
        ASSERT_EQ(std::system(make.c_str()), 0);
    }
    int n = 0;
    for (int format : {CONVERSION_FORMAT_MP3, CONVERSION_FORMAT_AAC}) {
        SCOPED_TRACE(format == CONVERSION_FORMAT_MP3 ? "MP3 copy" : "AAC copy");
        ASSERT_EQ(itunesZelpSettingsSetConversionFormat(&engine, format), OKAY);
        const std::string name = "Tiny " + std::to_string(++n);
        const fs::path folder = music / name;
        fs::create_directories(folder);
        const TrackIds song =
            importMade((folder / (name + ".mp3")).string(),
                       "-f lavfi -i 'sine=f=330:d=0.3' -ac 2 -ar 44100 -c:a libmp3lame -b:a 256k "
                       "-metadata title='" +
                           name +
                           "' -metadata artist=Band -metadata album=Record "
                           "-metadata genre=Folk -metadata date=1999 -metadata track=3/9");
        for (const std::string& picture : pictures) {
            std::shared_ptr<IITArtwork> artwork;
            ASSERT_EQ(trackOf(song)->AddArtworkFromFile(picture, artwork), S_OK);
        }
        ASSERT_GT(fs::file_size(pathOf(song)), 400000u);
        select({song});

        ASSERT_EQ(run(RUN_SELECTED_SONGS), OKAY);
        EXPECT_EQ(allIssues(), 0) << traceText();
        ASSERT_EQ(count(itunesZelp_LastProcessedGetCount), 1) << traceText();
        const std::string copy = pathOf(processed(0).enhancedIds);
        const std::string probed = codecOut(
            "ffprobe -v error -show_entries format_tags:stream=codec_type -of "
            "default=noprint_wrappers=1 '" +
            copy + "'");
        for (const char* expected : {"TAG:artist=Band", "TAG:album=Record", "TAG:genre=Folk",
                                     "TAG:track=3", "codec_type=video"})
            EXPECT_NE(probed.find(expected), std::string::npos) << expected << "\n" << probed;
        EXPECT_TRUE(probed.find("TAG:date=1999") != std::string::npos ||
                    probed.find("TAG:TYER=1999") != std::string::npos)
            << probed;
        int signedCopy = 0, both = 0, checked = 0;
        ASSERT_EQ(itunesZelpGetSongZelStatus(&engine, processed(0).enhancedIds, signedCopy, both,
                                             checked),
                  OKAY);
        EXPECT_EQ(signedCopy, 1);
    }
    expectNoWavLeft();
}

// The formats of a Linux library and songs above 44.1 kHz: refused while
// "Enhance other formats" is off, with the setting named for the songs it
// would take; enhanced into 44.1 kHz stereo copies once it is on. A song
// below 64 kbps stays refused either way.
TEST_F(RunIntegrationTest, OtherFormatsAreEnhancedOnlyWithTheirSetting) {
    struct Case {
        const char* file;
        const char* make;
        int actionOff, actionOn;
    };
    const Case cases[] = {
        {"Flac.flac", "-ar 44100 -ac 2 -c:a flac", ACTION_UNSUPPORTED_FORMAT, ACTION_ENHANCE_KEEP},
        {"Opus.opus", "-ar 48000 -ac 2 -c:a libopus -b:a 96k", ACTION_UNSUPPORTED_FORMAT,
         ACTION_ENHANCE_KEEP},
        {"Fortyeight.mp3", "-ar 48000 -ac 2 -c:a libmp3lame -b:a 192k", ACTION_RATE_TOO_HIGH,
         ACTION_ENHANCE_KEEP},
        {"Ninetysix mono.wav", "-ar 96000 -ac 1 -c:a pcm_s16le", ACTION_UNSUPPORTED_FORMAT,
         ACTION_ENHANCE_KEEP},
        {"Thin.opus", "-ar 48000 -ac 2 -c:a libopus -b:a 24k", ACTION_UNSUPPORTED_FORMAT,
         ACTION_RATE_TOO_LOW},
    };
    std::vector<TrackIds> songs;
    for (const Case& c : cases)
        songs.push_back(
            importMade(at(c.file), std::string("-f lavfi -i 'sine=f=330:d=1' ") + c.make +
                                       " -metadata title='" + fs::path(c.file).stem().string() +
                                       "' -metadata artist=Band -metadata album=Record"));
    select(songs);
    auto expectActions = [&](int Case::*action) {
        for (size_t i = 0; i < songs.size(); ++i) {
            std::string title, artist, album;
            int got = 0;
            ASSERT_EQ(
                itunesZelpSelectionGetSong(&engine, static_cast<int>(i), title, artist, album, got),
                OKAY);
            EXPECT_EQ(got, cases[i].*action) << cases[i].file;
        }
    };
    expectActions(&Case::actionOff);
    int wouldTake = 0;
    ASSERT_EQ(itunesZelpSelectionGetOtherFormatsCount(&engine, wouldTake), OKAY);
    EXPECT_EQ(wouldTake, 4);

    ASSERT_EQ(itunesZelpSettingsSetEnhanceOtherFormats(&engine, 1), OKAY);
    engine.resultsChanged.store(1);
    ASSERT_EQ(itunesZelpAnalyseSelection(&engine), OKAY);
    expectActions(&Case::actionOn);
    ASSERT_EQ(itunesZelpSelectionGetOtherFormatsCount(&engine, wouldTake), OKAY);
    EXPECT_EQ(wouldTake, 0);

    ASSERT_EQ(run(RUN_SELECTED_SONGS), OKAY);
    EXPECT_EQ(allIssues(), 0) << traceText();
    ASSERT_EQ(count(itunesZelp_LastProcessedGetCount), 4) << traceText();
    for (size_t i = 0; i < 4; ++i) {
        const std::string copy = pathOf(processed(i).enhancedIds);
        EXPECT_EQ(fs::path(copy).extension(), ".m4a") << copy;
        const std::string probed = codecOut(
            "ffprobe -v error -select_streams a:0 -show_entries stream=sample_rate,channels -of "
            "default=noprint_wrappers=1 '" +
            copy + "'");
        EXPECT_NE(probed.find("sample_rate=44100"), std::string::npos) << copy << probed;
        EXPECT_NE(probed.find("channels=2"), std::string::npos) << copy << probed;
    }
    // The WAV song itself stays; no decoded WAV does.
    for (const auto& entry : fs::recursive_directory_iterator(sandbox.root()))
        if (entry.path().extension() == ".wav") {
            EXPECT_EQ(entry.path().string(), at("Ninetysix mono.wav"));
        }
}

// A lossless original that is replaced always keeps its backup, whatever
// the backup setting says.
TEST_F(RunIntegrationTest, AReplacedLosslessSongKeepsItsBackup) {
    ASSERT_EQ(itunesZelpSettingsSetEnhanceOtherFormats(&engine, 1), OKAY);
    ASSERT_EQ(itunesZelpSettingsSetRemoveOriginal(&engine, 1), OKAY);
    ASSERT_EQ(itunesZelpSettingsSetBackupBeforeReplace(&engine, 0), OKAY);
    const TrackIds song =
        importMade(at("Lossless.flac"),
                   "-f lavfi -i 'sine=f=330:d=1' -ac 2 -ar 44100 -c:a flac -metadata "
                   "title=Lossless -metadata artist=Band -metadata album=Record");
    const std::string originalBytes = fileBytes(at("Lossless.flac"));
    select({song});

    ASSERT_EQ(run(RUN_SELECTED_SONGS), OKAY);
    ASSERT_EQ(count(itunesZelp_LastProcessedGetCount), 1) << traceText();
    EXPECT_EQ(processed(0).action, ACTION_ENHANCE_REPLACE);
    int backups = 0;
    ASSERT_EQ(itunesZelpOperationsCountBackups(&engine, backups), OKAY);
    EXPECT_EQ(backups, 1);
    int kept = 0;
    for (const std::string& name : filesIn(music))
        kept += fileBytes(at(name)) == originalBytes ? 1 : 0;
    EXPECT_EQ(kept, 1) << "the original's bytes are kept once";
}

}  // namespace
