/*
 * Checks the plate reverb kernel "lex0". It covers the default words and the line lengths derived
 * from rate and size, exact dry passing, the timing and size of an impulse's first output, how the
 * mono output relates to the stereo taps, tail decay under uneven block splits, re-derivation
 * after a rate-only init, delay-memory bounds at high rates and absurd sizes, and the ambience
 * control mapping. kR is subtracted from the composite kernel's word numbers to address the
 * standalone kernel.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "audio/dsp_test_support.h"
#include "audio/kernel_plate_reverb.h"
#include "audio/kernel_ply0.h"
#include "audio/soft_dsp.h"
#include "platform/status.h"

namespace {

constexpr int kR = ply0::kReverbBlock;

// The reverberator as its own kernel (block 0) with dry and wet set.
std::unique_ptr<SoftDspCom> makeReverb(int rate, int stereo, float dry, float wet) {
    auto com = makeKernel("lex0", rate, stereo);
    if (com != nullptr) {
        comWriteParamReal(com.get(), ply0::kReverbDry - kR, dry);
        comWriteParamReal(com.get(), ply0::kReverbWet - kR, wet);
    }
    return com;
}

const DspWord* params(const SoftDspCom* com) {
    return com->dsp->params.data();
}

TEST(PlateReverbKernel, StageDefaultsAndLengthsAt44100) {
    auto com = makeKernel("lex0", 44100, 1);
    ASSERT_NE(com, nullptr);
    // Word 3 holds the rate passed to init.
    EXPECT_EQ(intWord(com.get(), 3), 44100);
    EXPECT_EQ(word(com.get(), 5), 1.0f);
    EXPECT_EQ(word(com.get(), 10), 0.0f);
    EXPECT_EQ(word(com.get(), 11), 0.0f);
    EXPECT_EQ(word(com.get(), 20), 1.0f);
    EXPECT_EQ(word(com.get(), 21), 0.565664f);
    EXPECT_EQ(word(com.get(), 22), 0.75f);
    EXPECT_EQ(word(com.get(), 23), 0.625f);
    EXPECT_EQ(word(com.get(), 24), 0.7f);
    EXPECT_EQ(word(com.get(), 25), 0.5f);
    EXPECT_EQ(word(com.get(), 26), 0.35011f);
    EXPECT_EQ(word(com.get(), 27), 0.64989f);
    EXPECT_EQ(word(com.get(), 28), 0.40829f);
    EXPECT_EQ(word(com.get(), 29), 0.59171f);
    EXPECT_EQ(intWord(com.get(), 30), 1);
    EXPECT_EQ(word(com.get(), 31), 27.7795f);
    EXPECT_EQ(word(com.get(), 32), 0.110871f);

    // Entries are indexed by ReverbLine value. For example, the pre-delay is 0.1 × 44100 = 4410
    // and delay 1 is trunc(0.1496 × 44100) = 6597.
    const int32_t expected[kReverbLineCount] = {4410, 210,  158,  561,  410,  996, 6597,
                                                2668, 5512, 1345, 6248, 3933, 4687};
    for (int i = 0; i < kReverbLineCount; ++i) {
        EXPECT_EQ(reverbLineLength(params(com.get()), ReverbLine(i)), expected[i]) << i;
    }
    // The modulated allpasses' regions are longer by trunc(0.002 r) + 1.
    EXPECT_EQ(reverbLineRegion(params(com.get()), kLineModAllpass1), 996 + 89);
    EXPECT_EQ(reverbLineRegion(params(com.get()), kLineModAllpass3), 1345 + 89);
    // The cosine tables.
    EXPECT_EQ(com->dsp->mem[0].f, 1.0f);
    EXPECT_NEAR(com->dsp->mem[4096].f, -1.0f, 1e-7f);
    EXPECT_EQ(com->dsp->mem[kReverbTableWords + 8192].f, 1.0f);
}

TEST(PlateReverbKernel, DryOnlyReturnsTheInput) {
    const auto in = noiseSignal(2 * 3000, 0.9f);
    auto out = in;
    auto com = makeReverb(44100, 1, 1.0f, 0.0f);
    ASSERT_EQ(comSftwrProcess(com.get(), out.data(), 3000), OKAY);
    // Dry 1 and wet 0 must return the input bit for bit, so the wet path adds nothing at all.
    EXPECT_TRUE(bitIdentical(in, out));
}

TEST(PlateReverbKernel, ImpulseAppearsAfterPreDelayAndShortestTap) {
    const int frames = 2000;
    std::vector<float> buf(2 * frames, 0.0f);
    buf[0] = 1.0f;
    auto com = makeReverb(44100, 1, 0.0f, 1.0f);
    ASSERT_EQ(comSftwrProcess(com.get(), buf.data(), frames), OKAY);
    // Pre-delay 1 frame; the diffusers pass g·x at once; the shortest taps
    // read delay 1 and delay 3 at trunc(0.0101 h) = 445.
    auto first = [&](int channel) {
        // Values up to 1e-20 count as silence; −1 means the channel never rose above that.
        for (int n = 0; n < frames; ++n) {
            if (std::fabs(buf[2 * n + channel]) > 1e-20f) {
                return n;
            }
        }
        return -1;
    };
    // trunc(0.0101 × 44100) = 445, plus the one frame of pre-delay, puts the first output at frame
    // 446.
    EXPECT_EQ(first(0), 446);
    EXPECT_EQ(first(1), 446);
    // That first left sample is 0.3 × the diffused, band-limited impulse
    // entering delay 3 through the negated allpass.
    const float a = 0.64989f * 0.75f * 0.75f * 0.625f * 0.625f;
    // The factors are the defaults of word 27, word 22 twice and word 23 twice, with word 24
    // negated. This gives a ≈ 0.1428, so the expected sample is 0.3 × −0.09996 ≈ −0.0300.
    EXPECT_NEAR(buf[2 * 446], 0.3f * (-0.7f * a), 1e-6f);
}

TEST(PlateReverbKernel, MonoIsTheMeanOfTheStereoTaps) {
    const auto monoIn = noiseSignal(5000, 0.5f);
    std::vector<float> stereo(2 * monoIn.size());
    for (size_t n = 0; n < monoIn.size(); ++n) {
        stereo[2 * n] = stereo[2 * n + 1] = monoIn[n];
    }
    auto mono = monoIn;
    auto monoCom = makeReverb(44100, 0, 0.9f, 0.4f);
    auto stereoCom = makeReverb(44100, 1, 0.9f, 0.4f);
    ASSERT_EQ(comSftwrProcess(monoCom.get(), mono.data(), 5000), OKAY);
    ASSERT_EQ(comSftwrProcess(stereoCom.get(), stereo.data(), 5000), OKAY);
    for (size_t n = 0; n < mono.size(); ++n) {
        // The stereo wet taps are recovered by subtracting the dry part, 0.9 × input, from each
        // channel.
        const float wetL = stereo[2 * n] - 0.9f * monoIn[n];
        const float wetR = stereo[2 * n + 1] - 0.9f * monoIn[n];
        ASSERT_NEAR(mono[n], 0.9f * monoIn[n] + 0.5f * (wetL + wetR), 2e-6f) << n;
    }
}

TEST(PlateReverbKernel, TailDecaysAndBlocksSplitCleanly) {
    const int frames = 44100 * 3;
    std::vector<float> whole(2 * frames, 0.0f);
    // 4410 frames (0.1 s) of sine feed the tank; the rest of the 3 s is silence.
    for (int n = 0; n < 4410; ++n) {
        whole[2 * n] = whole[2 * n + 1] = 0.5f * std::sin(0.05f * n);
    }
    auto split = whole;
    auto a = makeReverb(44100, 1, 0.0f, 1.0f);
    ASSERT_EQ(comSftwrProcess(a.get(), whole.data(), frames), OKAY);
    auto b = makeReverb(44100, 1, 0.0f, 1.0f);
    for (int done = 0; done < frames;) {
        // Block lengths run from 2048 to 2054 depending on progress, so the splits fall at uneven
        // places.
        const int len = std::min(frames - done, 2048 + (done % 7));
        ASSERT_EQ(comSftwrProcess(b.get(), split.data() + 2 * done, len), OKAY);
        done += len;
    }
    EXPECT_TRUE(bitIdentical(whole, split));
    float early = 0, late = 0;
    for (int n = 4410; n < 8820; ++n) {
        early = std::max(early, std::fabs(whole[2 * n]));
    }
    for (int n = frames - 4410; n < frames; ++n) {
        late = std::max(late, std::fabs(whole[2 * n]));
    }
    EXPECT_GT(early, 0.01f);
    // The last 0.1 s must peak below 0.5 % of the peak just after the input ends.
    EXPECT_LT(late, early * 5e-3f);
}

TEST(PlateReverbKernel, RateAndSizeDeriveTheLengths) {
    auto com = makeReverb(44100, 1, 0.9f, 0.3f);
    ASSERT_NE(com, nullptr);
    // Only the size changes: the tank follows, pre-delay and diffusers stay.
    comWriteParamReal(com.get(), ply0::kReverbSize - kR, reverbPortSize());
    // A rate-only init re-derives the lines from the new size: delay 1 goes from its default 6597
    // to 6623.
    ASSERT_EQ(comSftwrInit(com.get(), kSoftDspInitRate, 44100), OKAY);
    const DspWord* p = params(com.get());
    EXPECT_EQ(reverbLineLength(p, kLinePreDelay), 4410);
    EXPECT_EQ(reverbLineLength(p, kLineDiffuser3), 561);
    EXPECT_EQ(reverbLineLength(p, kLineDelay1), 6623);  // 0.1496 × 44100 × 1.003937
    EXPECT_EQ(reverbLineLength(p, kLineDelay4), 4706);
    EXPECT_EQ(reverbDelayWordsUsed(p), 38040);  // about 0.8626 × rate
    // A new rate re-derives everything.
    ASSERT_EQ(comSftwrInit(com.get(), kSoftDspInitRate, 96000), OKAY);
    EXPECT_EQ(reverbLineLength(p, kLinePreDelay), 9600);
    // 210 × 96000 / 44100 ≈ 457.1, which truncates to the expected 457; diffuser 1 is 210 at
    // 44100.
    EXPECT_EQ(reverbLineLength(p, kLineDiffuser1), 457);
    EXPECT_EQ(reverbLineLength(p, kLineDelay1),
              static_cast<int32_t>(0.1496f * (96000.0f * reverbPortSize())));
}

TEST(PlateReverbKernel, LinesStayInsideTheMemoryAtEveryRate) {
    std::unique_ptr<SoftDspCom> com;
    ASSERT_EQ(comSftwrCreate(com, nullptr), OKAY);
    ASSERT_EQ(comSftwrSetFunctionIndex(com.get(), "lex0", 32, 0), OKAY);
    for (int rate : {16000, 44100, 96000, 143000, 144000, 176400, 192000}) {
        // Flags 3 combine the two init flags that makeKernel uses, so each rate starts from fresh
        // memory and defaults before size and wet are set.
        ASSERT_EQ(comSftwrInit(com.get(), 3, rate), OKAY);
        comWriteParamReal(com.get(), ply0::kReverbSize - kR, reverbPortSize());
        comWriteParamReal(com.get(), ply0::kReverbWet - kR, 0.5);
        ASSERT_EQ(comSftwrInit(com.get(), kSoftDspInitRate, rate), OKAY);
        const DspWord* p = params(com.get());
        EXPECT_LE(reverbDelayWordsUsed(p), kReverbDelayWords) << rate;
        // Up to 143000 the pre-delay stays at 0.1 × rate; from 144000 on, the lines are instead
        // expected to fill the delay memory to within 64 words.
        if (rate <= 143000) {
            EXPECT_EQ(reverbLineLength(p, kLinePreDelay), static_cast<int32_t>(0.1f * rate));
        } else {
            EXPECT_GT(reverbDelayWordsUsed(p), kReverbDelayWords - 64) << rate;
        }
        auto buf = noiseSignal(2 * 20000, 0.5f);
        ASSERT_EQ(comSftwrProcess(com.get(), buf.data(), 20000), OKAY);
        for (float v : buf) {
            ASSERT_TRUE(std::isfinite(v));
        }
    }
    // Absurd sizes are bounded as well.
    for (double size : {-3.0, 1e9, std::nan("")}) {
        comWriteParamReal(com.get(), ply0::kReverbSize - kR, size);
        ASSERT_EQ(comSftwrInit(com.get(), kSoftDspInitRate, 44100), OKAY);
        EXPECT_LE(reverbDelayWordsUsed(params(com.get())), kReverbDelayWords);
        auto buf = noiseSignal(2 * 1000, 0.5f);
        ASSERT_EQ(comSftwrProcess(com.get(), buf.data(), 1000), OKAY);
    }
}

TEST(PlateReverbKernel, PortMappingOfTheAmbience) {
    const ReverbAmbience a = reverbAmbienceForQ(51, 2);
    EXPECT_EQ(a.on, 1);
    EXPECT_NEAR(a.decay, 0.12826f, 1e-5f);
    EXPECT_NEAR(a.decayDiffusion2, 0.27826f, 1e-5f);
    EXPECT_NEAR(a.wet, 0.04875f, 1e-7f);
    EXPECT_NEAR(a.dry, 0.981607f, 1e-6f);

    // In mode 2 the ambience switches on between q 12 and q 13.
    EXPECT_EQ(reverbAmbienceForQ(12, 2).on, 0);
    EXPECT_EQ(reverbAmbienceForQ(13, 2).on, 1);
    // Below 12 (after scaling) the wet gain turns negative.
    EXPECT_LT(reverbAmbienceForQ(20, 2).wet, 0.0f);
    // Mode 1 keeps q: above 40 wet and dry are fixed, the decay diffusion is capped.
    const ReverbAmbience full = reverbAmbienceForQ(127, 1);
    EXPECT_EQ(full.wet, 0.273f);
    EXPECT_EQ(full.dry, 0.897f);
    EXPECT_EQ(full.decayDiffusion2, 0.5f);
    EXPECT_NEAR(full.decay, std::pow(0.95f, reverbPortSize()), 1e-6f);
    EXPECT_EQ(reverbAmbienceForQ(0, 2).decayDiffusion2, 0.25f);

    // These poles equal the defaults of words 26 and 28, and 1 minus each gives the 0.64989 and
    // 0.59171 held in words 27 and 29.
    EXPECT_NEAR(reverbBandwidthPoleForRate(44100.0f), 0.35011f, 1e-5f);
    EXPECT_NEAR(reverbDampingPoleForRate(44100.0f), 0.40829f, 1e-5f);
    EXPECT_NEAR(reverbPortSize(), 1.003937f, 1e-6f);
}

}  // namespace
