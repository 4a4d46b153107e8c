/*
 * Drives conversion, import, progress and library edits through the utility layer against the fake
 * host, with the fixture's simulated clock standing in for real waiting. The tests hold, fail or
 * delay conversions and deletions with hostFaults, then check the result codes, the TrackIds
 * returned, the trace lines and how far the clock moved. Progress is fed straight into a status
 * event sink to check what the context keeps. Track removal is checked both for its 180 s retry
 * limit and for the cases that stop it at the first refusal.
 */
#include "host/conversion.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "host/conversion_wait.h"
#include "host/event_sinks.h"
#include "host/tracks.h"
#include "host_fixture.h"

namespace {

using ConversionTest = HostTest;

TEST_F(ConversionTest, ConvertsAFileAndATrackAndImportsTheResult) {
    // An encoder must be chosen by name before converting. An unknown name is refused.
    ASSERT_EQ(itunesSdkUtilsSetEncoder(context, "WAV Encoder"), OKAY);
    EXPECT_EQ(itunesSdkUtilsSetEncoder(context, "No Such Encoder"), NOT_OKAY);

    const std::string path = (sandbox.root() / "enhanced.wav").string();
    writeSilentWav(path, 3);
    TrackIds fromFile;
    // The time-out is given in seconds: the test further down that passes 360 waits 360000 ms of
    // simulated time.
    ASSERT_EQ(itunesSdkUtilsConvertAndImportFile(context, path, 3600, fromFile), OKAY);
    EXPECT_TRUE(fromFile.isSet());
    std::string location;
    int found = 0;
    ASSERT_EQ(itunesSdkGetFullpathFromIDs(context, fromFile, location, found), OKAY);
    ASSERT_EQ(found, 1);
    // The result is imported from a new file that exists on disk, not from the source path.
    EXPECT_NE(location, path);
    EXPECT_TRUE(std::filesystem::exists(location));
    EXPECT_TRUE(trace.has("         itunesSdkUtilsConvertAndImportFile: Entered with " + path));
    EXPECT_TRUE(trace.has("         itunesSdkUtilsConvertAndImportFile: Success"));

    const TrackIds song = importWav("song.wav", 2);
    TrackIds fromTrack;
    // Converting a track that is already in the library gives a new track that keeps the source's
    // length of 2 s.
    ASSERT_EQ(itunesSdkUtilsConvertAndImportFile(context, song, 3600, fromTrack), OKAY);
    EXPECT_TRUE(fromTrack.isSet());
    EXPECT_NE(fromTrack, song);
    int seconds = 0;
    ASSERT_EQ(itunesSdkGetSongLength(context, fromTrack, seconds), OKAY);
    EXPECT_EQ(seconds, 2);
}

TEST_F(ConversionTest, ConversionStillRunningAtItsTimeOutFails) {
    ASSERT_EQ(itunesSdkUtilsSetEncoder(context, "WAV Encoder"), OKAY);
    const std::string path = (sandbox.root() / "slow.wav").string();
    writeSilentWav(path, 1);
    // With conversions held, the host keeps reporting "in progress" until the wait gives up.
    hostFaults().holdConversions(true);
    TrackIds ids;
    EXPECT_EQ(itunesSdkUtilsConvertAndImportFile(context, path, 360, ids), NOT_OKAY);
    hostFaults().holdConversions(false);
    // The wait ends no more than 100 ms past the 360 s limit.
    EXPECT_GE(clock.nowMs(), 360000u);
    EXPECT_LT(clock.nowMs(), 360100u);
    EXPECT_TRUE(trace.has("itunesSdkUtils_WaitForAsynchronousTaskToComplete: Timed out!"));
    EXPECT_TRUE(
        trace.has("            itunesSdkGet_TrackUsingIstatus: Istatus indicates convert "
                  "operation is still in progress"));
    EXPECT_FALSE(ids.isSet());
}

TEST_F(ConversionTest, BusyConverterIsRetriedAndAFailedConversionHasNoTrack) {
    ASSERT_EQ(itunesSdkUtilsSetEncoder(context, "WAV Encoder"), OKAY);
    const std::string path = (sandbox.root() / "x.wav").string();
    writeSilentWav(path, 1);
    // Two busy answers mean three ConvertFile2 calls. The code 0xa0040204 in the trace is
    // ITUNES_E_CONVERSIONINPROGRESS as the wrapper prints it.
    hostFaults().failNext("IiTunes.ConvertFile2", ITUNES_E_CONVERSIONINPROGRESS, 2);
    TrackIds ids;
    ASSERT_EQ(itunesSdkUtilsConvertAndImportFile(context, path, 3600, ids), OKAY);
    EXPECT_EQ(hostFaults().calls("IiTunes.ConvertFile2"), 3);
    EXPECT_EQ(trace.count("itunesSdk_IiTunes_ConvertFile2: Retrying for 0xa0040204"), 2);

    // A conversion that ends without producing exactly one track counts as a failure.
    hostFaults().failConversions(1);
    EXPECT_EQ(itunesSdkUtilsConvertAndImportFile(context, path, 360, ids), NOT_OKAY);
    EXPECT_TRUE(trace.has("itunesSdkGet_TrackUsingIstatus: l_track_count != 1"));

    // E_FAIL is not retried, so the conversion fails on its first call.
    hostFaults().failNext("IiTunes.ConvertFile2", E_FAIL, 1);
    EXPECT_EQ(itunesSdkUtilsConvertAndImportFile(context, path, 360, ids), NOT_OKAY);
    EXPECT_TRUE(trace.has("         itunesSdkUtilsConvertAndImportFile: ConvertFile2 failed"));
}

TEST_F(ConversionTest, ProgressNeverGoesBack) {
    float fraction = -1;
    ASSERT_EQ(itunesSdkGetConversionProgress(context, fraction), OKAY);
    EXPECT_EQ(fraction, 0.0f);
    CITunesConvertOperationStatusEventSink sink(context);
    // Progress keeps the highest fraction reported: 10, 30 and then 20 out of 100 leave 0.3. The
    // complete event that follows does not change it.
    sink.Invoke(ITConvertOperationStatusChanged, {std::string("Song"), 10, 100});
    sink.Invoke(ITConvertOperationStatusChanged, {std::string("Song"), 30, 100});
    sink.Invoke(ITConvertOperationStatusChanged, {std::string("Song"), 20, 100});
    sink.Invoke(ITConvertOperationComplete, {});
    ASSERT_EQ(itunesSdkGetConversionProgress(context, fraction), OKAY);
    EXPECT_FLOAT_EQ(fraction, 0.3f);
    EXPECT_EQ(context->conversionStatusSeen.load(), 1);
    ASSERT_EQ(itunesSdkResetConversionProgress(context), OKAY);
    ASSERT_EQ(itunesSdkGetConversionProgress(context, fraction), OKAY);
    EXPECT_EQ(fraction, 0.0f);
    // A sink cut off from its context changes nothing.
    sink.detach();
    sink.Invoke(ITConvertOperationStatusChanged, {std::string("Song"), 50, 100});
    EXPECT_EQ(context->conversionProgress.load(), 0);
}

TEST_F(ConversionTest, WaitingWithoutTimeOrStatus) {
    int timedOut = 0;
    // A null status fails at once and is traced.
    EXPECT_EQ(itunesSdkUtils_WaitForAsynchronousTaskToComplete(context, nullptr, 10, timedOut),
              NOT_OKAY);
    EXPECT_TRUE(trace.has("Istatus is NULL"));
    const std::string path = (sandbox.root() / "a.wav").string();
    writeSilentWav(path, 1);
    std::shared_ptr<IITLibraryPlaylist> library;
    ASSERT_EQ(itunesSdk_IiTunes_get_LibraryPlaylist(context, library), S_OK);
    std::shared_ptr<IITOperationStatus> status;
    ASSERT_EQ(itunesSdk_IITPlaylist_AddFile(context, library.get(), path, status), S_OK);
    // A zero time-out counts as timed out and returns OKAY without ever asking the host whether
    // the operation is in progress.
    ASSERT_EQ(itunesSdkUtils_WaitForAsynchronousTaskToComplete(context, status.get(), 0, timedOut),
              OKAY);
    EXPECT_EQ(timedOut, 1);
    EXPECT_EQ(hostFaults().calls("IITOperationStatus.get_InProgress"), 0);
}

TEST_F(ConversionTest, AddAndRemoveLibraryTracks) {
    const std::string path = (sandbox.root() / "added.wav").string();
    writeSilentWav(path, 1);
    TrackIds ids;
    ASSERT_EQ(itunesSdkUtilsAddSongToLibraryPlaylist(context, path, ids), OKAY);
    EXPECT_TRUE(ids.isSet());
    // An empty path and a file that does not exist both fail without setting ids.
    EXPECT_EQ(itunesSdkUtilsAddSongToLibraryPlaylist(context, "", ids), NOT_OKAY);
    EXPECT_TRUE(trace.has("wcp_song_to_be_added_fullpath is NULL"));
    TrackIds none;
    EXPECT_EQ(itunesSdkUtilsAddSongToLibraryPlaylist(
                  context, (sandbox.root() / "missing.wav").string(), none),
              NOT_OKAY);

    // Removal takes the track out of the library but leaves its file on disk. A second removal of
    // the same ids fails.
    ASSERT_EQ(itunesSdkUtilsRemoveTrackFromLibrary(context, ids), OKAY);
    EXPECT_FALSE(trackOf(ids));
    EXPECT_TRUE(std::filesystem::exists(path));  // the file stays
    EXPECT_EQ(itunesSdkUtilsRemoveTrackFromLibrary(context, ids), NOT_OKAY);
}

TEST_F(ConversionTest, RemovingATrackTheHostKeepsRefusingEndsAfter180Seconds) {
    const TrackIds ids = addTrack("Stuck", "/music/stuck.m4a");
    hostFaults().failNext("IITTrack.Delete", E_FAIL, 1000000);
    EXPECT_EQ(itunesSdkUtilsRemoveTrackFromLibrary(context, ids), NOT_OKAY);
    EXPECT_GE(clock.nowMs(), 180000u);
    EXPECT_LE(clock.nowMs(), 180100u);
    // One first try plus 1800 retries at 100 ms each makes 180 s of simulated time. The track is
    // still there afterwards.
    EXPECT_EQ(hostFaults().calls("IITTrack.Delete"), 1801);
    EXPECT_TRUE(trackOf(ids));
}

// A refusal that cannot pass (a full disk, a library the host may not
// write) and a stopped run or a quitting host end the removal at the first
// refusal instead of after 180 s; so does the busy retry of any call.
TEST_F(ConversionTest, RemovingATrackEndsAtOnceWhenWaitingCannotHelp) {
    // flag points at the context atomic to raise for the case, or is null for refusals that stop
    // the removal by their code alone.
    struct Case {
        const char* what;
        HRESULT refusal;
        std::atomic<int> ItunesSdkContext::*flag;
    };
    const Case cases[] = {
        {"disk full", STG_E_MEDIUMFULL, nullptr},
        {"access denied", E_ACCESSDENIED, nullptr},
        {"run stopped", E_FAIL, &ItunesSdkContext::conversionAbandon},
        {"host quitting", E_FAIL, &ItunesSdkContext::hostQuitting},
        {"busy, run stopped", RPC_E_SERVERCALL_RETRYLATER, &ItunesSdkContext::conversionAbandon},
    };
    for (const Case& c : cases) {
        const TrackIds ids = addTrack("Stuck", "/music/stuck.m4a");
        hostFaults().reset();
        hostFaults().failNext("IITTrack.Delete", c.refusal, 1000000);
        // The flag is raised only for the call under test and cleared right after it, so it cannot
        // reach the next case or the teardown.
        if (c.flag != nullptr)
            (context->*c.flag).store(1);
        const uint64_t before = clock.nowMs();
        EXPECT_EQ(itunesSdkUtilsRemoveTrackFromLibrary(context, ids), NOT_OKAY) << c.what;
        if (c.flag != nullptr)
            (context->*c.flag).store(0);
        // Exactly one Delete call and no movement of the clock show that the removal never retried
        // or slept. The last case shows this holds even for a busy answer.
        EXPECT_EQ(hostFaults().calls("IITTrack.Delete"), 1) << c.what;
        EXPECT_EQ(clock.nowMs(), before) << c.what;
        hostFaults().reset();
        EXPECT_TRUE(trackOf(ids)) << c.what;
    }
}

TEST_F(ConversionTest, NameAndCommentEdits) {
    const TrackIds song = addTrack("Song", "/music/s.m4a");
    const TrackIds nameless = addTrack("", "/music/n.m4a");
    // An empty suffix leaves the name as it is. Otherwise a space and then the suffix are added,
    // so "Song" becomes "Song / iZEL" and an empty name becomes " iZEL".
    ASSERT_EQ(itunesSdkUtilsUpdateTrackName(context, song, ""), OKAY);
    ASSERT_EQ(itunesSdkUtilsUpdateTrackName(context, nameless, "iZEL"), OKAY);
    ASSERT_EQ(itunesSdkUtilsUpdateTrackName(context, song, "/ iZEL"), OKAY);
    std::string name;
    ASSERT_EQ(itunesSdkGetSongName(context, song, name, 512), OKAY);
    EXPECT_EQ(name, "Song / iZEL");
    ASSERT_EQ(itunesSdkGetSongName(context, nameless, name, 512), OKAY);
    EXPECT_EQ(name, " iZEL");

    ASSERT_EQ(itunesSdkUtilsAppendComment(context, song, "first"), OKAY);
    // Comments are joined with no separator added, and non-ASCII text is kept as it is.
    ASSERT_EQ(itunesSdkUtilsAppendComment(context, song, " – zweite"), OKAY);
    std::string comment;
    ASSERT_EQ(itunesSdk_IITTrack_get_Comment(context, trackOf(song).get(), comment), S_OK);
    EXPECT_EQ(comment, "first – zweite");

    // Once the track is deleted, both kinds of edit fail.
    ASSERT_EQ(itunesSdk_IITTrack_Delete(context, trackOf(song).get()), S_OK);
    EXPECT_EQ(itunesSdkUtilsAppendComment(context, song, "x"), NOT_OKAY);
    EXPECT_EQ(itunesSdkUtilsUpdateTrackName(context, song, "x"), NOT_OKAY);
}

}  // namespace
