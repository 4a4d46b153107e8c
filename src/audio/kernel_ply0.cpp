/*
 * Sets up and runs the ply0 effect chain over one interleaved or mono float buffer. Init gives
 * each stage its own 256-word block of params and, for the reverb, widener and delay, its own
 * slice of mem, and may write default words and clear state. Process then runs the enabled stages
 * in place, in a fixed order, and always ends with the maximizer. The bass and pre-filter state
 * lives in block 0, so it carries from one call to the next and init has to run before the first
 * process call.
 */
#include "audio/kernel_ply0.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/status.h"

// Setting kSoftDspInitDefaults writes the default words, and either that flag or kSoftDspInitClear
// zeroes the kernel's state. The stages are initialised one at a time, and the first failure
// returns NOT_OKAY, which leaves the earlier stages already initialised.
int ply0Init(DspWord* params, DspWord* mem, int32_t memWords, SoftDsp* /*dsp*/, int flags,
             int sampleRate) {
    // mem must cover the reverb, widener and delay slices laid end to end, which is kPly0MemWords
    // in all.
    if (params == nullptr || mem == nullptr || memWords < kPly0MemWords || sampleRate <= 0) {
        return NOT_OKAY;
    }
    Ply0Blocks& p = kernelBlock<Ply0Blocks>(params);
    Ply0KernelBlock& k = p.kernel;
    const float rate = static_cast<float>(sampleRate);
    const bool defaults = (flags & kSoftDspInitDefaults) != 0;
    if (defaults) {
        k.kernelOff = 0;
        k.exciterOn = 1;
        k.reverbOn = 1;
        k.widenerOn = 1;
        k.bass = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        k.spare42 = 0;
        k.spare60 = 0;
        k.spare61 = 0;
        // At 44100 Hz these come to 882000 and 352800 frames.
        k.spareLength20s = static_cast<int32_t>(rate * 20.0f);
        k.spareLength8s = static_cast<int32_t>(rate * 8.0f);
        // At 44100 Hz the product is 10.01, which truncates to 10 and doubles to 20.
        k.shortBufferLength = 2 * static_cast<int32_t>(rate * 0.000227f);
        k.spareCoefficients[0] = 2.1626046f;
        k.spareCoefficients[1] = -2.1682529f;
        k.spareCoefficients[2] = 1.0744969f;
        k.spareCoefficients[3] = -0.3090930f;
    }
    if ((flags & (kSoftDspInitDefaults | kSoftDspInitClear)) != 0) {
        // The clamp keeps the fill inside shortBuffer, which holds at most 256 - 95 = 161 floats,
        // and a negative length clears nothing.
        const int shortLength =
            std::clamp<int32_t>(k.shortBufferLength, 0, ply0::kBlockWords - ply0::kShortBuffer);
        k.bassState[0] = {};
        k.bassState[1] = {};
        k.preFilter = {};
        std::fill(std::begin(k.unusedState), std::end(k.unusedState), DspWord{0});
        std::fill(k.shortBuffer, k.shortBuffer + shortLength, 0.0f);
    }
    // The stereo flag is read before exciterInit runs, and with defaults this same value is copied
    // into the header of every later stage, so all stages read the buffer with the same layout.
    const int stereo = k.exciter.head.stereo;

    if (exciterInit(params + ply0::kExciterBlock, flags) != OKAY) {
        return NOT_OKAY;
    }
    if (defaults) {
        // These are written after exciterInit, so they are the values left in place, and together
        // they sum to 1.
        k.exciter.dry = 0.62204700f;
        k.exciter.wet = 0.37795299f;
    }

    // The reverb's memory starts at offset 0, and the widener and delay slices follow it.
    if (reverbInit(params + ply0::kReverbBlock, mem + kPly0ReverbMem, kReverbMemWords, flags,
                   sampleRate) != OKAY) {
        return NOT_OKAY;
    }
    if (defaults) {
        p.reverb.dry = 0.897f;
        p.reverb.wet = 0.273f;
        p.reverb.head.stereo = stereo;
    }

    if (widenerInit(params + ply0::kWidenerBlock, mem + kPly0WidenerMem, kWidenerMemWords, flags,
                    sampleRate) != OKAY) {
        return NOT_OKAY;
    }
    if (defaults) {
        p.widener.head.stereo = stereo;
    }

    if (delayInit(params + ply0::kDelayBlock, mem + kPly0DelayMem, kDelayMemWords, flags,
                  sampleRate) != OKAY) {
        return NOT_OKAY;
    }
    if (defaults) {
        p.delay.head.stereo = stereo;
    }

    if (maximizerInit(params + ply0::kMaximizerBlock, flags, sampleRate) != OKAY) {
        return NOT_OKAY;
    }
    if (defaults) {
        // With dry 0 and wet 1 the maximizer passes only its processed signal.
        p.maximizer.dry = 0.0f;
        p.maximizer.wet = 1.0f;
        p.maximizer.head.stereo = stereo;
    }
    return OKAY;
}

