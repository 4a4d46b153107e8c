/*
 * Runs the harmonic exciter in place. Each sample is high-passed by a second-order recursion, and
 * v = drive × h adds sine × sin(v) and rectifier × max(v, 0) to the input. The output is dry ×
 * input + wet × that sum. The coefficients and both channels' filter states live in the
 * ExciterBlock, so the recursion continues across calls. With SSE2, stereo goes through
 * exciteStereo one frame per step; otherwise the buffer is cut into runs of 256 frames, which are
 * filtered into a scratch array and then excited, four samples at a time where SSE2 allows.
 */
#include "audio/kernel_exciter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "audio/fast_sine.h"
#include "platform/status.h"

void exciterLoadDefaults(DspWord* p) {
    ExciterBlock& b = kernelBlock<ExciterBlock>(p);
    b.dry = 0.0f;
    b.wet = 0.0f;
    b.drive = 1.7699300f;
    b.sine = 1.5f;
    b.rectifier = 0.0f;
    // These three coefficients are fixed values; nothing here derives them from the block's rate.
    b.highPass = {0.78895003f, 1.5328500f, -0.62294900f};
}

void exciterClearState(DspWord* p) {
    ExciterBlock& b = kernelBlock<ExciterBlock>(p);
    // Zeroing y1, y2, x1 and x2 restarts both channels' high-pass from silence.
    b.left = {};
    b.right = {};
}

int exciterInit(DspWord* p, int flags) {
    if ((flags & kSoftDspInitDefaults) != 0) {
        exciterLoadDefaults(p);
    }
    // kSoftDspInitRate is not among these flags, so a rate-only init keeps the filter history,
    // unlike the delay stage.
    if ((flags & (kSoftDspInitAlloc | kSoftDspInitDefaults | kSoftDspInitClear)) != 0) {
        exciterClearState(p);
    }
    return OKAY;
}

