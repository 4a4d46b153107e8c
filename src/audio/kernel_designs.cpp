// Designs and tables behind the kernel words that the port layer writes. All
// arithmetic is 32-bit float, as the words the results go into.
#include <algorithm>
#include <cmath>

#include "audio/soft_dsp.h"

namespace {
constexpr float kPi = 3.14159265358979f;
}

// Returns entry `index` of a 128-entry table spaced geometrically from lo at index 0 to hi at
// index 127.
float dspGeometricEntry(float lo, float hi, int index) {
    return lo * std::pow(hi / lo, static_cast<float>(index) / 127.0f);
}

DspHighPass dspHighPassDesign(float freq, float sampleRate) {
    // This is the bilinear transform, without prewarping, of the high-pass s² / (s² + √2·ω·s + ω²)
    // with ω = w. d is the leading denominator term; it normalises k, and f1 and f2 are negated to
    // fit the plus signs in highPassStep.
    const float w = 2.0f * kPi * freq / sampleRate;
    const float root2 = std::sqrt(2.0f);
    const float d = w * w + 2.0f * root2 * w + 4.0f;
    return {4.0f / d, (8.0f - 2.0f * w * w) / d, (2.0f * root2 * w - 4.0f - w * w) / d};
}

DspHighPass exciterHighPassForRate(float sampleRate) {
    // The cut-off is entry 53 between 500 Hz and 10 kHz, which is about 1745 Hz.
    return dspHighPassDesign(dspGeometricEntry(500.0f, 10000.0f, 53), sampleRate);
}

DspHighPass widenerHighPassForRate(float sampleRate) {
    // Index 0 is lo itself, so the cut-off is exactly 100 Hz.
    return dspHighPassDesign(dspGeometricEntry(100.0f, 2000.0f, 0), sampleRate);
}

float dspOnePolePole(float freq, float sampleRate) {
    const float c = std::cos(2.0f * kPi * freq / sampleRate);
    // Returns the smaller root of p² − 2(2 − c)p + 1 = 0; the two roots multiply to 1, so this one
    // lies in 0..1. Frequency 0 gives c = 1 and pole 1, and higher frequencies give smaller poles.
    return 2.0f - c - std::sqrt(c * c - 4.0f * c + 3.0f);
}

float reverbBandwidthPoleForRate(float sampleRate) {
    // Entry 89 of 1 kHz..20 kHz, which is about 8161 Hz.
    return dspOnePolePole(dspGeometricEntry(1000.0f, 20000.0f, 89), sampleRate);
}

float reverbDampingPoleForRate(float sampleRate) {
    // Entry 81 of the same table, which is about 6758 Hz.
    return dspOnePolePole(dspGeometricEntry(1000.0f, 20000.0f, 81), sampleRate);
}

float exciterDriveForQ(int q) {
    // q from 0 to 127 maps linearly onto 0..3.39292.
    return 3.3929200f * static_cast<float>(q) / 127.0f;
}

float widenerWidthForQ(int q) {
    return 0.7f * static_cast<float>(q) / 127.0f;
}

int32_t widenerDelay2ForRate(float sampleRate) {
    // Entry 23 of 128 running linearly from lo to hi, rounded to nearest.
    const float lo = static_cast<float>(1 + static_cast<int32_t>(0.0005f * sampleRate));
    const float hi = static_cast<float>(static_cast<int32_t>(0.025f * sampleRate));
    // At 44100 Hz, lo = 1 + 22 = 23 and hi = 1102, so the entry is 23 + 1079 × 23 / 127 = 218.41,
    // which rounds to 218.
    const float entry = lo + (hi - lo) * 23.0f / 127.0f;
    return static_cast<int32_t>(std::lround(entry));
}

int32_t widenerDelay1ForRate(float sampleRate) {
    // The result is truncated: at 44100 Hz, 218 × 0.793651 = 173.02 becomes 173.
    return static_cast<int32_t>(static_cast<float>(widenerDelay2ForRate(sampleRate)) * 0.793651f);
}

float reverbPortSize() {
    // Entry 64 of a 0.5..1.5 range in 127 steps, which is about 1.0039.
    return 0.5f + 64.0f / 127.0f;
}

ReverbAmbience reverbAmbienceForQ(int q, int mode) {
    ReverbAmbience out{};
    // The on flag depends on q itself in every mode; the levels below are filled in either way.
    out.on = q >= 13 ? 1 : 0;
    int scaled = q;
    if (mode != 1) {
        // Modes other than 1 compress q: q 127 becomes 43 after truncation, just past 40, where
        // wet and dry stop changing.
        scaled = static_cast<int>(static_cast<float>(q) * 0.34f);
    }
    // t3 runs from 0.095 to 0.95 as scaled goes from 0 to 127. Raising a value below 1 to a
    // positive power keeps decay below 1.
    const float t3 = 0.095f * std::pow(10.0f, static_cast<float>(scaled) / 127.0f);
    out.decay = std::pow(t3, reverbPortSize());
    // The result is clamped to 0.25..0.5; for example, decay 0.2 gives 0.35.
    out.decayDiffusion2 = std::min(0.5f, std::max(0.25f, out.decay + 0.15f));
    if (scaled <= 40) {
        // At scaled 26, wet = 14/28 × 0.273 = 0.1365 and dry = 0.5 × 0.103 + 0.897 = 0.9485. At
        // scaled 40, both meet the fixed values of the else branch.
        out.wet = static_cast<float>(scaled - 12) / 28.0f * 0.273f;
        out.dry = static_cast<float>(40 - scaled) / 28.0f * 0.103f + 0.897f;
    } else {
        out.wet = 0.273f;
        out.dry = 0.897f;
    }
    return out;
}

float maximizerReleaseForRate(float sampleRate) {
    const float t = dspGeometricEntry(0.1f, 100.0f, 85);
    // The release time is entry 85 of 0.1..100 ms, about 10.18 ms. At 44100 Hz that is about 449
    // samples, so the result is exp(−1/449) ≈ 0.997776.
    return std::exp(-1.0f / (0.001f * t * sampleRate));
}

float maximizerGainForQ(int q, int mode, int gainSettingOn) {
    int k = 0;
    if (gainSettingOn != 0) {
        int scaled = std::clamp(q, 0, 127);
        if (mode == 2 || mode == 3) {
            scaled = std::min(127, static_cast<int>(static_cast<float>(scaled) * 1.8f));
        }
        // k is q × 0.7, truncated; for example, q 100 in mode 0 gives k 70, then 6 + 0.2 × 10 = 8
        // dB, a gain of about 2.51.
        k = static_cast<int>(static_cast<float>(scaled) * 0.7f);
    }
    float db;
    // The dB curve rises 0.1 dB per step below 60, then 0.2 dB, then 0.5 dB, and is capped at 30
    // dB; the pieces join at 6 and 12 dB.
    if (k < 60) {
        db = 0.1f * static_cast<float>(k);
    } else if (k < 90) {
        db = 6.0f + 0.2f * static_cast<float>(k - 60);
    } else if (k < 126) {
        db = 12.0f + 0.5f * static_cast<float>(k - 90);
    } else {
        db = 30.0f;
    }
    return std::pow(10.0f, db / 20.0f);
}

int32_t maximizerLookAheadForRate(float sampleRate) {
    // The result is truncated, so 44100 Hz gives 33.075, which becomes 33.
    return static_cast<int32_t>(sampleRate * 0.00075f);
}
