#include "audio/zel_sdk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <vector>

#include "audio/dsp_test_support.h"
#include "audio/kernel_ply0.h"
#include "audio/wav_fixtures.h"
#include "audio/zelport.h"
#include "audio/zelport_bass.h"
#include "audio/zelport_convert.h"

namespace {

// Magnitude in dB of a section at frequency f, evaluated in double.
double sectionGainDb(const BassSection& s, double f, double fs) {
    const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * f / fs);
    const std::complex<double> z2 = z1 * z1;
    const std::complex<double> num = double(s.b0) + double(s.b1) * z1 + double(s.b2) * z2;
    const std::complex<double> den = 1.0 + double(s.a1) * z1 + double(s.a2) * z2;
    return 20.0 * std::log10(std::abs(num / den));
}

const DspWord* words(const ZelSdkObj& obj, int instance) {
    return obj.Port()->dsp[instance]->dsp->params.data();
}

TEST(BassSections, BellOf15dBOver127StepsAt90Hz) {
    std::array<BassSection, kBassSections> sections;
    bassBuildSections(sections, 44100.0f);

    const BassSection& s0 = sections[0];
    EXPECT_EQ(s0.b0, 1.0f);
    EXPECT_EQ(s0.b1, 0.0f);
    EXPECT_EQ(s0.b2, 0.0f);
    EXPECT_EQ(s0.a1, 0.0f);
    EXPECT_EQ(s0.a2, 0.0f);

    // The section the bass setting 0.53 selects.
    const BassSection& s = sections[67];
    EXPECT_EQ(s.a1, s.b1);
    const double g = 15.0 * 67 / 127;  // 7.913 dB
    EXPECT_NEAR(sectionGainDb(s, 90.0, 44100), g, 0.01);
    EXPECT_NEAR(sectionGainDb(s, 73.8, 44100), g - 3.0103, 0.03);  // band edges: A / sqrt(2)
    EXPECT_NEAR(sectionGainDb(s, 109.8, 44100), g - 3.0103, 0.03);
    EXPECT_NEAR(sectionGainDb(s, 0.0, 44100), 0.0, 0.01);
    EXPECT_NEAR(sectionGainDb(s, 22050.0, 44100), 0.0, 0.01);

    // Full gain, and a small gain whose band edges are at sqrt(A).
    EXPECT_NEAR(sectionGainDb(sections[127], 90.0, 44100), 15.0, 0.02);
    EXPECT_NEAR(sectionGainDb(sections[30], 90.0, 44100), 15.0 * 30 / 127, 0.01);
    EXPECT_NEAR(sectionGainDb(sections[30], 0.0, 44100), 0.0, 0.01);
}

TEST(BassSections, PeakStaysAt90HzAtEveryRate) {
    // 32-bit coefficients of a 90 Hz bell lose precision as the rate grows:
    // a few hundredths of a dB at 0 Hz by 192000 Hz.
    struct Case {
        float fs;
        double tolerance;
    } cases[] = {{16000.0f, 0.02}, {48000.0f, 0.02}, {96000.0f, 0.05}, {192000.0f, 0.1}};
    for (const Case& c : cases) {
        const BassSection s = bassDesignBell(15.0f * 67 / 127, 90.0f, 2.5f, c.fs);
        EXPECT_NEAR(sectionGainDb(s, 90.0, c.fs), 15.0 * 67 / 127, c.tolerance) << c.fs;
        EXPECT_LT(sectionGainDb(s, 60.0, c.fs), sectionGainDb(s, 90.0, c.fs)) << c.fs;
        EXPECT_NEAR(sectionGainDb(s, 0.0, c.fs), 0.0, c.tolerance) << c.fs;
        EXPECT_NEAR(sectionGainDb(s, c.fs / 2, c.fs), 0.0, c.tolerance) << c.fs;
    }
}

