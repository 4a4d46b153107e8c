#pragma once

#include "audio/kernel_block.h"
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
inline constexpr int kNoiseSeed = 231;  // the instance's uniform generator
inline constexpr int kPower = 232;      // double
inline constexpr int kCoefP = 234;      // double
inline constexpr int kCoefQ = 236;      // double, 1 - p
inline constexpr int kEnd = 238;
}  // namespace maximizer_word
static_assert(maximizer_word::kEnd <= 256);

// One channel's envelope follower: held peak, ramp step, envelope, hold
// counter.
struct MaximizerEnvelope {
    float peak;
    float step;
    float env;
    int32_t hold;
};

// The maximizer's block.
struct MaximizerBlock {
    StageHead head;
    DspWord unused5[5];
    float dry;
    float wet;
    DspWord unused12[8];
    float maxGain;
    float ceiling;
    float release;
    int32_t ditherBits;
    int32_t ditherNoise;
    int32_t lookAhead;
    int32_t ditherOn;
    float target;
    float lineLeft[kMaximizerLineSamples];
    float lineRight[kMaximizerLineSamples];
    int32_t linePos;
    MaximizerEnvelope envLeft;
    MaximizerEnvelope envRight;
    uint32_t noisePrev[2];
    uint32_t noiseSeed;
    PackedDouble power;
    PackedDouble coefP;
    PackedDouble coefQ;
};
static_assert(atWord(offsetof(MaximizerBlock, dry), maximizer_word::kDry));
static_assert(atWord(offsetof(MaximizerBlock, maxGain), maximizer_word::kMaxGain));
static_assert(atWord(offsetof(MaximizerBlock, target), maximizer_word::kTarget));
static_assert(atWord(offsetof(MaximizerBlock, lineLeft), maximizer_word::kLineLeft));
static_assert(atWord(offsetof(MaximizerBlock, lineRight), maximizer_word::kLineRight));
static_assert(atWord(offsetof(MaximizerBlock, linePos), maximizer_word::kLinePos));
static_assert(atWord(offsetof(MaximizerBlock, envLeft), maximizer_word::kEnvLeft));
static_assert(atWord(offsetof(MaximizerBlock, envRight), maximizer_word::kEnvRight));
static_assert(atWord(offsetof(MaximizerBlock, noisePrev), maximizer_word::kNoisePrev));
static_assert(atWord(offsetof(MaximizerBlock, noiseSeed), maximizer_word::kNoiseSeed));
static_assert(atWord(offsetof(MaximizerBlock, power), maximizer_word::kPower));
static_assert(atWord(offsetof(MaximizerBlock, coefP), maximizer_word::kCoefP));
static_assert(atWord(offsetof(MaximizerBlock, coefQ), maximizer_word::kCoefQ));
static_assert(atWord(sizeof(MaximizerBlock), maximizer_word::kEnd));

// The first seed of every instance's dither noise generator.
inline constexpr uint32_t kMaximizerNoiseSeed = 10322234u;

void maximizerLoadDefaults(DspWord* p);
int maximizerInit(DspWord* p, int flags, int sampleRate);
void maximizerProcess(float* buffer, int frames, DspWord* p);

// The look-ahead in use: the look-ahead word limited to 0..96.
int32_t maximizerEffectiveLookAhead(const DspWord* p);
// The power smoother's coefficient p for the rate (a one-pole low-pass at 0.1 Hz).
double maximizerPowerCoefficient(int sampleRate);
