#pragma once

#include "audio/soft_dsp.h"

// Eight-band parametric equaliser ("peq8"): eight biquad sections in series.
// Words 20 + 5 × band hold b0, b1, b2, a1, a2 of each band (identity by
// default), word 10 the output gain, word 4 the stereo flag.
inline constexpr int kPeqBands = 8;
inline constexpr int kPeqCoefficients = 20;

int peqInit(DspWord* params, DspWord* mem, int32_t memWords, SoftDsp* dsp, int flags,
            int sampleRate);
int peqProcess(float* buffer, int frames, DspWord* params, DspWord* mem, SoftDsp* dsp,
               DspWord* kernelScratch, int arg);