TEST(ZelSdk, FormatsAndRateDividers) {
    struct Case {
        int rate;
        int channels;
        int bits;
        bool accepted;
        int divider;
    } cases[] = {
        {44100, 2, 16, true, 1},  {48000, 2, 16, true, 1},  {48001, 2, 16, true, 2},
        {96000, 1, 16, true, 2},  {191999, 2, 16, true, 2}, {192000, 2, 16, true, 4},
        {16000, 1, 16, true, 1},  {15999, 2, 16, false, 0}, {192001, 2, 16, false, 0},
        {44100, 0, 16, false, 0}, {44100, 9, 16, false, 0}, {44100, 2, 12, false, 0},
        {44100, 8, 24, true, 1},  {44100, 6, 32, true, 1},  {22050, 1, 8, true, 1},
    };
    for (const Case& c : cases) {
        ZelSdkObj z;
        ASSERT_NE(z.Port(), nullptr);
        const int result = z.SetInputFormat(c.rate, c.channels, c.bits, c.bits);
        EXPECT_EQ(result, c.accepted ? 0 : 1) << c.rate << " " << c.channels << " " << c.bits;
        if (c.accepted) {
            EXPECT_EQ(z.Port()->rateDivider, c.divider) << c.rate;
            EXPECT_EQ(z.Port()->sampleRate, float(c.rate));
        } else {
            // A refused format leaves the previous one in place.
            EXPECT_EQ(z.Port()->sampleRate, 44100.0f);
            EXPECT_EQ(z.Port()->inChannels, 2);
        }
    }
}

TEST(ZelSdk, KernelWordsForThePassConfigurationAt44100) {
    ZelSdkObj z;
    configureLikeThePass(z, 44100, 2);
    const DspWord* w = words(z, 0);
    EXPECT_EQ(w[ply0::kKernelOff].i, 0);
    EXPECT_EQ(w[ply0::kExciterOn].i, 1);
    EXPECT_EQ(w[ply0::kReverbOn].i, 1);
    EXPECT_EQ(w[ply0::kWidenerOn].i, 1);
    EXPECT_EQ(w[ply0::kBassOn].i, 1);
    EXPECT_EQ(w[ply0::kDelayOn].i, 0);
    EXPECT_EQ(w[ply0::kPreFilterOn].i, 0);

    EXPECT_NEAR(w[ply0::kExciterDrive].f, 1.362511f, 1e-6);
    // High-pass at index 53 of 500..10000 Hz: about 1745.6 Hz.
    const double wc = 2.0 * M_PI * 500.0 * std::pow(20.0, 53.0 / 127.0) / 44100.0;
    const double d = wc * wc + 2.0 * std::sqrt(2.0) * wc + 4.0;
    EXPECT_NEAR(w[ply0::kExciterHpK].f, 4.0 / d, 1e-5);
    EXPECT_NEAR(w[ply0::kExciterHpF1].f, (8.0 - 2.0 * wc * wc) / d, 1e-5);
    EXPECT_NEAR(w[ply0::kExciterHpF2].f, (2.0 * std::sqrt(2.0) * wc - 4.0 - wc * wc) / d, 1e-5);

    EXPECT_NEAR(w[ply0::kReverbDecay].f, 0.12826f, 1e-4);
    EXPECT_NEAR(w[ply0::kReverbDecayDiffusion2].f, 0.27826f, 1e-4);
    EXPECT_NEAR(w[ply0::kReverbWet].f, 0.04875f, 1e-6);
    EXPECT_NEAR(w[ply0::kReverbDry].f, 0.981607f, 1e-5);
    EXPECT_NEAR(w[ply0::kReverbSize].f, 1.003937f, 1e-6);
    EXPECT_NEAR(w[ply0::kReverbBandwidthPole].f, 0.35011f, 1e-4);
    EXPECT_NEAR(w[ply0::kReverbDampingPole].f, 0.40829f, 1e-4);

    EXPECT_EQ(w[ply0::kWidenerWidth].f, 0.0f);
    EXPECT_EQ(w[ply0::kWidenerDelay1].i, 173);
    EXPECT_EQ(w[ply0::kWidenerDelay2].i, 218);
    EXPECT_NEAR(w[ply0::kWidenerHpK].f, 0.98997599f, 1e-5);

    EXPECT_NEAR(w[ply0::kMaximizerMaxGain].f, 1.717908f, 1e-5);
    EXPECT_EQ(w[ply0::kMaximizerLookAhead].i, 33);
    EXPECT_NEAR(w[ply0::kMaximizerRelease].f, 0.997776f, 1e-6);
    EXPECT_NEAR(w[ply0::kMaximizerTarget].f, 0.32f, 1e-7);

    // Section 67 of the bass table.
    const BassSection& s = z.Port()->bassSections[67];
    EXPECT_EQ(w[ply0::kBassB0].f, s.b0);
    EXPECT_EQ(w[ply0::kBassB1].f, s.b1);
    EXPECT_EQ(w[ply0::kBassB2].f, s.b2);
    EXPECT_EQ(w[ply0::kBassA1].f, s.a1);
    EXPECT_EQ(w[ply0::kBassA2].f, s.a2);

    // Instances 2..5 are off for stereo; the gain reaches all five.
    for (int i = 1; i < kZelportInstances; ++i) {
        EXPECT_EQ(words(z, i)[ply0::kKernelOff].i, 1) << i;
        EXPECT_NEAR(words(z, i)[ply0::kMaximizerMaxGain].f, 1.717908f, 1e-5) << i;
    }
}

