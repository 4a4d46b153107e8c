/*
 * Tests PreStage directly and the peq8 kernel. PreStage must pass audio untouched below 32000 Hz.
 * Above that, it keeps a centred signal at level, feeds each side softer into the other, and at
 * high rates computes every other frame and holds it, even across calls. Null state or buffer
 * fails unless there are no frames. peq8 must be an identity at defaults and apply its bands in
 * series.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "audio/dsp_test_support.h"
#include "audio/soft_dsp.h"
#include "platform/status.h"

namespace {

TEST(PreStage, InactiveBelow32000) {
    PreStage ps;
    const auto in = noiseSignal(2 * 1000, 0.5f);
    auto out = in;
    // 31999 lies just below the 32000 threshold.
    ASSERT_EQ(preStageProcess(&ps, out.data(), 1000, 31999), OKAY);
    EXPECT_TRUE(bitIdentical(in, out));
}

TEST(PreStage, CentredSignalKeepsItsLevelAndSidesFeedAcross) {
    PreStage ps;
    std::vector<float> dc(2 * 2000, 0.5f);
    ASSERT_EQ(preStageProcess(&ps, dc.data(), 2000, 44100), OKAY);
    EXPECT_NEAR(dc[2 * 1999], 0.5f, 1e-4f);
    EXPECT_NEAR(dc[2 * 1999 + 1], 0.5f, 1e-4f);

    // A left-only low tone appears, softer, on the right.
    preStageReset(&ps);
    auto left = sineSignal(4000, 2, 200.0f, 44100.0f, 0.5f);
    for (int n = 0; n < 4000; ++n) {
        left[2 * n + 1] = 0.0f;
    }
    ASSERT_EQ(preStageProcess(&ps, left.data(), 4000, 44100), OKAY);
    float peakL = 0, peakR = 0;
    for (int n = 2000; n < 4000; ++n) {
        peakL = std::max(peakL, std::fabs(left[2 * n]));
        peakR = std::max(peakR, std::fabs(left[2 * n + 1]));
    }
    // The left output keeps about 0.85 of its level, while the right receives between 0.05 and
    // 0.085.
    EXPECT_NEAR(peakL, 0.85f * 0.5f, 0.01f);
    EXPECT_GT(peakR, 0.05f);
    EXPECT_LT(peakR, 0.15f * 0.5f + 0.01f);
}

TEST(PreStage, HighRatesAreComputedOnEveryNthFrameAndHeld) {
    PreStage ps;
    auto buf = noiseSignal(2 * 999, 0.5f);
    // The first call ends on an even frame, so the held pair must continue across the call
    // boundary.
    ASSERT_EQ(preStageProcess(&ps, buf.data(), 500, 96000), OKAY);
    ASSERT_EQ(preStageProcess(&ps, buf.data() + 1000, 499, 96000), OKAY);
    for (int n = 0; n + 1 < 999; n += 2) {
        ASSERT_EQ(buf[2 * n], buf[2 * n + 2]) << n;
        ASSERT_EQ(buf[2 * n + 1], buf[2 * n + 3]) << n;
    }
    EXPECT_EQ(preStageProcess(nullptr, buf.data(), 1, 44100), NOT_OKAY);
    EXPECT_EQ(preStageProcess(&ps, nullptr, 1, 44100), NOT_OKAY);
    // Zero frames with a null buffer is not an error.
    EXPECT_EQ(preStageProcess(&ps, nullptr, 0, 44100), OKAY);
}

TEST(Peq8Kernel, IdentityByDefaultAndBandsInSeries) {
    auto com = makeKernel("peq8", 44100, 1);
    ASSERT_NE(com, nullptr);
    EXPECT_EQ(com->dsp->functionIndex, 47);
    const auto in = noiseSignal(2 * 1000, 0.5f);
    auto out = in;
    ASSERT_EQ(comSftwrProcess(com.get(), out.data(), 1000), OKAY);
    EXPECT_TRUE(bitIdentical(in, out));
    // Two bands of b0 = 0.5 halve twice; the output gain doubles once.
    comWriteParamReal(com.get(), 20, 0.5);
    comWriteParamReal(com.get(), 25, 0.5);
    comWriteParamReal(com.get(), 10, 2.0);
    out = in;
    ASSERT_EQ(comSftwrProcess(com.get(), out.data(), 1000), OKAY);
    for (size_t i = 0; i < in.size(); ++i) {
        // 0.5 × 0.5 × 2 are powers of two, so the product is exact and bit equality holds.
        ASSERT_EQ(out[i], in[i] * 0.5f);
    }
}

}  // namespace
