#include "audio/kernel_plate_reverb.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/status.h"

namespace {

// Output taps: the line, its fraction of the tank scale h.
struct Tap {
    ReverbLine line;
    float fraction;
};
constexpr int kTapCount = kReverbTapCount;
constexpr Tap kTapTable[kTapCount] = {
    // left: + + + - - - -
    {kLineDelay3, 0.0101f},
    {kLineDelay3, 0.0999f},
    {kLineDelay4, 0.0671f},
    {kLineDelay1, 0.0669f},
    {kLineAllpass2, 0.00628f},
    {kLineDelay2, 0.0358f},
    {kLineAllpass4, 0.0643f},
    // right: + + + - - - -
    {kLineDelay1, 0.0101f},
    {kLineDelay1, 0.1219f},
    {kLineDelay2, 0.0898f},
    {kLineAllpass2, 0.04126f},
    {kLineDelay3, 0.0709f},
    {kLineAllpass4, 0.01125f},
    {kLineDelay4, 0.004065f},
};

struct Lengths {
    int32_t length[kReverbLineCount];
    int32_t region[kReverbLineCount];
    int32_t tap[kTapCount];
    int64_t total;
};

Lengths computeLengths(float r, float h) {
    Lengths out{};
    const float rateFractions[] = {0.1f, 0.00477f, 0.003595f, 0.01273f, 0.00931f};
    for (int i = 0; i <= kLineDiffuser4; ++i) {
        out.length[i] = static_cast<int32_t>(rateFractions[i] * r);
    }
    const float tankFractions[] = {0.0226f, 0.1496f, 0.0605f, 0.125f,
                                   0.0305f, 0.1417f, 0.0892f, 0.1063f};
    for (int i = kLineModAllpass1; i < kReverbLineCount; ++i) {
        out.length[i] = static_cast<int32_t>(tankFractions[i - kLineModAllpass1] * h);
    }
    for (int i = 0; i < kReverbLineCount; ++i) {
        // Every line holds at least one sample.
        out.length[i] = std::max<int32_t>(out.length[i], 1);
        out.region[i] = out.length[i];
    }
    const int32_t modExtra = static_cast<int32_t>(0.002f * r) + 1;
    out.region[kLineModAllpass1] += modExtra;
    out.region[kLineModAllpass3] += modExtra;
    out.total = 0;
    for (int i = 0; i < kReverbLineCount; ++i) {
        out.total += out.region[i];
    }
    for (int t = 0; t < kTapCount; ++t) {
        const int32_t len = out.length[kTapTable[t].line];
        const int32_t k = static_cast<int32_t>(kTapTable[t].fraction * h);
        out.tap[t] = std::clamp<int32_t>(k, 0, len - 1);
    }
    return out;
}

// Lengths for the rate and size; above about 143 kHz the plain lengths would
// exceed the delay memory, so rate and tank scale are shrunk together until
// every line fits.
void setLengths(ReverbBlock& b) {
    const float r = static_cast<float>(b.head.rate);
    // A size outside 0..16 would only overflow the lengths; the memory bound
    // below limits the tank in any case.
    float size = b.size;
    if (!(size >= 0.0f)) {
        size = 0.0f;
    }
    size = std::min(size, 16.0f);
    const float h = r * size;
    Lengths l = computeLengths(r, h);
    double scale = 1.0;
    while (l.total > kReverbDelayWords) {
        scale *= static_cast<double>(kReverbDelayWords) / static_cast<double>(l.total) * 0.9999;
        l = computeLengths(static_cast<float>(r * scale), static_cast<float>(h * scale));
    }
    for (int i = 0; i < kReverbLineCount; ++i) {
        b.lengths[i] = l.length[i];
        b.regions[i] = l.region[i];
        b.positions[i] = 0;
    }
    for (int t = 0; t < kTapCount; ++t) {
        b.taps[t] = l.tap[t];
    }
}

void clearState(ReverbBlock& b) {
    b.feedback = 0.0f;
    b.damping1 = 0.0f;
    b.damping2 = 0.0f;
    b.bandwidthState = 0.0f;
    std::fill(std::begin(b.positions), std::end(b.positions), 0);
}

// The stages below run over a stretch of frames in which no line wraps
// round and no line is shorter than the stretch, one stage after the other:
// a line's slot n holds the value written one line length ago (before the
// stretch) and takes frame n's value, so each stage only needs its own
// input of the whole stretch. Every sample goes through the same operations
// in the same order as frame by frame.

// Allpass: z is the node value written one line length ago, the new node
// value replaces it; io holds the input and receives the output.
void allpassRun(float* slot, float g, float* io, int m) {
    int n = 0;
#if defined(__SSE2__)
    const __m128 gv = _mm_set1_ps(g);
    for (; n + 4 <= m; n += 4) {
        const __m128 z = _mm_loadu_ps(slot + n);
        const __m128 v = _mm_sub_ps(_mm_loadu_ps(io + n), _mm_mul_ps(gv, z));
        _mm_storeu_ps(io + n, _mm_add_ps(z, _mm_mul_ps(gv, v)));
        _mm_storeu_ps(slot + n, v);
    }
#endif
    for (; n < m; ++n) {
        const float z = slot[n];
        const float v = io[n] - g * z;
        io[n] = z + g * v;
        slot[n] = v;
    }
}

// The tank's allpasses with the sign of g turned round.
void allpassNegRun(float* slot, float g, float* io, int m) {
    int n = 0;
#if defined(__SSE2__)
    const __m128 gv = _mm_set1_ps(g);
    for (; n + 4 <= m; n += 4) {
        const __m128 z = _mm_loadu_ps(slot + n);
        const __m128 v = _mm_add_ps(_mm_loadu_ps(io + n), _mm_mul_ps(gv, z));
        _mm_storeu_ps(io + n, _mm_sub_ps(z, _mm_mul_ps(gv, v)));
        _mm_storeu_ps(slot + n, v);
    }
#endif
    for (; n < m; ++n) {
        const float z = slot[n];
        const float v = io[n] + g * z;
        io[n] = z - g * v;
        slot[n] = v;
    }
}

// A delay line's output through the damping one-pole s := pole × s + gain ×
// x, times the decay, for the two halves at once (two independent
// recursions that overlap); s1 and s2 are the one-poles' states.
void delayDampRun2(float* slot1, float* slot2, float pole, float gain, float decay, float* io1,
                   float* io2, float& s1, float& s2, int m) {
    float a = s1;
    float b = s2;
    for (int n = 0; n < m; ++n) {
        const float z1 = slot1[n];
        const float z2 = slot2[n];
        slot1[n] = io1[n];
        slot2[n] = io2[n];
        a = pole * a + gain * z1;
        b = pole * b + gain * z2;
        io1[n] = decay * a;
        io2[n] = decay * b;
    }
    s1 = a;
    s2 = b;
}

// The bandwidth one-pole over the delayed feed into `out`.
float bandwidthRun(const float* in, float s, float pole, float gain, float* out, int m) {
    for (int n = 0; n < m; ++n) {
        s = pole * s + gain * in[n];
        out[n] = s;
    }
    return s;
}

// x[n] := a[n] + decay × fb[n].
void feedRun(const float* a, float decay, const float* fb, float* x, int m) {
    int n = 0;
#if defined(__SSE2__)
    const __m128 d = _mm_set1_ps(decay);
    for (; n + 4 <= m; n += 4) {
        _mm_storeu_ps(x + n, _mm_add_ps(_mm_loadu_ps(a + n), _mm_mul_ps(d, _mm_loadu_ps(fb + n))));
    }
#endif
    for (; n < m; ++n) {
        x[n] = a[n] + decay * fb[n];
    }
}

// The stereo output of m frames: the taps' sums mixed with the dry input.
void stereoOutRun(const float* const* tap, float dry, float wet, float* x, int m) {
    int n = 0;
#if defined(__SSE2__)
    const __m128 scale = _mm_set1_ps(0.3f);
    const __m128 d = _mm_set1_ps(dry);
    const __m128 w = _mm_set1_ps(wet);
    const auto at = [&tap](int t, int n) { return _mm_loadu_ps(tap[t] + n); };
    for (; n + 4 <= m; n += 4) {
        // delay3, delay3, delay4, -delay1, -allpass2, -delay2, -allpass4
        __m128 left = _mm_add_ps(_mm_add_ps(at(0, n), at(1, n)), at(2, n));
        left = _mm_sub_ps(_mm_sub_ps(_mm_sub_ps(_mm_sub_ps(left, at(3, n)), at(4, n)), at(5, n)),
                          at(6, n));
        left = _mm_mul_ps(scale, left);
        // delay1, delay1, delay2, -allpass2, -delay3, -allpass4, -delay4
        __m128 right = _mm_add_ps(_mm_add_ps(at(7, n), at(8, n)), at(9, n));
        right = _mm_sub_ps(
            _mm_sub_ps(_mm_sub_ps(_mm_sub_ps(right, at(10, n)), at(11, n)), at(12, n)), at(13, n));
        right = _mm_mul_ps(scale, right);
        float* out = x + 2 * n;
        const __m128 lo = _mm_loadu_ps(out);
        const __m128 hi = _mm_loadu_ps(out + 4);
        _mm_storeu_ps(out,
                      _mm_add_ps(_mm_mul_ps(d, lo), _mm_mul_ps(w, _mm_unpacklo_ps(left, right))));
        _mm_storeu_ps(out + 4,
                      _mm_add_ps(_mm_mul_ps(d, hi), _mm_mul_ps(w, _mm_unpackhi_ps(left, right))));
    }
#endif
    for (; n < m; ++n) {
        const float left = 0.3f * (tap[0][n] + tap[1][n] + tap[2][n] - tap[3][n] - tap[4][n] -
                                   tap[5][n] - tap[6][n]);
        const float right = 0.3f * (tap[7][n] + tap[8][n] + tap[9][n] - tap[10][n] - tap[11][n] -
                                    tap[12][n] - tap[13][n]);
        x[2 * n] = dry * x[2 * n] + wet * left;
        x[2 * n + 1] = dry * x[2 * n + 1] + wet * right;
    }
}

}  // namespace

