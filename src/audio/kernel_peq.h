#pragma once

#include "audio/soft_dsp.h"

// Eight-band parametric equaliser ("peq8"): eight biquad sections in series.
inline constexpr int kPeqBands = 8;

// The parameter words.
namespace peq_word {
inline constexpr int kGain = 10;          // output gain
inline constexpr int kCoefficients = 20;  // b0, b1, b2, a1, a2 of each band (identity by default)
inline constexpr int kState = 100;  // s1, s2 per band and channel: 100 + 4 × band + 2 × channel
}  // namespace peq_word

int peqInit(DspWord* params, DspWord* mem, int32_t memWords, SoftDsp* dsp, int flags,
            int sampleRate);
int peqProcess(float* buffer, int frames, DspWord* params, DspWord* mem, SoftDsp* dsp,
               DspWord* kernelScratch, int arg);
