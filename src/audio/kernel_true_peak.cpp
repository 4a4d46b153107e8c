#include "audio/kernel_true_peak.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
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

// Eight lanes of floats for groupPeaks(): one vector register with AVX, two
// without. No function takes or returns one, so the copies built for
// different processors cannot disagree on how it is passed.
typedef float Lanes __attribute__((vector_size(8 * sizeof(float))));

// The largest of v[0..n) (values >= 0), four at a time.
float largest(const float* v, int n) {
    int i = 0;
    float r = 0.0f;
#if defined(__SSE2__)
    __m128 m = _mm_setzero_ps();
    for (; i + 4 <= n; i += 4) {
        m = _mm_max_ps(m, _mm_loadu_ps(v + i));
    }
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, m);
    r = std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3]));
#endif
    for (; i < n; ++i) {
        r = std::max(r, v[i]);
    }
    return r;
}

// Whether any of v[0..9) is above `limit`.
bool anyOfNineAbove(const float* v, float limit) {
#if defined(__SSE2__)
    const __m128 l = _mm_set1_ps(limit);
    const __m128 above =
        _mm_or_ps(_mm_cmpgt_ps(_mm_loadu_ps(v), l), _mm_cmpgt_ps(_mm_loadu_ps(v + 4), l));
    return _mm_movemask_ps(above) != 0 || v[8] > limit;
#else
    return largest(v, 9) > limit;
#endif
}

// level[i] = the largest of own[i], after[i - 1] and after[i], i < 8, where
// after[-1] is `before`. The vector before the group's first is made in a
// register, not loaded across the stores that wrote `after` and `before`
// (a load spanning two stores waits for both to reach the cache).
void groupLevels(const float* own, float before, const float* after, float* level) {
#if defined(__SSE2__)
    const __m128 afterLow = _mm_loadu_ps(after);
    const __m128 beforeLow = _mm_or_ps(
        _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(afterLow), 4)), _mm_set_ss(before));
    _mm_storeu_ps(level, _mm_max_ps(_mm_loadu_ps(own), _mm_max_ps(beforeLow, afterLow)));
    const __m128 around = _mm_max_ps(_mm_loadu_ps(after + 3), _mm_loadu_ps(after + 4));
    _mm_storeu_ps(level + 4, _mm_max_ps(_mm_loadu_ps(own + 4), around));
#else
    for (int i = 0; i < 8; ++i) {
        level[i] = std::max(own[i], std::max(i == 0 ? before : after[i - 1], after[i]));
    }
#endif
}

// Frames of whole-numbered floats back to 16-bit samples, interleaved.
void toSamples(const float* left, const float* right, int16_t* out, int frames, int channels) {
    int i = 0;
    if (channels == 2) {
#if defined(__SSE2__)
        for (; i + 4 <= frames; i += 4) {
            const __m128i l = _mm_cvtps_epi32(_mm_loadu_ps(left + i));
            const __m128i r = _mm_cvtps_epi32(_mm_loadu_ps(right + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i),
                             _mm_packs_epi32(_mm_unpacklo_epi32(l, r), _mm_unpackhi_epi32(l, r)));
        }
#endif
        for (; i < frames; ++i) {
            out[2 * i] = static_cast<int16_t>(left[i]);
            out[2 * i + 1] = static_cast<int16_t>(right[i]);
        }
        return;
    }
    for (; i < frames; ++i) {
        out[i] = static_cast<int16_t>(left[i]);
    }
}

// Interleaved stereo 16-bit samples to planar floats and each frame's larger
// magnitude.
void fromStereo(const int16_t* in, float* left, float* right, float* mag, int frames) {
    int i = 0;
#if defined(__SSE2__)
    const __m128 sign = _mm_set1_ps(-0.0f);
    for (; i + 4 <= frames; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * i));
        const __m128 a = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(s, s), 16));
        const __m128 b = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(s, s), 16));
        const __m128 l = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 r = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
        _mm_storeu_ps(left + i, l);
        _mm_storeu_ps(right + i, r);
        _mm_storeu_ps(mag + i, _mm_max_ps(_mm_andnot_ps(sign, l), _mm_andnot_ps(sign, r)));
    }
#endif
    for (; i < frames; ++i) {
        left[i] = in[2 * i];
        right[i] = in[2 * i + 1];
        mag[i] = std::max(std::fabs(left[i]), std::fabs(right[i]));
    }
}

