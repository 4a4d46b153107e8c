#pragma once

#include "audio/soft_dsp.h"

// Composite enhancement kernel "ply0": exciter, plate reverberator, stereo
// widener, bass bell filter, multi-tap delay and maximizer over one buffer,
// each stage in its own 256-word parameter block and DSP-memory slice.
inline constexpr int32_t kPly0ReverbMem = 0;
inline constexpr int32_t kPly0WidenerMem = 140226;
inline constexpr int32_t kPly0DelayMem = 147454;

int ply0Init(DspWord* params, DspWord* mem, int32_t memWords, SoftDsp* dsp, int flags,
             int sampleRate);
int ply0Process(float* buffer, int frames, DspWord* params, DspWord* mem, SoftDsp* dsp,
                DspWord* kernelScratch, int arg);

// The bass bell filter alone (words 43..47, state 66..69).
void ply0BassProcess(float* buffer, int frames, DspWord* params);
