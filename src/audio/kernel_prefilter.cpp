/*
 * Mixes a scaled side signal into a stereo buffer, in place. Each channel goes through a DC
 * blocker, and the blocked signal feeds a one-pole low-pass. The low-passes' difference, scaled
 * per selection, is added to the left output and subtracted from the right. ply0Process passes its
 * block-0 state in.
 */
#include "audio/kernel_prefilter.h"

namespace {

// The side signal's scale for each selection.
constexpr float kSideScale[11] = {0.0f, 1.0f, 0.63f, 0.4f, 0.2f, 0.1f,
                                  0.0f, 0.0f, 0.0f,  0.0f, 0.0f};

}  // namespace

void preFilterProcess(float* buffer, int frames, bool stereo, int selection, int variant,
                      PreFilterState& state) {
    if (selection <= 0 || selection > 10 || frames <= 0) {
        return;
    }
    // For example, selection 2 gives a scale of 0.63, so a low-pass difference of 0.1 adds 0.063
    // to the left and subtracts it from the right. Selections 6..10 give a scale of 0.
    const float scale = kSideScale[selection];
    // Low-pass pole for about 1.6 kHz at 44.1 kHz, 3 kHz for variant 1+.
    const float pole = variant > 0 ? 0.65f : 0.8f;
    const float dcPole = 0.9995f;
    PreFilterState s = state;
    const int step = stereo ? 2 : 1;
    float* x = buffer;
    for (int n = 0; n < frames; ++n, x += step) {
        const float in[2] = {x[0], stereo ? x[1] : x[0]};
        float out[2];
        for (int c = 0; c < 2; ++c) {
            // This is the DC blocker: out = in - previous in + 0.9995 × previous out.
            out[c] = in[c] - s.dcX[c] + dcPole * s.dcY[c];
            s.dcX[c] = in[c];
            s.dcY[c] = out[c];
            s.lp[c] = pole * s.lp[c] + (1.0f - pole) * out[c];
        }
        const float side = scale * (s.lp[0] - s.lp[1]);
        // In mono both channels see the same input, so the side signal is zero and only the
        // blocked signal is written back.
        if (stereo) {
            x[0] = out[0] + side;
            x[1] = out[1] - side;
        } else {
            x[0] = out[0];
        }
    }
    // The state is stored only after the whole buffer, so an early return leaves it untouched.
    state = s;
}
