#pragma once

#include "audio/soft_dsp.h"

// Stereo widener stage ("wid0"). `p` is the stage's parameter block (words
// relative to it); `mem` its 7228 words of DSP memory: side line 1, side line
// 2 and the mid line, 2409 words each.
inline constexpr int32_t kWidenerMemWords = 7228;
inline constexpr int32_t kWidenerLineWords = 2409;

void widenerLoadDefaults(DspWord* p);
// Init with soft DSP flags; fails when `memWords` is too small.
int widenerInit(DspWord* p, DspWord* mem, int32_t memWords, int flags, int sampleRate);
void widenerProcess(float* buffer, int frames, DspWord* p, DspWord* mem);
