/*
 * Tests the stereo widener kernel run alone through the soft DSP interface. It checks the stored
 * defaults, pass-through at zero width and in mono, and when and how strongly the delayed,
 * high-passed side signals cross channels. It also covers bypass, bounding of out-of-range delay
 * lengths, the rate-derived port delays, and an init that fails. Each test builds a kernel with
 * makeKernel or makeWidener, writes parameters by offset from the widener block's start, then
 * calls comSftwrProcess in place on interleaved float frames.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "audio/dsp_test_support.h"
#include "audio/kernel_ply0.h"
#include "audio/soft_dsp.h"
#include "platform/status.h"

namespace {

// The ply0 parameter indices are absolute; subtracting the block's first index gives the offset
// inside this kernel, which holds the widener alone as block 0.
constexpr int kW = ply0::kWidenerBlock;

// The widener as its own kernel (block 0) with the port's values at 44100 Hz.
std::unique_ptr<SoftDspCom> makeWidener(int stereo, float width) {
    // A null kernel is returned as it is, without any parameter writes.
    auto com = makeKernel("wid0", 44100, stereo);
    if (com != nullptr) {
        comWriteParamReal(com.get(), ply0::kWidenerWidth - kW, width);
        // Both delay lengths come from the same rate helpers the port uses, so the tests run with
        // the port's own timing at 44100 Hz.
        comWriteParamInt(com.get(), ply0::kWidenerDelay1 - kW, widenerDelay1ForRate(44100.0f));
        comWriteParamInt(com.get(), ply0::kWidenerDelay2 - kW, widenerDelay2ForRate(44100.0f));
    }
    return com;
}

// The words are read straight after creation at 48000 Hz and compared with EXPECT_EQ, floats
// included, so the default values are pinned bit for bit.
TEST(WidenerKernel, StageDefaults) {
    auto com = makeKernel("wid0", 48000, 1);
    ASSERT_NE(com, nullptr);
    EXPECT_EQ(intWord(com.get(), 3), 48000);
    EXPECT_EQ(word(com.get(), 12), 1.0f);
    EXPECT_EQ(word(com.get(), 20), 0.35433099f);
    EXPECT_EQ(word(com.get(), 21), 1.0f);
    EXPECT_EQ(word(com.get(), 22), 0.0f);
    EXPECT_EQ(intWord(com.get(), 23), 169);
    EXPECT_EQ(intWord(com.get(), 24), 218);
    EXPECT_EQ(word(com.get(), 25), 1.0f);
    EXPECT_EQ(intWord(com.get(), 26), 1);
    EXPECT_EQ(word(com.get(), 27), 0.98997599f);
    EXPECT_EQ(word(com.get(), 28), 1.9798501f);
    EXPECT_EQ(word(com.get(), 29), -0.98005301f);
    EXPECT_EQ(intWord(com.get(), 30), 0);
}

TEST(WidenerKernel, ZeroWidthAndMonoPassTheSignal) {
    // 2 * 4096 floats are 4096 interleaved stereo frames.
    const auto in = noiseSignal(2 * 4096, 0.9f);
    auto out = in;
    // With width 0 the output is mid plus side, which rebuilds each input sample up to the
    // rounding of the split.
    auto com = makeWidener(1, 0.0f);
    ASSERT_EQ(comSftwrProcess(com.get(), out.data(), 4096), OKAY);
    for (size_t i = 0; i < in.size(); ++i) {
        ASSERT_NEAR(out[i], in[i], 1.2e-7f) << i;  // mid + side, rounded
    }

    const auto monoIn = noiseSignal(4096, 0.9f, 77);
    auto mono = monoIn;
    // A mono kernel leaves the signal unchanged even at width 0.7.
    auto monoCom = makeWidener(0, 0.7f);
    ASSERT_EQ(comSftwrProcess(monoCom.get(), mono.data(), 4096), OKAY);
    for (size_t i = 0; i < mono.size(); ++i) {
        ASSERT_NEAR(mono[i], monoIn[i], 1e-6f) << i;
    }
}

TEST(WidenerKernel, SideSignalsCrossOverAfterTheirDelays) {
    // An impulse on the left: its high-passed side reaches the right channel
    // after delay 1 (173) and, through the left side's own negative half, the
    // left channel after delay 2 (218).
    const int frames = 400;
    // A single 1.0 on the left sample of frame 0; everything else is zero.
    std::vector<float> in(2 * frames, 0.0f);
    in[0] = 1.0f;
    auto out = in;
    auto com = makeWidener(1, 0.5f);
    ASSERT_EQ(comSftwrProcess(com.get(), out.data(), frames), OKAY);
    // Returns the first frame whose sample on the given channel moved by more than 1e-6 from the
    // input, or -1 if none did.
    auto first = [&](int channel) {
        for (int n = 0; n < frames; ++n) {
            if (std::fabs(out[2 * n + channel] - in[2 * n + channel]) > 1e-6f) {
                return n;
            }
        }
        return -1;
    };
    EXPECT_EQ(first(1), 173);
    EXPECT_EQ(first(0), 218);
    // R' = m + sR - 5 W A, A = the left side's high-pass of 0.5 at the impulse.
    const DspHighPass hp = widenerHighPassForRate(44100.0f);
    // At frame 173 the input is zero, so m + sR is 0. The left side at the impulse is 1.0 - 0.5 =
    // 0.5, so A = 0.5 * hp.k, and with W = 0.5 the sample is -5 * 0.5 * (0.5 * hp.k).
    EXPECT_NEAR(out[2 * 173 + 1], -5.0f * 0.5f * hp.k * 0.5f, 1e-6f);
}

TEST(WidenerKernel, PassThroughKeepsTheInputExactly) {
    const auto in = noiseSignal(2 * 1024, 0.9f);
    auto out = in;
    auto com = makeWidener(1, 0.7f);
    // Pass-through is set after width and delays, and the check is bit for bit rather than within
    // a tolerance.
    comWriteParamInt(com.get(), ply0::kWidenerPassThrough - kW, 1);
    ASSERT_EQ(comSftwrProcess(com.get(), out.data(), 1024), OKAY);
    EXPECT_TRUE(bitIdentical(in, out));
}

TEST(WidenerKernel, MidDelayAndOutOfRangeLengthsStayInsideTheLines) {
    const auto in = noiseSignal(2 * 6000, 0.9f);
    auto out = in;
    auto com = makeWidener(1, 0.0f);
    // A 10-frame mid delay with width still 0, so the side paths add nothing and only the mid
    // moves.
    comWriteParamInt(com.get(), ply0::kWidenerMidDelay - kW, 10);
    ASSERT_EQ(comSftwrProcess(com.get(), out.data(), 3000), OKAY);
    // With W = 0 the output is the mid 10 frames late plus the current side.
    for (int n = 10; n < 3000; ++n) {
        // m is the mid of the frame 10 earlier. The expected left sample is that delayed mid plus
        // the current left side in[2n] - mNow.
        const float m = (in[2 * (n - 10)] + in[2 * (n - 10) + 1]) / 2.0f;
        const float mNow = (in[2 * n] + in[2 * n + 1]) / 2.0f;
        ASSERT_NEAR(out[2 * n], m + (in[2 * n] - mNow), 1e-6f) << n;
    }
    // Lengths beyond the 2409-word lines, zero and negative ones are bounded.
    comWriteParamInt(com.get(), ply0::kWidenerDelay1 - kW, 100000);
    comWriteParamInt(com.get(), ply0::kWidenerDelay2 - kW, -4);
    comWriteParamInt(com.get(), ply0::kWidenerMidDelay - kW, 1 << 30);
    comWriteParamReal(com.get(), ply0::kWidenerWidth - kW, 0.3);
    // Runs on frames 3000 to 5999 of the buffer, continuing from the state the first call left in
    // the kernel.
    ASSERT_EQ(comSftwrProcess(com.get(), out.data() + 6000, 3000), OKAY);
    // Checks the whole buffer, so output from both the old and the new lengths must be finite.
    for (float v : out) {
        ASSERT_TRUE(std::isfinite(v));
    }
}

TEST(WidenerKernel, PortDelaysFitTheLinesAtEveryRate) {
    EXPECT_EQ(widenerDelay2ForRate(44100.0f), 218);
    EXPECT_EQ(widenerDelay1ForRate(44100.0f), 173);
    EXPECT_EQ(widenerDelay2ForRate(192000.0f), 949);
    // Every rate from 16000 to 192000 in steps of 1000 must give 0 < delay 1 < delay 2 < 2409, so
    // both delays fit the lines.
    for (int rate = 16000; rate <= 192000; rate += 1000) {
        const int32_t d2 = widenerDelay2ForRate(static_cast<float>(rate));
        const int32_t d1 = widenerDelay1ForRate(static_cast<float>(rate));
        EXPECT_GT(d1, 0);
        EXPECT_LT(d1, d2);
        EXPECT_LT(d2, 2409) << rate;
    }
    // Quantised width: Q 0 maps to width 0 and Q 127 to 0.7.
    EXPECT_EQ(widenerWidthForQ(0), 0.0f);
    EXPECT_NEAR(widenerWidthForQ(127), 0.7f, 1e-7f);
}

TEST(WidenerKernel, TooLittleMemoryFailsInit) {
    std::unique_ptr<SoftDspCom> com;
    ASSERT_EQ(comSftwrCreate(com, nullptr), OKAY);
    // With 32 as the third argument of SetFunctionIndex, Init at 44100 Hz must report NOT_OKAY
    // rather than build the kernel.
    ASSERT_EQ(comSftwrSetFunctionIndex(com.get(), "wid0", 32, 0), OKAY);
    EXPECT_EQ(comSftwrInit(com.get(), kSoftDspInitDefaults, 44100), NOT_OKAY);
}

}  // namespace
