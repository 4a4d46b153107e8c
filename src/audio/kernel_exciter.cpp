#include "audio/kernel_exciter.h"

#include <algorithm>
#include <cmath>

#include "platform/status.h"

namespace {

using namespace exciter_word;

HighPassState loadState(const DspWord* p, int at) {
    return {p[at].f, p[at + 1].f, p[at + 2].f, p[at + 3].f};
}

void storeState(DspWord* p, int at, const HighPassState& s) {
    p[at].f = s.y1;
    p[at + 1].f = s.y2;
    p[at + 2].f = s.x1;
    p[at + 3].f = s.x2;
}

}  // namespace

void exciterLoadDefaults(DspWord* p) {
    p[kDry].f = 0.0f;
    p[kWet].f = 0.0f;
    p[kDrive].f = 1.7699300f;
    p[kSine].f = 1.5f;
    p[kRectifier].f = 0.0f;
    p[kHpK].f = 0.78895003f;
    p[kHpF1].f = 1.5328500f;
    p[kHpF2].f = -0.62294900f;
}

void exciterClearState(DspWord* p) {
    for (int i = kStateLeft; i < kStateRight + 4; ++i) {
        p[i].f = 0.0f;
    }
}

int exciterInit(DspWord* p, int flags) {
    if ((flags & kSoftDspInitDefaults) != 0) {
        exciterLoadDefaults(p);
    }
    if ((flags & (kSoftDspInitAlloc | kSoftDspInitDefaults | kSoftDspInitClear)) != 0) {
        exciterClearState(p);
    }
    return OKAY;
}

void exciterProcess(float* buffer, int frames, DspWord* p) {
    const float dry = p[kDry].f;
    const float wet = p[kWet].f;
    const float drive = p[kDrive].f;
    const float sine = p[kSine].f;
    const float rect = p[kRectifier].f;
    const float k = p[kHpK].f;
    const float f1 = p[kHpF1].f;
    const float f2 = p[kHpF2].f;
    const bool stereo = p[stage_word::kStereoFlag].i != 0;

    // One frame at a time, both channels in the same step: the two
    // recursions are independent and overlap.
    HighPassState sl = loadState(p, kStateLeft);
    HighPassState sr = loadState(p, kStateRight);
    const auto excite = [&](float in, HighPassState& st) {
        const float h = highPassStep(in, k, f1, f2, st);
        const float v = drive * h;
        const float z = in + rect * std::max(v, 0.0f) + sine * std::sin(v);
        return dry * in + wet * z;
    };
    if (stereo) {
        for (int n = 0; n < frames; ++n) {
            float* x = buffer + 2 * n;
            const float outL = excite(x[0], sl);
            const float outR = excite(x[1], sr);
            x[0] = outL;
            x[1] = outR;
        }
        storeState(p, kStateRight, sr);
    } else {
        for (int n = 0; n < frames; ++n) {
            buffer[n] = excite(buffer[n], sl);
        }
    }
    storeState(p, kStateLeft, sl);
}
