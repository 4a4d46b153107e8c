/*
 * Widens a buffer in place by splitting each frame into mid (L + R) / 2 and per-channel side,
 * high-passing each side signal and storing it in its own circular line in `mem`, then subtracting
 * a scaled mix of the delayed side values from each channel's output. widenerInit sets the rate
 * and, depending on its flags, loads defaults, sets the line bases, zeroes the memory and resets
 * positions and filter state. widenerProcess reads every parameter from the block on each call and
 * writes the line positions and filter states back, so consecutive calls continue one signal. On
 * SSE2 builds, stereo runs with no mid delay and no pass-through go through widenStereoRun.
 */
#include "audio/kernel_widener.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "audio/kernel_exciter.h"
#include "platform/status.h"

namespace {

// A line length in 1..line size: the length words are written by the port
// and must never address memory outside the line.
int32_t lineLength(int32_t words) {
    // Example: a length word of 0 or less gives 1, and 5000 gives 2409.
    return std::clamp(words, 1, kWidenerLineWords);
}

// Leaves the line contents in DSP memory untouched; only positions and high-pass histories
// restart.
void clearFilterState(WidenerBlock& b) {
    b.left = {};
    b.right = {};
    b.pos1 = 0;
    b.pos2 = 0;
    b.posMid = 0;
}

#if defined(__SSE2__)
// What a stereo stretch without mid delay reads.
struct WidenerMix {
    float gain;
    float midGain;
    float w5;
    float crossH;
    float crossI;
    HighPassCoefficients hp;
};

// m stereo frames with both channels in the two low lanes of one vector:
// lane by lane the operations of the frame loop in widenerProcess, in its
// order, so the output is the same to the bit.
void widenStereoRun(float* x, int m, float* slot1, float* slot2, const WidenerMix& w,
                    HighPassState& sl, HighPassState& sr) {
    const __m128 k = _mm_set1_ps(w.hp.k);
    const __m128 f1 = _mm_set1_ps(w.hp.f1);
    const __m128 f2 = _mm_set1_ps(w.hp.f2);
    const __m128 tiny = _mm_set1_ps(1e-30f);
    const __m128 two = _mm_set1_ps(2.0f);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 gain = _mm_set1_ps(w.gain);
    const __m128 midGain = _mm_set1_ps(w.midGain);
    const __m128 w5 = _mm_set1_ps(w.w5);
    const __m128 crossH = _mm_set1_ps(w.crossH);
    const __m128 crossI = _mm_set1_ps(w.crossI);
    // Lane 0 carries the left filter state and lane 1 the right; lanes 2 and 3 start at zero and
    // are dropped at the end.
    __m128 y1 = _mm_setr_ps(sl.y1, sr.y1, 0.0f, 0.0f);
    __m128 y2 = _mm_setr_ps(sl.y2, sr.y2, 0.0f, 0.0f);
    __m128 x1 = _mm_setr_ps(sl.x1, sr.x1, 0.0f, 0.0f);
    __m128 x2 = _mm_setr_ps(sl.x2, sr.x2, 0.0f, 0.0f);
    for (int n = 0; n < m; ++n, x += 2) {
        // Loads one interleaved L, R pair as a single 64-bit value into the two low lanes and
        // zeroes the upper two.
        const __m128 in = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(x)));
        // (L + R) / 2 in both lanes; the side signals.
        const __m128 mid =
            _mm_mul_ps(_mm_add_ps(in, _mm_shuffle_ps(in, in, _MM_SHUFFLE(3, 2, 0, 1))), half);
        const __m128 side = _mm_sub_ps(in, mid);
        const __m128 inner =
            _mm_add_ps(_mm_sub_ps(_mm_add_ps(side, tiny), _mm_mul_ps(two, x1)), x2);
        const __m128 h =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(k, inner), _mm_mul_ps(f1, y1)), _mm_mul_ps(f2, y2));
        x2 = x1;
        x1 = side;
        y2 = y1;
        y1 = h;
        // Each slot holds the value written one line length ago.
        const __m128 ab = _mm_setr_ps(slot1[n], slot2[n], 0.0f, 0.0f);
        slot1[n] = _mm_cvtss_f32(h);
        slot2[n] = _mm_cvtss_f32(_mm_shuffle_ps(h, h, _MM_SHUFFLE(3, 2, 0, 1)));
        // Swapping gives lane 0 crossI * a + crossH * b and lane 1 crossI * b + crossH * a, the
        // same cross terms as outL and outR.
        const __m128 ba = _mm_shuffle_ps(ab, ab, _MM_SHUFFLE(3, 2, 0, 1));
        const __m128 cross = _mm_add_ps(_mm_mul_ps(crossI, ab), _mm_mul_ps(crossH, ba));
        const __m128 out = _mm_mul_ps(
            gain, _mm_sub_ps(_mm_add_ps(_mm_mul_ps(midGain, mid), side), _mm_mul_ps(w5, cross)));
        _mm_store_sd(reinterpret_cast<double*>(x), _mm_castps_pd(out));
    }
    // Only lanes 0 and 1 are copied back, into the left and right states.
    alignas(16) float lanes[4][4];
    _mm_store_ps(lanes[0], y1);
    _mm_store_ps(lanes[1], y2);
    _mm_store_ps(lanes[2], x1);
    _mm_store_ps(lanes[3], x2);
    sl = {lanes[0][0], lanes[1][0], lanes[2][0], lanes[3][0]};
    sr = {lanes[0][1], lanes[1][1], lanes[2][1], lanes[3][1]};
}
#endif

}  // namespace

