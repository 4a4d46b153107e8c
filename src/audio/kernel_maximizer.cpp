/*
 * Runs the maximizer stage in place. A gain is computed from a smoothed power estimate of the left
 * channel and applied to every channel of a frame. Each channel then passes through a look-ahead
 * line and an envelope limiter that keeps it under the ceiling, is optionally dithered, and is
 * mixed with the dry input. Lines, envelopes, power, line position and noise seed all live in the
 * MaximizerBlock, so each call continues where the last one stopped. maximizerInit sets the power
 * coefficients for the rate and clears this state. maximizerProcess then picks one of four
 * limitRun variants by channel count and by whether look-ahead is zero.
 */
#include "audio/kernel_maximizer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/status.h"

namespace {

// The instance's uniform generator: the next seed.
uint32_t nextNoiseSeed(MaximizerBlock& b) {
    // The product and subtraction wrap in unsigned 32-bit arithmetic before the modulo, so the
    // sequence depends only on the starting seed.
    b.noiseSeed = (2718282829u - b.noiseSeed * 1153374675u) % 4294967291u;
    return b.noiseSeed;
}

float uniformValue(uint32_t seed) {
    // Maps the seed into [0, 1) by dividing it by 2³².
    return static_cast<float>(seed * (1.0 / 4294967296.0));
}

float ditherNoise(MaximizerBlock& b, int channel) {
    // Type 1 is one uniform value; type 2 is the sum of two, a triangular shape on [0, 2); type 3
    // is the scaled difference between this seed and the channel's previous one. Any other type
    // adds no noise.
    switch (b.ditherNoise) {
        case 1:
            return uniformValue(nextNoiseSeed(b));
        case 2: {
            const float u1 = uniformValue(nextNoiseSeed(b));
            const float u2 = uniformValue(nextNoiseSeed(b));
            return u1 + u2;
        }
        case 3: {
            const uint32_t seed = nextNoiseSeed(b);
            const double prev = static_cast<double>(b.noisePrev[channel]);
            // Each channel keeps its own previous seed, but both channels draw from the one
            // generator.
            b.noisePrev[channel] = seed;
            return static_cast<float>((static_cast<double>(seed) - prev) * 1.5134e-10);
        }
        default:
            return 0.0f;
    }
}

float dither(float y, MaximizerBlock& b, int channel) {
    static constexpr int kBits[4] = {8, 12, 16, 20};
    const int bitsIndex = std::clamp<int32_t>(b.ditherBits, 0, 3);
    // With the default ditherBits of 2, kBits gives 16 and scale = 2^15 = 32768, so y plus noise
    // is rounded to a multiple of 1/32768.
    const float scale = std::ldexp(1.0f, kBits[bitsIndex] - 1);
    const float noisy = y * scale + ditherNoise(b, channel);
    return std::round(noisy) / scale;
}

// The envelope follower: rises ahead of a peak in J + 1 steps, holds it for J
// frames, then releases.
inline void envelopeStep(MaximizerEnvelope& e, float a, float b, int32_t j, float jPlus1,
                         float release) {
    // While holding, the envelope climbs by step each frame toward the pending peak. A higher new
    // peak restarts the hold and may raise the step so that the new peak is reached in j + 1
    // frames.
    if (e.hold > 0) {
        e.env = std::max(e.env, a);
        if (b > e.peak) {
            e.peak = b;
            e.hold = j;
            // During a hold the step can only grow, never shrink.
            e.step = std::max(e.step, (b - e.env) / jPlus1);
        } else {
            e.hold = e.hold - 1;
        }
        e.env = e.env + e.step;
    } else {
        // Once released, the envelope decays by the release factor each frame, but never below the
        // sample now leaving the line.
        e.env = release * e.env + 1e-24f;
        e.env = std::max(e.env, a);
        // A sample above the envelope starts a ramp of j + 1 steps, and the first step is taken at
        // once; for example, env 0.2, b 0.8 and j 33 give a step of 0.6 / 34 ≈ 0.0176.
        if (e.env < b) {
            e.peak = b;
            e.hold = j;
            e.step = (b - e.env) / jPlus1;
            e.env = e.env + e.step;
        }
    }
}

// What the limiter of either channel reads from the block for one call.
struct LimiterSettings {
    float dry;
    float wet;
    float ceiling;
    float release;
    int32_t j;
    float jPlus1;
    bool ditherOn;
};

// One channel's limiter for one frame: `in` scaled by the ceiling and gain g
// enters the look-ahead line at `pos`, the sample of J frames ago (at
// `readAt`) leaves it, and is limited under the ceiling by the envelope.
// Inlined: called once per channel and frame.
template <bool LookAhead>
[[gnu::always_inline]] inline float limitChannel(float in, float g, float* line, int32_t pos,
                                                 int32_t readAt, MaximizerEnvelope& e,
                                                 const LimiterSettings& c, MaximizerBlock& b,
                                                 int channel) {
    const float s = in * c.ceiling * g;
    // Without look-ahead the limiter works on the sample just scaled; the line is still written
    // but is never read.
    const float d = LookAhead ? line[readAt] : s;
    line[pos] = s;
    // The leaving sample is the envelope's floor and the entering one its coming peak. The
    // envelope therefore ramps up over the j frames that the entering sample spends in the line.
    envelopeStep(e, std::fabs(d), std::fabs(s), c.j, c.jPlus1, c.release);
    float y = d;
    if (e.env > c.ceiling) {
        // envelopeStep keeps env at least |d|, so |y| stays at or under the ceiling before dither;
        // for example, ceiling 0.966, d 1.2 and env 1.3 give 0.892.
        y = c.ceiling * d / e.env;
    }
    if (c.ditherOn) {
        y = dither(y, b, channel);
    }
    // The dry part uses the raw input, without the ceiling or the gain.
    return c.dry * in + c.wet * y;
}

void clearState(MaximizerBlock& b) {
    std::fill(std::begin(b.lineLeft), std::end(b.lineLeft), 0.0f);
    std::fill(std::begin(b.lineRight), std::end(b.lineRight), 0.0f);
    b.linePos = 0;
    b.envLeft = {};
    b.envRight = {};
    b.noisePrev[0] = 0;
    b.noisePrev[1] = 0;
    // Reseeding makes a cleared instance repeat the same dither noise.
    b.noiseSeed = kMaximizerNoiseSeed;
    b.power.set(0.0);
}

}  // namespace