TEST(ZelSdk, EachSwitchDrivesItsKernelWord) {
    struct Case {
        ZelportSwitch which;
        int word;
    } cases[] = {
        {ZelportSwitch::kExciter, ply0::kExciterOn},
        {ZelportSwitch::kReverb, ply0::kReverbOn},
        {ZelportSwitch::kWidener, ply0::kWidenerOn},
        {ZelportSwitch::kBass, ply0::kBassOn},
        {ZelportSwitch::kDelay, ply0::kDelayOn},
        {ZelportSwitch::kPreFilter, ply0::kPreFilterOn},
        {ZelportSwitch::kBypass, ply0::kKernelOff},
    };
    for (const Case& c : cases) {
        ZelSdkObj z;
        configureLikeThePass(z, 44100, 2);
        ZelportContext* port = const_cast<ZelportContext*>(z.Port());
        for (int on : {0, 1}) {
            ASSERT_EQ(zelportSetSwitch(port, c.which, on), 0);
            EXPECT_EQ(words(z, 0)[c.word].i, on) << c.word;
            // Nothing else of the block's switch words follows it.
            for (const Case& other : cases) {
                if (other.word != c.word) {
                    ASSERT_EQ(zelportSetSwitch(port, other.which, 1 - on), 0);
                    EXPECT_EQ(words(z, 0)[c.word].i, on) << c.word << " after " << other.word;
                }
            }
        }
    }
    // The gain setting switch decides whether the gain setting reaches the
    // maximizer: off, its maximum gain is 0 dB.
    ZelSdkObj z;
    configureLikeThePass(z, 44100, 2);
    ZelportContext* port = const_cast<ZelportContext*>(z.Port());
    ASSERT_EQ(zelportSetSwitch(port, ZelportSwitch::kGainSetting, 0), 0);
    EXPECT_EQ(words(z, 0)[ply0::kMaximizerMaxGain].f, 1.0f);
    ASSERT_EQ(zelportSetSwitch(port, ZelportSwitch::kGainSetting, 1), 0);
    EXPECT_NEAR(words(z, 0)[ply0::kMaximizerMaxGain].f, 1.717908f, 1e-5);
    ASSERT_EQ(zelportSetPreFilterVariant(port, 1), 0);
    EXPECT_EQ(words(z, 0)[ply0::kPreFilterVariant].i, 1);
}

TEST(ZelSdk, QuantityMappingFollowsModeAndSwitches) {
    ZelSdkObj z;
    configureLikeThePass(z, 44100, 2);
    const DspWord* w = words(z, 0);

    // Mode 3: exciter index trunc(51 × 1.6) = 81; bass index trunc(67 × 0.25) = 16.
    ASSERT_EQ(z.SetMode(3), 0);
    EXPECT_NEAR(w[ply0::kExciterDrive].f, 3.39292f * 81 / 127, 1e-5);
    EXPECT_EQ(w[ply0::kBassB0].f, z.Port()->bassSections[16].b0);
    // Mode 1: the ambience quantity is not scaled (q 51 > 40: wet 0.273).
    ASSERT_EQ(z.SetMode(1), 0);
    EXPECT_NEAR(w[ply0::kReverbWet].f, 0.273f, 1e-6);
    ASSERT_EQ(z.SetMode(7), 0);
    EXPECT_EQ(z.Port()->mode, 0);
    ASSERT_EQ(z.SetMode(2), 0);

    // Ambience below q 13 switches the reverberator off.
    ASSERT_EQ(z.SetAmbience(0.05f), 0);  // q 6
    EXPECT_EQ(w[ply0::kReverbOn].i, 0);
    ASSERT_EQ(z.SetAmbience(0.1f), 0);  // q 13
    EXPECT_EQ(w[ply0::kReverbOn].i, 1);

    // Switch 23 off: gain index 0, 0 dB.
    ASSERT_EQ(z.SetGainSettingUsed(0), 0);
    EXPECT_EQ(w[ply0::kMaximizerMaxGain].f, 1.0f);
    ASSERT_EQ(z.SetGainSettingUsed(1), 0);
    EXPECT_NEAR(w[ply0::kMaximizerMaxGain].f, 1.717908f, 1e-5);

    // Bypass reaches word 36 of every instance.
    ASSERT_EQ(z.SetBypass(1), 0);
    EXPECT_EQ(w[ply0::kKernelOff].i, 1);
    ASSERT_EQ(z.SetBypass(0), 0);
    EXPECT_EQ(w[ply0::kKernelOff].i, 0);

    // Settings outside 0..1 and input gains outside 0..10 are refused.
    EXPECT_EQ(z.SetExciter(1.5f), 1);
    EXPECT_EQ(z.SetBass(-0.1f), 1);
    EXPECT_EQ(z.SetInputGain(10.5f), 1);
    EXPECT_EQ(z.SetInputGain(-1.0f), 1);
    ASSERT_EQ(z.SetInputGain(2.5f), 0);
    for (int i = 0; i < kZelportInstances; ++i)
        EXPECT_EQ(words(z, i)[ply0::kMaximizerMaxGain].f, 2.5f) << i;
}

