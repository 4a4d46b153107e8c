#pragma once

#include "audio/kernel_block.h"
#include "audio/soft_dsp.h"

// Harmonic exciter stage ("aural0"). `p` is the stage's parameter block; its
// words are these, relative to the block.
namespace exciter_word {
inline constexpr int kDry = 10;
inline constexpr int kWet = 11;
inline constexpr int kDrive = 20;
inline constexpr int kSine = 21;       // coefficient of sin(drive × high-passed input)
inline constexpr int kRectifier = 22;  // coefficient of the half-wave rectified part
inline constexpr int kHpK = 23;        // high-pass gain k, feedbacks f1, f2
inline constexpr int kHpF1 = 24;
inline constexpr int kHpF2 = 25;
inline constexpr int kStateLeft = 26;   // y1, y2, x1, x2 of the left channel's high-pass
inline constexpr int kStateRight = 30;  // the same for the right channel
inline constexpr int kEnd = 34;         // first word after the stage's words
}  // namespace exciter_word

// The high-pass recursion shared by the exciter and the widener: its
// coefficients and one channel's state, as laid out in the words.
struct HighPassCoefficients {
    float k;
    float f1;
    float f2;
};
struct HighPassState {
    float y1;
    float y2;
    float x1;
    float x2;
};
inline float highPassStep(float x, float k, float f1, float f2, HighPassState& s) {
    float h = k * (x + 1e-30f - 2.0f * s.x1 + s.x2) + f1 * s.y1 + f2 * s.y2;
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = h;
    return h;
}

// The exciter's block.
struct ExciterBlock {
    StageHead head;
    DspWord unused5[5];
    float dry;
    float wet;
    DspWord unused12[8];
    float drive;
    float sine;
    float rectifier;
    HighPassCoefficients highPass;
    HighPassState left;
    HighPassState right;
};
static_assert(atWord(offsetof(ExciterBlock, dry), exciter_word::kDry));
static_assert(atWord(offsetof(ExciterBlock, wet), exciter_word::kWet));
static_assert(atWord(offsetof(ExciterBlock, drive), exciter_word::kDrive));
static_assert(atWord(offsetof(ExciterBlock, sine), exciter_word::kSine));
static_assert(atWord(offsetof(ExciterBlock, rectifier), exciter_word::kRectifier));
static_assert(atWord(offsetof(ExciterBlock, highPass), exciter_word::kHpK));
static_assert(atWord(offsetof(ExciterBlock, left), exciter_word::kStateLeft));
static_assert(atWord(offsetof(ExciterBlock, right), exciter_word::kStateRight));
static_assert(atWord(sizeof(ExciterBlock), exciter_word::kEnd));

// Stage defaults (dry and wet 0) and cleared state.
void exciterLoadDefaults(DspWord* p);
void exciterClearState(DspWord* p);
// Init with soft DSP flags: 2 loads the defaults; 1, 2 and 8 clear the state.
int exciterInit(DspWord* p, int flags);
// Processes `frames` mono samples, or interleaved stereo frames when the
// stereo flag (stage_word::kStereoFlag) is set, in place.
void exciterProcess(float* buffer, int frames, DspWord* p);