double maximizerPowerCoefficient(int sampleRate) {
    // Uses the same pole formula as dspOnePolePole, but in double and for 0.1 Hz; at 44100 Hz the
    // pole is about 0.999986.
    const double c = std::cos(2.0 * std::numbers::pi * 0.1 / static_cast<double>(sampleRate));
    return 2.0 - c - std::sqrt(c * c - 4.0 * c + 3.0);
}

void maximizerLoadDefaults(DspWord* p) {
    MaximizerBlock& b = kernelBlock<MaximizerBlock>(p);
    b.dry = 0.0f;
    b.wet = 0.0f;
    b.maxGain = 1.99526f;
    b.ceiling = 0.966051f;
    // This equals maximizerReleaseForRate at 44100 Hz.
    b.release = 0.997776f;
    b.ditherBits = 2;
    b.ditherNoise = 3;
    // This equals maximizerLookAheadForRate at 44100 Hz.
    b.lookAhead = 33;
    b.ditherOn = 0;
    b.target = 0.32f;
}

int maximizerInit(DspWord* p, int flags, int sampleRate) {
    if (sampleRate <= 0) {
        return NOT_OKAY;
    }
    MaximizerBlock& b = kernelBlock<MaximizerBlock>(p);
    if ((flags & kSoftDspInitDefaults) != 0) {
        maximizerLoadDefaults(p);
    }
    // The power coefficients depend only on the rate. Because coefQ = 1 − coefP, a constant input
    // settles to its own square.
    if ((flags & (kSoftDspInitDefaults | kSoftDspInitRate)) != 0) {
        const double coef = maximizerPowerCoefficient(sampleRate);
        b.coefP.set(coef);
        b.coefQ.set(1.0 - coef);
    }
    // A rate change alone keeps the lines, envelopes, noise state and power.
    if ((flags & (kSoftDspInitAlloc | kSoftDspInitDefaults | kSoftDspInitClear)) != 0) {
        clearState(b);
    }
    return OKAY;
}