// x * g rounded to the nearest 16-bit sample (g < 1, so it fits), as lrint
// rounds it.
int16_t scaled(float x, float g) {
#if defined(__SSE2__)
    return static_cast<int16_t>(_mm_cvtss_si32(_mm_set_ss(x * g)));
#else
    return static_cast<int16_t>(std::lrint(x * g));
#endif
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
    for (int k = 0; k < 4; ++k) {
        releasePowers_[k] = static_cast<float>(std::pow(static_cast<double>(release_), k + 1));
    }
    // Kaiser-windowed sinc interpolator: tap k weighs the sample k - 11
    // frames from the interval's start; each phase has unit gain at DC. Kept
    // as groupPeaks() uses them: the quarter phase's even and odd halves, then
    // the first half of the (symmetric) middle phase.
    constexpr int kBefore = kTaps / 2 - 1;
    constexpr int kHalf = kTaps / 2;
    std::array<std::array<double, kTaps>, kPhases> h{};
    for (int p = 0; p < kPhases; ++p) {
        const double f = (p + 1) / 4.0;
        double sum = 0.0;
        for (int k = 0; k < kTaps; ++k) {
            const double t = (k - kBefore) - f;
            const double r = t / (kTaps / 2.0);
            h[p][k] = sinc(t) *
                      std::cyl_bessel_i(0.0, kKaiserBeta * std::sqrt(std::max(0.0, 1.0 - r * r))) /
                      std::cyl_bessel_i(0.0, kKaiserBeta);
            sum += h[p][k];
        }
        for (double& tap : h[p]) {
            tap /= sum;
        }
    }
    for (int j = 0; j < kHalf; ++j) {
        taps_[j] = static_cast<float>((h[0][j] + h[0][kTaps - 1 - j]) / 2.0);
        taps_[kHalf + j] = static_cast<float>((h[0][j] - h[0][kTaps - 1 - j]) / 2.0);
        taps_[2 * kHalf + j] = static_cast<float>(h[1][j]);
    }
}

// The AVX2 copy is chosen by an ifunc resolver, which the dynamic loader
// runs before a sanitizer's runtime is up (an instrumented resolver crashes
// the program at start): instrumented and clang builds keep the plain copy.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(__clang__)
#define IZEL_AVX2_CLONE
#else
#define IZEL_AVX2_CLONE [[gnu::target_clones("avx2", "default")]]
#endif

// The peaks inside kGroup consecutive intervals of both channels, the first
// starting at left[0] and right[0], eight intervals side by side (built for AVX2 as well where
// the processor has it, whoever made it: "arch=haswell" had matched Intel's
// processors only). The phases' symmetry halves the work: the middle
// phase's taps are symmetric, so it needs only the sums S_j of the two samples
// j taps from either end; the quarter phases are each other's mirror images,
// so with their taps' even and odd halves E_j and O_j their points are
// u + v and u - v, where u = sum E_j S_j and v = sum O_j D_j (D_j the
// differences), and the larger magnitude of the two is |u| + |v|.
IZEL_AVX2_CLONE void groupPeaks(const float* left, const float* right, const float* taps,
                                float* peaks) {
    constexpr int kHalf = TruePeakLimiter::kTaps / 2;
    const float* even = taps;
    const float* odd = taps + kHalf;
    const float* middle = taps + 2 * kHalf;
    Lanes u[2] = {};
    Lanes v[2] = {};
    Lanes w[2] = {};
    for (int j = 0; j < kHalf; ++j) {
        const float e = even[j];
        const float o = odd[j];
        const float m = middle[j];
        const float* x[2] = {left, right};
#pragma GCC unroll 2
        for (int c = 0; c < 2; ++c) {
            Lanes a;
            Lanes b;
            std::memcpy(&a, x[c] + j - (kHalf - 1), sizeof a);
            std::memcpy(&b, x[c] + kHalf - j, sizeof b);
            const Lanes sum = a + b;
            u[c] += e * sum;
            v[c] += o * (a - b);
            w[c] += m * sum;
        }
    }
    // Magnitudes and maxima by bit masks: written with ?: the copy without
    // AVX handled each lane on its own, through memory.
    typedef int32_t Bits __attribute__((vector_size(sizeof(Lanes))));
    constexpr int32_t kMagnitude = 0x7fffffff;
    Lanes peak = {};
#pragma GCC unroll 2
    for (int c = 0; c < 2; ++c) {
        const Lanes quarter = reinterpret_cast<Lanes>(reinterpret_cast<Bits>(u[c]) & kMagnitude) +
                              reinterpret_cast<Lanes>(reinterpret_cast<Bits>(v[c]) & kMagnitude);
        const Lanes middle = reinterpret_cast<Lanes>(reinterpret_cast<Bits>(w[c]) & kMagnitude);
        for (const Lanes candidate : {quarter, middle}) {
            const Bits above = candidate > peak;
            peak = reinterpret_cast<Lanes>((reinterpret_cast<Bits>(candidate) & above) |
                                           (reinterpret_cast<Bits>(peak) & ~above));
        }
    }
    std::memcpy(peaks, &peak, sizeof peak);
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
    // inside[0] is the interval before the group's first, inside[1 + i] the
    // one after its frame i.
    static_assert(kGroup == 8, "groupPeaks() and anyOfNineAbove() work on eight lanes");
    float inside[kGroup + 1];
    for (int g = first; g < first + frames; g += kGroup) {
        const int count = std::min(kGroup, first + frames - g);
        if (!anyOfNineAbove(mag + g, gate_)) {
            // Nothing between these samples to look at: the frames' own levels.
            std::copy(mag + g, mag + g + count, level_.data() + g);
            level_[g] = std::max(level_[g], lastInterval_);
            lastInterval_ = 0.0f;
            continue;
        }
        // A mono signal is its own second channel.
        const float* right = channels_ == 2 ? right_.data() + g : left_.data() + g;
        groupPeaks(left_.data() + g, right, taps_.data(), inside + 1);
        if (count == kGroup) {
            groupLevels(mag + g, lastInterval_, inside + 1, level_.data() + g);
        } else {
            inside[0] = lastInterval_;
            for (int i = 0; i < count; ++i) {
                level_[g + i] = std::max(mag[g + i], std::max(inside[i], inside[i + 1]));
            }
        }
        lastInterval_ = inside[count];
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
        excess_ = env_ - ceiling_;
        --hold_;
    } else if (env_ != ceiling_) {
        // The excess over the ceiling decays on its own (kept apart from the
        // envelope, whose steps near the ceiling would round the decay away).
        // Once the gain moves no 16-bit sample by half a step (|x| (1 - g) <
        // 32768 excess / env < 0.5) it is unity in all but name.
        excess_ *= release_;
        env_ = ceiling_ + excess_;
        if (excess_ * 65536.0f < env_) {
            env_ = ceiling_;
            excess_ = 0.0f;
        }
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
        toSamples(left_.data() + firstOut, right_.data() + firstOut, samples, frames, ch);
        return;
    }
    const float* left = left_.data() + firstOut;
    const float* right = right_.data() + firstOut;
    const float* level = level_.data() + firstLevel;
    for (int i = 0; i < frames;) {
        if (hold_ == 0 && level[i] <= ceiling_) {
            // Frames under the ceiling with no peak ahead: the gain only returns.
            int end = i + 1;
            while (end < frames && level[end] <= ceiling_) {
                ++end;
            }
            release(left + i, right + i, samples + i * ch, end - i);
            i = end;
            continue;
        }
        const float g = nextGain(level[i]);
        samples[i * ch] = g == 1.0f ? static_cast<int16_t>(left[i]) : scaled(left[i], g);
        if (ch == 2) {
            samples[i * ch + 1] = g == 1.0f ? static_cast<int16_t>(right[i]) : scaled(right[i], g);
        }
        ++i;
    }
}