void reverbLoadDefaults(DspWord* p) {
    ReverbBlock& b = kernelBlock<ReverbBlock>(p);
    b.constant = 1.0f;
    b.dry = 0.0f;
    b.wet = 0.0f;
    b.size = 1.0f;
    b.decay = 0.565664f;
    b.inputDiffusion1 = 0.75f;
    b.inputDiffusion2 = 0.625f;
    b.decayDiffusion1 = 0.7f;
    b.decayDiffusion2 = 0.5f;
    b.bandwidthPole = 0.35011f;
    b.bandwidthGain = 0.64989f;
    b.dampingPole = 0.40829f;
    b.dampingGain = 0.59171f;
    b.preDelay = 1;
    b.spare1 = 27.7795f;
    b.spare2 = 0.110871f;
}

int reverbInit(DspWord* p, DspWord* mem, int32_t memWords, int flags, int sampleRate) {
    if (mem == nullptr || memWords < kReverbMemWords || sampleRate <= 0) {
        return NOT_OKAY;
    }
    ReverbBlock& b = kernelBlock<ReverbBlock>(p);
    b.head.rate = sampleRate;
    if ((flags & kSoftDspInitDefaults) != 0) {
        reverbLoadDefaults(p);
    }
    if ((flags & kSoftDspInitAlloc) != 0) {
        for (int32_t i = 0; i < kReverbTableWords; ++i) {
            const float c = static_cast<float>(std::cos(2.0 * std::numbers::pi * i / 8192.0));
            mem[i].f = c;
            mem[kReverbTableWords + i].f = c;
        }
    }
    const bool relength = (flags & (kSoftDspInitAlloc | kSoftDspInitRate)) != 0;
    if (relength) {
        setLengths(b);
    }
    if (relength || (flags & (kSoftDspInitDefaults | kSoftDspInitClear)) != 0) {
        DspWord* delayMem = mem + 2 * kReverbTableWords;
        std::fill(delayMem, delayMem + kReverbDelayWords, DspWord{0});
        clearState(b);
    }
    return OKAY;
}

