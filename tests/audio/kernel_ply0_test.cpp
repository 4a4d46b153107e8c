/*
 * Tests the ply0 kernel through its parameter words and its processing of interleaved float
 * buffers. makeSystemPly0 creates a kernel, which comes up with its defaults loaded.
 * configureForTheSystem then writes the words that one fixed set of settings yields, using the
 * library's per-quantity and per-rate helpers. Most tests switch the exciter, reverberator and
 * widener off and make the maximizer transparent, which isolates a single stage. Checks cover bit
 * identity, measured gains, the limiter's ceiling and delay, memory bounds, and agreement with a
 * stored reference and with the port configured as the pass configures it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <numbers>

#include "audio/dsp_test_support.h"
#include "audio/kernel_ply0.h"
#include "audio/kernel_registry.h"
#include "audio/soft_dsp.h"
#include "audio/zel_sdk.h"
#include "audio/zelport.h"
#include "platform/status.h"

namespace {

// The quantity the port derives from a 0..1 setting: v = setting × 10,
// x = v × 0.1, q = trunc(x × 127 + 0.5).
int quantity(float setting) {
    // Trace for 0.4: v = 4.0, x = 0.4, x × 127 = 50.8, plus 0.5 is 51.3, truncated to 51. Likewise
    // 0.53 gives 67 and 0.3 gives 38, as ResultingStageSettingsAt44100 checks.
    const float x = (setting * 10.0f) * 0.1f;
    return static_cast<int>(x * 127.0f + 0.5f);
}

// A bell with b1 = a1 (the shared-coefficient form), centre gain G dB.
struct Bell {
    float b0, b1, b2, a2;
};
// Peaking-bell design. a = 10^(gain/40), w0 is the centre in radians per sample and alpha =
// sin(w0)/(2q). Every coefficient is divided by a0 = 1 + alpha/a. In this form the feedforward and
// feedback middle coefficients are equal, so only b1 is returned. At 0 dB, a = 1, b0 comes out as
// 1 and b2 equals a2, so the bell passes signal unchanged.
Bell bellAt(float f0, float gainDb, float q, float rate) {
    const double a = std::pow(10.0, gainDb / 40.0);
    const double w0 = 2.0 * std::numbers::pi * f0 / rate;
    const double alpha = std::sin(w0) / (2.0 * q);
    const double a0 = 1.0 + alpha / a;
    return {static_cast<float>((1.0 + alpha * a) / a0),
            static_cast<float>(-2.0 * std::cos(w0) / a0),
            static_cast<float>((1.0 - alpha * a) / a0), static_cast<float>((1.0 - alpha / a) / a0)};
}

// Writes what the port writes for the system's settings (exciter 0.4,
// ambience 0.4, width 0, bass 0.53 as a bell of section 67, gain 0.3, mode 2).
void configureForTheSystem(SoftDspCom* com, float rate, int stereo) {
    // Processing must be left on, because KernelOffReturnsTheBufferBitIdentical shows that a 1
    // here returns the buffer untouched.
    comWriteParamInt(com, ply0::kKernelOff, 0);
    comWriteParamInt(com, ply0::kExciterOn, 1);
    // The ambience for quantity 51 in mode 2 decides whether the reverberator runs and supplies
    // its dry, wet and decay words.
    const ReverbAmbience amb = reverbAmbienceForQ(quantity(0.4f), 2);
    comWriteParamInt(com, ply0::kReverbOn, amb.on);
    comWriteParamInt(com, ply0::kWidenerOn, 1);
    // Bass is on for stereo values 0 and 1, which are the only values these tests pass.
    comWriteParamInt(com, ply0::kBassOn, stereo < 2 ? 1 : 0);
    comWriteParamInt(com, ply0::kDelayOn, 0);
    comWriteParamInt(com, ply0::kPreFilterOn, 0);

    comWriteParamReal(com, ply0::kExciterDrive, exciterDriveForQ(quantity(0.4f)));
    const DspHighPass ex = exciterHighPassForRate(rate);
    comWriteParamReal(com, ply0::kExciterHpK, ex.k);
    comWriteParamReal(com, ply0::kExciterHpF1, ex.f1);
    comWriteParamReal(com, ply0::kExciterHpF2, ex.f2);

    comWriteParamReal(com, ply0::kReverbDry, amb.dry);
    comWriteParamReal(com, ply0::kReverbWet, amb.wet);
    comWriteParamReal(com, ply0::kReverbDecay, amb.decay);
    comWriteParamReal(com, ply0::kReverbDecayDiffusion2, amb.decayDiffusion2);
    comWriteParamReal(com, ply0::kReverbSize, reverbPortSize());
    const float bw = reverbBandwidthPoleForRate(rate);
    const float damp = reverbDampingPoleForRate(rate);
    comWriteParamReal(com, ply0::kReverbBandwidthPole, bw);
    // Each one-pole gain is written as 1 − pole, so the gain and the pole of each pair sum to one.
    comWriteParamReal(com, ply0::kReverbBandwidthGain, 1.0f - bw);
    comWriteParamReal(com, ply0::kReverbDampingPole, damp);
    comWriteParamReal(com, ply0::kReverbDampingGain, 1.0f - damp);
    // The rate init comes after the reverberator's words. Everything from the widener onward is
    // written after it, so nothing this init loads can replace those later words.
    comSftwrInit(com, kSoftDspInitRate, static_cast<int>(rate));

    comWriteParamReal(com, ply0::kWidenerWidth, widenerWidthForQ(quantity(0.0f)));
    comWriteParamInt(com, ply0::kWidenerDelay1, widenerDelay1ForRate(rate));
    comWriteParamInt(com, ply0::kWidenerDelay2, widenerDelay2ForRate(rate));
    const DspHighPass wid = widenerHighPassForRate(rate);
    comWriteParamReal(com, ply0::kWidenerHpK, wid.k);
    comWriteParamReal(com, ply0::kWidenerHpF1, wid.f1);
    comWriteParamReal(com, ply0::kWidenerHpF2, wid.f2);

    // Bell at 90 Hz with q 2.5. Its gain is 15 × 67 / 127 ≈ 7.913 dB, the value
    // BassBellGainAtItsCentreAndAtZeroHertz measures at the centre.
    const Bell bell = bellAt(90.0f, 15.0f * quantity(0.53f) / 127.0f, 2.5f, rate);
    comWriteParamReal(com, ply0::kBassB0, bell.b0);
    comWriteParamReal(com, ply0::kBassB1, bell.b1);
    comWriteParamReal(com, ply0::kBassB2, bell.b2);
    // A1 receives b1 because the bell shares that coefficient.
    comWriteParamReal(com, ply0::kBassA1, bell.b1);
    comWriteParamReal(com, ply0::kBassA2, bell.a2);

    comWriteParamReal(com, ply0::kMaximizerMaxGain, maximizerGainForQ(quantity(0.3f), 2, 1));
    comWriteParamReal(com, ply0::kMaximizerRelease, maximizerReleaseForRate(rate));
    comWriteParamInt(com, ply0::kMaximizerLookAhead, maximizerLookAheadForRate(rate));
    comWriteParamReal(com, ply0::kMaximizerTarget, 0.32);
    // The tap block is written even though the delay is switched off above.
    delayWriteTapBlock(com, static_cast<int>(rate));
}

// A kernel that fails to be made comes back as null and is not configured.
std::unique_ptr<SoftDspCom> makeSystemPly0(int rate, int stereo) {
    auto com = makeKernel("ply0", rate, stereo);
    if (com != nullptr) {
        configureForTheSystem(com.get(), static_cast<float>(rate), stereo);
    }
    return com;
}

// Makes the always-running maximizer transparent: dry 1, wet 0.
void bypassMaximizer(SoftDspCom* com) {
    comWriteParamReal(com, ply0::kMaximizerDry, 1.0);
    comWriteParamReal(com, ply0::kMaximizerWet, 0.0);
}

// Runs for mono and stereo. The init-time defaults must not depend on the channel count, except
// for the stereo flag in each stage block.
TEST(Ply0Kernel, InitLoadsKernelDefaultsIntoEveryStage) {
    for (int stereo : {0, 1}) {
        auto com = makeKernel("ply0", 44100, stereo);
        ASSERT_NE(com, nullptr);
        const SoftDspCom* c = com.get();
        EXPECT_EQ(intWord(c, 36), 0);
        EXPECT_EQ(intWord(c, 37), 1);
        EXPECT_EQ(intWord(c, 38), 1);
        EXPECT_EQ(intWord(c, 39), 1);
        EXPECT_EQ(word(c, 43), 1.0f);
        for (int w = 44; w <= 47; ++w) {
            EXPECT_EQ(word(c, w), 0.0f) << w;
        }
        EXPECT_EQ(intWord(c, 62), 882000);
        EXPECT_EQ(intWord(c, 63), 352800);
        EXPECT_EQ(intWord(c, 94), 20);
        EXPECT_EQ(word(c, 53), 2.1626046f);
        EXPECT_EQ(word(c, 54), -2.1682529f);
        EXPECT_EQ(word(c, 55), 1.0744969f);
        EXPECT_EQ(word(c, 56), -0.3090930f);
        // The exciter's default dry and wet sum to 1.
        EXPECT_EQ(word(c, ply0::kExciterDry), 0.62204700f);
        EXPECT_EQ(word(c, ply0::kExciterWet), 0.37795299f);
        EXPECT_EQ(word(c, ply0::kReverbDry), 0.897f);
        EXPECT_EQ(word(c, ply0::kReverbWet), 0.273f);
        EXPECT_EQ(word(c, ply0::kWidenerWidth), 0.35433099f);
        EXPECT_EQ(word(c, ply0::kMaximizerDry), 0.0f);
        EXPECT_EQ(word(c, ply0::kMaximizerWet), 1.0f);
        EXPECT_EQ(word(c, ply0::kMaximizerTarget), 0.32f);
        // Word 3 of the reverb and widener blocks holds 44100 here, the rate passed to makeKernel.
        EXPECT_EQ(intWord(c, ply0::kReverbBlock + 3), 44100);
        EXPECT_EQ(intWord(c, ply0::kWidenerBlock + 3), 44100);
        for (int block :
             {ply0::kReverbBlock, ply0::kWidenerBlock, ply0::kDelayBlock, ply0::kMaximizerBlock}) {
            EXPECT_EQ(intWord(c, block + ply0::kStereoFlag), stereo) << block;
        }
    }
}

// An amplitude of 1.5 lies above the maximizer's ceiling, so bit identity also shows that the
// maximizer does not run while the kernel is off.
TEST(Ply0Kernel, KernelOffReturnsTheBufferBitIdentical) {
    auto com = makeSystemPly0(44100, 1);
    comWriteParamInt(com.get(), ply0::kKernelOff, 1);
    const auto in = noiseSignal(2 * 4096, 1.5f);
    auto out = in;
    ASSERT_EQ(comSftwrProcess(com.get(), out.data(), 4096), OKAY);
    EXPECT_TRUE(bitIdentical(in, out));
}

// The init bell is an identity. Adding 1e-30 to any sample far above that size rounds back to the
// sample itself, so the assertion demands bit identity there. in[0] is set to 0 so that the first
// output shows the guard itself, exactly 1e-30.
TEST(Ply0Kernel, BellAtInitValuesOnlyAddsTheDenormalGuard) {
    auto com = makeKernel("ply0", 44100, 1);
    for (int w : {ply0::kExciterOn, ply0::kReverbOn, ply0::kWidenerOn}) {
        comWriteParamInt(com.get(), w, 0);
    }
    comWriteParamInt(com.get(), ply0::kBassOn, 1);
    bypassMaximizer(com.get());
    auto in = noiseSignal(2 * 1000, 0.9f);
    in[0] = 0.0f;
    auto out = in;
    ASSERT_EQ(comSftwrProcess(com.get(), out.data(), 1000), OKAY);
    for (size_t i = 0; i < in.size(); ++i) {
        ASSERT_EQ(out[i], in[i] + 1e-30f) << i;
    }
}

TEST(Ply0Kernel, BassBellGainAtItsCentreAndAtZeroHertz) {
    auto com = makeSystemPly0(44100, 1);
    for (int w : {ply0::kExciterOn, ply0::kReverbOn, ply0::kWidenerOn}) {
        comWriteParamInt(com.get(), w, 0);
    }
    bypassMaximizer(com.get());
    // Gain is the ratio of left-channel energies over the second half of one second of sine, which
    // leaves the first half for the bell's transient to settle.
    auto gainDb = [&](float freq) {
        // Clearing before each frequency keeps filter state from the previous measurement out of
        // this one.
        comSftwrInit(com.get(), kSoftDspInitClear, 44100);
        const int frames = 44100;
        auto buf = sineSignal(frames, 2, freq, 44100.0f, 0.1f);
        const auto in = buf;
        comSftwrProcess(com.get(), buf.data(), frames);
        double num = 0, den = 0;
        for (int n = frames / 2; n < frames; ++n) {
            num += double(buf[2 * n]) * buf[2 * n];
            den += double(in[2 * n]) * in[2 * n];
        }
        return 10.0 * std::log10(num / den);
    };
    EXPECT_NEAR(gainDb(90.0f), 15.0 * 67 / 127, 0.02);
    EXPECT_NEAR(gainDb(5000.0f), 0.0, 0.05);
    // A bell has unit gain at 0 Hz, so a constant 0.25 must come through unchanged after 20000
    // frames.
    auto dc = std::vector<float>(2 * 20000, 0.25f);
    comSftwrInit(com.get(), kSoftDspInitClear, 44100);
    comSftwrProcess(com.get(), dc.data(), 20000);
    EXPECT_NEAR(dc.back(), 0.25f, 1e-4f);  // float coefficients
}

// The snapshot is taken after 3000 frames have run, so the state compared is non-trivial rather
// than freshly cleared.
TEST(Ply0Kernel, ZeroFramesChangeNoState) {
    auto com = makeSystemPly0(44100, 1);
    auto buf = noiseSignal(2 * 3000, 0.5f);
    ASSERT_EQ(comSftwrProcess(com.get(), buf.data(), 3000), OKAY);
    const auto params = com->dsp->params;
    const std::vector<DspWord> mem(com->dsp->mem.get(), com->dsp->mem.get() + kPly0MemWords);
    ASSERT_EQ(comSftwrProcess(com.get(), buf.data(), 0), OKAY);
    // params is a by-value copy, so a memcmp over sizeof(params) compares every parameter word bit
    // for bit.
    EXPECT_EQ(std::memcmp(params.data(), com->dsp->params.data(), sizeof(params)), 0);
    EXPECT_EQ(std::memcmp(mem.data(), com->dsp->mem.get(), mem.size() * sizeof(DspWord)), 0);
}

TEST(Ply0Kernel, OutputIsDeterministicAndIndependentOfBlockSizes) {
    // The extra 17 frames mean no block size divides the signal evenly, so the last block is
    // always short.
    const int frames = 44100 * 2 + 17;
    const auto in = noiseSignal(2 * static_cast<size_t>(frames), 0.6f, 4242);
    auto run = [&](int block) {
        auto com = makeSystemPly0(44100, 1);
        auto buf = in;
        for (int done = 0; done < frames; done += block) {
            // The final block takes only the frames that remain.
            const int len = std::min(block, frames - done);
            EXPECT_EQ(comSftwrProcess(com.get(), buf.data() + 2 * done, len), OKAY);
        }
        return buf;
    };
    const auto a = run(2048);
    const auto b = run(2048);
    const auto c = run(16384);
    // A block of 1 processes one frame per call, the smallest split possible.
    const auto d = run(1);
    EXPECT_TRUE(bitIdentical(a, b));
    EXPECT_TRUE(bitIdentical(a, c));
    EXPECT_TRUE(bitIdentical(a, d));
    // The output must differ from the input, so the processing actually changed the signal.
    EXPECT_FALSE(bitIdentical(a, in));
}

TEST(Ply0Kernel, LoudInputStaysUnderTheCeilingWithTheDelayOfTheLookAhead) {
    for (int stereo : {0, 1}) {
        auto com = makeSystemPly0(44100, stereo);
        // A maximum gain of 3.0 pushes the 0.99 sine well above the ceiling.
        comWriteParamReal(com.get(), ply0::kMaximizerMaxGain, 3.0);
        const int channels = stereo + 1;
        auto buf = sineSignal(44100, channels, 220.0f, 44100.0f, 0.99f);
        ASSERT_EQ(comSftwrProcess(com.get(), buf.data(), 44100), OKAY);
        // The look-ahead at 44100 is 33 frames, so the first 33 frames of every channel come out
        // as silence.
        for (int i = 0; i < 33 * channels; ++i) {
            ASSERT_EQ(buf[i], 0.0f) << i;
        }
        EXPECT_NE(buf[33 * channels], 0.0f);
        for (float v : buf) {
            // nextafter toward 2.0 allows one float step above the 0.966051 ceiling.
            ASSERT_LE(std::fabs(v), std::nextafter(0.966051f, 2.0f));
        }
    }
}

TEST(Ply0Kernel, ArbitraryParameterWordsStayInsideTheKernelsMemory) {
    // Whatever lands in the words of the five blocks (lengths, positions,
    // counters, NaN, huge values), processing stays inside the parameter
    // and DSP memory and ends. The buffer always has room for stereo frames,
    // as a stereo flag set in any block reads it as stereo.
    const int32_t ints[] = {INT32_MIN, -7,   -1,   0,    1,      2,       33,       96,
                            97,        2408, 2409, 5000, 262144, 1 << 30, INT32_MAX};
    const float reals[] = {-1e30f,
                           -2.0f,
                           -0.5f,
                           0.0f,
                           0.3f,
                           1.0f,
                           1.5f,
                           16.0f,
                           1e30f,
                           std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN()};
    uint32_t seed = 99;
    // Linear congruential step. The top 24 bits are reduced modulo range, so every run draws the
    // same sequence.
    auto next = [&seed](uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    for (int round = 0; round < 12; ++round) {
        // Every third round runs at 192000, and the stereo flag alternates from round to round.
        const int rate = round % 3 == 0 ? 192000 : 44100;
        auto com = makeSystemPly0(rate, static_cast<int>(round % 2));
        ASSERT_NE(com, nullptr);
        std::vector<float> buf(2 * 3000);
        for (int burst = 0; burst < 4; ++burst) {
            for (int w = 0; w < 60; ++w) {
                // Offsets 0..1279 span five blocks of 256 words.
                const long offset = static_cast<long>(next(1280));
                // Skips the stereo-flag word of blocks 1 to 4 and leaves block 0's eligible.
                if (offset % 256 == ply0::kStereoFlag && offset != ply0::kStereoFlag) {
                    continue;  // stage flags stay as loaded; block 0's may change
                }
                if (next(2) == 0) {
                    comWriteParamInt(com.get(), offset, ints[next(std::size(ints))]);
                } else {
                    comWriteParamReal(com.get(), offset, reals[next(std::size(reals))]);
                }
            }
            // The noise is seeded from the current generator state, so each burst gets different
            // input.
            buf = noiseSignal(buf.size(), 0.5f, seed);
            ASSERT_EQ(comSftwrProcess(com.get(), buf.data(), 3000), OKAY);
            // After the third burst, a rate-and-clear init rebuilds state from the scrambled
            // words, and the fourth burst runs on that rebuilt state.
            if (burst == 2) {
                ASSERT_EQ(comSftwrInit(com.get(), kSoftDspInitRate | kSoftDspInitClear, rate),
                          OKAY);
            }
        }
    }
}

TEST(Ply0Kernel, SixteenBitVariantSharesTheKernel) {
    auto com16 = std::unique_ptr<SoftDspCom>();
    // The instance is made directly rather than through makeKernel, so it can be set to the 16-bit
    // function index.
    ASSERT_EQ(comSftwrCreate(com16, nullptr), OKAY);
    comWriteParamInt(com16.get(), 4, 1);
    ASSERT_EQ(comSftwrSetFunctionIndex(com16.get(), "ply0", 16, 0), OKAY);
    ASSERT_EQ(com16->dsp->functionIndex, kPly0Index16);
    ASSERT_EQ(comSftwrInit(com16.get(), 3, 44100), OKAY);
    // Both instances receive identical words, so any difference in output would come only from the
    // kernel that the index selects.
    configureForTheSystem(com16.get(), 44100.0f, 1);
    auto com32 = makeSystemPly0(44100, 1);
    auto a = noiseSignal(2 * 3000, 0.5f);
    auto b = a;
    ASSERT_EQ(comSftwrProcess(com16.get(), a.data(), 3000), OKAY);
    ASSERT_EQ(comSftwrProcess(com32.get(), b.data(), 3000), OKAY);
    EXPECT_TRUE(bitIdentical(a, b));
}

TEST(Ply0Kernel, RunsAtEverySupportedRate) {
    // Every rate must give finite output at or under the ceiling after 30000 frames of noise.
    for (int rate : {16000, 22050, 32000, 48000, 96000, 176400, 192000}) {
        auto com = makeSystemPly0(rate, 1);
        ASSERT_NE(com, nullptr) << rate;
        auto buf = noiseSignal(2 * 30000, 0.7f);
        ASSERT_EQ(comSftwrProcess(com.get(), buf.data(), 30000), OKAY);
        for (float v : buf) {
            ASSERT_TRUE(std::isfinite(v)) << rate;
            ASSERT_LE(std::fabs(v), std::nextafter(0.966051f, 2.0f)) << rate;
        }
    }
}

TEST(Ply0Kernel, TooLittleMemoryFailsInit) {
    auto com = makeKernel("wid0", 44100, 1);
    ASSERT_NE(com, nullptr);
    // Memory of the widener, then ply0 without re-allocating.
    ASSERT_EQ(comSftwrSetFunctionIndex(com.get(), "ply0", 32, 0), OKAY);
    // Init reports NOT_OKAY when the memory already allocated is smaller than ply0 needs.
    EXPECT_EQ(comSftwrInit(com.get(), kSoftDspInitDefaults, 44100), NOT_OKAY);
}

TEST(Ply0Kernel, MultiTapDelayBlockAndItsTaps) {
    auto com = makeKernel("ply0", 44100, 1);
    ASSERT_EQ(delayWriteTapBlock(com.get(), 44100), OKAY);
    // Expected tap lengths in frames and pans from −1 to 1. Each pan splits a tap into left (1 −
    // pan)/2 and right (1 + pan)/2, so pan 0.12 gives 0.44 and 0.56, and pan 1.0 sends the whole
    // tap right.
    const int32_t lengths[8] = {960, 1083, 431, 722, 682, 553, 1192, 901};
    const float pans[8] = {0.12f, 1.0f, -0.08f, -0.74f, 0.76f, 0.42f, -1.0f, -0.4f};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(intWord(com.get(), ply0::kDelayTapLength0 + i), lengths[i]) << i;
        EXPECT_EQ(word(com.get(), ply0::kDelayTapLeft0 + i), (1.0f - pans[i]) / 2.0f) << i;
        EXPECT_EQ(word(com.get(), ply0::kDelayTapRight0 + i), (1.0f + pans[i]) / 2.0f) << i;
        EXPECT_EQ(word(com.get(), ply0::kDelayTapGain0 + i), 1.0f) << i;
    }
    EXPECT_EQ(word(com.get(), ply0::kDelayDry), 0.5f);
    EXPECT_EQ(word(com.get(), ply0::kDelayWet), 0.5f);

    // Switched on alone: an impulse comes back at each tap, panned.
    for (int w : {ply0::kExciterOn, ply0::kReverbOn, ply0::kWidenerOn}) {
        comWriteParamInt(com.get(), w, 0);
    }
    comWriteParamInt(com.get(), ply0::kDelayOn, 1);
    bypassMaximizer(com.get());
    std::vector<float> buf(2 * 1500, 0.0f);
    // A unit impulse on both channels at frame 0.
    buf[0] = buf[1] = 1.0f;
    ASSERT_EQ(comSftwrProcess(com.get(), buf.data(), 1500), OKAY);
    // At frame 0 only the dry path, at 0.5, reaches the output.
    EXPECT_EQ(buf[0], 0.5f);
    // Tap 0 at frame 960: wet 0.5 × left 0.44 = 0.22.
    EXPECT_FLOAT_EQ(buf[2 * 960], 0.5f * 0.44f);
    EXPECT_FLOAT_EQ(buf[2 * 960 + 1], 0.5f * 0.56f);
    // Tap 1 at frame 1083 has pan 1.0, so its left output is 0 and its right is 0.5.
    EXPECT_FLOAT_EQ(buf[2 * 1083], 0.0f);
    EXPECT_FLOAT_EQ(buf[2 * 1083 + 1], 0.5f);
}

// Selection 0 must pass the signal bit for bit while the pre-filter is on. Selections 1 to 10 must
// each change it and keep it finite. Filter state is not cleared between selections.
TEST(Ply0Kernel, PreFilterRunsOnlyWhenSwitchedAndSelected) {
    auto com = makeKernel("ply0", 44100, 1);
    for (int w : {ply0::kExciterOn, ply0::kReverbOn, ply0::kWidenerOn}) {
        comWriteParamInt(com.get(), w, 0);
    }
    bypassMaximizer(com.get());
    const auto in = noiseSignal(2 * 2000, 0.5f);
    auto out = in;
    comWriteParamInt(com.get(), ply0::kPreFilterOn, 1);
    comWriteParamInt(com.get(), ply0::kPreFilterSelect, 0);
    ASSERT_EQ(comSftwrProcess(com.get(), out.data(), 2000), OKAY);
    EXPECT_TRUE(bitIdentical(in, out));
    for (int selection = 1; selection <= 10; ++selection) {
        comWriteParamInt(com.get(), ply0::kPreFilterSelect, selection);
        out = in;
        ASSERT_EQ(comSftwrProcess(com.get(), out.data(), 2000), OKAY);
        EXPECT_FALSE(bitIdentical(in, out));
        for (float v : out) {
            ASSERT_TRUE(std::isfinite(v));
        }
    }
}

// The stage settings that follow for this system at 44100 Hz.
TEST(Ply0Settings, ResultingStageSettingsAt44100) {
    // Quantities traced as in quantity(): 51, 67 and 38. A setting of 0 gives 0.5 truncated, which
    // is 0.
    EXPECT_EQ(quantity(0.4f), 51);
    EXPECT_EQ(quantity(0.53f), 67);
    EXPECT_EQ(quantity(0.3f), 38);
    EXPECT_EQ(quantity(0.0f), 0);

    auto com = makeSystemPly0(44100, 1);
    ASSERT_NE(com, nullptr);
    const SoftDspCom* c = com.get();

    // Exciter.
    EXPECT_NEAR(word(c, ply0::kExciterDry), 0.622047f, 1e-6f);
    EXPECT_NEAR(word(c, ply0::kExciterWet), 0.377953f, 1e-6f);
    EXPECT_NEAR(word(c, ply0::kExciterDrive), 1.362511f, 1e-6f);
    EXPECT_EQ(word(c, ply0::kExciterSine), 1.5f);
    EXPECT_EQ(word(c, ply0::kExciterRectifier), 0.0f);
    // Entry 53 of the geometric table from 500 to 10000 is about 1745 Hz. The exciter's high-pass
    // words match a design at 1745.5 Hz.
    EXPECT_NEAR(dspGeometricEntry(500.0f, 10000.0f, 53), 1745.0f, 1.0f);
    const DspHighPass at1745 = dspHighPassDesign(1745.5f, 44100.0f);
    EXPECT_NEAR(word(c, ply0::kExciterHpK), at1745.k, 1e-5f);
    EXPECT_NEAR(word(c, ply0::kExciterHpF1), at1745.f1, 1e-5f);

    // Reverberator: on (q 51), scaled q 17.
    EXPECT_EQ(intWord(c, ply0::kReverbOn), 1);
    // The ambience scales q 51 by 0.34, giving 17.34, truncated to 17.
    EXPECT_EQ(static_cast<int>(51 * 0.34f), 17);
    EXPECT_NEAR(word(c, ply0::kReverbDecay), 0.12826f, 1e-5f);
    EXPECT_NEAR(word(c, ply0::kReverbDecayDiffusion2), 0.27826f, 1e-5f);
    EXPECT_NEAR(word(c, ply0::kReverbWet), 0.04875f, 1e-7f);
    EXPECT_NEAR(word(c, ply0::kReverbDry), 0.981607f, 1e-6f);
    EXPECT_NEAR(word(c, ply0::kReverbSize), 1.003937f, 1e-6f);
    EXPECT_NEAR(dspGeometricEntry(1000.0f, 20000.0f, 89), 8161.0f, 1.0f);
    EXPECT_NEAR(dspGeometricEntry(1000.0f, 20000.0f, 81), 6758.0f, 1.0f);
    EXPECT_NEAR(word(c, ply0::kReverbBandwidthPole), dspOnePolePole(8161.0f, 44100.0f), 1e-4f);
    EXPECT_NEAR(word(c, ply0::kReverbDampingPole), dspOnePolePole(6758.0f, 44100.0f), 1e-4f);
    EXPECT_EQ(intWord(c, ply0::kReverbPreDelay), 1);

    // Widener.
    EXPECT_EQ(word(c, ply0::kWidenerWidth), 0.0f);
    EXPECT_EQ(intWord(c, ply0::kWidenerDelay1), 173);
    EXPECT_EQ(intWord(c, ply0::kWidenerDelay2), 218);
    const DspHighPass at100 = dspHighPassDesign(100.0f, 44100.0f);
    // Compared exactly, so the widener's high-pass must be the 100 Hz design itself.
    EXPECT_EQ(word(c, ply0::kWidenerHpK), at100.k);

    // Bass bell: section 67 of 128 at 15 × i / 127 dB.
    EXPECT_NEAR(15.0f * 67 / 127, 7.913f, 1e-3f);

    // Maximizer.
    EXPECT_NEAR(word(c, ply0::kMaximizerMaxGain), 1.717908f, 1e-6f);
    EXPECT_EQ(word(c, ply0::kMaximizerCeiling), 0.966051f);
    EXPECT_NEAR(dspGeometricEntry(0.1f, 100.0f, 85), 10.18f, 0.01f);
    EXPECT_NEAR(word(c, ply0::kMaximizerRelease), 0.997776f, 1e-6f);
    EXPECT_EQ(intWord(c, ply0::kMaximizerLookAhead), 33);
    EXPECT_EQ(word(c, ply0::kMaximizerTarget), 0.32f);
}

// The kernel's output for the system's settings, stored as 16-bit samples
// (made before the exciter computed its sine without the C library). The
// pass turns a one-float-step change anywhere upstream into a different
// rounding of the bass bell's state (about a third of a 16-bit step) and,
// into the limiter, into different hold decisions: with the sine correctly
// rounded, as now, the output stays within one step of the reference at 96%
// of the samples and within 4 steps everywhere. With IZEL_WRITE_REFERENCE=1
// the test writes the file instead.
TEST(Ply0Reference, OutputStaysNearTheStoredReference) {
    // Stereo input: seeded noise plus a 220 Hz tone, added on the left and subtracted at half
    // level on the right. The first half is scaled by 0.3 and the second by 1.4.
    const int frames = 8192;
    std::vector<float> buf = noiseSignal(2 * frames, 0.25f, 2024);
    for (int n = 0; n < frames; ++n) {
        const float tone =
            0.6f * std::sin(2.0f * std::numbers::pi_v<float> * 220.0f * n / 44100.0f);
        const float envelope = n < frames / 2 ? 0.3f : 1.4f;  // quiet, then into the limiter
        buf[2 * n] = envelope * (buf[2 * n] + tone);
        buf[2 * n + 1] = envelope * (buf[2 * n + 1] - 0.5f * tone);
    }
    auto com = makeSystemPly0(44100, 1);
    ASSERT_NE(com, nullptr);
    // A maximum gain of 2.0 is the input gain the pass also uses.
    comWriteParamReal(com.get(), ply0::kMaximizerMaxGain, 2.0);
    for (int done = 0; done < frames; done += 2048) {
        ASSERT_EQ(comSftwrProcess(com.get(), buf.data() + 2 * done, 2048), OKAY);
    }
    std::vector<int16_t> actual(buf.size());
    for (size_t i = 0; i < buf.size(); ++i) {
        // The clamp keeps the cast in range, since 1.0 × 32768 would overflow int16. The cast then
        // truncates toward zero.
        const float v = std::clamp(buf[i] * 32768.0f, -32768.0f, 32767.0f);
        actual[i] = static_cast<int16_t>(v);
    }
    expectMatchesStoredReference(
        actual, std::filesystem::path(IZEL_AUDIO_TEST_DIR) / "kernel_ply0_reference.s16", 6, 0.95);
}

// The reference above is made with the words written here. The signal
// processor configured as the WAV pass configures it, with the input gain of
// 2.0 the reference uses, holds the same words and the same DSP memory in its
// first instance, but for two: the bass bell, whose coefficients the port
// takes from its own sections (a different bell design), and the pre-filter's
// variant word, which is not read while the pre-filter is off.
TEST(Ply0Reference, ThePortConfiguredAsThePassHoldsTheReferenceSettingsButTheBassBell) {
    // The comparison needs the kernel's system words with the pass's maximum gain of 2.0.
    auto com = makeSystemPly0(44100, 1);
    ASSERT_NE(com, nullptr);
    comWriteParamReal(com.get(), ply0::kMaximizerMaxGain, 2.0);

    ZelSdkObj z;
    configureLikeThePass(z, 44100, 2);
    ASSERT_EQ(z.SetInputGain(2.0f), 0);
    ASSERT_NE(z.Port(), nullptr);
    const SoftDsp* port = z.Port()->dsp[0]->dsp.get();

    std::vector<int> differing;
    // Compares the integer view of each word from 0 through the end of the maximizer block. Floats
    // are therefore compared bit for bit, and a NaN equals an identical NaN.
    for (int w = 0; w < ply0::kMaximizerBlock + ply0::kBlockWords; ++w) {
        if (port->params[w].i != com->dsp->params[w].i) {
            differing.push_back(w);
        }
    }
    const std::vector<int> expected = {ply0::kBassB0, ply0::kBassB1, ply0::kBassB2,
                                       ply0::kBassA1, ply0::kBassA2, ply0::kPreFilterVariant};
    EXPECT_EQ(differing, expected);
    EXPECT_EQ(intWord(com.get(), ply0::kPreFilterOn), 0);
    EXPECT_EQ(port->params[ply0::kPreFilterOn].i, 0);
    // The memcmp below relies on the port having exactly kPly0MemWords of memory.
    ASSERT_EQ(port->allocatedMem, kPly0MemWords);
    EXPECT_EQ(std::memcmp(port->mem.get(), com->dsp->mem.get(), kPly0MemWords * sizeof(DspWord)),
              0);

    // With the reference's bell in its bass words, the port's instance
    // processes exactly as the reference's kernel does.
    SoftDspCom* instance = z.Port()->dsp[0].get();
    for (int w : {ply0::kBassB0, ply0::kBassB1, ply0::kBassB2, ply0::kBassA1, ply0::kBassA2}) {
        // Copies the bass words as integers so the bit patterns are carried over unchanged.
        comWriteParamInt(instance, w, intWord(com.get(), w));
    }
    auto a = noiseSignal(2 * 3000, 0.5f);
    auto b = a;
    // Both instances receive the same three 1000-frame blocks.
    for (int done = 0; done < 3000; done += 1000) {
        ASSERT_EQ(comSftwrProcess(com.get(), a.data() + 2 * done, 1000), OKAY);
        ASSERT_EQ(comSftwrProcess(instance, b.data() + 2 * done, 1000), OKAY);
    }
    EXPECT_TRUE(bitIdentical(a, b));
}

}  // namespace
