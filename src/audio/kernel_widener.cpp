#include "audio/kernel_widener.h"

#include <algorithm>

#include "audio/kernel_exciter.h"
#include "platform/status.h"

namespace {

// A line length in 1..line size: the length words are written by the port
// and must never address memory outside the line.
int32_t lineLength(int32_t words) {
    return std::clamp(words, 1, kWidenerLineWords);
}

void clearFilterState(WidenerBlock& b) {
    b.left = {};
    b.right = {};
    b.pos1 = 0;
    b.pos2 = 0;
    b.posMid = 0;
}

}  // namespace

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
        for (int n = 0; n < m; ++n, x += step) {
            const float inL = x[0];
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
            if (midLen > 1) {
                const float delayedMid = slotMid[n];
                slotMid[n] = mid;
                mid = delayedMid;
            }
            float outL = inL;
            float outR = inR;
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
        pos1 = pos1 + m >= len1 ? 0 : pos1 + m;
        pos2 = pos2 + m >= len2 ? 0 : pos2 + m;
        if (midLen > 1) {
            posMid = posMid + m >= midLen ? 0 : posMid + m;
        }
        done += m;
    }

    b.pos1 = pos1;
    b.pos2 = pos2;
    b.posMid = posMid;
    b.left = sl;
    b.right = sr;
}
