// Whole runs against the real media host and its real codecs: a selected MP3
// becomes a signed, validated AAC copy beside it, recorded in the operations
// store; a song whose conversions keep failing is given up after four
// attempts; a CD run without a disc says so.

#include "engine/process_worker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <thread>

#include "audio/process_wav.h"
#include "engine/fault_points.h"
#include "engine/operations_store.h"
#include "engine/process_decision.h"
#include "engine/process_results.h"
#include "engine/process_run.h"
#include "engine/selection_analysis.h"
#include "engine/settings.h"
#include "engine/song_pipeline.h"
#include "engine/zelp_engine.h"
#include "host/call_layer.h"
#include "host/conversion.h"
#include "host/playlists.h"
#include "host/song_details.h"
#include "host/tracks.h"
#include "platform/status.h"
#include "worker_fixture.h"

namespace fs = std::filesystem;

namespace {

TEST_F(ProcessWorkerTest, ASelectedSongBecomesASignedCopyBesideIt) {
    // AAC at 256 kbps: what the freshly installed host's AAC encoder makes.
    ASSERT_EQ(itunesZelpSettingsSetConversionFormat(&engine, CONVERSION_FORMAT_AAC), OKAY);
    const TrackIds song = selectedMp3("Tune");
    engine.runKind.store(RUN_SELECTED_SONGS);
    ASSERT_EQ(itunesZelp_ProcessTasks(&engine), OKAY);
    EXPECT_EQ(engine.state.load(), STATE_IDLE);
    EXPECT_EQ(window.count(engine.processingFinishedMessage), 1);
    ASSERT_EQ(count(itunesZelp_LastProcessedGetCount), 1) << traceText();
    EXPECT_EQ(count(itunesZelp_LastNotProcessedGetCount), 0);

    std::string original, enhanced;
    ASSERT_EQ(itunesZelp_LastProcessedGetFullpaths(&engine, 0, original, enhanced), OKAY);
    EXPECT_EQ(original, (music / "Tune.mp3").string());
    EXPECT_EQ(enhanced, (music / "Tune iZEL.m4a").string());
    EXPECT_TRUE(fs::exists(enhanced));
    // The copy is signed, and the original is kept and untouched.
    int action = 0;
    TrackIds matched;
    ASSERT_EQ(itunesZelpProcess_DetermineProcessingAction(&engine, song, 0, " / iZEL", 256,
                                                          CONVERSION_FORMAT_AAC, action, matched),
              OKAY);
    EXPECT_EQ(action, 8);  // an enhanced copy with these settings exists
    ASSERT_EQ(itunesZelpSqlite_exec(&engine, "SELECT * FROM operations", 1), OKAY);
    EXPECT_EQ(engine.operations.results().rowCount, 1);
    // No WAV is left in the host's media folder or the work folder.
    for (const auto& entry : fs::recursive_directory_iterator(sandbox.root()))
        EXPECT_NE(entry.path().extension(), ".wav") << entry.path();
}

// A run of the selected songs enhances only analysed songs the host still
// has selected: with the selection emptied since the last analysis (and
// nothing playing) it enhances nothing; with one of two songs unselected,
// only the other.
TEST_F(ProcessWorkerTest, ARunEnhancesOnlySongsStillSelected) {
    ASSERT_EQ(itunesZelpSettingsSetConversionFormat(&engine, CONVERSION_FORMAT_AAC), OKAY);
    selectedMp3("Gone");
    ASSERT_EQ(control->SetSelection({}), S_OK);
    engine.runKind.store(RUN_SELECTED_SONGS);
    ASSERT_EQ(itunesZelp_ProcessTasks(&engine), OKAY);
    EXPECT_EQ(engine.songCount.load(), 0);
    EXPECT_EQ(count(itunesZelp_LastProcessedGetCount), 0);

    std::shared_ptr<IITTrack> keptTrack, dropped;
    ASSERT_EQ(itunesSdkGet_ITrackByIDs(context, selectedMp3("Kept"), keptTrack), OKAY);
    ASSERT_EQ(itunesSdkGet_ITrackByIDs(context, selectedMp3("Dropped"), dropped), OKAY);
    ASSERT_EQ(control->SetSelection({keptTrack, dropped}), S_OK);
    ASSERT_EQ(itunesZelpAnalyseSelection(&engine), OKAY);
    ASSERT_EQ(control->SetSelection({keptTrack}), S_OK);
    ASSERT_EQ(itunesZelp_ProcessTasks(&engine), OKAY);
    EXPECT_EQ(engine.songCount.load(), 1);
    ASSERT_EQ(count(itunesZelp_LastProcessedGetCount), 1) << traceText();
    std::string original, enhanced;
    ASSERT_EQ(itunesZelp_LastProcessedGetFullpaths(&engine, 0, original, enhanced), OKAY);
    EXPECT_EQ(original, (music / "Kept.mp3").string());
}

TEST_F(ProcessWorkerTest, ASongThatKeepsFailingIsGivenUpAfterFourAttempts) {
    selectedMp3("Stubborn");
    hostFaults().failConversions(4);
    engine.runKind.store(RUN_SELECTED_SONGS);
    ASSERT_EQ(itunesZelp_ProcessTasks(&engine), OKAY);
    EXPECT_EQ(window.count(engine.processingFinishedMessage), 1);
    EXPECT_EQ(count(itunesZelp_LastProcessedGetCount), 0);
    ASSERT_EQ(count(itunesZelp_LastNotProcessedGetCount), 1);
    int32_t reason = 0;
    ASSERT_EQ(itunesZelp_LastNotProcessedGetReason(&engine, 0, reason), OKAY);
    EXPECT_EQ(reason, 13);
    EXPECT_EQ(trace.count("****** itunesZelp_ProcessTasks: Retry: "), 0);  // trace log is off
    EXPECT_EQ(trace.count("!!!!! itunesZelp_ProcessIndividualSong - Failed [24]"), 4);
    EXPECT_TRUE(fs::exists(music / "Stubborn.mp3"));
}

TEST_F(ProcessWorkerTest, AReplacedSongIsKeptUnderItsBackupName) {
    ASSERT_EQ(itunesZelpSettingsSetConversionFormat(&engine, CONVERSION_FORMAT_AAC), OKAY);
    ASSERT_EQ(itunesZelpSettingsSetRemoveOriginal(&engine, 1), OKAY);
    ASSERT_EQ(itunesZelpSettingsSetBackupBeforeReplace(&engine, 1), OKAY);
    const TrackIds song = selectedMp3("Old");
    engine.runKind.store(RUN_SELECTED_SONGS);
    ASSERT_EQ(itunesZelp_ProcessTasks(&engine), OKAY);
    ASSERT_EQ(count(itunesZelp_LastProcessedGetCount), 1);
    EXPECT_FALSE(fs::exists(music / "Old.mp3"));
    EXPECT_TRUE(fs::exists(music / "Old.mp3b"));
    EXPECT_TRUE(fs::exists(music / "Old iZEL.m4a"));
    std::string path;
    int found = 1;
    ASSERT_EQ(itunesSdkGetFullpathFromIDs(context, song, path, found), OKAY);
    EXPECT_EQ(found, 0);  // the original left the library
    int backups = 0;
    ASSERT_EQ(itunesZelpOperationsCountBackups(&engine, backups), OKAY);
    EXPECT_EQ(backups, 1);
    ASSERT_EQ(itunesZelpSqlite_exec(&engine, "SELECT * FROM operations", 1), OKAY);
    ASSERT_EQ(engine.operations.results().rowCount, 1);
    EXPECT_EQ(engine.operations.results().columns[0][0], (music / "Old.mp3b").string());
    EXPECT_EQ(engine.operations.results().columns[2][0], "1");
}

TEST_F(ProcessWorkerTest, ACdTrackIsRippedEnhancedAndNeverReplaced) {
    // A one-track disc image of a tone.
    std::string bin;
    for (int i = 0; i < 2 * 44100; ++i) {
        const auto sample = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440.0 * i / 44100));
        for (int channel = 0; channel < 2; ++channel) {
            bin += static_cast<char>(sample & 0xff);
            bin += static_cast<char>((sample >> 8) & 0xff);
        }
    }
    bin.resize((bin.size() + 2351) / 2352 * 2352, '\0');
    sandbox.writeFile(music / "disc.bin", bin);
    sandbox.writeFile(music / "disc.cue",
                      "TITLE \"Live\"\nPERFORMER \"Band\"\nFILE \"disc.bin\" BINARY\n"
                      "  TRACK 01 AUDIO\n    TITLE \"Opener\"\n    INDEX 01 00:00:00\n");
    std::shared_ptr<IITSource> disc;
    std::string reason;
    ASSERT_EQ(control->InsertDisc((music / "disc.cue").string(), disc, reason), S_OK) << reason;

    ASSERT_EQ(itunesZelpSettingsSetConversionFormat(&engine, CONVERSION_FORMAT_AAC), OKAY);
    ASSERT_EQ(itunesZelpSettingsSetRemoveOriginal(&engine, 1), OKAY);
    engine.runKind.store(RUN_AUDIO_CD);
    engine.traceOn = &trace;
    ASSERT_EQ(itunesZelp_ProcessTasks(&engine), OKAY);
    ASSERT_EQ(count(itunesZelp_LastProcessedGetCount), 1) << traceText();
    std::string original, enhanced;
    ASSERT_EQ(itunesZelp_LastProcessedGetFullpaths(&engine, 0, original, enhanced), OKAY);
    EXPECT_EQ(fs::path(original).extension(), ".cda");
    EXPECT_TRUE(fs::exists(original));  // the disc's track is never replaced
    EXPECT_EQ(fs::path(enhanced).filename(), "Opener iZEL.m4a");
    EXPECT_TRUE(fs::exists(enhanced));
    ASSERT_EQ(itunesZelpSqlite_exec(&engine, "SELECT * FROM operations", 1), OKAY);
    ASSERT_EQ(engine.operations.results().rowCount, 1);
    EXPECT_EQ(engine.operations.results().columns[2][0], "0");  // recorded as a copy

    // The copy stays when the disc goes out; a second run finds nothing left.
    ASSERT_EQ(control->DetachSource(disc), S_OK);
    EXPECT_TRUE(fs::exists(enhanced));
}