TEST(ZelSdk, HighRatesKeepTheLookAheadWithinItsLine) {
    ZelSdkObj z;
    configureLikeThePass(z, 192000, 2);
    EXPECT_EQ(words(z, 0)[ply0::kMaximizerLookAhead].i, 96);
    EXPECT_EQ(words(z, 0)[ply0::kWidenerDelay2].i, 949);
}

TEST(ZelSdk, BypassWithUnitGainReturnsTheInputAndGainHalfHalves) {
    ZelSdkObj z;
    ASSERT_EQ(z.SetInputFormat(44100, 2, 16, 16), 0);
    ASSERT_EQ(z.SetBypass(1), 0);
    ASSERT_EQ(z.SetPreStage(0), 0);
    std::vector<int16_t> in = wavfix::music(5000, 2, 0.9);
    in[0] = -32768;
    in[1] = 32767;
    std::vector<int16_t> out(in.size());
    ASSERT_EQ(z.Process(in.data(), out.data(), 5000), 0);
    EXPECT_EQ(out, in);

    ASSERT_EQ(z.SetOutputGain(0.5f), 0);
    std::vector<int16_t> buf = in;
    ASSERT_EQ(z.Process(buf.data(), buf.data(), 5000), 0);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ(buf[i], static_cast<int16_t>(in[i] / 2)) << i;  // truncated towards zero

    // Gains beyond 0..1 are limited to it.
    ASSERT_EQ(z.SetOutputGain(3.0f), 0);
    EXPECT_EQ(z.Port()->outputGain, 1.0f);
}

TEST(ZelSdkConvert, BackToIntegersClampsAtFullScale) {
    const float x[] = {1.5f, -1.5f, 1.0f, -1.0f, 0.99999f, -0.000001f, NAN};
    const size_t n = std::size(x);

    std::vector<int16_t> s16(n);
    zelportFromFloat(x, n, s16.data(), 16);
    EXPECT_EQ(s16, (std::vector<int16_t>{32767, -32768, 32767, -32768, 32767, 0, 0}));

    std::vector<int32_t> s32(n);
    zelportFromFloat(x, n, s32.data(), 32);
    EXPECT_EQ(s32[0], INT32_MAX);
    EXPECT_EQ(s32[1], INT32_MIN);
    EXPECT_EQ(s32[2], INT32_MAX);
    EXPECT_EQ(s32[3], INT32_MIN);

    std::vector<uint8_t> s8(n);
    zelportFromFloat(x, n, s8.data(), 8);
    EXPECT_EQ(s8[0], 255);
    EXPECT_EQ(s8[1], 0);
    EXPECT_EQ(s8[5], 128);

    std::vector<uint8_t> s24(3 * n);
    zelportFromFloat(x, n, s24.data(), 24);
    EXPECT_EQ(s24[0], 0xFF);
    EXPECT_EQ(s24[2], 0x7F);
    EXPECT_EQ(s24[3], 0x00);
    EXPECT_EQ(s24[5], 0x80);
}

