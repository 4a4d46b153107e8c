#include "audio/kernel_plate_reverb.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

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

// Allpass on a line slot: z is the node value written one line length ago,
// the new node value replaces it.
inline float allpass(float& slot, float g, float x) {
    const float z = slot;
    const float v = x - g * z;
    const float y = z + g * v;
    slot = v;
    return y;
}

// The tank's allpasses with the sign of g turned round.
inline float allpassNeg(float& slot, float g, float x) {
    const float z = slot;
    const float v = x + g * z;
    const float y = z - g * v;
    slot = v;
    return y;
}

inline float delay(float& slot, float x) {
    const float z = slot;
    slot = x;
    return z;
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
    // round, so that every access inside a stretch is a plain index.
    for (int done = 0; done < frames;) {
        int m = frames - done;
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
            m = std::min(m, len[line] - at);
            tap[t] = buf[line] + at;
        }

        for (int n = 0; n < m; ++n, x += step) {
            const float inL = x[0];
            const float inR = stereo ? x[1] : x[0];
            slot[kLinePreDelay][n] = (inL + 1e-36f) + (inR + 1e-36f);
            bw = bwPole * bw + bwGain * tap[kPreTap][n];
            float a = allpass(slot[kLineDiffuser1][n], id1, bw);
            a = allpass(slot[kLineDiffuser2][n], id1, a);
            a = allpass(slot[kLineDiffuser3][n], id2, a);
            a = allpass(slot[kLineDiffuser4][n], id2, a);

            // Half 1.
            float t = a + decay * feedback;
            t = allpassNeg(slot[kLineModAllpass1][n], dd1, t);
            t = delay(slot[kLineDelay1][n], t);
            damp1 = dampPole * damp1 + dampGain * t;
            t = decay * damp1;
            t = allpass(slot[kLineAllpass2][n], dd2, t);
            const float half1Out = delay(slot[kLineDelay2][n], t);

            // Half 2; delay 4's output feeds the next frame's half 1.
            t = a + decay * half1Out;
            t = allpassNeg(slot[kLineModAllpass3][n], dd1, t);
            t = delay(slot[kLineDelay3][n], t);
            damp2 = dampPole * damp2 + dampGain * t;
            t = decay * damp2;
            t = allpass(slot[kLineAllpass4][n], dd2, t);
            feedback = delay(slot[kLineDelay4][n], t);

            // delay3, delay3, delay4, -delay1, -allpass2, -delay2, -allpass4
            const float left = 0.3f * (tap[0][n] + tap[1][n] + tap[2][n] - tap[3][n] - tap[4][n] -
                                       tap[5][n] - tap[6][n]);
            // delay1, delay1, delay2, -allpass2, -delay3, -allpass4, -delay4
            const float right = 0.3f * (tap[7][n] + tap[8][n] + tap[9][n] - tap[10][n] -
                                        tap[11][n] - tap[12][n] - tap[13][n]);
            if (stereo) {
                x[0] = dry * inL + wet * left;
                x[1] = dry * inR + wet * right;
            } else {
                x[0] = dry * inL + wet * 0.5f * (left + right);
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
