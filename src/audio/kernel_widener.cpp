#include "audio/kernel_widener.h"

#include <algorithm>

#include "audio/kernel_exciter.h"
#include "platform/status.h"

namespace {

using namespace widener_word;

constexpr int kRate = stage_word::kRate;

// A line length in 1..line size: the length words are written by the port
// and must never address memory outside the line.
int32_t lineLength(int32_t words) {
    return std::clamp(words, 1, kWidenerLineWords);
}

void clearFilterState(DspWord* p) {
    for (int i = kStateLeft; i < kStateRight + 4; ++i) {
        p[i].f = 0.0f;
    }
    p[kPos1].i = 0;
    p[kPos2].i = 0;
    p[kPosMid].i = 0;
}

}  // namespace

void widenerLoadDefaults(DspWord* p) {
    p[kGain].f = 1.0f;
    p[kWidth].f = 0.35433099f;
    p[kCrossH].f = 1.0f;
    p[kCrossI].f = 0.0f;
    p[kDelay1].i = 169;
    p[kDelay2].i = 218;
    p[kMidGain].f = 1.0f;
    p[kMidDelay].i = 1;
    p[kHpK].f = 0.98997599f;
    p[kHpF1].f = 1.9798501f;
    p[kHpF2].f = -0.98005301f;
    p[kPassThrough].i = 0;
}

int widenerInit(DspWord* p, DspWord* mem, int32_t memWords, int flags, int sampleRate) {
    if (mem == nullptr || memWords < kWidenerMemWords) {
        return NOT_OKAY;
    }
    p[kRate].i = sampleRate;
    if ((flags & kSoftDspInitDefaults) != 0) {
        widenerLoadDefaults(p);
    }
    if ((flags & kSoftDspInitAlloc) != 0) {
        p[kBase1].i = 0;
        p[kBase2].i = kWidenerLineWords;
        p[kBaseMid].i = 2 * kWidenerLineWords;
    }
    if ((flags & (kSoftDspInitAlloc | kSoftDspInitClear)) != 0) {
        std::fill(mem, mem + kWidenerMemWords, DspWord{0});
    }
    if ((flags & (kSoftDspInitAlloc | kSoftDspInitDefaults | kSoftDspInitClear)) != 0) {
        clearFilterState(p);
    }
    return OKAY;
}

void widenerProcess(float* buffer, int frames, DspWord* p, DspWord* mem) {
    const float gain = p[kGain].f;
    const float width = p[kWidth].f;
    const float crossH = p[kCrossH].f;
    const float crossI = p[kCrossI].f;
    const float midGain = p[kMidGain].f;
    const float k = p[kHpK].f;
    const float f1 = p[kHpF1].f;
    const float f2 = p[kHpF2].f;
    const bool passThrough = p[kPassThrough].i != 0;
    const bool stereo = p[stage_word::kStereoFlag].i != 0;
    const int32_t len1 = lineLength(p[kDelay1].i);
    const int32_t len2 = lineLength(p[kDelay2].i);
    const int32_t midLen = p[kMidDelay].i > 1 ? lineLength(p[kMidDelay].i) : 0;

    float* line1 = &mem[0].f;
    float* line2 = &mem[kWidenerLineWords].f;
    float* lineMid = &mem[2 * kWidenerLineWords].f;
    // A shortened line restarts at its beginning.
    int32_t pos1 = p[kPos1].i < len1 && p[kPos1].i >= 0 ? p[kPos1].i : 0;
    int32_t pos2 = p[kPos2].i < len2 && p[kPos2].i >= 0 ? p[kPos2].i : 0;
    int32_t posMid = p[kPosMid].i < midLen && p[kPosMid].i >= 0 ? p[kPosMid].i : 0;
    HighPassState sl{p[kStateLeft].f, p[kStateLeft + 1].f, p[kStateLeft + 2].f,
                     p[kStateLeft + 3].f};
    HighPassState sr{p[kStateRight].f, p[kStateRight + 1].f, p[kStateRight + 2].f,
                     p[kStateRight + 3].f};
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

    p[kPos1].i = pos1;
    p[kPos2].i = pos2;
    p[kPosMid].i = posMid;
    p[kStateLeft].f = sl.y1;
    p[kStateLeft + 1].f = sl.y2;
    p[kStateLeft + 2].f = sl.x1;
    p[kStateLeft + 3].f = sl.x2;
    p[kStateRight].f = sr.y1;
    p[kStateRight + 1].f = sr.y2;
    p[kStateRight + 2].f = sr.x1;
    p[kStateRight + 3].f = sr.x2;
}
