#pragma once

#include "audio/kernel_block.h"
#include "audio/soft_dsp.h"

// Eight-band parametric equaliser ("peq8"): eight biquad sections in series.
inline constexpr int kPeqBands = 8;

// The parameter words.
namespace peq_word {
inline constexpr int kGain = 10;          // output gain
inline constexpr int kCoefficients = 20;  // b0, b1, b2, a1, a2 of each band (identity by default)
inline constexpr int kState = 100;  // s1, s2 per band and channel: 100 + 4 × band + 2 × channel
}  // namespace peq_word

struct PeqBand {
    float b0;
    float b1;
    float b2;
    float a1;
    float a2;
};
struct PeqState {
    float s1;
    float s2;
};

// The equaliser's block.
struct PeqBlock {
    StageHead head;
    DspWord unused5[5];
    float gain;
    DspWord unused11[9];
    PeqBand bands[kPeqBands];
    DspWord unused60[40];
    PeqState state[kPeqBands][2];  // per band, left then right
};
static_assert(atWord(offsetof(PeqBlock, gain), peq_word::kGain));
static_assert(atWord(offsetof(PeqBlock, bands), peq_word::kCoefficients));
static_assert(atWord(offsetof(PeqBlock, state), peq_word::kState));

int peqInit(DspWord* params, DspWord* mem, int32_t memWords, SoftDsp* dsp, int flags,
            int sampleRate);
int peqProcess(float* buffer, int frames, DspWord* params, DspWord* mem, SoftDsp* dsp,
               DspWord* kernelScratch, int arg);
