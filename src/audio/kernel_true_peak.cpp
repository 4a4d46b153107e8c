#include "audio/kernel_true_peak.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace {

// An interval whose two end samples are both more than 3.5 dB under the
// ceiling is not interpolated: a band-limited signal rises about 3 dB above
// its samples at most (a sine at a quarter of the rate, sampled 45 degrees
// off its crests); higher overs need sequences music does not hold.
constexpr float kGateRatio = 0.5f;  // -6 dB
// The interpolator's window (Kaiser).
constexpr double kKaiserBeta = 6.0;
// Time constant of the return to unity gain.
constexpr double kReleaseSeconds = 0.05;

double sinc(double t) {
    if (t == 0.0) {
        return 1.0;
    }
    const double x = std::numbers::pi * t;
    return std::sin(x) / x;
}

float largest(const float* v, int n) {
    float m = 0.0f;
    for (int i = 0; i < n; ++i) {
        m = std::max(m, v[i]);
    }
    return m;
}

}  // namespace

TruePeakLimiter::TruePeakLimiter(int channels, int sampleRate, float ceiling)
    : channels_(channels == 2 ? 2 : 1),
      ceiling_(std::clamp(ceiling, 1e-3f, 1.0f) * 32768.0f),
      gate_(ceiling_ * kGateRatio),
      release_(static_cast<float>(std::exp(-1.0 / (kReleaseSeconds * std::max(sampleRate, 1))))),
      left_(kCarry + kSlack, 0.0f),
      right_(kCarry + kSlack, 0.0f),
      magnitude_(kCarry + kSlack, 0.0f),
      level_(kCarry + kSlack, 0.0f),
      env_(ceiling_),
      target_(ceiling_) {
    // Lanczos (a = kTaps / 2) interpolator: tap k weighs the sample k - 5
    // frames from the interval's start; each phase has unit gain at DC.
    constexpr int kBefore = kTaps / 2 - 1;
    for (int p = 0; p < kPhases; ++p) {
        const double f = (p + 1) / 4.0;
        double sum = 0.0;
        std::array<double, kTaps> h{};
        for (int k = 0; k < kTaps; ++k) {
            const double t = (k - kBefore) - f;
            const double r = t / (kTaps / 2.0);
            h[k] = sinc(t) *
                   std::cyl_bessel_i(0.0, kKaiserBeta * std::sqrt(std::max(0.0, 1.0 - r * r))) /
                   std::cyl_bessel_i(0.0, kKaiserBeta);
            sum += h[k];
        }
        for (int k = 0; k < kTaps; ++k) {
            taps_[p][k] = static_cast<float>(h[k] / sum);
        }
    }
}

// The AVX2 copy is chosen by an ifunc resolver, which the dynamic loader
// runs before a sanitizer's runtime is up (an instrumented resolver crashes
// the program at start): instrumented and clang builds keep the plain copy.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(__clang__)
#define IZEL_AVX2_CLONE
#else
#define IZEL_AVX2_CLONE [[gnu::target_clones("arch=haswell", "default")]]
#endif

// The peaks inside kGroup consecutive intervals of one channel, the first
// starting at x[0]: every phase's taps over the samples around them, eight
// intervals side by side (the loops have fixed counts so that each becomes
// vector operations; built for AVX2 as well where the processor has it).
IZEL_AVX2_CLONE void groupPeaks(const float* x, const float* taps, float* peaks) {
    constexpr int kTaps = TruePeakLimiter::kTaps;
    constexpr int kBefore = kTaps / 2 - 1;
    constexpr int kGroup = TruePeakLimiter::kGroup;
    for (int p = 0; p < TruePeakLimiter::kPhases; ++p) {
        const float* h = taps + p * kTaps;
        float acc[kGroup] = {};
        for (int k = 0; k < kTaps; ++k) {
            const float* s = x + k - kBefore;
            for (int i = 0; i < kGroup; ++i) {
                acc[i] += h[k] * s[i];
            }
        }
        for (int i = 0; i < kGroup; ++i) {
            const float a = std::fabs(acc[i]);
            peaks[i] = peaks[i] > a ? peaks[i] : a;
        }
    }
}

// The detected level of every frame whose interval the new frames complete:
// its own largest |sample| and the peaks inside the intervals on either side.
// Intervals are estimated kGroup at a time, and only groups that hold a
// sample above the gate.
void TruePeakLimiter::levels(int frames) {
    const int first = kCarry - kInterpolatorFrames;
    const float* mag = magnitude_.data();
    if (largest(mag + first, frames + 1) <= gate_) {
        for (int m = first; m < first + frames; ++m) {
            level_[m] = mag[m];
        }
        if (frames > 0) {
            level_[first] = std::max(level_[first], lastInterval_);
            lastInterval_ = 0.0f;
        }
        return;
    }
    for (int g = first; g < first + frames; g += kGroup) {
        float inside[kGroup] = {};
        if (largest(mag + g, kGroup + 1) > gate_) {
            groupPeaks(left_.data() + g, taps_[0].data(), inside);
            if (channels_ == 2) {
                groupPeaks(right_.data() + g, taps_[0].data(), inside);
            }
        }
        const int end = std::min(g + kGroup, first + frames);
        for (int m = g; m < end; ++m) {
            const float here = inside[m - g];
            level_[m] = std::max({mag[m], here, lastInterval_});
            lastInterval_ = here;
        }
    }
}

