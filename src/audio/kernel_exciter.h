#pragma once

#include "audio/soft_dsp.h"

// Harmonic exciter stage ("aural0"). `p` is the stage's parameter block
// (words relative to it, see ply0::kExciter*); state lives in words 26..33.

// Stage defaults (dry and wet 0) and cleared state.
void exciterLoadDefaults(DspWord* p);
void exciterClearState(DspWord* p);
// Init with soft DSP flags: 2 loads the defaults; 1, 2 and 8 clear the state.
int exciterInit(DspWord* p, int flags);
// Processes `frames` mono samples, or interleaved stereo frames when the
// stereo flag (word 4) is set, in place.
void exciterProcess(float* buffer, int frames, DspWord* p);

// The high-pass recursion shared by the exciter and the widener.
struct HighPassState {
    float y1;
    float y2;
    float x1;
    float x2;
};
inline float highPassStep(float x, float k, float f1, float f2, HighPassState& s) {
    float h = k * (x + 1e-30f - 2.0f * s.x1 + s.x2) + f1 * s.y1 + f2 * s.y2;
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = h;
    return h;
}
