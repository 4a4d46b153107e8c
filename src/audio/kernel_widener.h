#pragma once

#include "audio/kernel_block.h"
#include "audio/kernel_exciter.h"
#include "audio/soft_dsp.h"

// Stereo widener stage ("wid0"). `p` is the stage's parameter block; `mem`
// its 7228 words of DSP memory: side line 1, side line 2 and the mid line,
// 2409 words each. The block's words, relative to it:
namespace widener_word {
inline constexpr int kGain = 12;
inline constexpr int kWidth = 20;
inline constexpr int kCrossH = 21;  // cross-feed of the other side line
inline constexpr int kCrossI = 22;  // feed of the channel's own side line
inline constexpr int kDelay1 = 23;  // side line 1 length, integer samples
inline constexpr int kDelay2 = 24;  // side line 2 length, integer samples
inline constexpr int kMidGain = 25;
inline constexpr int kMidDelay = 26;  // integer samples; 1 or less: no mid delay
inline constexpr int kHpK = 27;       // side high-pass gain k, feedbacks f1, f2
inline constexpr int kHpF1 = 28;
inline constexpr int kHpF2 = 29;
inline constexpr int kPassThrough = 30;
inline constexpr int kPos1 = 31;  // positions of side line 1, side line 2, mid line
inline constexpr int kPos2 = 32;
inline constexpr int kPosMid = 33;
inline constexpr int kBase1 = 34;  // where the three lines start in DSP memory
inline constexpr int kBase2 = 35;
inline constexpr int kBaseMid = 36;
inline constexpr int kStateLeft = 37;  // y1, y2, x1, x2 of the side high-passes
inline constexpr int kStateRight = 41;
}  // namespace widener_word
inline constexpr int32_t kWidenerMemWords = 7228;
inline constexpr int32_t kWidenerLineWords = 2409;

// The widener's block.
struct WidenerBlock {
    StageHead head;
    DspWord unused5[7];
    float gain;
    DspWord unused13[7];
    float width;
    float crossH;
    float crossI;
    int32_t delay1;
    int32_t delay2;
    float midGain;
    int32_t midDelay;
    HighPassCoefficients highPass;
    int32_t passThrough;
    int32_t pos1;
    int32_t pos2;
    int32_t posMid;
    int32_t base1;
    int32_t base2;
    int32_t baseMid;
    HighPassState left;
    HighPassState right;
};
static_assert(atWord(offsetof(WidenerBlock, gain), widener_word::kGain));
static_assert(atWord(offsetof(WidenerBlock, width), widener_word::kWidth));
static_assert(atWord(offsetof(WidenerBlock, crossI), widener_word::kCrossI));
static_assert(atWord(offsetof(WidenerBlock, delay1), widener_word::kDelay1));
static_assert(atWord(offsetof(WidenerBlock, midDelay), widener_word::kMidDelay));
static_assert(atWord(offsetof(WidenerBlock, highPass), widener_word::kHpK));
static_assert(atWord(offsetof(WidenerBlock, passThrough), widener_word::kPassThrough));
static_assert(atWord(offsetof(WidenerBlock, pos1), widener_word::kPos1));
static_assert(atWord(offsetof(WidenerBlock, baseMid), widener_word::kBaseMid));
static_assert(atWord(offsetof(WidenerBlock, left), widener_word::kStateLeft));
static_assert(atWord(offsetof(WidenerBlock, right), widener_word::kStateRight));

void widenerLoadDefaults(DspWord* p);
// Init with soft DSP flags; fails when `memWords` is too small.
int widenerInit(DspWord* p, DspWord* mem, int32_t memWords, int flags, int sampleRate);
void widenerProcess(float* buffer, int frames, DspWord* p, DspWord* mem);