// A midDelay of 1 means no mid line is used, and passThrough 0 means the stage is active.
void widenerLoadDefaults(DspWord* p) {
    WidenerBlock& b = kernelBlock<WidenerBlock>(p);
    b.gain = 1.0f;
    b.width = 0.35433099f;
    b.crossH = 1.0f;
    b.crossI = 0.0f;
    b.delay1 = 169;
    b.delay2 = 218;
    b.midGain = 1.0f;
    b.midDelay = 1;
    b.highPass = {0.98997599f, 1.9798501f, -0.98005301f};
    b.passThrough = 0;
}

// The rate is stored only after the memory check. Alloc and Clear zero all three lines, and any of
// the three flags resets positions and filter state, so Defaults alone keeps the line contents.
int widenerInit(DspWord* p, DspWord* mem, int32_t memWords, int flags, int sampleRate) {
    if (mem == nullptr || memWords < kWidenerMemWords) {
        return NOT_OKAY;
    }
    WidenerBlock& b = kernelBlock<WidenerBlock>(p);
    b.head.rate = sampleRate;
    if ((flags & kSoftDspInitDefaults) != 0) {
        widenerLoadDefaults(p);
    }
    if ((flags & kSoftDspInitAlloc) != 0) {
        b.base1 = 0;
        b.base2 = kWidenerLineWords;
        b.baseMid = 2 * kWidenerLineWords;
    }
    if ((flags & (kSoftDspInitAlloc | kSoftDspInitClear)) != 0) {
        std::fill(mem, mem + kWidenerMemWords, DspWord{0});
    }
    if ((flags & (kSoftDspInitAlloc | kSoftDspInitDefaults | kSoftDspInitClear)) != 0) {
        clearFilterState(b);
    }
    return OKAY;
}