TEST_F(ProcessWorkerTest, ACdRunWithoutADiscSaysSoAndFinishes) {
    engine.runKind.store(RUN_AUDIO_CD);
    ASSERT_EQ(itunesZelp_ProcessTasks(&engine), OKAY);
    EXPECT_EQ(window.count(engine.issueErrorMessage), 1);
    EXPECT_EQ(window.count(engine.processingFinishedMessage), 1);
    EXPECT_EQ(engine.state.load(), STATE_IDLE);
}

TEST_F(ProcessWorkerTest, AStartedRunEndsWithTheFinishedMessage) {
    engine.runKind.store(RUN_ENTIRE_LIBRARY);  // an empty library: nothing to do
    ASSERT_EQ(itunesZelpProcessStart(&engine, RUN_ENTIRE_LIBRARY), OKAY);
    ASSERT_TRUE(window.waitFor(engine.processingFinishedMessage, 1));
    EXPECT_EQ(engine.runKind.load(), RUN_ENTIRE_LIBRARY);
    for (int i = 0; i < 200 && engine.state.load() != STATE_IDLE; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(engine.state.load(), STATE_IDLE);
}

// Once the original has left the library, a failure to back it up, delete
// it or record the replacement never leaves the song in neither version,
// never loses a file, never leaves a backup the store does not list, and
// always tells the window.
TEST_F(ProcessWorkerTest, AFailedReplacementNeverLosesTheSong) {
    struct Case {
        const char* what;
        int32_t action;
        int backup;
        ZelpFault fault;
        bool originalBackInLibrary;  // else the enhanced track is the song now
    };
    const Case cases[] = {
        {"backup on, the move to the backup name fails", ACTION_ENHANCE_REPLACE, 1,
         ZelpFault::BackupMove, true},
        {"backup off, the delete fails", ACTION_ENHANCE_REPLACE, 0, ZelpFault::DeleteFile, true},
        {"backup on, the record fails", ACTION_ENHANCE_REPLACE, 1, ZelpFault::Record, true},
        {"backup off, the record fails", ACTION_ENHANCE_REPLACE, 0, ZelpFault::Record, false},
        {"older copy, its delete fails", ACTION_REPLACE_ENHANCED_COPY, 0, ZelpFault::DeleteFile,
         true},
    };
    ASSERT_EQ(itunesZelpSettingsSetConversionFormat(&engine, CONVERSION_FORMAT_AAC), OKAY);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "Song" + std::to_string(++n);
        const std::string sourcePath = at(name + ".mp3");
        const TrackIds song = selectedMp3(name);
        PlaylistIds playlist;
        ASSERT_EQ(itunesSdkPlaylistsCreate(context, "Mix " + name, playlist), OKAY);
        ASSERT_EQ(itunesSdkPlaylistsAddTrack(context, playlist, song), OKAY);
        TrackIds olderCopy;
        std::string olderPath;
        if (c.action == ACTION_REPLACE_ENHANCED_COPY) {
            olderPath = at(name + " old.m4a");
            fs::copy_file(sourcePath, olderPath);
            ASSERT_EQ(itunesSdkUtilsAddSongToLibraryPlaylist(context, olderPath, olderCopy), OKAY);
        }
        ASSERT_EQ(itunesZelpSettingsSetBackupBeforeReplace(&engine, c.backup), OKAY);
        {
            std::lock_guard<std::mutex> lock(engine.runMutex);
            engine.processingList = {{song, c.action, olderCopy}};
        }
        const ZelpFault fault = c.fault;
        itunesZelpSetFaultHook([fault](ZelpFault f, const std::string&) { return f == fault; });
        const int issuesBefore = window.count(engine.issueErrorMessage);

        SongDetails* details = nullptr;
        ASSERT_EQ(songDetailsCreate(details, 0, nullptr), OKAY);
        std::string wavPath, source;
        TrackIds wavIds, enhancedIds;
        int done = 0, runEnded = 0;
        itunesZelp_ProcessIndividualSong(&engine, 0, 0, details, wavPath, wavIds, enhancedIds,
                                         source, done, runEnded);
        songDetailsDestroy(details);
        itunesZelpSetFaultHook({});

        EXPECT_EQ(done, 1) << "the enhanced track must not go to the clean-up";
        EXPECT_GT(window.count(engine.issueErrorMessage), issuesBefore);
        const std::vector<std::string> paths = libraryPaths(context);
        const std::string enhancedPath = at(name + " iZEL.m4a");
        EXPECT_TRUE(contains(paths, enhancedPath));
        EXPECT_TRUE(fs::exists(enhancedPath));
        EXPECT_EQ(contains(paths, sourcePath), c.originalBackInLibrary);
        EXPECT_EQ(fs::exists(sourcePath), c.originalBackInLibrary);
        EXPECT_FALSE(fs::exists(sourcePath + "b")) << "a backup the store does not list";
        if (c.originalBackInLibrary && c.action == ACTION_ENHANCE_REPLACE) {
            // Back in its playlist, with its name.
            int found = 0;
            TrackIds readded;
            ItunesSdkMatchList matches;
            int count = 0;
            ASSERT_EQ(itunesSdkSearchMatchedTracks(context, 0, name, "Band", "Record", "", matches,
                                                   count),
                      OKAY);
            for (int i = 0; i < count; ++i) {
                std::string path;
                itunesSdkGetFullpathFromIDs(context, matches[static_cast<size_t>(i)].ids, path,
                                            found);
                if (path == sourcePath)
                    readded = matches[static_cast<size_t>(i)].ids;
            }
            ASSERT_TRUE(readded.isSet());
            ItunesSdkPlaylistList lists;
            ASSERT_EQ(
                itunesSdkPlaylistsGetAllPlaylistsContainingTheTrack(context, readded, lists, count),
                OKAY);
            bool inMix = false;
            for (int i = 0; i < count; ++i)
                inMix = inMix || lists[static_cast<size_t>(i)].playlistId == playlist.playlistId;
            EXPECT_TRUE(inMix);
        }
        if (!olderPath.empty()) {
            EXPECT_TRUE(fs::exists(olderPath)) << "the older copy's file stays where it was";
        }
    }
}