// `frames` frames during which no peak comes: the envelope returns to the
// ceiling as nextGain() returns it, four frames at a time (their gains from
// the powers of the release factor) while the gain is below unity; then the
// frames pass as they came.
void TruePeakLimiter::release(const float* left, const float* right, int16_t* out, int frames) {
    const int ch = channels_;
    int i = 0;
#if defined(__SSE2__)
    const __m128 ceiling = _mm_set1_ps(ceiling_);
    const __m128 powers = _mm_loadu_ps(releasePowers_.data());
    while (env_ != ceiling_ && frames - i >= 4) {
        const __m128 excess = _mm_mul_ps(_mm_set1_ps(excess_), powers);
        const __m128 env = _mm_add_ps(ceiling, excess);
        // A frame whose gain is unity in all but name: the steps below take it.
        if (_mm_movemask_ps(_mm_cmplt_ps(_mm_mul_ps(excess, _mm_set1_ps(65536.0f)), env)) != 0) {
            break;
        }
        const __m128 gain = _mm_div_ps(ceiling, env);
        const __m128i l = _mm_cvtps_epi32(_mm_mul_ps(_mm_loadu_ps(left + i), gain));
        if (ch == 2) {
            const __m128i r = _mm_cvtps_epi32(_mm_mul_ps(_mm_loadu_ps(right + i), gain));
            const __m128i both =
                _mm_packs_epi32(_mm_unpacklo_epi32(l, r), _mm_unpackhi_epi32(l, r));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), both);
        } else {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(l, l));
        }
        alignas(16) float last[4];
        _mm_store_ps(last, excess);
        excess_ = last[3];
        env_ = ceiling_ + excess_;
        i += 4;
    }
#endif
    for (; i < frames && env_ != ceiling_; ++i) {
        const float g = nextGain(0.0f);
        out[i * ch] = g == 1.0f ? static_cast<int16_t>(left[i]) : scaled(left[i], g);
        if (ch == 2) {
            out[i * ch + 1] = g == 1.0f ? static_cast<int16_t>(right[i]) : scaled(right[i], g);
        }
    }
    toSamples(left + i, right + i, out + i * ch, frames - i, ch);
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
    float* left = left_.data() + kCarry;
    float* right = right_.data() + kCarry;
    float* mag = magnitude_.data() + kCarry;
    if (ch == 2) {
        fromStereo(samples, left, right, mag, frames);
    } else {
        for (int i = 0; i < frames; ++i) {
            left[i] = samples[i];
            right[i] = 0.0f;
            mag[i] = std::fabs(left[i]);
        }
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