void widenerProcess(float* buffer, int frames, DspWord* p, DspWord* mem) {
    WidenerBlock& b = kernelBlock<WidenerBlock>(p);
    const float gain = b.gain;
    const float width = b.width;
    const float crossH = b.crossH;
    const float crossI = b.crossI;
    const float midGain = b.midGain;
    const float k = b.highPass.k;
    const float f1 = b.highPass.f1;
    const float f2 = b.highPass.f2;
    const bool passThrough = b.passThrough != 0;
    const bool stereo = b.head.stereo != 0;
    // Lengths are clamped again on every call, because the block's words can change between calls;
    // midLen 0 marks no mid delay.
    const int32_t len1 = lineLength(b.delay1);
    const int32_t len2 = lineLength(b.delay2);
    const int32_t midLen = b.midDelay > 1 ? lineLength(b.midDelay) : 0;

    float* line1 = &mem[0].f;
    float* line2 = &mem[kWidenerLineWords].f;
    float* lineMid = &mem[2 * kWidenerLineWords].f;
    // A shortened line restarts at its beginning.
    int32_t pos1 = b.pos1 < len1 && b.pos1 >= 0 ? b.pos1 : 0;
    int32_t pos2 = b.pos2 < len2 && b.pos2 >= 0 ? b.pos2 : 0;
    int32_t posMid = b.posMid < midLen && b.posMid >= 0 ? b.posMid : 0;
    HighPassState sl = b.left;
    HighPassState sr = b.right;
    const float w5 = 5.0f * width;

    const int step = stereo ? 2 : 1;
    float* x = buffer;
    // Frames run in stretches in which no line position wraps round.
    for (int done = 0; done < frames;) {
        int m = std::min(frames - done, std::min(len1 - pos1, len2 - pos2));
        if (midLen > 1) {
            m = std::min(m, midLen - posMid);
        }
        float* slot1 = line1 + pos1;
        float* slot2 = line2 + pos2;
        float* slotMid = lineMid + posMid;
        int vectored = 0;
#if defined(__SSE2__)
        // When this path runs, vectored = m, so the scalar loop below does nothing for this
        // stretch.
        if (stereo && !passThrough && midLen <= 1) {
            widenStereoRun(x, m, slot1, slot2, {gain, midGain, w5, crossH, crossI, {k, f1, f2}}, sl,
                           sr);
            x += 2 * m;
            vectored = m;
        }
#endif
        for (int n = vectored; n < m; ++n, x += step) {
            const float inL = x[0];
            // Mono input uses the single sample as both channels, so mid is the sample and both
            // side signals are 0. The two outputs are averaged back into one sample at the end.
            const float inR = stereo ? x[1] : x[0];
            float mid = (inL + inR) / 2.0f;
            const float sL = inL - mid;
            const float sR = inR - mid;
            const float hL = highPassStep(sL, k, f1, f2, sl);
            const float hR = highPassStep(sR, k, f1, f2, sr);
            // Each slot holds the value written one line length ago.
            const float a = slot1[n];
            slot1[n] = hL;
            const float b = slot2[n];
            slot2[n] = hR;
            // Reading before writing gives the mid signal as it was midLen frames earlier.
            if (midLen > 1) {
                const float delayedMid = slotMid[n];
                slotMid[n] = mid;
                mid = delayedMid;
            }
            float outL = inL;
            float outR = inR;
            // With passThrough set, the lines and filters still advance, but the output equals the
            // input.
            if (!passThrough) {
                outL = gain * (midGain * mid + sL - w5 * (crossI * a + crossH * b));
                outR = gain * (midGain * mid + sR - w5 * (crossI * b + crossH * a));
            }
            if (stereo) {
                x[0] = outL;
                x[1] = outR;
            } else {
                x[0] = 0.5f * outL + 0.5f * outR;
            }
        }
        // Because m never passes a line's end, a position lands exactly on the length and wraps to
        // 0.
        pos1 = pos1 + m >= len1 ? 0 : pos1 + m;
        pos2 = pos2 + m >= len2 ? 0 : pos2 + m;
        if (midLen > 1) {
            posMid = posMid + m >= midLen ? 0 : posMid + m;
        }
        done += m;
    }

    // Stored back so the next call continues from the same line positions and filter histories.
    b.pos1 = pos1;
    b.pos2 = pos2;
    b.posMid = posMid;
    b.left = sl;
    b.right = sr;
}
