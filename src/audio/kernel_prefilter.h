#pragma once

// Pre-filter section of "ply0" (ply0::kPreFilterOn; kPreFilterSelect 1..10): a side
// signal from a band-limiting filter pair is mixed into the stereo outputs.
// Its state is the instance's own (kernel state words of block 0), so that
// passes running at once do not feed each other.

// First family: DC blockers; second family: one-pole low-passes on the
// blocked signals. Left, then right.
struct PreFilterState {
    float dcX[2];
    float dcY[2];
    float lp[2];
};

void preFilterProcess(float* buffer, int frames, bool stereo, int selection, int variant,
                      PreFilterState& state);
