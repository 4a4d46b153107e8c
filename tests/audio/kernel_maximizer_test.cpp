/*
 * Checks the maximizer kernel "max0" by itself. It covers the default words, silence, the
 * look-ahead delay, the output ceiling, the slow gain floor, the cap on the look-ahead, dither
 * quantisation, and the helpers that turn rates and control values into parameters. makeMaximizer
 * subtracts kM from the composite kernel's word numbers to reach the same words in the standalone
 * kernel. Outputs are compared with the input shifted by the look-ahead and scaled by kCeiling.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "audio/dsp_test_support.h"
#include "audio/kernel_maximizer.h"
#include "audio/kernel_ply0.h"
#include "audio/soft_dsp.h"
#include "platform/status.h"

namespace {

constexpr int kM = ply0::kMaximizerBlock;
// Equals the default of word 21; at unit gain each output sample is the delayed input times this
// value.
constexpr float kCeiling = 0.966051f;

// The maximizer as its own kernel (block 0), wet only, with a maximum gain.
std::unique_ptr<SoftDspCom> makeMaximizer(int stereo, float maxGain, int rate = 44100) {
    auto com = makeKernel("max0", rate, stereo);
    if (com != nullptr) {
        comWriteParamReal(com.get(), ply0::kMaximizerWet - kM, 1.0);
        comWriteParamReal(com.get(), ply0::kMaximizerMaxGain - kM, maxGain);
        comWriteParamInt(com.get(), ply0::kMaximizerLookAhead - kM,
                         maximizerLookAheadForRate(static_cast<float>(rate)));
    }
    return com;
}

// Each level lasts period / 2 frames: period 100 gives 50 frames at +amplitude, then 50 at
// −amplitude. period must be at least 2, since n is divided by period / 2.
std::vector<float> squareWave(int frames, int channels, int period, float amplitude) {
    std::vector<float> out(static_cast<size_t>(frames * channels));
    for (int n = 0; n < frames; ++n) {
        const float v = (n / (period / 2)) % 2 == 0 ? amplitude : -amplitude;
        for (int c = 0; c < channels; ++c) {
            out[static_cast<size_t>(n * channels + c)] = v;
        }
    }
    return out;
}

TEST(MaximizerKernel, StageDefaults) {
    auto com = makeKernel("max0", 44100, 1);
    ASSERT_NE(com, nullptr);
    EXPECT_EQ(word(com.get(), 10), 0.0f);
    EXPECT_EQ(word(com.get(), 11), 0.0f);
    EXPECT_EQ(word(com.get(), 20), 1.99526f);
    EXPECT_EQ(word(com.get(), 21), kCeiling);
    EXPECT_EQ(word(com.get(), 22), 0.997776f);
    // 33 is the look-ahead that maximizerLookAheadForRate gives for 44100.
    EXPECT_EQ(intWord(com.get(), 23), 2);
    EXPECT_EQ(intWord(com.get(), 24), 3);
    EXPECT_EQ(intWord(com.get(), 25), 33);
    EXPECT_EQ(intWord(com.get(), 26), 0);
    EXPECT_EQ(word(com.get(), 27), 0.32f);
    // A one-pole low-pass at 0.1 Hz, which only double precision can hold.
    const double p = maximizerPowerCoefficient(44100);
    // 2π × 0.1 / 44100 ≈ 1.425e-5 is how far the coefficient lies below 1.
    EXPECT_NEAR(1.0 - p, 2.0 * M_PI * 0.1 / 44100.0, 1e-9);
    EXPECT_LT(p, 1.0);
}

TEST(MaximizerKernel, SilenceStaysSilence) {
    std::vector<float> buf(2 * 44100, 0.0f);
    auto com = makeMaximizer(1, 3.0f);
    ASSERT_EQ(comSftwrProcess(com.get(), buf.data(), 44100), OKAY);
    for (float v : buf) {
        ASSERT_EQ(v, 0.0f);
    }
}

TEST(MaximizerKernel, QuietSignalIsDelayedByTheLookAheadAtUnitGain) {
    for (int stereo : {0, 1}) {
        const int channels = stereo + 1;
        const auto in = noiseSignal(static_cast<size_t>(4000 * channels), 0.1f, 99);
        auto out = in;
        auto com = makeMaximizer(stereo, 1.0f);
        ASSERT_EQ(comSftwrProcess(com.get(), out.data(), 4000), OKAY);
        // The delay starts out empty, so the first 33 frames (33 × channels interleaved samples)
        // are zero.
        for (int n = 0; n < 33 * channels; ++n) {
            ASSERT_EQ(out[n], 0.0f);
        }
        for (size_t i = 33 * channels; i < out.size(); ++i) {
            ASSERT_EQ(out[i], in[i - 33 * channels] * kCeiling * 1.0f) << i;
        }
    }
}

TEST(MaximizerKernel, LoudSignalGetsTheFloorGainOf106) {
    // A 0.8 square wave: rms 0.8 > 0.32, so the gain is 0.32/0.8 raised to
    // 1.06 once the 0.1 Hz power smoother has risen; before that it is 1.0.
    const int frames = 44100;
    const auto in = squareWave(frames, 1, 100, 0.8f);
    auto out = in;
    auto com = makeMaximizer(0, 1.0f);
    ASSERT_EQ(comSftwrProcess(com.get(), out.data(), frames), OKAY);
    // Frame 1000 (about 23 ms) comes too early for the 0.1 Hz smoother, so the gain is still 1.
    // Each ratio divides by the input 33 frames earlier because of the look-ahead.
    EXPECT_FLOAT_EQ(out[1000] / (in[1000 - 33] * kCeiling), 1.0f);
    EXPECT_FLOAT_EQ(out[frames - 1] / (in[frames - 1 - 33] * kCeiling), 1.06f);
}

TEST(MaximizerKernel, FullScaleSquareIsHeldAtTheCeiling) {
    const int frames = 44100;
    for (float amplitude : {1.0f, 4.0f}) {
        const auto in = squareWave(frames, 2, 200, amplitude);
        auto out = in;
        auto com = makeMaximizer(1, 3.0f);
        ASSERT_EQ(comSftwrProcess(com.get(), out.data(), frames), OKAY);
        float peak = 0.0f;
        for (float v : out) {
            peak = std::max(peak, std::fabs(v));
        }
        // ceiling × d / env rounds to at most one step above the ceiling.
        EXPECT_LE(peak, std::nextafter(kCeiling, 2.0f)) << amplitude;
        // After the look-ahead the level sits at the ceiling.
        for (int n = 2000; n < frames; n += 37) {
            // Only the left channel is checked, every 37th frame from 2000 on, for both the 1.0
            // and the 4.0 wave.
            ASSERT_NEAR(std::fabs(out[2 * n]), kCeiling, 2e-3f) << n;
        }
    }
}

TEST(MaximizerKernel, PeaksAnyShapeStayUnderTheCeiling) {
    auto in = noiseSignal(2 * 20000, 1.0f, 5);
    // Single-sample spikes of 8 on the left channel, every 997 frames over noise reaching ±1, test
    // the look-ahead against isolated peaks.
    for (int n = 0; n < 20000; n += 997) {
        in[2 * n] = 8.0f;  // isolated spikes
    }
    auto out = in;
    auto com = makeMaximizer(1, 3.0f);
    ASSERT_EQ(comSftwrProcess(com.get(), out.data(), 20000), OKAY);
    for (float v : out) {
        ASSERT_LE(std::fabs(v), std::nextafter(kCeiling, 2.0f));
    }
}

TEST(MaximizerKernel, LookAheadIsLimitedTo96) {
    EXPECT_EQ(maximizerLookAheadForRate(44100.0f), 33);
    EXPECT_EQ(maximizerLookAheadForRate(192000.0f), 144);
    // The rate helper gives 144 at 192000, but the kernel uses at most 96, so the mono output is
    // the input delayed by 96 samples.
    auto com = makeMaximizer(0, 1.0f, 192000);
    ASSERT_NE(com, nullptr);
    EXPECT_EQ(maximizerEffectiveLookAhead(com->dsp->params.data()), 96);
    const auto in = noiseSignal(1000, 0.1f, 3);
    auto out = in;
    ASSERT_EQ(comSftwrProcess(com.get(), out.data(), 1000), OKAY);
    EXPECT_EQ(out[95], 0.0f);
    EXPECT_EQ(out[96], in[0] * kCeiling);
    EXPECT_EQ(out[999], in[999 - 96] * kCeiling);
    // A negative look-ahead counts as 0, and processing still succeeds.
    comWriteParamInt(com.get(), ply0::kMaximizerLookAhead - kM, -3);
    EXPECT_EQ(maximizerEffectiveLookAhead(com->dsp->params.data()), 0);
    ASSERT_EQ(comSftwrProcess(com.get(), out.data(), 1000), OKAY);
}

TEST(MaximizerKernel, DitherQuantisesToTheWordLength) {
    // One instance runs all 16 noise and bit combinations in turn, so its state carries from each
    // block into the next.
    auto com = makeMaximizer(1, 1.0f);
    comWriteParamInt(com.get(), ply0::kMaximizerDitherOn - kM, 1);
    for (int noise = 0; noise <= 3; ++noise) {
        comWriteParamInt(com.get(), ply0::kMaximizerDitherNoise - kM, noise);
        for (int bits = 0; bits <= 3; ++bits) {
            comWriteParamInt(com.get(), ply0::kMaximizerDitherBits - kM, bits);
            auto buf = noiseSignal(2 * 500, 0.2f, 11);
            ASSERT_EQ(comSftwrProcess(com.get(), buf.data(), 500), OKAY);
            // Each output must be a multiple of 1/scale: bits 0 gives 2^7 = 128 steps per unit,
            // bits 3 gives 2^19.
            const float scale = std::ldexp(1.0f, 8 + 4 * bits - 1);
            for (float v : buf) {
                ASSERT_EQ(v * scale, std::round(v * scale)) << bits << " " << noise;
            }
        }
    }
}

TEST(MaximizerKernel, PortValues) {
    EXPECT_NEAR(maximizerReleaseForRate(44100.0f), 0.997776f, 1e-6f);
    // 0.1 × 1000^(85/127) ≈ 10.18.
    EXPECT_NEAR(dspGeometricEntry(0.1f, 100.0f, 85), 10.18f, 0.01f);
    // In mode 2, q 38 is scaled to 68.4, which gives the same gain as case {38, 3, 4.7}:
    // 10^(4.7/20) ≈ 1.7179. With the last argument 0 the gain is 1.
    EXPECT_NEAR(maximizerGainForQ(38, 2, 1), 1.717908f, 1e-6f);
    EXPECT_EQ(maximizerGainForQ(38, 2, 0), 1.0f);
    // k = trunc(q × 0.7) after q × 1.8 (limited to 127) in modes 2 and 3.
    struct Case {
        int q;
        int mode;
        float db;
    };
    const Case cases[] = {{0, 2, 0.0f},   {38, 1, 2.6f},   {38, 3, 4.7f},   {86, 1, 6.0f},
                          {100, 1, 8.0f}, {127, 1, 11.6f}, {127, 2, 11.6f}, {200, 1, 11.6f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(maximizerGainForQ(c.q, c.mode, 1), std::pow(10.0f, c.db / 20.0f), 2e-6f)
            << c.q << " mode " << c.mode;
    }
}

}  // namespace
