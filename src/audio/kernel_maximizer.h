#pragma once

#include "audio/soft_dsp.h"

// Maximizer stage ("max0"): automatic gain towards a target loudness, bounded
// by a maximum gain, and a look-ahead peak limiter under a ceiling. `p` is the
// stage's parameter block; lines and state live in it.
inline constexpr int kMaximizerLineSamples = 96;

// The block's words, relative to it.
namespace maximizer_word {
inline constexpr int kDry = 10;
inline constexpr int kWet = 11;
inline constexpr int kMaxGain = 20;
inline constexpr int kCeiling = 21;
inline constexpr int kRelease = 22;      // envelope release coefficient
inline constexpr int kDitherBits = 23;   // integer 0..3: 8, 12, 16, 20 bits
inline constexpr int kDitherNoise = 24;  // integer 0..3: none, rectangular, triangular, high-passed
inline constexpr int kLookAhead = 25;    // integer samples
inline constexpr int kDitherOn = 26;     // integer
inline constexpr int kTarget = 27;       // target loudness
inline constexpr int kLineLeft = 28;     // look-ahead lines, kMaximizerLineSamples each
inline constexpr int kLineRight = kLineLeft + kMaximizerLineSamples;
inline constexpr int kLinePos = kLineRight + kMaximizerLineSamples;  // 220
inline constexpr int kEnvLeft = 221;    // held peak, ramp step, envelope, hold counter
inline constexpr int kEnvRight = 225;   // the same for the right channel
inline constexpr int kNoisePrev = 229;  // two previous raw noise values
inline constexpr int kPower = 232;      // double
inline constexpr int kCoefP = 234;      // double
inline constexpr int kCoefQ = 236;      // double, 1 - p
inline constexpr int kEnd = 238;
}  // namespace maximizer_word
static_assert(maximizer_word::kEnd <= 256);

void maximizerLoadDefaults(DspWord* p);
int maximizerInit(DspWord* p, int flags, int sampleRate);
void maximizerProcess(float* buffer, int frames, DspWord* p);

// The look-ahead in use: the look-ahead word limited to 0..96.
int32_t maximizerEffectiveLookAhead(const DspWord* p);
// The power smoother's coefficient p for the rate (a one-pole low-pass at 0.1 Hz).
double maximizerPowerCoefficient(int sampleRate);
