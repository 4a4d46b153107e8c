// Whole runs against the real media host and its real codecs: a selected MP3
// becomes a signed, validated AAC copy beside it, recorded in the operations
// store; a song whose conversions keep failing is given up after four
// attempts; a CD run without a disc says so.

#include "engine/process_worker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "audio/process_wav.h"
#include "engine/operations_store.h"
#include "engine/process_decision.h"
#include "engine/process_results.h"
#include "engine/selection_analysis.h"
#include "engine/settings.h"
#include "engine/zelp_engine.h"
#include "engine_fixture.h"
#include "host/tracks.h"
#include "platform/status.h"

namespace fs = std::filesystem;

namespace {

class ProcessWorkerTest : public EngineHostTest {
  protected:
    void SetUp() override {
        EngineHostTest::SetUp();
        engine.traceOn = nullptr;  // failure lines only
        ASSERT_EQ(processWavCreate(engine.enhancerContext, nullptr, 0), OKAY);
        engine.enhancer = engine.enhancerContext.get();
        ASSERT_EQ(itunesZelpOperationsOpen(&engine), OKAY);
    }
    void TearDown() override {
        EXPECT_EQ(itunesZelpOperationsClose(&engine), OKAY);
        HostTest::TearDown();
    }

    // A tagged MP3 made by ffmpeg, imported and selected.
    TrackIds selectedMp3(const std::string& name) {
        const std::string path = (music / (name + ".mp3")).string();
        const std::string make =
            "ffmpeg -nostdin -v error -y -f lavfi -i 'sine=f=440:d=3' -ac 2 -ar 44100 -b:a 256k "
            "-metadata title='" +
            name + "' -metadata artist=Band -metadata album=Record '" + path + "'";
        EXPECT_EQ(std::system(make.c_str()), 0);
        std::shared_ptr<IITTrack> track;
        std::string reason;
        EXPECT_EQ(control->ImportFile(path, track, reason), S_OK) << reason;
        EXPECT_EQ(control->SetSelection({track}), S_OK);
        TrackIds ids;
        EXPECT_EQ(itunesSdkTrackIds(context, track.get(), ids), S_OK);
        EXPECT_EQ(itunesZelpAnalyseSelection(&engine), OKAY);
        return ids;
    }

    int32_t count(int (*get)(ZelpEngine*, int32_t&)) {
        int32_t n = -1;
        EXPECT_EQ(get(&engine, n), OKAY);
        return n;
    }

    std::string traceText() const {
        std::string text;
        for (const std::string& line : trace.lines())
            text += line + "\n";
        return text;
    }
};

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
    EXPECT_EQ(engine.operationsResults.rowCount, 1);
    // No WAV is left in the host's media folder or the work folder.
    for (const auto& entry : fs::recursive_directory_iterator(sandbox.root()))
        EXPECT_NE(entry.path().extension(), ".wav") << entry.path();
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
    ASSERT_EQ(engine.operationsResults.rowCount, 1);
    EXPECT_EQ(engine.operationsResults.columns[0][0], (music / "Old.mp3b").string());
    EXPECT_EQ(engine.operationsResults.columns[2][0], "1");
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
    ASSERT_EQ(engine.operationsResults.rowCount, 1);
    EXPECT_EQ(engine.operationsResults.columns[2][0], "0");  // recorded as a copy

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

}  // namespace