int32_t maximizerEffectiveLookAhead(const DspWord* p) {
    // Clamped to the line length, so pos − j in limitRun needs at most one wrap.
    return std::clamp<int32_t>(kernelBlock<MaximizerBlock>(p).lookAhead, 0, kMaximizerLineSamples);
}

namespace {

// The shared gain of each frame from the power of the left channel.
struct GainSettings {
    double coefP;
    double coefQ;
    float maxGain;
    float target;
};

[[gnu::always_inline]] inline float frameGain(float left, const GainSettings& s, double& power) {
    const double xl = left;
    // Exponential smoothing of the squared left sample: power becomes q·x² + p·power.
    power = xl * xl * s.coefQ + s.coefP * power;
#if defined(__SSE2__)
    const __m128d p = _mm_set_sd(power);
    const float rms = static_cast<float>(_mm_cvtsd_f64(_mm_sqrt_sd(p, p)));
#else
    const float rms = static_cast<float>(std::sqrt(power));
#endif
    float g = s.maxGain;
    // The full maxGain applies while maxGain × rms stays at or under target. Above that, the gain
    // would bring rms to target, but it never goes below 1.06. For example, target 0.32, maxGain
    // 1.995 and rms 0.2 give 0.399 > 0.32, so g = 1.6.
    if (s.target < s.maxGain * rms) {
        g = std::max(s.target / rms, 1.06f);
    }
    return g;
}

}  // namespace

namespace {

// Frames through the shared gain and the limiter of each channel; the line
// position after them.
template <bool Stereo, bool LookAhead>
int32_t limitRun(float* x, int frames, const GainSettings& gain, double& power, int32_t pos,
                 const LimiterSettings& c, MaximizerBlock& b) {
    // Envelopes are copied out once per run and written back at its end.
    MaximizerEnvelope envL = b.envLeft;
    MaximizerEnvelope envR = b.envRight;
    constexpr int step = Stereo ? 2 : 1;
    for (int n = 0; n < frames; ++n, x += step) {
        int32_t readAt = pos - c.j;
        if (readAt < 0) {
            readAt += kMaximizerLineSamples;
        }
        // The gain is computed from the left channel only and shared with the right, so both
        // channels get the same gain.
        const float g = frameGain(x[0], gain, power);
        x[0] = limitChannel<LookAhead>(x[0], g, b.lineLeft, pos, readAt, envL, c, b, 0);
        if constexpr (Stereo) {
            x[1] = limitChannel<LookAhead>(x[1], g, b.lineRight, pos, readAt, envR, c, b, 1);
        }
        if (++pos >= kMaximizerLineSamples) {
            pos = 0;
        }
    }
    b.envLeft = envL;
    b.envRight = envR;
    return pos;
}

}  // namespace

void maximizerProcess(float* buffer, int frames, DspWord* p) {
    MaximizerBlock& b = kernelBlock<MaximizerBlock>(p);
    const bool stereo = b.head.stereo != 0;
    // j of 0 selects the variants that never read the line.
    const int32_t j = maximizerEffectiveLookAhead(p);
    const LimiterSettings limiter{
        b.dry, b.wet, b.ceiling, b.release, j, static_cast<float>(j + 1), b.ditherOn != 0};
    double power = b.power.get();
    int32_t pos = b.linePos;
    // A stored position out of range restarts at 0, so indexing stays inside the line.
    if (pos < 0 || pos >= kMaximizerLineSamples) {
        pos = 0;
    }
    const GainSettings gain{b.coefP.get(), b.coefQ.get(), b.maxGain, b.target};
    if (stereo) {
        pos = j != 0 ? limitRun<true, true>(buffer, frames, gain, power, pos, limiter, b)
                     : limitRun<true, false>(buffer, frames, gain, power, pos, limiter, b);
    } else {
        pos = j != 0 ? limitRun<false, true>(buffer, frames, gain, power, pos, limiter, b)
                     : limitRun<false, false>(buffer, frames, gain, power, pos, limiter, b);
    }
    // The position and the power go back to the block for the next call.
    b.linePos = pos;
    b.power.set(power);
}