namespace {

// 256 stereo frames fill exactly the 512-float scratch array.
constexpr int kRunFrames = 256;

// The high-passed signal of a run of frames, interleaved as the buffer.
void highPassRun(const float* x, int frames, bool stereo, const HighPassCoefficients& hp,
                 ExciterBlock& b, float* h) {
    // The filter works on local copies of the state and writes them back once at the end of the
    // run.
    HighPassState sl = b.left;
    HighPassState sr = b.right;
    if (stereo) {
        for (int n = 0; n < frames; ++n) {
            h[2 * n] = highPassStep(x[2 * n], hp.k, hp.f1, hp.f2, sl);
            h[2 * n + 1] = highPassStep(x[2 * n + 1], hp.k, hp.f1, hp.f2, sr);
        }
        // Mono leaves the right channel's state untouched.
        b.right = sr;
    } else {
        for (int n = 0; n < frames; ++n) {
            h[n] = highPassStep(x[n], hp.k, hp.f1, hp.f2, sl);
        }
    }
    b.left = sl;
}

// The harmonics and the mix, sample by sample: every sample is independent.
struct ExciterMix {
    float dry;
    float wet;
    float drive;
    float sine;
    float rect;
};

void exciteRun(float* x, const float* h, int samples, const ExciterMix& m) {
    int i = 0;
#if defined(__SSE2__)
    const __m128 dry = _mm_set1_ps(m.dry);
    const __m128 wet = _mm_set1_ps(m.wet);
    const __m128 drive = _mm_set1_ps(m.drive);
    const __m128 sine = _mm_set1_ps(m.sine);
    const __m128 rect = _mm_set1_ps(m.rect);
    for (; i + 4 <= samples; i += 4) {
        const __m128 in = _mm_loadu_ps(x + i);
        const __m128 v = _mm_mul_ps(drive, _mm_loadu_ps(h + i));
        const __m128 z =
            _mm_add_ps(_mm_add_ps(in, _mm_mul_ps(rect, _mm_max_ps(_mm_setzero_ps(), v))),
                       _mm_mul_ps(sine, fastSine4(v)));
        _mm_storeu_ps(x + i, _mm_add_ps(_mm_mul_ps(dry, in), _mm_mul_ps(wet, z)));
    }
#endif
    for (; i < samples; ++i) {
        const float in = x[i];
        const float v = m.drive * h[i];
        // With SSE2, fastSine is fastSine4 on one lane, so vector and scalar samples get the same
        // sine.
        const float z = in + m.rect * std::max(v, 0.0f) + m.sine * fastSine(v);
        x[i] = m.dry * in + m.wet * z;
    }
}

#if defined(__SSE2__)
// Stereo frames with both channels in the two low lanes of one vector, the
// high-pass recursion and the harmonics of a frame in one step (the sine's
// work overlaps the recursion's latency): lane by lane the operations of
// highPassRun and exciteRun, in their order.
void exciteStereo(float* x, int frames, const HighPassCoefficients& hp, const ExciterMix& mix,
                  ExciterBlock& b) {
    const __m128 k = _mm_set1_ps(hp.k);
    const __m128 f1 = _mm_set1_ps(hp.f1);
    const __m128 f2 = _mm_set1_ps(hp.f2);
    const __m128 tiny = _mm_set1_ps(1e-30f);
    const __m128 two = _mm_set1_ps(2.0f);
    const __m128 dry = _mm_set1_ps(mix.dry);
    const __m128 wet = _mm_set1_ps(mix.wet);
    const __m128 drive = _mm_set1_ps(mix.drive);
    const __m128 sine = _mm_set1_ps(mix.sine);
    const __m128 rect = _mm_set1_ps(mix.rect);
    __m128 y1 = _mm_setr_ps(b.left.y1, b.right.y1, 0.0f, 0.0f);
    __m128 y2 = _mm_setr_ps(b.left.y2, b.right.y2, 0.0f, 0.0f);
    __m128 x1 = _mm_setr_ps(b.left.x1, b.right.x1, 0.0f, 0.0f);
    __m128 x2 = _mm_setr_ps(b.left.x2, b.right.x2, 0.0f, 0.0f);
    for (int n = 0; n < frames; ++n, x += 2) {
        // Loads the frame's two floats into lanes 0 and 1 and zeroes the upper lanes; only the low
        // 64 bits are ever stored back.
        const __m128 in = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(x)));
        const __m128 inner = _mm_add_ps(_mm_sub_ps(_mm_add_ps(in, tiny), _mm_mul_ps(two, x1)), x2);
        const __m128 h =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(k, inner), _mm_mul_ps(f1, y1)), _mm_mul_ps(f2, y2));
        x2 = x1;
        x1 = in;
        y2 = y1;
        y1 = h;
        const __m128 v = _mm_mul_ps(drive, h);
        const __m128 z =
            _mm_add_ps(_mm_add_ps(in, _mm_mul_ps(rect, _mm_max_ps(_mm_setzero_ps(), v))),
                       _mm_mul_ps(sine, fastSinePair(v)));
        _mm_store_sd(reinterpret_cast<double*>(x),
                     _mm_castps_pd(_mm_add_ps(_mm_mul_ps(dry, in), _mm_mul_ps(wet, z))));
    }
    // The four state vectors are spilled, and lane 0 becomes left and lane 1 right, in
    // HighPassState's y1, y2, x1, x2 field order.
    alignas(16) float lanes[4][4];
    _mm_store_ps(lanes[0], y1);
    _mm_store_ps(lanes[1], y2);
    _mm_store_ps(lanes[2], x1);
    _mm_store_ps(lanes[3], x2);
    b.left = {lanes[0][0], lanes[1][0], lanes[2][0], lanes[3][0]};
    b.right = {lanes[0][1], lanes[1][1], lanes[2][1], lanes[3][1]};
}
#endif

}  // namespace

void exciterProcess(float* buffer, int frames, DspWord* p) {
    ExciterBlock& b = kernelBlock<ExciterBlock>(p);
    const ExciterMix mix{b.dry, b.wet, b.drive, b.sine, b.rectifier};
    const HighPassCoefficients hp = b.highPass;
    const bool stereo = b.head.stereo != 0;
#if defined(__SSE2__)
    if (stereo) {
        exciteStereo(buffer, frames, hp, mix, b);
        return;
    }
#endif
    // With SSE2 only mono reaches this point, so channels is 1; without SSE2, stereo comes here
    // too.
    const int channels = stereo ? 2 : 1;
    // In runs of frames: the high-pass recursions first, then the
    // harmonics of the whole run, four samples at a time.
    float h[2 * kRunFrames];
    for (int done = 0; done < frames; done += kRunFrames) {
        const int m = std::min(kRunFrames, frames - done);
        // Each run starts done × channels floats in, and the last run takes the frames left over;
        // for example, 600 frames give runs of 256, 256 and 88.
        float* x = buffer + static_cast<ptrdiff_t>(done) * channels;
        highPassRun(x, m, stereo, hp, b, h);
        exciteRun(x, h, m * channels, mix);
    }
}
