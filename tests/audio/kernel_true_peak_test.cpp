#include "audio/kernel_true_peak.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "audio/true_peak_support.h"
#include "audio/wav_fixtures.h"

namespace {

// Runs `in` through a limiter in chunks of `chunk` frames and flushes it.
std::vector<int16_t> limit(const std::vector<int16_t>& in, int channels, int chunk,
                           float ceiling = TruePeakLimiter::kDefaultCeiling) {
    TruePeakLimiter limiter(channels, 44100, ceiling);
    std::vector<int16_t> out;
    std::vector<int16_t> block;
    const int frames = static_cast<int>(in.size()) / channels;
    for (int done = 0; done < frames; done += chunk) {
        const int n = std::min(chunk, frames - done);
        block.assign(in.begin() + done * channels, in.begin() + (done + n) * channels);
        const int got = limiter.process(block.data(), n);
        out.insert(out.end(), block.begin(), block.begin() + got * channels);
    }
    block.assign(static_cast<size_t>(TruePeakLimiter::latencyFrames()) * channels, 0);
    const int rest = limiter.flush(block.data());
    out.insert(out.end(), block.begin(), block.begin() + rest * channels);
    return out;
}

// Rises over the first 300 frames and falls over the last 300: a signal that
// starts or stops at full level rises between its samples at the step.
double fade(int n, int frames) {
    return std::min({1.0, n / 300.0, (frames - 1 - n) / 300.0});
}

// A sine whose samples stay at `amplitude` but whose waveform rises above it
// between them (at a quarter of the rate, 45 degrees off the crests it rises
// 3 dB above its samples); `frames` frames, the same on every channel.
std::vector<int16_t> sine(double hz, double amplitude, double phase, int frames, int channels) {
    std::vector<int16_t> v(static_cast<size_t>(frames) * channels);
    const double crest =
        hz == 11025.0 ? std::sqrt(2.0) : 1.0;  // the samples of the quarter-rate sine
    for (int n = 0; n < frames; ++n) {
        const double x = fade(n, frames) * amplitude * crest *
                         std::sin(2 * std::numbers::pi * hz * n / 44100 + phase);
        for (int c = 0; c < channels; ++c)
            v[static_cast<size_t>(n) * channels + c] = static_cast<int16_t>(std::lround(x * 32767));
    }
    return v;
}

// Music-like material held at the maximizer's ceiling the way the maximizer
// holds it (samples clipped at 0.966): overs between the samples everywhere.
std::vector<int16_t> heldAtTheCeiling(int frames, int channels) {
    std::vector<int16_t> v(static_cast<size_t>(frames) * channels);
    uint32_t r = 7;
    for (int n = 0; n < frames; ++n) {
        for (int c = 0; c < channels; ++c) {
            r = r * 1664525u + 1013904223u;
            const double noise = ((r >> 8) / 16777216.0 - 0.5) * 0.3;
            const double x = 0.8 * std::sin(n * 0.0127 * (c + 1)) + 0.5 * std::sin(n * 0.291 + c) +
                             0.3 * std::sin(n * 1.37) + noise;
            v[static_cast<size_t>(n) * channels + c] = static_cast<int16_t>(
                std::lround(fade(n, frames) * std::clamp(x, -0.966, 0.966) * 32767));
        }
    }
    return v;
}

TEST(TruePeakLimiter, KeepsTheTruePeakUnderItsCeiling) {
    struct Case {
        const char* name;
        std::vector<int16_t> in;
        int channels;
    };
    const Case cases[] = {
        {"quarter-rate sine 45 degrees off its crests",
         sine(11025, 0.966, std::numbers::pi / 4, 20000, 2), 2},
        {"7 kHz sine at the ceiling", sine(7000, 0.966, 0.3, 20000, 1), 1},
        {"music held at the ceiling", heldAtTheCeiling(60000, 2), 2},
        {"music held at the ceiling, mono", heldAtTheCeiling(60000, 1), 1},
    };
    for (const Case& c : cases) {
        ASSERT_GT(toDb(truePeakOf(c.in, c.channels)), -0.5) << c.name;
        const std::vector<int16_t> out = limit(c.in, c.channels, 2048);
        ASSERT_EQ(out.size(), c.in.size()) << c.name;
        EXPECT_LT(toDb(truePeakOf(out, c.channels)), -1.6) << c.name;
    }
}

// The detector's estimate against the independent meter, for peaks that fall
// at each of the points it interpolates (a quarter, half and three quarters of
// the way between two samples) and in either channel alone.
TEST(TruePeakLimiter, DetectsThePeaksBetweenSamplesAsAnIndependentMeterDoes) {
    struct Case {
        double hz;
        double phase;
        int loudChannel;  // the other channel stays silent; -1: both, mono
    };
    const Case cases[] = {
        {11025, std::numbers::pi / 4, 0},
        {11025, std::numbers::pi / 8, 1},
        {11025, 3 * std::numbers::pi / 8, 0},
        {7000, 0.3, 1},
        {3000, 1.1, 0},
        {15000, 2.0, -1},
        {19000, 0.7, 1},
    };
    for (const Case& c : cases) {
        const int channels = c.loudChannel < 0 ? 1 : 2;
        const std::vector<int16_t> mono = sine(c.hz, 0.5, c.phase, 4000, 1);
        std::vector<int16_t> in(mono.size() * channels, 0);
        std::vector<float> asFloat(in.size());
        for (size_t n = 0; n < mono.size(); ++n) {
            const size_t i = n * channels + (c.loudChannel < 0 ? 0 : c.loudChannel);
            in[i] = mono[n];
        }
        for (size_t i = 0; i < in.size(); ++i)
            asFloat[i] = in[i];
        const double detected =
            toDb(TruePeakLimiter::measure(asFloat.data(), static_cast<int>(mono.size()), channels) /
                 32768.0);
        EXPECT_NEAR(detected, toDb(truePeakOf(in, channels)), 0.1)
            << c.hz << " Hz, phase " << c.phase << ", channel " << c.loudChannel;
    }
}

TEST(TruePeakLimiter, PassesSignalsUnderItsCeilingUnchangedInEveryChunking) {
    const std::vector<int16_t> quiet = wavfix::music(5000, 2, 0.5);
    ASSERT_LT(toDb(truePeakOf(quiet, 2)), -3.5);
    for (int chunk : {1, 7, 31, 32, 33, 2048})
        EXPECT_EQ(limit(quiet, 2, chunk), quiet) << chunk;
    // Fewer frames than the delay holds, and none at all.
    for (int frames : {0, 1, 31, 32, 33}) {
        const std::vector<int16_t> in(quiet.begin(), quiet.begin() + 2 * frames);
        EXPECT_EQ(limit(in, 2, 2048), in) << frames;
    }
}

TEST(TruePeakLimiter, LowersOnlyAroundThePeaksAndReturnsToUnity) {
    // Music under the ceiling, one loud burst, the music again: the gain is
    // back at exactly 1 within a second of the burst, so the music's samples
    // come out as they went in, also when they are loud (where a gain a hair
    // under 1 would still move them).
    for (const double level : {0.4, 0.75}) {
        std::vector<int16_t> in = wavfix::music(70000, 2, level);
        ASSERT_LT(toDb(truePeakOf(in, 2)), -1.8) << level;
        const std::vector<int16_t> burst = sine(11025, 0.966, std::numbers::pi / 4, 2000, 2);
        std::copy(burst.begin(), burst.end(), in.begin() + 2 * 10000);
        const std::vector<int16_t> out = limit(in, 2, 2048);
        const int window = 2 * TruePeakLimiter::latencyFrames();
        for (size_t i = 0; i < in.size(); ++i) {
            const bool near = i + window >= 2 * 10000 && i < 2 * (12000 + 44100);
            if (!near) {
                ASSERT_EQ(out[i], in[i]) << "level " << level << ", sample " << i;
            }
        }
        EXPECT_LT(toDb(truePeakOf(out, 2)), -1.6) << level;
    }
}

}  // namespace