TEST(ZelSdkConvert, SixteenBitBlocksFollowTheSampleRule) {
    // Long enough for the eight-at-a-time path, with an odd tail.
    std::vector<float> x = {
        NAN,       INFINITY,         -INFINITY,         1.5f,  -1.5f,  1.0f, -1.0f, 0.99998f,
        -0.99998f, 32767.5f / 32768, -32768.5f / 32768, 1e-9f, -1e-9f, 0.0f, -0.0f};
    uint32_t r = 3;
    while (x.size() < 1003) {
        r = r * 1664525u + 1013904223u;
        x.push_back(((r >> 8) / 16777216.0f - 0.5f) * 2.2f);
    }
    std::vector<int16_t> out(x.size());
    zelportFromFloat(x.data(), x.size(), out.data(), 16);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ(out[i], zelportFloatTo16(x[i])) << i << " " << x[i];

    std::vector<float> back(out.size());
    zelportToFloat(out.data(), 16, back.data(), out.size());
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(back[i], out[i] / 32768.0f) << i;
}

TEST(ZelSdkConvert, EveryWordSizeSurvivesBypass) {
    for (int bits : {8, 24, 32}) {
        ZelSdkObj z;
        ASSERT_EQ(z.SetInputFormat(48000, 2, bits, bits), 0) << bits;
        ASSERT_EQ(z.SetBypass(1), 0);
        ASSERT_EQ(z.SetPreStage(0), 0);
        std::vector<uint8_t> in(1000 * 2 * bits / 8);
        uint32_t r = 99;
        for (auto& b : in)
            b = static_cast<uint8_t>((r = r * 1103515245u + 12345u) >> 16);
        if (bits == 32) {
            // 32-bit samples pass through a float: keep them within its 24-bit mantissa.
            for (size_t i = 0; i < in.size(); i += 4)
                in[i] = 0;
        }
        std::vector<uint8_t> out(in.size());
        ASSERT_EQ(z.Process(in.data(), out.data(), 1000), 0);
        EXPECT_EQ(out, in) << bits;
    }
}

TEST(ZelSdk, ChunkingAndBlockSizeDoNotChangeTheOutput) {
    const int frames = 40000;  // more than two chunks of 16384
    const std::vector<int16_t> in = wavfix::music(frames, 2, 0.5);

    ZelSdkObj whole;
    configureLikeThePass(whole, 44100, 2);
    std::vector<int16_t> a = in;
    ASSERT_EQ(whole.Process(a.data(), a.data(), frames), 0);

    ZelSdkObj blocks;
    configureLikeThePass(blocks, 44100, 2);
    std::vector<int16_t> b = in;
    for (int at = 0; at < frames; at += 2048) {
        const int n = std::min(2048, frames - at);
        ASSERT_EQ(blocks.Process(b.data() + 2 * at, b.data() + 2 * at, n), 0);
    }
    EXPECT_EQ(a, b);
    EXPECT_NE(a, in);
}

TEST(ZelSdk, SettingTheFormatAgainStartsFromAFreshState) {
    const std::vector<int16_t> in = wavfix::music(6000, 2, 0.5);
    ZelSdkObj fresh;
    configureLikeThePass(fresh, 44100, 2);
    std::vector<int16_t> expected = in;
    ASSERT_EQ(fresh.Process(expected.data(), expected.data(), 6000), 0);

    // The same object after a run, a change of rate and a change back.
    ZelSdkObj reused;
    configureLikeThePass(reused, 44100, 2);
    for (int rate : {44100, 48000, 44100}) {
        std::vector<int16_t> buf = in;
        ASSERT_EQ(reused.Process(buf.data(), buf.data(), 6000), 0);
        configureLikeThePass(reused, rate, 2);
    }
    std::vector<int16_t> again = in;
    ASSERT_EQ(reused.Process(again.data(), again.data(), 6000), 0);
    EXPECT_EQ(again, expected);
}

TEST(ZelSdk, DividedRateHoldsEachResultFrame) {
    ZelSdkObj z;
    configureLikeThePass(z, 96000, 2);
    const int frames = 4097;  // odd: the last frame takes the last result
    std::vector<int16_t> buf = wavfix::music(frames, 2, 0.5);
    ASSERT_EQ(z.Process(buf.data(), buf.data(), frames), 0);
    for (int f = 0; f + 1 < frames; f += 2) {
        ASSERT_EQ(buf[2 * f], buf[2 * f + 2]) << f;
        ASSERT_EQ(buf[2 * f + 1], buf[2 * f + 3]) << f;
    }
    EXPECT_EQ(buf[2 * (frames - 1)], buf[2 * (frames - 2)]);

    // A single frame, fewer than the divider: it takes the frame held from before.
    std::vector<int16_t> one = {1000, -1000};
    ASSERT_EQ(z.Process(one.data(), one.data(), 1), 0);
    EXPECT_EQ(one[0], buf[2 * (frames - 1)]);
    EXPECT_EQ(one[1], buf[2 * (frames - 1) + 1]);
}