// One envelope step for the detected level of the frame entering the ramp;
// answers the gain of the frame leaving the delay line.
float TruePeakLimiter::nextGain(float level) {
    if (level > ceiling_) {
        if (hold_ == 0) {
            target_ = env_;
            step_ = 0.0f;
        }
        if (level > target_) {
            step_ = std::max(step_, (level - env_) / (kLookAheadFrames + 1));
            target_ = level;
        }
        hold_ = kLookAheadFrames + 1;
    }
    if (hold_ > 0) {
        env_ = std::min(env_ + step_, target_);
        --hold_;
    } else if (env_ != ceiling_) {
        env_ = ceiling_ + (env_ - ceiling_) * release_;
    }
    return env_ == ceiling_ ? 1.0f : ceiling_ / env_;
}

// The frames leaving the delay line, scaled by the envelope's gains, to
// `samples`; the start-up's frames are dropped.
void TruePeakLimiter::output(int16_t* samples, int frames) {
    const int ch = channels_;
    const int firstLevel = kCarry - kInterpolatorFrames;
    const int firstOut = firstLevel - kLookAheadFrames;
    const bool idle = hold_ == 0 && env_ == ceiling_;
    if (idle && largest(level_.data() + firstLevel, frames) <= ceiling_) {
        // Nothing to lower: the frames pass as they came.
        for (int i = 0; i < frames; ++i) {
            samples[i * ch] = static_cast<int16_t>(left_[firstOut + i]);
            if (ch == 2) {
                samples[i * ch + 1] = static_cast<int16_t>(right_[firstOut + i]);
            }
        }
        return;
    }
    for (int i = 0; i < frames; ++i) {
        const float g = nextGain(level_[firstLevel + i]);
        const float l = left_[firstOut + i];
        samples[i * ch] =
            g == 1.0f ? static_cast<int16_t>(l) : static_cast<int16_t>(std::lrint(l * g));
        if (ch == 2) {
            const float r = right_[firstOut + i];
            samples[i * ch + 1] =
                g == 1.0f ? static_cast<int16_t>(r) : static_cast<int16_t>(std::lrint(r * g));
        }
    }
}

int TruePeakLimiter::process(int16_t* samples, int frames) {
    if (frames <= 0) {
        return 0;
    }
    const size_t size = static_cast<size_t>(kCarry + frames + kSlack);
    if (left_.size() < size) {
        left_.resize(size);
        right_.resize(size);
        magnitude_.resize(size);
        level_.resize(size);
    }
    const int ch = channels_;
    for (int i = 0; i < frames; ++i) {
        const float l = samples[i * ch];
        const float r = ch == 2 ? static_cast<float>(samples[i * ch + 1]) : 0.0f;
        left_[kCarry + i] = l;
        right_[kCarry + i] = r;
        magnitude_[kCarry + i] = std::max(std::fabs(l), std::fabs(r));
    }
    levels(frames);
    output(samples, frames);
    // Keep the last kCarry frames for the next call.
    for (std::vector<float>* v : {&left_, &right_, &magnitude_, &level_}) {
        std::memmove(v->data(), v->data() + frames, kCarry * sizeof(float));
    }
    owed_ += frames;
    const int dropped = static_cast<int>(std::min<int64_t>(startUp_, frames));
    startUp_ -= dropped;
    owed_ -= frames - dropped;
    if (dropped > 0 && dropped < frames) {
        std::memmove(samples, samples + static_cast<size_t>(dropped) * ch,
                     static_cast<size_t>(frames - dropped) * ch * sizeof(int16_t));
    }
    return frames - dropped;
}

int TruePeakLimiter::flush(int16_t* out) {
    std::array<int16_t, 2 * latencyFrames()> block{};
    const int owed = static_cast<int>(owed_);
    int given = 0;
    while (given < owed) {
        std::fill(block.begin(), block.end(), int16_t{0});
        const int64_t before = owed_;
        const int got = process(block.data(), latencyFrames());
        owed_ = before - got;
        const int use = std::min(got, owed - given);
        std::copy(block.begin(), block.begin() + use * channels_, out + given * channels_);
        given += use;
    }
    owed_ = 0;
    return given;
}

float TruePeakLimiter::measure(const float* samples, int frames, int channels) {
    TruePeakLimiter probe(channels, 44100, 1.0f);
    probe.gate_ = -1.0f;
    const int ch = channels == 2 ? 2 : 1;
    float peak = 0.0f;
    // Frames in, then zeros to finish the last intervals; the levels only.
    const int total = frames + kInterpolatorFrames + 1;
    const size_t size = static_cast<size_t>(kCarry + total + kSlack);
    for (std::vector<float>* v : {&probe.left_, &probe.right_, &probe.magnitude_, &probe.level_}) {
        v->assign(size, 0.0f);
    }
    for (int i = 0; i < frames; ++i) {
        const float l = samples[i * ch];
        const float r = ch == 2 ? samples[i * ch + 1] : 0.0f;
        probe.left_[kCarry + i] = l;
        probe.right_[kCarry + i] = r;
        probe.magnitude_[kCarry + i] = std::max(std::fabs(l), std::fabs(r));
    }
    probe.levels(total);
    for (int m = kCarry - kInterpolatorFrames; m < kCarry - kInterpolatorFrames + total; ++m) {
        peak = std::max(peak, probe.level_[m]);
    }
    return peak;
}
