#pragma once

#include "audio/soft_dsp.h"

// Multi-tap delay stage of "ply0" (block 768): eight taps of a mono feed,
// each with its own length, gain and pan, mixed with the dry signal. `mem` is
// the stage's 262144-word line.
inline constexpr int32_t kDelayMemWords = 262144;

// Tap length in samples for a delay in ms: the linear map 0..36 ms to
// 0..(0.036 × rate), rounded to nearest, plus one.
int32_t delayTapLength(float ms, int sampleRate);
// The block values for the rate: tap lengths, pans, tap gains, dry and wet.
void delayLoadDefaults(DspWord* p, int sampleRate);
int delayInit(DspWord* p, DspWord* mem, int32_t memWords, int flags, int sampleRate);
void delayProcess(float* buffer, int frames, DspWord* p, DspWord* mem);
