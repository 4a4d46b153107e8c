#pragma once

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

// Tap length in samples for a delay in ms: the linear map 0..36 ms to
// 0..(0.036 × rate), rounded to nearest, plus one.
int32_t delayTapLength(float ms, int sampleRate);
// The block values for the rate: tap lengths, pans, tap gains, dry and wet.
void delayLoadDefaults(DspWord* p, int sampleRate);
int delayInit(DspWord* p, DspWord* mem, int32_t memWords, int flags, int sampleRate);
void delayProcess(float* buffer, int frames, DspWord* p, DspWord* mem);