TEST(ZelSdk, ZeroFramesAndNullBuffersDoNothing) {
    ZelSdkObj z;
    configureLikeThePass(z, 44100, 1);
    int16_t s = 1234;
    EXPECT_EQ(z.Process(&s, &s, 0), 0);
    EXPECT_EQ(z.Process(&s, &s, -5), 0);
    EXPECT_EQ(z.Process(nullptr, &s, 1), 0);
    EXPECT_EQ(s, 1234);
}

TEST(ZelSdk, SurroundInputRunsThroughItsPlanes) {
    for (int channels : {6, 8}) {
        ZelSdkObj z;
        ASSERT_EQ(z.SetInputFormat(48000, channels, 16, 16), 0);
        const int frames = 3000;
        std::vector<int16_t> buf = wavfix::music(frames, static_cast<uint16_t>(channels), 0.3);
        // Channel 3 silent: its plane is not run and stays silent.
        for (int f = 0; f < frames; ++f)
            buf[f * channels + 2] = 0;
        const std::vector<int16_t> in = buf;
        ASSERT_EQ(z.Process(buf.data(), buf.data(), frames), 0);
        EXPECT_NE(buf, in);
        for (int f = 0; f < frames; ++f)
            ASSERT_EQ(buf[f * channels + 2], 0) << f;
    }
}

// The output of the signal processor as the WAV pass configures and feeds it
// (16-bit blocks of 2048 frames, the input gain of the loudness pre-scan), for
// stereo at 44100 Hz, mono at 48000 Hz and stereo at 96000 Hz (the divided
// rate) one after the other, with the given exciter level.
std::vector<int16_t> passOutput(float exciter) {
    struct Format {
        int rate;
        int channels;
    } formats[] = {{44100, 2}, {48000, 1}, {96000, 2}};
    const int frames = 8192;
    std::vector<int16_t> all;
    uint32_t seed = 2025;
    for (const Format& f : formats) {
        std::vector<float> noise =
            noiseSignal(static_cast<size_t>(frames) * f.channels, 0.25f, seed++);
        std::vector<int16_t> pcm(noise.size());
        for (int n = 0; n < frames; ++n) {
            const float tone = 0.6f * std::sin(2.0f * std::numbers::pi_v<float> * 220.0f * n /
                                               static_cast<float>(f.rate));
            const float envelope = n < frames / 2 ? 0.3f : 1.1f;  // quiet, then into the limiter
            for (int c = 0; c < f.channels; ++c) {
                const float x =
                    envelope * (noise[n * f.channels + c] + (c == 0 ? tone : -0.5f * tone));
                pcm[n * f.channels + c] = zelportFloatTo16(x);
            }
        }
        ZelSdkObj z;
        configureLikeThePass(z, f.rate, f.channels);
        z.SetExciter(exciter);
        EXPECT_EQ(z.SetInputGain(2.0f), 0);
        for (int done = 0; done < frames; done += 2048) {
            int16_t* block = pcm.data() + static_cast<size_t>(done) * f.channels;
            EXPECT_EQ(z.Process(block, block, 2048), 0);
        }
        all.insert(all.end(), pcm.begin(), pcm.end());
    }
    return all;
}

// The pass's output, stored before the exciter computed its sine without the
// C library. Its sine is now the correctly rounded one where the library's
// is a float step off at about one value in seventy; the pass turns such a
// step into a different rounding of the bass bell's state (a third of a
// 16-bit step) and, in the limiter, into different hold decisions, so the
// output stays within one step at 94% of the samples and within 6 everywhere.
TEST(ZelSdkReference, PassOutputStaysNearTheStoredReference) {
    expectMatchesStoredReference(
        passOutput(0.4f), std::filesystem::path(IZEL_AUDIO_TEST_DIR) / "zel_sdk_pass_reference.s16",
        8, 0.9);
}

// Without the exciter's harmonics (drive 0: sin(0) is exact either way) every
// other stage computes what it computed before it ran in blocks and vectors:
// the output is the stored one to the bit.
TEST(ZelSdkReference, PassOutputWithoutTheExciterMatchesTheStoredReference) {
    expectMatchesStoredReference(
        passOutput(0.0f),
        std::filesystem::path(IZEL_AUDIO_TEST_DIR) / "zel_sdk_pass_no_exciter_reference.s16", 0);
}

}  // namespace