int32_t reverbLineLength(const DspWord* p, ReverbLine line) {
    return kernelBlock<ReverbBlock>(p).lengths[line];
}
int32_t reverbLineRegion(const DspWord* p, ReverbLine line) {
    return kernelBlock<ReverbBlock>(p).regions[line];
}

int32_t reverbDelayWordsUsed(const DspWord* p) {
    int64_t total = 0;
    for (int32_t region : kernelBlock<ReverbBlock>(p).regions) {
        total += region;
    }
    return static_cast<int32_t>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
}

namespace {

// Lengths, regions and taps as set by setLengths: every line at least one
// sample, all inside the delay memory, every tap inside its line.
bool linesValid(const ReverbBlock& b) {
    int64_t total = 0;
    for (int i = 0; i < kReverbLineCount; ++i) {
        const int32_t len = b.lengths[i];
        const int32_t region = b.regions[i];
        if (len < 1 || region < len) {
            return false;
        }
        total += region;
    }
    if (total > kReverbDelayWords) {
        return false;
    }
    for (int t = 0; t < kTapCount; ++t) {
        const int32_t k = b.taps[t];
        if (k < 0 || k >= b.lengths[kTapTable[t].line]) {
            return false;
        }
    }
    return true;
}

}  // namespace

void reverbProcess(float* buffer, int frames, DspWord* p, DspWord* mem) {
    // Line words that do not describe lines inside the delay memory (never
    // derived, or overwritten) are derived afresh from rate and size, with
    // the lines cleared.
    ReverbBlock& b = kernelBlock<ReverbBlock>(p);
    if (!linesValid(b)) {
        if (b.head.rate <= 0) {
            return;
        }
        setLengths(b);
        std::fill(mem + 2 * kReverbTableWords, mem + kReverbMemWords, DspWord{0});
        clearState(b);
    }
    const bool stereo = b.head.stereo != 0;
    const float dry = b.dry;
    const float wet = b.wet;
    const float decay = b.decay;
    const float id1 = b.inputDiffusion1;
    const float id2 = b.inputDiffusion2;
    const float dd1 = b.decayDiffusion1;
    const float dd2 = b.decayDiffusion2;
    const float bwPole = b.bandwidthPole;
    const float bwGain = b.bandwidthGain;
    const float dampPole = b.dampingPole;
    const float dampGain = b.dampingGain;

    // Each line is a circular buffer: the slot at its position holds the
    // value written one line length ago and takes this frame's value.
    float* buf[kReverbLineCount];
    int32_t len[kReverbLineCount];
    int32_t pos[kReverbLineCount];
    float* base = &mem[2 * kReverbTableWords].f;
    for (int i = 0; i < kReverbLineCount; ++i) {
        buf[i] = base;
        len[i] = b.lengths[i];
        pos[i] = b.positions[i];
        if (pos[i] < 0 || pos[i] >= len[i]) {
            pos[i] = 0;
        }
        base += b.regions[i];
    }
    // Output taps, then the pre-delay read: line and frames ago (0 = the
    // value this frame wrote).
    constexpr int kPreTap = kTapCount;
    ReverbLine tapLine[kTapCount + 1];
    int32_t tapAgo[kTapCount + 1];
    for (int t = 0; t < kTapCount; ++t) {
        tapLine[t] = kTapTable[t].line;
        tapAgo[t] = b.taps[t];
    }
    tapLine[kPreTap] = kLinePreDelay;
    tapAgo[kPreTap] = std::clamp<int32_t>(b.preDelay, 0, len[kLinePreDelay] - 1);

    float feedback = b.feedback;
    float damp1 = b.damping1;
    float damp2 = b.damping2;
    float bw = b.bandwidthState;

    const int step = stereo ? 2 : 1;
    float* x = buffer;
    // The frames run in stretches in which no line position and no tap wraps
    // round, so that every access inside a stretch is a plain index, and in
    // which no tap reads a slot the stretch writes after the tap's frame.
    constexpr int kRun = 256;
    float a[kRun];
    float half1[kRun];
    float half2[kRun];
    for (int done = 0; done < frames;) {
        int m = std::min(frames - done, kRun);
        float* slot[kReverbLineCount];
        for (int i = 0; i < kReverbLineCount; ++i) {
            m = std::min(m, len[i] - pos[i]);
            slot[i] = buf[i] + pos[i];
        }
        const float* tap[kTapCount + 1];
        for (int t = 0; t <= kTapCount; ++t) {
            const ReverbLine line = tapLine[t];
            int32_t at = pos[line] - tapAgo[t];
            if (at < 0) {
                at += len[line];
            }
            m = std::min(m, std::min(len[line] - at, len[line] - tapAgo[t]));
            tap[t] = buf[line] + at;
        }

        // The mono feed into the pre-delay, the bandwidth filter on the
        // delayed feed and the input diffusers.
        float* pre = slot[kLinePreDelay];
        int fed = 0;
#if defined(__SSE2__)
        if (stereo) {
            const __m128 tiny = _mm_set1_ps(1e-36f);
            for (; fed + 4 <= m; fed += 4) {
                const __m128 lo = _mm_add_ps(_mm_loadu_ps(x + 2 * fed), tiny);
                const __m128 hi = _mm_add_ps(_mm_loadu_ps(x + 2 * fed + 4), tiny);
                _mm_storeu_ps(pre + fed,
                              _mm_add_ps(_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0)),
                                         _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1))));
            }
        }
