#include "audio/kernel_exciter.h"

#include <algorithm>
#include <cmath>

#include "platform/status.h"

void exciterLoadDefaults(DspWord* p) {
    ExciterBlock& b = kernelBlock<ExciterBlock>(p);
    b.dry = 0.0f;
    b.wet = 0.0f;
    b.drive = 1.7699300f;
    b.sine = 1.5f;
    b.rectifier = 0.0f;
    b.highPass = {0.78895003f, 1.5328500f, -0.62294900f};
}

void exciterClearState(DspWord* p) {
    ExciterBlock& b = kernelBlock<ExciterBlock>(p);
    b.left = {};
    b.right = {};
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
    ExciterBlock& b = kernelBlock<ExciterBlock>(p);
    const float dry = b.dry;
    const float wet = b.wet;
    const float drive = b.drive;
    const float sine = b.sine;
    const float rect = b.rectifier;
    const HighPassCoefficients hp = b.highPass;

    // One frame at a time, both channels in the same step: the two
    // recursions are independent and overlap.
    HighPassState sl = b.left;
    HighPassState sr = b.right;
    const auto excite = [&](float in, HighPassState& st) {
        const float h = highPassStep(in, hp.k, hp.f1, hp.f2, st);
        const float v = drive * h;
        const float z = in + rect * std::max(v, 0.0f) + sine * std::sin(v);
        return dry * in + wet * z;
    };
    if (b.head.stereo != 0) {
        for (int n = 0; n < frames; ++n) {
            float* x = buffer + 2 * n;
            const float outL = excite(x[0], sl);
            const float outR = excite(x[1], sr);
            x[0] = outL;
            x[1] = outR;
        }
        b.right = sr;
    } else {
        for (int n = 0; n < frames; ++n) {
            buffer[n] = excite(buffer[n], sl);
        }
    }
    b.left = sl;
}
