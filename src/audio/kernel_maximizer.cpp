#include "audio/kernel_maximizer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/status.h"

namespace {

using namespace maximizer_word;

double loadDouble(const DspWord* p, int at) {
    double v;
    std::memcpy(&v, p + at, sizeof v);
    return v;
}

void storeDouble(DspWord* p, int at, double v) {
    std::memcpy(p + at, &v, sizeof v);
}

// Uniform generator shared by every instance.
std::atomic<uint32_t> gNoiseSeed{10322234u};

uint32_t nextNoiseSeed() {
    uint32_t seed = gNoiseSeed.load(std::memory_order_relaxed);
    seed = (2718282829u - seed * 1153374675u) % 4294967291u;
    gNoiseSeed.store(seed, std::memory_order_relaxed);
    return seed;
}

float uniformValue(uint32_t seed) {
    return static_cast<float>(seed * (1.0 / 4294967296.0));
}

struct Envelope {
    float peak;
    float step;
    float env;
    int32_t hold;
};

Envelope loadEnvelope(const DspWord* p, int at) {
    return {p[at].f, p[at + 1].f, p[at + 2].f, p[at + 3].i};
}

void storeEnvelope(DspWord* p, int at, const Envelope& e) {
    p[at].f = e.peak;
    p[at + 1].f = e.step;
    p[at + 2].f = e.env;
    p[at + 3].i = e.hold;
}

// The envelope follower: rises ahead of a peak in J + 1 steps, holds it for J
// frames, then releases.
inline void envelopeStep(Envelope& e, float a, float b, int32_t j, float jPlus1, float release) {
    if (e.hold > 0) {
        e.env = std::max(e.env, a);
        if (b > e.peak) {
            e.peak = b;
            e.hold = j;
            e.step = std::max(e.step, (b - e.env) / jPlus1);
        } else {
            e.hold = e.hold - 1;
        }
        e.env = e.env + e.step;
    } else {
        e.env = release * e.env + 1e-24f;
        e.env = std::max(e.env, a);
        if (e.env < b) {
            e.peak = b;
            e.hold = j;
            e.step = (b - e.env) / jPlus1;
            e.env = e.env + e.step;
        }
    }
}

float ditherNoise(int kind, int channel, DspWord* p) {
    switch (kind) {
        case 1:
            return uniformValue(nextNoiseSeed());
        case 2: {
            const float u1 = uniformValue(nextNoiseSeed());
            const float u2 = uniformValue(nextNoiseSeed());
            return u1 + u2;
        }
        case 3: {
            const uint32_t seed = nextNoiseSeed();
            const double prev =
                static_cast<double>(static_cast<uint32_t>(p[kNoisePrev + channel].i));
            p[kNoisePrev + channel].i = static_cast<int32_t>(seed);
            return static_cast<float>((static_cast<double>(seed) - prev) * 1.5134e-10);
        }
        default:
            return 0.0f;
    }
}

float dither(float y, DspWord* p, int channel) {
    static constexpr int kBits[4] = {8, 12, 16, 20};
    const int bitsIndex = std::clamp<int32_t>(p[kDitherBits].i, 0, 3);
    const float scale = std::ldexp(1.0f, kBits[bitsIndex] - 1);
    const float noisy = y * scale + ditherNoise(p[kDitherNoise].i, channel, p);
    return std::round(noisy) / scale;
}

void clearState(DspWord* p) {
    for (int i = kLineLeft; i < kCoefP; ++i) {
        p[i].i = 0;
    }
    storeDouble(p, kPower, 0.0);
}

}  // namespace

double maximizerPowerCoefficient(int sampleRate) {
    const double c = std::cos(2.0 * std::numbers::pi * 0.1 / static_cast<double>(sampleRate));
    return 2.0 - c - std::sqrt(c * c - 4.0 * c + 3.0);
}

void maximizerLoadDefaults(DspWord* p) {
    p[kDry].f = 0.0f;
    p[kWet].f = 0.0f;
    p[kMaxGain].f = 1.99526f;
    p[kCeiling].f = 0.966051f;
    p[kRelease].f = 0.997776f;
    p[kDitherBits].i = 2;
    p[kDitherNoise].i = 3;
    p[kLookAhead].i = 33;
    p[kDitherOn].i = 0;
    p[kTarget].f = 0.32f;
}

