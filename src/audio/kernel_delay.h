#pragma once

#include "audio/kernel_block.h"
#include "audio/soft_dsp.h"

// Multi-tap delay stage of "ply0" (block 768): eight taps of a mono feed,
// each with its own length, gain and pan, mixed with the dry signal. `mem` is
// the stage's 262144-word line.
inline constexpr int32_t kDelayMemWords = 262144;

// The block's words, relative to it.
namespace delay_word {
inline constexpr int kTaps = 8;
inline constexpr int kDry = 10;
inline constexpr int kWet = 11;
inline constexpr int kLength0 = 20;  // kTaps integer tap lengths in samples
inline constexpr int kPos = 30;      // write position in the line
inline constexpr int kLeft0 = 52;    // kTaps left pan gains
inline constexpr int kRight0 = 68;   // kTaps right pan gains
inline constexpr int kGain0 = 84;    // kTaps tap gains
}  // namespace delay_word

// The multi-tap delay's block.
struct DelayBlock {
    StageHead head;
    DspWord unused5[5];
    float dry;
    float wet;
    DspWord unused12[8];
    int32_t lengths[delay_word::kTaps];
    DspWord unused28[2];
    int32_t pos;
    DspWord unused31[21];
    float left[delay_word::kTaps];
    DspWord unused60[8];
    float right[delay_word::kTaps];
    DspWord unused76[8];
    float gains[delay_word::kTaps];
};
static_assert(atWord(offsetof(DelayBlock, dry), delay_word::kDry));
static_assert(atWord(offsetof(DelayBlock, lengths), delay_word::kLength0));
static_assert(atWord(offsetof(DelayBlock, pos), delay_word::kPos));
static_assert(atWord(offsetof(DelayBlock, left), delay_word::kLeft0));
static_assert(atWord(offsetof(DelayBlock, right), delay_word::kRight0));
static_assert(atWord(offsetof(DelayBlock, gains), delay_word::kGain0));

// Tap length in samples for a delay in ms: the linear map 0..36 ms to
// 0..(0.036 × rate), rounded to nearest, plus one.
int32_t delayTapLength(float ms, int sampleRate);
// The block values for the rate: tap lengths, pans, tap gains, dry and wet.
void delayLoadDefaults(DspWord* p, int sampleRate);
int delayInit(DspWord* p, DspWord* mem, int32_t memWords, int flags, int sampleRate);
void delayProcess(float* buffer, int frames, DspWord* p, DspWord* mem);
