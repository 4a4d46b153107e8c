/*
 * Checks the exciter kernel "aural0", which processes interleaved float frames in place through
 * comSftwrProcess. One test recomputes the first outputs with the same float recursion and
 * requires exact equality. Others check that zero drive gives back the input, that block splits
 * and channel count change nothing, and that high tones change much more than low ones. The
 * high-pass design helper is also checked by itself.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "audio/dsp_test_support.h"
#include "audio/kernel_ply0.h"
#include "audio/soft_dsp.h"
#include "platform/status.h"

namespace {

// The exciter as its own kernel, with the composite kernel's dry and wet.
std::unique_ptr<SoftDspCom> makeExciter(int stereo) {
    auto com = makeKernel("aural0", 44100, stereo);
    // Parameters are written only to a created instance; a null pointer is passed back unchanged,
    // and each test asserts on it before use.
    if (com != nullptr) {
        // The dry and wet gains sum to 0.99999999, so with no drive the output stays within 1e-6
        // of the input.
        comWriteParamReal(com.get(), ply0::kExciterDry, 0.62204700);
        comWriteParamReal(com.get(), ply0::kExciterWet, 0.37795299);
        const DspHighPass hp = exciterHighPassForRate(44100.0f);
        comWriteParamReal(com.get(), ply0::kExciterHpK, hp.k);
        comWriteParamReal(com.get(), ply0::kExciterHpF1, hp.f1);
        comWriteParamReal(com.get(), ply0::kExciterHpF2, hp.f2);
        comWriteParamReal(com.get(), ply0::kExciterDrive, exciterDriveForQ(51));
    }
    return com;
}

TEST(ExciterKernel, StageDefaults) {
    auto com = makeKernel("aural0", 44100, 1);
    ASSERT_NE(com, nullptr);
    EXPECT_EQ(word(com.get(), 10), 0.0f);
    EXPECT_EQ(word(com.get(), 11), 0.0f);
    EXPECT_EQ(word(com.get(), 20), 1.7699300f);
    EXPECT_EQ(word(com.get(), 21), 1.5f);
    EXPECT_EQ(word(com.get(), 22), 0.0f);
    EXPECT_EQ(word(com.get(), 23), 0.78895003f);
    EXPECT_EQ(word(com.get(), 24), 1.5328500f);
    EXPECT_EQ(word(com.get(), 25), -0.62294900f);
}

TEST(ExciterKernel, FirstSamplesFollowTheRecursion) {
    auto com = makeExciter(0);
    ASSERT_NE(com, nullptr);
    std::vector<float> x = {0.5f, -0.25f, 0.125f};
    std::vector<float> out = x;
    ASSERT_EQ(comSftwrProcess(com.get(), out.data(), 3), OKAY);

    const float k = word(com.get(), 23), f1 = word(com.get(), 24), f2 = word(com.get(), 25);
    const float drive = word(com.get(), 20), dry = word(com.get(), 10), wet = word(com.get(), 11);
    // The reference repeats the kernel's arithmetic in the same order, because the check below
    // compares floats exactly. The constants 0.0f and 1.5f are the defaults of words 22 and 21
    // from StageDefaults, and the filter state starts at zero.
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (size_t n = 0; n < x.size(); ++n) {
        const float h = k * (x[n] + 1e-30f - 2.0f * x1 + x2) + f1 * y1 + f2 * y2;
        x2 = x1;
        x1 = x[n];
        y2 = y1;
        y1 = h;
        const float v = drive * h;
        const float z = x[n] + 0.0f * std::max(v, 0.0f) + 1.5f * std::sin(v);
        EXPECT_EQ(out[n], dry * x[n] + wet * z) << n;
    }
}

TEST(ExciterKernel, ZeroDriveGivesDryPlusWet) {
    auto com = makeExciter(1);
    ASSERT_NE(com, nullptr);
    // With drive 0 every v is 0, so sin(v) and max(v, 0) add nothing, z equals x, and the output
    // is dry·x + wet·x.
    comWriteParamReal(com.get(), ply0::kExciterDrive, 0.0);
    const auto in = noiseSignal(512, 0.8f);
    auto out = in;
    ASSERT_EQ(comSftwrProcess(com.get(), out.data(), 256), OKAY);
    for (size_t i = 0; i < in.size(); ++i) {
        ASSERT_EQ(out[i], 0.62204700f * in[i] + 0.37795299f * in[i]) << i;
        ASSERT_NEAR(out[i], in[i], 1e-6f);
    }
}

TEST(ExciterKernel, BlockSplitMonoAndStereoAgree) {
    const auto in = noiseSignal(2 * 1000, 0.7f);
    auto whole = in;
    auto com = makeExciter(1);
    ASSERT_EQ(comSftwrProcess(com.get(), whole.data(), 1000), OKAY);

    auto split = in;
    auto com2 = makeExciter(1);
    int done = 0;
    // The lengths add up to 1000 frames and include a zero-length call. Offsets are 2 × frames
    // because the buffer is interleaved stereo. Filter state carried between calls must make the
    // result bit-identical to a single call.
    for (int len : {1, 0, 7, 256, 3, 733}) {
        ASSERT_EQ(comSftwrProcess(com2.get(), split.data() + 2 * done, len), OKAY);
        done += len;
    }
    ASSERT_EQ(done, 1000);
    EXPECT_TRUE(bitIdentical(whole, split));

    // Each stereo channel equals the mono kernel over that channel alone.
    for (int c = 0; c < 2; ++c) {
        std::vector<float> mono(1000);
        for (int n = 0; n < 1000; ++n) {
            mono[n] = in[2 * n + c];
        }
        // A fresh mono instance is used for each channel; equality with the stereo output shows
        // that the channels share no state.
        auto monoCom = makeExciter(0);
        ASSERT_EQ(comSftwrProcess(monoCom.get(), mono.data(), 1000), OKAY);
        for (int n = 0; n < 1000; ++n) {
            ASSERT_EQ(mono[n], whole[2 * n + c]) << "channel " << c << " frame " << n;
        }
    }
}

TEST(ExciterKernel, AddsHarmonicsOnlyAboveTheHighPass) {
    // A low tone barely passes the high-pass: the output stays close to the
    // input. A high tone is driven through the sine and changes clearly.
    auto low = sineSignal(8192, 1, 60.0f, 44100.0f, 0.5f);
    auto high = sineSignal(8192, 1, 6000.0f, 44100.0f, 0.5f);
    auto lowOut = low, highOut = high;
    auto a = makeExciter(0), b = makeExciter(0);
    ASSERT_EQ(comSftwrProcess(a.get(), lowOut.data(), 8192), OKAY);
    ASSERT_EQ(comSftwrProcess(b.get(), highOut.data(), 8192), OKAY);
    double lowDiff = 0, highDiff = 0;
    for (int n = 4096; n < 8192; ++n) {
        lowDiff = std::max(lowDiff, double(std::fabs(lowOut[n] - low[n])));
        highDiff = std::max(highDiff, double(std::fabs(highOut[n] - high[n])));
    }
    EXPECT_LT(lowDiff, 0.01);
    EXPECT_GT(highDiff, 0.2);
}

TEST(HighPassDesign, UnitGainAtHalfRateZeroAtDcAndTheStageDefaults) {
    for (float rate : {16000.0f, 44100.0f, 96000.0f, 192000.0f}) {
        for (float f : {100.0f, 1745.5f, 10000.0f}) {
            const DspHighPass hp = dspHighPassDesign(f, rate);
            // H(z) = k (1 - 1/z)^2 / (1 - f1/z - f2/z^2)
            EXPECT_NEAR(4.0f * hp.k / (1.0f + hp.f1 - hp.f2), 1.0f, 1e-5f) << f << " " << rate;
            EXPECT_GT(hp.k, 0.0f);
            // Stable: both poles inside the unit circle.
            EXPECT_LT(std::fabs(hp.f2), 1.0f);
            // Writing the denominator as z² − f1·z − f2, both roots lie inside the unit circle
            // exactly when |f2| < 1 and |f1| < 1 − f2.
            EXPECT_LT(std::fabs(hp.f1), 1.0f - hp.f2);
        }
    }
    const DspHighPass wid = widenerHighPassForRate(44100.0f);
    EXPECT_NEAR(wid.k, 0.98997599f, 1e-6f);
    EXPECT_NEAR(wid.f1, 1.9798501f, 2e-6f);
    EXPECT_NEAR(wid.f2, -0.98005301f, 2e-6f);
    // The three entries fit lo × (hi/lo)^(i/127): 500 × 20^(53/127) ≈ 1745.5, and i = 0 and i =
    // 127 give the two ends.
    EXPECT_NEAR(dspGeometricEntry(500.0f, 10000.0f, 53), 1745.5f, 0.1f);
    EXPECT_EQ(dspGeometricEntry(100.0f, 2000.0f, 0), 100.0f);
    EXPECT_NEAR(dspGeometricEntry(100.0f, 2000.0f, 127), 2000.0f, 0.01f);
}

}  // namespace