// A full disk can fail both the record of a replacement and the putting
// back of its original into the library: the original's file is back at
// its name, and the window is told which song is out of the library and
// where its file is, not only that the replacement failed.
TEST_F(ProcessWorkerTest, AnOriginalThatCannotGoBackIntoTheLibraryIsNamed) {
    ASSERT_EQ(itunesZelpSettingsSetConversionFormat(&engine, CONVERSION_FORMAT_AAC), OKAY);
    ASSERT_EQ(itunesZelpSettingsSetBackupBeforeReplace(&engine, 1), OKAY);
    const std::string sourcePath = at("Song.mp3");
    const TrackIds song = selectedMp3("Song");
    {
        std::lock_guard<std::mutex> lock(engine.runMutex);
        engine.processingList = {{song, ACTION_ENHANCE_REPLACE, TrackIds{}}};
    }
    // From the failed record on, the host takes no file.
    itunesZelpSetFaultHook([](ZelpFault f, const std::string&) {
        if (f != ZelpFault::Record)
            return false;
        hostFaults().failNext("IITPlaylist.AddFile", E_FAIL, 1000);
        return true;
    });
    SongDetails* details = nullptr;
    ASSERT_EQ(songDetailsCreate(details, 0, nullptr), OKAY);
    std::string wavPath, source;
    TrackIds wavIds, enhancedIds;
    int done = 0, runEnded = 0;
    itunesZelp_ProcessIndividualSong(&engine, 0, 0, details, wavPath, wavIds, enhancedIds, source,
                                     done, runEnded);
    songDetailsDestroy(details);
    itunesZelpSetFaultHook({});
    hostFaults().reset();

    EXPECT_EQ(done, 1);
    EXPECT_TRUE(fs::exists(sourcePath));
    EXPECT_FALSE(contains(libraryPaths(context), sourcePath));
    EXPECT_EQ(window.count(engine.issueErrorMessage, ISSUE_REPLACE_SONG_FILE), 1);
    EXPECT_EQ(window.count(engine.issueErrorMessage, ISSUE_CANNOT_PROCESS), 1);
    EXPECT_TRUE(trace.has("could not add " + sourcePath + " to the library"));
}

}  // namespace

