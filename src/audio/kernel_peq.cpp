/*
 * Runs the eight-band equaliser in place. peqInit sets identity coefficients and unity gain when
 * defaults are requested, and zeroes the filter state on alloc, defaults or clear. peqProcess runs
 * each channel through all bands in series, then applies the output gain. Filter state lives in
 * the block between calls.
 */
#include "audio/kernel_peq.h"

#include "platform/status.h"

int peqInit(DspWord* params, DspWord* /*mem*/, int32_t /*memWords*/, SoftDsp* /*dsp*/, int flags,
            int sampleRate) {
    // The rate is only checked here and not otherwise used.
    if (params == nullptr || sampleRate <= 0) {
        return NOT_OKAY;
    }
    PeqBlock& b = kernelBlock<PeqBlock>(params);
    if ((flags & kSoftDspInitDefaults) != 0) {
        b.gain = 1.0f;
        for (PeqBand& band : b.bands) {
            // b0 = 1 with every other coefficient 0 passes input unchanged.
            band = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        }
    }
    if ((flags & (kSoftDspInitAlloc | kSoftDspInitDefaults | kSoftDspInitClear)) != 0) {
        for (auto& channels : b.state) {
            channels[0] = {};
            channels[1] = {};
        }
    }
    return OKAY;
}

int peqProcess(float* buffer, int frames, DspWord* params, DspWord* /*mem*/, SoftDsp* /*dsp*/,
               DspWord* /*kernelScratch*/, int /*arg*/) {
    PeqBlock& b = kernelBlock<PeqBlock>(params);
    // A stereo buffer is interleaved, so channel ch's samples sit at ch, ch + 2, and so on.
    const int channels = b.head.stereo != 0 ? 2 : 1;
    for (int band = 0; band < kPeqBands; ++band) {
        const PeqBand c = b.bands[band];
        for (int ch = 0; ch < channels; ++ch) {
            PeqState s = b.state[band][ch];
            float* x = buffer + ch;
            for (int n = 0; n < frames; ++n, x += channels) {
                const float in = *x;
                // Transposed direct form II: y uses s1 from the previous sample, then s1 and s2
                // are updated for the next one.
                const float y = c.b0 * in + s.s1;
                s.s1 = c.b1 * in - c.a1 * y + s.s2;
                s.s2 = c.b2 * in - c.a2 * y;
                *x = y;
            }
            // Written back so the next call continues the recursion without a click.
            b.state[band][ch] = s;
        }
    }
    if (b.gain != 1.0f) {
        const int samples = frames * channels;
        for (int i = 0; i < samples; ++i) {
            buffer[i] *= b.gain;
        }
    }
    return OKAY;
}