int maximizerInit(DspWord* p, int flags, int sampleRate) {
    if (sampleRate <= 0) {
        return NOT_OKAY;
    }
    if ((flags & kSoftDspInitDefaults) != 0) {
        maximizerLoadDefaults(p);
    }
    if ((flags & (kSoftDspInitDefaults | kSoftDspInitRate)) != 0) {
        const double coef = maximizerPowerCoefficient(sampleRate);
        storeDouble(p, kCoefP, coef);
        storeDouble(p, kCoefQ, 1.0 - coef);
    }
    if ((flags & (kSoftDspInitAlloc | kSoftDspInitDefaults | kSoftDspInitClear)) != 0) {
        clearState(p);
    }
    return OKAY;
}

int32_t maximizerEffectiveLookAhead(const DspWord* p) {
    return std::clamp<int32_t>(p[kLookAhead].i, 0, kMaximizerLineSamples);
}

void maximizerProcess(float* buffer, int frames, DspWord* p) {
    const bool stereo = p[stage_word::kStereoFlag].i != 0;
    const float dry = p[kDry].f;
    const float wet = p[kWet].f;
    const float maxGain = p[kMaxGain].f;
    const float ceiling = p[kCeiling].f;
    const float release = p[kRelease].f;
    const float target = p[kTarget].f;
    const bool ditherOn = p[kDitherOn].i != 0;
    const int32_t j = maximizerEffectiveLookAhead(p);
    const float jPlus1 = static_cast<float>(j + 1);
    const double coefP = loadDouble(p, kCoefP);
    const double coefQ = loadDouble(p, kCoefQ);
    double power = loadDouble(p, kPower);
    float* lineL = &p[kLineLeft].f;
    float* lineR = &p[kLineRight].f;
    int32_t pos = p[kLinePos].i;
    if (pos < 0 || pos >= kMaximizerLineSamples) {
        pos = 0;
    }
    Envelope envL = loadEnvelope(p, kEnvLeft);
    Envelope envR = loadEnvelope(p, kEnvRight);

    const int step = stereo ? 2 : 1;
    float* x = buffer;
    for (int n = 0; n < frames; ++n, x += step) {
        const double xl = x[0];
        power = xl * xl * coefQ + coefP * power;
        const float rms = static_cast<float>(std::sqrt(power));
        float g = maxGain;
        if (target < maxGain * rms) {
            g = std::max(target / rms, 1.06f);
        }

        int32_t readAt = pos - j;
        if (readAt < 0) {
            readAt += kMaximizerLineSamples;
        }
        const float inL = x[0];
        const float sL = inL * ceiling * g;
        const float dL = j == 0 ? sL : lineL[readAt];
        lineL[pos] = sL;
        envelopeStep(envL, std::fabs(dL), std::fabs(sL), j, jPlus1, release);
        float yL = dL;
        if (envL.env > ceiling) {
            yL = ceiling * dL / envL.env;
        }
        if (ditherOn) {
            yL = dither(yL, p, 0);
        }
        x[0] = dry * inL + wet * yL;

        if (stereo) {
            const float inR = x[1];
            const float sR = inR * ceiling * g;
            const float dR = j == 0 ? sR : lineR[readAt];
            lineR[pos] = sR;
            envelopeStep(envR, std::fabs(dR), std::fabs(sR), j, jPlus1, release);
            float yR = dR;
            if (envR.env > ceiling) {
                yR = ceiling * dR / envR.env;
            }
            if (ditherOn) {
                yR = dither(yR, p, 1);
            }
            x[1] = dry * inR + wet * yR;
        }
        if (++pos >= kMaximizerLineSamples) {
            pos = 0;
        }
    }

    p[kLinePos].i = pos;
    storeEnvelope(p, kEnvLeft, envL);
    storeEnvelope(p, kEnvRight, envR);
    storeDouble(p, kPower, power);
}
