#include "host/call_layer.h"

#include <gtest/gtest.h>

#include "fake_application.h"
#include "mediahost/api/host.h"
#include "platform/clock.h"
#include "recording_trace.h"

namespace {

class CallLayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        hostFaults().reset();
        context.traceSink = &trace;
        context.traceOn = 1;
        context.retryOn = 1;
        context.clock = &clock;
        context.setApplication(std::make_shared<FakeApplication>());
    }
    void TearDown() override { hostFaults().reset(); }

    FakeClock clock;
    RecordingTrace trace;
    ItunesSdkContext context;
};

TEST_F(CallLayerTest, BusyThreeTimesThenSuccess) {
    hostFaults().failNext("IiTunes.Play", RPC_E_SERVERCALL_RETRYLATER, 3);
    EXPECT_EQ(itunesSdk_IiTunes_Play(&context), S_OK);
    EXPECT_EQ(hostFaults().calls("IiTunes.Play"), 4);
    EXPECT_EQ(clock.sleepCount(), 3u);
    EXPECT_EQ(clock.nowMs(), 300u);
    EXPECT_EQ(trace.count("      itunesSdk_IiTunes_Play: Retrying for 0x8001010a"), 3);
    EXPECT_EQ(trace.count("returns"), 0);
    EXPECT_EQ(trace.lines().size(), 3u);
}

TEST_F(CallLayerTest, HostThatStaysBusyGivesUpAfterTenSeconds) {
    hostFaults().failNext("IiTunes.Play", RPC_E_SERVERCALL_RETRYLATER, 1000);
    EXPECT_EQ(itunesSdk_IiTunes_Play(&context), RPC_E_SERVERCALL_RETRYLATER);
    EXPECT_EQ(hostFaults().calls("IiTunes.Play"), 100);
    EXPECT_EQ(clock.sleepCount(), 100u);
    EXPECT_EQ(clock.nowMs(), 10000u);
    const auto lines = trace.lines();
    ASSERT_EQ(lines.size(), 102u);
    EXPECT_EQ(trace.count("Retrying for 0x8001010a"), 100);
    EXPECT_EQ(lines[100], "      itunesSdk_IiTunes_Play: Retry timedout");
    EXPECT_EQ(lines[101], "      itunesSdk_IiTunes_Play: returns 0x8001010a");
}

struct RetryCase {
    const char* method;
    HRESULT code;
    int expectedCalls;  // with the fault armed once
};

TEST_F(CallLayerTest, EachWrapperRetriesItsOwnSetOnly) {
    const RetryCase cases[] = {
        {"put_CurrentEncoder", ITUNES_E_OBJECTLOCKED, 1},
        {"put_CurrentEncoder", RPC_E_SERVERCALL_RETRYLATER, 2},
        {"ConvertFile2", ITUNES_E_CONVERSIONINPROGRESS, 2},
        {"ConvertFile2", ITUNES_E_OBJECTLOCKED, 2},
        {"ConvertTrack2", ITUNES_E_CONVERSIONINPROGRESS, 2},
        {"Play", ITUNES_E_OBJECTLOCKED, 2},
        {"Play", ITUNES_E_CONVERSIONINPROGRESS, 1},
        {"Play", E_FAIL, 1},
        {"Play", S_FALSE, 1},
    };
    for (const RetryCase& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.code));
        hostFaults().reset();
        trace.clear();
        hostFaults().failNext(std::string("IiTunes.") + c.method, c.code, 1);
        HRESULT hr = E_NOTIMPL;
        const std::string method = c.method;
        if (method == "put_CurrentEncoder") {
            hr = itunesSdk_IiTunes_put_CurrentEncoder(&context, nullptr);
        } else if (method == "ConvertFile2") {
            std::shared_ptr<IITConvertOperationStatus> status;
            hr = itunesSdk_IiTunes_ConvertFile2(&context, "/x.wav", status);
        } else if (method == "ConvertTrack2") {
            std::shared_ptr<IITConvertOperationStatus> status;
            hr = itunesSdk_IiTunes_ConvertTrack2(&context, nullptr, status);
        } else {
            hr = itunesSdk_IiTunes_Play(&context);
        }
        EXPECT_EQ(hostFaults().calls(std::string("IiTunes.") + c.method), c.expectedCalls);
        EXPECT_EQ(hr, c.expectedCalls == 1 ? c.code : S_OK);
        char returns[64];
        std::snprintf(returns, sizeof returns, "returns 0x%02x", static_cast<unsigned>(c.code));
        EXPECT_EQ(trace.has(returns), c.expectedCalls == 1);
    }
}

TEST_F(CallLayerTest, TracingOffWritesNothingAndRetriesAlike) {
    context.traceOn = 0;
    hostFaults().failNext("IiTunes.Pause", ITUNES_E_OBJECTLOCKED, 2);
    EXPECT_EQ(itunesSdk_IiTunes_Pause(&context), S_OK);
    hostFaults().failNext("IiTunes.Pause", E_FAIL, 1);
    EXPECT_EQ(itunesSdk_IiTunes_Pause(&context), E_FAIL);
    EXPECT_EQ(hostFaults().calls("IiTunes.Pause"), 4);
    EXPECT_EQ(clock.sleepCount(), 2u);
    EXPECT_TRUE(trace.lines().empty());
}

TEST_F(CallLayerTest, SelectionAndCurrentTrackWriteNoReturnsLine) {
    hostFaults().failNext("IiTunes.get_SelectedTracks", RPC_E_SERVERCALL_RETRYLATER, 1000);
    std::shared_ptr<IITTrackCollection> tracks;
    EXPECT_EQ(itunesSdk_IiTunes_get_SelectedTracks(&context, tracks), RPC_E_SERVERCALL_RETRYLATER);
    hostFaults().failNext("IiTunes.get_CurrentTrack", E_FAIL, 1);
    std::shared_ptr<IITTrack> track;
    EXPECT_EQ(itunesSdk_IiTunes_get_CurrentTrack(&context, track), E_FAIL);
    EXPECT_TRUE(trace.has("      itunesSdk_IiTunes_get_SelectedTracks: Retry timedout"));
    EXPECT_EQ(trace.count("returns"), 0);
}

TEST_F(CallLayerTest, MissingContextOrObjectNeverReachesTheHost) {
    EXPECT_EQ(itunesSdk_IiTunes_Play(nullptr), 1);
    std::string name;
    EXPECT_EQ(itunesSdk_IITTrack_get_Name(&context, nullptr, name), E_POINTER);
    context.setApplication(nullptr);
    EXPECT_EQ(itunesSdk_IiTunes_Play(&context), E_POINTER);
    EXPECT_EQ(hostFaults().calls("IiTunes.Play"), 0);
}

}  // namespace
