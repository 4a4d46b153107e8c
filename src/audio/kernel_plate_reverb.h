#pragma once

#include "audio/soft_dsp.h"

// Plate reverberator stage ("lex0"): a figure-eight tank of two halves fed by
// a pre-delay, a bandwidth filter and four input diffusers. `p` is the stage's
// parameter block (words relative to it), `mem` its DSP memory: two 8193-word
// cosine tables followed by the delay memory.
inline constexpr int32_t kReverbMemWords = 140226;
inline constexpr int32_t kReverbTableWords = 8193;
inline constexpr int32_t kReverbDelayWords = 123840;

// Line lengths in samples as laid out in the delay memory.
enum ReverbLine {
    kLinePreDelay,
    kLineDiffuser1,
    kLineDiffuser2,
    kLineDiffuser3,
    kLineDiffuser4,
    kLineModAllpass1,  // length; its region is longer (see reverbLineRegion)
    kLineDelay1,
    kLineAllpass2,
    kLineDelay2,
    kLineModAllpass3,
    kLineDelay3,
    kLineAllpass4,
    kLineDelay4,
    kReverbLineCount
};

void reverbLoadDefaults(DspWord* p);
// Init with soft DSP flags at sampleRate; fails when `memWords` is too small.
int reverbInit(DspWord* p, DspWord* mem, int32_t memWords, int flags, int sampleRate);
void reverbProcess(float* buffer, int frames, DspWord* p, DspWord* mem);

// The current length of a line and the words it occupies in delay memory.
int32_t reverbLineLength(const DspWord* p, ReverbLine line);
int32_t reverbLineRegion(const DspWord* p, ReverbLine line);
// Total delay memory used by the current lengths.
int32_t reverbDelayWordsUsed(const DspWord* p);
