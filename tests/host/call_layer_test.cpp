/*
 * Checks the retrying wrappers around host calls against a scripted fake host whose faults, call
 * counts, sleeps and clock the fixture can read. Each test queues failures with failNext, makes
 * one or more wrapper calls, then compares the number of host calls, the sleeps taken, the
 * simulated time spent and the exact trace lines written. The fixture snapshots the clock after
 * the shared bring-up, so only time spent in the test body is counted. Other tests cover the track
 * and playlist lookups and calls made with no context or no object.
 */
#include "host/call_layer.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "host/conversion.h"
#include "host/conversion_wait.h"
#include "host_fixture.h"

namespace {

class CallLayerTest : public HostTest {
  protected:
    // Bring-up in HostTest::SetUp may already sleep and trace. Clearing the trace and taking the
    // snapshots after it keeps those lines and sleeps out of every count below.
    void SetUp() override {
        HostTest::SetUp();
        trace.clear();
        sleepsBefore = clock.sleepCount();
        timeBefore = clock.nowMs();
    }
    uint64_t sleeps() const { return clock.sleepCount() - sleepsBefore; }
    uint64_t elapsedMs() { return clock.nowMs() - timeBefore; }

    uint64_t sleepsBefore = 0;
    uint64_t timeBefore = 0;
};

// Three busy answers give four calls and three sleeps. 300 ms over 3 sleeps means each retry waits
// 100 ms. A call that succeeds in the end writes only its retry lines, with no returns line.
TEST_F(CallLayerTest, BusyThreeTimesThenSuccess) {
    hostFaults().failNext("IiTunes.Pause", RPC_E_SERVERCALL_RETRYLATER, 3);
    EXPECT_EQ(itunesSdk_IiTunes_Pause(context), S_OK);
    EXPECT_EQ(hostFaults().calls("IiTunes.Pause"), 4);
    EXPECT_EQ(sleeps(), 3u);
    EXPECT_EQ(elapsedMs(), 300u);
    EXPECT_EQ(trace.count("      itunesSdk_IiTunes_Pause: Retrying for 0x8001010a"), 3);
    EXPECT_EQ(trace.count("returns"), 0);
    EXPECT_EQ(trace.lines().size(), 3u);
}

// Although 1000 failures are queued, the wrapper stops after 100 attempts: 100 sleeps of 100 ms
// each make the 10000 ms limit.
TEST_F(CallLayerTest, HostThatStaysBusyGivesUpAfterTenSeconds) {
    hostFaults().failNext("IITTrack.get_Name", RPC_E_SERVERCALL_RETRYLATER, 1000);
    const TrackIds ids = addTrack("Song", "/music/song.m4a");
    std::string name = "unchanged";
    EXPECT_EQ(itunesSdk_IITTrack_get_Name(context, trackOf(ids).get(), name),
              RPC_E_SERVERCALL_RETRYLATER);
    EXPECT_EQ(hostFaults().calls("IITTrack.get_Name"), 100);
    EXPECT_EQ(sleeps(), 100u);
    EXPECT_EQ(elapsedMs(), 10000u);
    const auto lines = trace.lines();
    // That is 100 retry lines, then one time-out line, then one returns line carrying the final
    // code.
    ASSERT_EQ(lines.size(), 102u);
    EXPECT_EQ(trace.count("      itunesSdk_IITTrack_get_Name: Retrying for 0x8001010a"), 100);
    EXPECT_EQ(lines[100], "      itunesSdk_IITTrack_get_Name: Retry timedout");
    EXPECT_EQ(lines[101], "      itunesSdk_IITTrack_get_Name: returns 0x8001010a");
}

struct RetryCase {
    const char* method;
    HRESULT code;
    bool retried;
};

TEST_F(CallLayerTest, EachWrapperRetriesItsOwnSetOnly) {
    std::shared_ptr<IITEncoderCollection> encoders;
    std::shared_ptr<IITEncoder> wav;
    ASSERT_EQ(itunesSdk_IiTunes_get_Encoders(context, encoders), S_OK);
    ASSERT_EQ(
        itunesSdk_IITEncoderCollection_get_ItemByName(context, encoders.get(), "WAV Encoder", wav),
        S_OK);
    const std::string missing = (sandbox.root() / "missing.wav").string();
    // Each method retries only the codes marked true. ITUNES_E_OBJECTLOCKED is retried by Pause
    // but not by put_CurrentEncoder, and ITUNES_E_CONVERSIONINPROGRESS only by the two convert
    // calls.
    const RetryCase cases[] = {
        {"put_CurrentEncoder", ITUNES_E_OBJECTLOCKED, false},
        {"put_CurrentEncoder", RPC_E_SERVERCALL_RETRYLATER, true},
        {"ConvertFile2", ITUNES_E_CONVERSIONINPROGRESS, true},
        {"ConvertFile2", ITUNES_E_OBJECTLOCKED, true},
        {"ConvertTrack2", ITUNES_E_CONVERSIONINPROGRESS, true},
        {"Pause", ITUNES_E_OBJECTLOCKED, true},
        {"Pause", ITUNES_E_CONVERSIONINPROGRESS, false},
        {"Pause", E_FAIL, false},
        {"Pause", S_FALSE, false},
    };
    for (const RetryCase& c : cases) {
        const std::string key = std::string("IiTunes.") + c.method;
        SCOPED_TRACE(key + " " + std::to_string(c.code));
        // The fault counts and the trace are reset for every case, so the call counts and line
        // counts below belong to that case alone.
        hostFaults().reset();
        trace.clear();
        hostFaults().failNext(key, c.code, 1);
        HRESULT hr = E_NOTIMPL;
        std::shared_ptr<IITConvertOperationStatus> status;
        const std::string method = c.method;
        if (method == "put_CurrentEncoder") {
            hr = itunesSdk_IiTunes_put_CurrentEncoder(context, wav);
        } else if (method == "ConvertFile2") {
            hr = itunesSdk_IiTunes_ConvertFile2(context, missing, status);
        } else if (method == "ConvertTrack2") {
            hr = itunesSdk_IiTunes_ConvertTrack2(context, nullptr, status);
        } else {
            hr = itunesSdk_IiTunes_Pause(context);
        }
        // A conversion the host started runs to its end before the next case.
        int timedOut = 0;
        // Only the convert calls fill status. Waiting for that conversion to finish keeps it from
        // still running when the next case calls the host.
        if (status) {
            ASSERT_EQ(itunesSdkUtils_WaitForAsynchronousTaskToComplete(context, status.get(), 3600,
                                                                       timedOut),
                      OKAY);
        }
        EXPECT_EQ(hostFaults().calls(key), c.retried ? 2 : 1);
        char retrying[64];
        // %02x pads small codes to two digits: S_FALSE, which is 1, is matched as "0x01", and
        // RPC_E_SERVERCALL_RETRYLATER as "0x8001010a".
        std::snprintf(retrying, sizeof retrying, "Retrying for 0x%02x",
                      static_cast<unsigned>(c.code));
        EXPECT_EQ(trace.count(retrying), c.retried ? 1 : 0);
        // A code that is not retried comes back unchanged and gets a returns line. This holds for
        // S_FALSE too, even though S_OK writes no returns line in the first test.
        if (!c.retried) {
            EXPECT_EQ(hr, c.code);
            char returns[64];
            std::snprintf(returns, sizeof returns, "      itunesSdk_IiTunes_%s: returns 0x%02x",
                          c.method, static_cast<unsigned>(c.code));
            EXPECT_TRUE(trace.has(returns));
        }
    }
}

// With tracing off, the retry behaviour does not change: the two lock failures are still retried,
// and E_FAIL is still returned at once.
TEST_F(CallLayerTest, TracingOffWritesNothingAndRetriesAlike) {
    context->traceOn = 0;
    hostFaults().failNext("IiTunes.Pause", ITUNES_E_OBJECTLOCKED, 2);
    EXPECT_EQ(itunesSdk_IiTunes_Pause(context), S_OK);
    hostFaults().failNext("IiTunes.Pause", E_FAIL, 1);
    EXPECT_EQ(itunesSdk_IiTunes_Pause(context), E_FAIL);
    // The first Pause makes 2 failed calls and 1 successful call, and the second makes 1 failed
    // call, giving 4 calls in all. The only sleeps come from the two retries.
    EXPECT_EQ(hostFaults().calls("IiTunes.Pause"), 4);
    EXPECT_EQ(sleeps(), 2u);
    EXPECT_TRUE(trace.lines().empty());
}

// These two wrappers write the time-out line but never a returns line, whether they fail by
// time-out or with E_FAIL straight away.
TEST_F(CallLayerTest, SelectionAndCurrentTrackWriteNoReturnsLine) {
    hostFaults().failNext("IiTunes.get_SelectedTracks", RPC_E_SERVERCALL_RETRYLATER, 1000);
    std::shared_ptr<IITTrackCollection> tracks;
    EXPECT_EQ(itunesSdk_IiTunes_get_SelectedTracks(context, tracks), RPC_E_SERVERCALL_RETRYLATER);
    std::shared_ptr<IITTrack> track;
    EXPECT_EQ(itunesSdk_IiTunes_get_CurrentTrack(context, track), S_FALSE);  // nothing playing
    hostFaults().failNext("IiTunes.get_CurrentTrack", E_FAIL, 1);
    EXPECT_EQ(itunesSdk_IiTunes_get_CurrentTrack(context, track), E_FAIL);
    EXPECT_TRUE(trace.has("      itunesSdk_IiTunes_get_SelectedTracks: Retry timedout"));
    EXPECT_EQ(trace.count("returns"), 0);
}

TEST_F(CallLayerTest, LookupsAnswerNoObjectForDeletedTracks) {
    const TrackIds ids = addTrack("Song", "/music/song.m4a");
    std::shared_ptr<IITTrack> track;
    ASSERT_EQ(itunesSdkGet_ITrackByIDs(context, ids, track), OKAY);
    ASSERT_TRUE(track);
    ASSERT_EQ(itunesSdk_IITTrack_Delete(context, track.get()), S_OK);
    // Looking up a deleted track is still OKAY, but it leaves the out pointer empty. Only a
    // failing host call makes the lookup NOT_OKAY.
    ASSERT_EQ(itunesSdkGet_ITrackByIDs(context, ids, track), OKAY);
    EXPECT_FALSE(track);
    hostFaults().failNext("IiTunes.GetITObjectByID", E_FAIL, 1);
    EXPECT_EQ(itunesSdkGet_ITrackByIDs(context, ids, track), NOT_OKAY);
    // A track is no playlist.
    const TrackIds other = addTrack("Other", "/music/other.m4a");
    std::shared_ptr<IITPlaylist> playlist;
    // The ids of a track asked for as a playlist give NOT_OKAY and leave no object.
    EXPECT_EQ(itunesSdkGet_IITPlaylistByIDs(context, other, playlist), NOT_OKAY);
    EXPECT_FALSE(playlist);
}

TEST_F(CallLayerTest, MissingContextOrObjectNeverReachesTheHost) {
    // A null context gives 1 instead of an HRESULT. A null object or a missing application gives
    // E_POINTER.
    EXPECT_EQ(itunesSdk_IiTunes_Play(nullptr), 1);
    std::string name;
    EXPECT_EQ(itunesSdk_IITTrack_get_Name(context, nullptr, name), E_POINTER);
    const std::shared_ptr<IiTunes> app = context->application();
    context->setApplication(nullptr);
    EXPECT_EQ(itunesSdk_IiTunes_Play(context), E_POINTER);
    context->setApplication(app);
    // None of the Play attempts above reached the fake host.
    EXPECT_EQ(hostFaults().calls("IiTunes.Play"), 0);
}

}  // namespace