namespace {

class RunContractTest : public ProcessWorkerTest {
  protected:
    void TearDown() override {
        hostFaults().holdConversions(false);
        int32_t outcome = 0;
        itunesZelpProcessStop(&engine);
        EXPECT_EQ(itunesZelpProcessWait(&engine, outcome), OKAY);
        ProcessWorkerTest::TearDown();
    }
    bool waitForStage(int stage) {
        for (int i = 0; i < 2000; ++i) {
            if (engine.stage.load() == stage && engine.state.load() == STATE_PROCESSING)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
};

// A stop right after a start is honoured: the start, not the worker, clears
// the stop flag. A second start while one runs is refused.
TEST_F(RunContractTest, AStopRightAfterAStartEndsTheRunAndASecondStartIsRefused) {
    selectedMp3("Quick");
    hostFaults().holdConversions(true);
    ASSERT_EQ(itunesZelpProcessStart(&engine, RUN_SELECTED_SONGS), OKAY);
    EXPECT_EQ(itunesZelpProcessStart(&engine, RUN_SELECTED_SONGS), NOT_OKAY);
    ASSERT_EQ(itunesZelpProcessStop(&engine), OKAY);
    int32_t outcome = 0;
    ASSERT_EQ(itunesZelpProcessWait(&engine, outcome), OKAY);
    EXPECT_EQ(outcome, RUN_OUTCOME_STOPPED);
    EXPECT_EQ(window.count(engine.processingFinishedMessage), 1);
    EXPECT_EQ(count(itunesZelp_LastProcessedGetCount), 0);
    // Idle again: the next start is taken.
    hostFaults().holdConversions(false);
    ASSERT_EQ(itunesZelpProcessStart(&engine, RUN_ENTIRE_LIBRARY), OKAY);
    ASSERT_EQ(itunesZelpProcessWait(&engine, outcome), OKAY);
    EXPECT_NE(outcome, RUN_OUTCOME_FAILED);
}

// A stop while the host converts does not wait for the conversion: it is
// abandoned, nothing of it stays in the library or on disk.
TEST_F(RunContractTest, AStopDuringTheHostsConversionAbandonsIt) {
    const TrackIds song = selectedMp3("Long");
    hostFaults().holdConversions(true);  // a conversion that never ends
    ASSERT_EQ(itunesZelpProcessStart(&engine, RUN_SELECTED_SONGS), OKAY);
    ASSERT_TRUE(waitForStage(2));
    ASSERT_EQ(itunesZelpProcessStop(&engine), OKAY);
    EXPECT_EQ(engine.state.load(), STATE_IDLE);
    int32_t outcome = 0;
    ASSERT_EQ(itunesZelpProcessWait(&engine, outcome), OKAY);
    EXPECT_EQ(outcome, RUN_OUTCOME_STOPPED);
    EXPECT_EQ(libraryPaths(context), std::vector<std::string>{at("Long.mp3")});
    for (const auto& entry : fs::recursive_directory_iterator(sandbox.root()))
        EXPECT_NE(entry.path().extension(), ".wav") << entry.path();
    // The run's work folder went with it.
    for (const auto& entry : fs::recursive_directory_iterator(sandbox.root() / "tmp"))
        EXPECT_EQ(entry.path().filename().string().rfind("run-", 0), std::string::npos)
            << entry.path();
    (void)song;
}

// A run that fails at a numbered point ends without the finished message;
// the outcome says so, so no caller waits for the message forever.
TEST_F(RunContractTest, AFailedRunSaysSoWithoutTheFinishedMessage) {
    engine.host = nullptr;  // the list cannot be built
    ASSERT_EQ(itunesZelpProcessStart(&engine, RUN_ENTIRE_LIBRARY), OKAY);
    int32_t outcome = 0;
    ASSERT_EQ(itunesZelpProcessWait(&engine, outcome), OKAY);
    EXPECT_EQ(outcome, RUN_OUTCOME_FAILED);
    EXPECT_EQ(engine.state.load(), STATE_IDLE);
    EXPECT_EQ(window.count(engine.processingFinishedMessage), 0);
    engine.host = context;
}

}  // namespace

namespace {

// A song whose enhanced name would not fit is given up before any work is
// done for it, rather than failing its checks at the end four times.
TEST_F(ProcessWorkerTest, ASongWhoseEnhancedNameWouldNotFitIsGivenUpAtOnce) {
    ASSERT_EQ(itunesZelpSettingsSetConversionFormat(&engine, CONVERSION_FORMAT_AAC), OKAY);
    ASSERT_EQ(itunesZelpSettingsSetAppendingTrackNameString(&engine, 1, "/ iZEL"), OKAY);
    const TrackIds song = selectedMp3("Wordy");
    std::shared_ptr<IITTrack> track;
    ASSERT_EQ(itunesSdkGet_ITrackByIDs(context, song, track), OKAY);
    ASSERT_EQ(track->put_Name(std::string(505, 'w')), S_OK);
    engine.runKind.store(RUN_SELECTED_SONGS);
    ASSERT_EQ(itunesZelp_ProcessTasks(&engine), OKAY);
    EXPECT_EQ(count(itunesZelp_LastProcessedGetCount), 0);
    ASSERT_EQ(count(itunesZelp_LastNotProcessedGetCount), 1);
    EXPECT_EQ(hostFaults().calls("IiTunes.ConvertTrack2"), 0);
    EXPECT_EQ(libraryPaths(context), std::vector<std::string>{at("Wordy.mp3")});
}

}  // namespace
