#include "audio/kernel_peq.h"

#include "platform/status.h"

using namespace peq_word;

int peqInit(DspWord* params, DspWord* /*mem*/, int32_t /*memWords*/, SoftDsp* /*dsp*/, int flags,
            int sampleRate) {
    if (params == nullptr || sampleRate <= 0) {
        return NOT_OKAY;
    }
    if ((flags & kSoftDspInitDefaults) != 0) {
        params[kGain].f = 1.0f;
        for (int b = 0; b < kPeqBands; ++b) {
            DspWord* c = params + kCoefficients + 5 * b;
            c[0].f = 1.0f;
            c[1].f = 0.0f;
            c[2].f = 0.0f;
            c[3].f = 0.0f;
            c[4].f = 0.0f;
        }
    }
    if ((flags & (kSoftDspInitAlloc | kSoftDspInitDefaults | kSoftDspInitClear)) != 0) {
        for (int i = kState; i < kState + 4 * kPeqBands; ++i) {
            params[i].f = 0.0f;
        }
    }
    return OKAY;
}

int peqProcess(float* buffer, int frames, DspWord* params, DspWord* /*mem*/, SoftDsp* /*dsp*/,
               DspWord* /*kernelScratch*/, int /*arg*/) {
    const int channels = params[stage_word::kStereoFlag].i != 0 ? 2 : 1;
    const float gain = params[kGain].f;
    for (int b = 0; b < kPeqBands; ++b) {
        const DspWord* c = params + kCoefficients + 5 * b;
        const float b0 = c[0].f;
        const float b1 = c[1].f;
        const float b2 = c[2].f;
        const float a1 = c[3].f;
        const float a2 = c[4].f;
        for (int ch = 0; ch < channels; ++ch) {
            DspWord* s = params + kState + 4 * b + 2 * ch;
            float s1 = s[0].f;
            float s2 = s[1].f;
            float* x = buffer + ch;
            for (int n = 0; n < frames; ++n, x += channels) {
                const float in = *x;
                const float y = b0 * in + s1;
                s1 = b1 * in - a1 * y + s2;
                s2 = b2 * in - a2 * y;
                *x = y;
            }
            s[0].f = s1;
            s[1].f = s2;
        }
    }
    if (gain != 1.0f) {
        const int samples = frames * channels;
        for (int i = 0; i < samples; ++i) {
            buffer[i] *= gain;
        }
    }
    return OKAY;
}