#endif
        for (int n = fed; n < m; ++n) {
            const float inL = x[n * step];
            const float inR = stereo ? x[n * step + 1] : inL;
            pre[n] = (inL + 1e-36f) + (inR + 1e-36f);
        }
        bw = bandwidthRun(tap[kPreTap], bw, bwPole, bwGain, a, m);
        allpassRun(slot[kLineDiffuser1], id1, a, m);
        allpassRun(slot[kLineDiffuser2], id1, a, m);
        allpassRun(slot[kLineDiffuser3], id2, a, m);
        allpassRun(slot[kLineDiffuser4], id2, a, m);

        // The two halves side by side: half 1 is fed by delay 4's output of
        // the frame before, half 2 by delay 2's output, both from values
        // written before the stretch, so that the two damping recursions run
        // in one loop and overlap.
        half1[0] = a[0] + decay * feedback;
        feedRun(a + 1, decay, slot[kLineDelay4], half1 + 1, m - 1);
        feedRun(a, decay, slot[kLineDelay2], half2, m);
        feedback = slot[kLineDelay4][m - 1];
        allpassNegRun(slot[kLineModAllpass1], dd1, half1, m);
        allpassNegRun(slot[kLineModAllpass3], dd1, half2, m);
        delayDampRun2(slot[kLineDelay1], slot[kLineDelay3], dampPole, dampGain, decay, half1, half2,
                      damp1, damp2, m);
        allpassRun(slot[kLineAllpass2], dd2, half1, m);
        allpassRun(slot[kLineAllpass4], dd2, half2, m);
        std::copy(half1, half1 + m, slot[kLineDelay2]);
        std::copy(half2, half2 + m, slot[kLineDelay4]);

        if (stereo) {
            stereoOutRun(tap, dry, wet, x, m);
            x += 2 * m;
        } else {
            for (int n = 0; n < m; ++n, ++x) {
                const float left = 0.3f * (tap[0][n] + tap[1][n] + tap[2][n] - tap[3][n] -
                                           tap[4][n] - tap[5][n] - tap[6][n]);
                const float right = 0.3f * (tap[7][n] + tap[8][n] + tap[9][n] - tap[10][n] -
                                            tap[11][n] - tap[12][n] - tap[13][n]);
                x[0] = dry * x[0] + wet * 0.5f * (left + right);
            }
        }

        for (int i = 0; i < kReverbLineCount; ++i) {
            pos[i] += m;
            if (pos[i] >= len[i]) {
                pos[i] = 0;
            }
        }
        done += m;
    }

    std::copy(pos, pos + kReverbLineCount, b.positions);
    b.feedback = feedback;
    b.damping1 = damp1;
    b.damping2 = damp2;
    b.bandwidthState = bw;
}
