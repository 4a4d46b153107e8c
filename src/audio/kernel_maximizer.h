#pragma once

#include "audio/soft_dsp.h"

// Maximizer stage ("max0"): automatic gain towards a target loudness, bounded
// by a maximum gain, and a look-ahead peak limiter under a ceiling. `p` is the
// stage's parameter block (words relative to it); lines and state live in it.
inline constexpr int kMaximizerLineSamples = 96;

void maximizerLoadDefaults(DspWord* p);
int maximizerInit(DspWord* p, int flags, int sampleRate);
void maximizerProcess(float* buffer, int frames, DspWord* p);

// The look-ahead in use: word 25 limited to 0..96.
int32_t maximizerEffectiveLookAhead(const DspWord* p);
// The power smoother's coefficient p for the rate (a one-pole low-pass at 0.1 Hz).
double maximizerPowerCoefficient(int sampleRate);