// The coefficients and both channels' state are copied into locals, run over every frame and then
// stored back into block 0, so the filter continues seamlessly across calls.
void ply0BassProcess(float* buffer, int frames, DspWord* params) {
    Ply0KernelBlock& k = kernelBlock<Ply0KernelBlock>(params);
    const BassBellCoefficients c = k.bass;
    BassBellState left = k.bassState[0];
    BassBellState right = k.bassState[1];
    // Transposed direct form II with b1 doubling as a1.
    const auto bell = [&c](float in, BassBellState& s) {
        // The tiny offset on the input keeps the recursion away from subnormal floats while the
        // input is silent.
        const float y = (in + 1e-30f) * c.b0 + s.s1;
        // With a1 equal to b1, the term b1*in - a1*y folds into a single product on in - y.
        s.s1 = (in - y) * c.b1 + s.s2;
        s.s2 = in * c.b2 - y * c.a2;
        return y;
    };
#if defined(__SSE2__)
    // Only the stereo case takes this vector path, and mono falls through to the scalar loop
    // below.
    if (k.exciter.head.stereo != 0) {
        // Both channels in the two low lanes of one vector, the same
        // operations lane by lane.
        const __m128 b0 = _mm_set1_ps(c.b0);
        const __m128 b1 = _mm_set1_ps(c.b1);
        const __m128 b2 = _mm_set1_ps(c.b2);
        const __m128 a2 = _mm_set1_ps(c.a2);
        const __m128 tiny = _mm_set1_ps(1e-30f);
        __m128 s1 = _mm_setr_ps(left.s1, right.s1, 0.0f, 0.0f);
        __m128 s2 = _mm_setr_ps(left.s2, right.s2, 0.0f, 0.0f);
        for (int n = 0; n < frames; ++n) {
            // One 64-bit load takes a whole frame, left and right, into the two low lanes and
            // zeroes the upper two.
            double* x = reinterpret_cast<double*>(buffer + 2 * n);
            const __m128 in = _mm_castpd_ps(_mm_load_sd(x));
            const __m128 y = _mm_add_ps(_mm_mul_ps(_mm_add_ps(in, tiny), b0), s1);
            s1 = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(in, y), b1), s2);
            s2 = _mm_sub_ps(_mm_mul_ps(in, b2), _mm_mul_ps(y, a2));
            _mm_store_sd(x, _mm_castps_pd(y));
        }
        // Lanes 2 and 3 hold nothing but filtered zeros, so they are discarded.
        alignas(16) float lanes[2][4];
        _mm_store_ps(lanes[0], s1);
        _mm_store_ps(lanes[1], s2);
        k.bassState[0] = {lanes[0][0], lanes[1][0]};
        k.bassState[1] = {lanes[0][1], lanes[1][1]};
        return;
    }
#endif
    if (k.exciter.head.stereo != 0) {
        for (int n = 0; n < frames; ++n) {
            float* x = buffer + 2 * n;
            const float yL = bell(x[0], left);
            const float yR = bell(x[1], right);
            x[0] = yL;
            x[1] = yR;
        }
    } else {
        for (int n = 0; n < frames; ++n) {
            buffer[n] = bell(buffer[n], left);
        }
    }
    // In mono the right channel's state is stored back unchanged.
    k.bassState[0] = left;
    k.bassState[1] = right;
}

// The call returns OKAY and leaves the buffer untouched when kernelOff is set or frames is 0 or
// less.
int ply0Process(float* buffer, int frames, DspWord* params, DspWord* mem, SoftDsp* /*dsp*/,
                DspWord* /*kernelScratch*/, int /*arg*/) {
    Ply0KernelBlock& k = kernelBlock<Ply0KernelBlock>(params);
    if (k.kernelOff != 0 || frames <= 0) {
        return OKAY;
    }
    // The pre-filter needs both its switch and a nonzero selection, and preFilterProcess itself
    // ignores any selection outside 1..10.
    if (k.preFilterOn != 0 && k.preFilterSelect != 0) {
        preFilterProcess(buffer, frames, k.exciter.head.stereo != 0, k.preFilterSelect,
                         k.preFilterVariant, k.preFilter);
    }
    if (k.exciterOn != 0) {
        exciterProcess(buffer, frames, params + ply0::kExciterBlock);
    }
    if (k.reverbOn != 0) {
        reverbProcess(buffer, frames, params + ply0::kReverbBlock, mem + kPly0ReverbMem);
    }
    if (k.widenerOn != 0) {
        widenerProcess(buffer, frames, params + ply0::kWidenerBlock, mem + kPly0WidenerMem);
    }
    if (k.bassOn != 0) {
        ply0BassProcess(buffer, frames, params);
    }
    if (k.delayOn != 0) {
        delayProcess(buffer, frames, params + ply0::kDelayBlock, mem + kPly0DelayMem);
    }
    // The maximizer has no switch word, so it always runs last.
    maximizerProcess(buffer, frames, params + ply0::kMaximizerBlock);
    return OKAY;
}
