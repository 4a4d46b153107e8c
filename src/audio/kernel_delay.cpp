/*
 * Implements the eight-tap delay stage: defaults derived from the sample rate, an init that
 * empties the line, a writer that sends the defaults through the soft DSP com port, and the
 * per-buffer process. delayWriteTapBlock fills a local block with delayLoadDefaults and then sends
 * each of those words on to the composite kernel. delayProcess reads the tap settings from the
 * block and writes the mono mix into the circular line in mem. It stores the write position back
 * in the block, so the next call continues the same line.
 */
#include "audio/kernel_delay.h"

#include <algorithm>
#include <cmath>

#include "audio/kernel_ply0.h"
#include "platform/status.h"

namespace {

using namespace delay_word;

constexpr float kTapMs[kTaps] = {21.75f, 24.525f, 9.75f, 16.35f, 15.45f, 12.525f, 27.0f, 20.4f};
constexpr float kTapPan[kTaps] = {0.12f, 1.0f, -0.08f, -0.74f, 0.76f, 0.42f, -1.0f, -0.4f};

}  // namespace

int32_t delayTapLength(float ms, int sampleRate) {
    // This reduces to ms × rate / 1000 in float. For example, 21.75 ms at 44100 Hz gives 959.175,
    // which rounds to 959 and becomes 960 after the plus one.
    const float samples = ms / 36.0f * (0.036f * static_cast<float>(sampleRate));
    return static_cast<int32_t>(std::lround(samples)) + 1;
}

void delayLoadDefaults(DspWord* p, int sampleRate) {
    DelayBlock& b = kernelBlock<DelayBlock>(p);
    for (int i = 0; i < kTaps; ++i) {
        b.lengths[i] = delayTapLength(kTapMs[i], sampleRate);
        // A pan in −1..1 becomes the pair (1 − pan) / 2 and (1 + pan) / 2, which sums to 1; pan
        // 0.12 gives left 0.44 and right 0.56.
        b.left[i] = (1.0f - kTapPan[i]) / 2.0f;
        b.right[i] = (1.0f + kTapPan[i]) / 2.0f;
        b.gains[i] = 1.0f;
    }
    b.dry = 0.5f;
    b.wet = 0.5f;
}

int delayWriteTapBlock(SoftDspCom* com, int sampleRate) {
    if (com == nullptr || sampleRate <= 0) {
        return NOT_OKAY;
    }
    // 256 zeroed words hold the whole block, whose last field ends at word 92, so the values
    // written below can be read back by word index.
    DspWord block[256] = {};
    delayLoadDefaults(block, sampleRate);
    // The stage's words in the composite kernel's delay block.
    const auto at = [](int word) { return static_cast<long>(ply0::kDelayBlock + word); };
    // Every write is attempted even after one fails; the ORed codes are compared with OKAY only
    // once, at the end.
    int result = OKAY;
    for (int i = 0; i < kTaps; ++i) {
        result |= comWriteParamInt(com, at(kLength0 + i), block[kLength0 + i].i);
        result |= comWriteParamReal(com, at(kLeft0 + i), block[kLeft0 + i].f);
        result |= comWriteParamReal(com, at(kRight0 + i), block[kRight0 + i].f);
        result |= comWriteParamReal(com, at(kGain0 + i), block[kGain0 + i].f);
    }
    result |= comWriteParamReal(com, at(kDry), block[kDry].f);
    result |= comWriteParamReal(com, at(kWet), block[kWet].f);
    return result == OKAY ? OKAY : NOT_OKAY;
}

int delayInit(DspWord* p, DspWord* mem, int32_t memWords, int flags, int sampleRate) {
    if (mem == nullptr || memWords < kDelayMemWords || sampleRate <= 0) {
        return NOT_OKAY;
    }
    if ((flags & kSoftDspInitDefaults) != 0) {
        delayLoadDefaults(p, sampleRate);
    }
    // Any of alloc, defaults, rate or clear empties the line and restarts the write position, so
    // samples stored at an old rate are never played.
    if ((flags &
         (kSoftDspInitAlloc | kSoftDspInitDefaults | kSoftDspInitRate | kSoftDspInitClear)) != 0) {
        std::fill(mem, mem + kDelayMemWords, DspWord{0});
        kernelBlock<DelayBlock>(p).pos = 0;
    }
    return OKAY;
}

void delayProcess(float* buffer, int frames, DspWord* p, DspWord* mem) {
    DelayBlock& b = kernelBlock<DelayBlock>(p);
    const bool stereo = b.head.stereo != 0;
    const float dry = b.dry;
    const float wet = b.wet;
    int32_t len[kTaps];
    float gl[kTaps];
    float gr[kTaps];
    for (int i = 0; i < kTaps; ++i) {
        // Lengths are clamped to 1..262143, so pos − len needs at most one wrap to land inside the
        // line.
        len[i] = std::clamp<int32_t>(b.lengths[i], 1, kDelayMemWords - 1);
        gl[i] = b.gains[i] * b.left[i];
        gr[i] = b.gains[i] * b.right[i];
    }
    float* line = &mem[0].f;
    int32_t pos = b.pos;
    if (pos < 0 || pos >= kDelayMemWords) {
        pos = 0;
    }
    const int step = stereo ? 2 : 1;
    float* x = buffer;
    for (int n = 0; n < frames; ++n, x += step) {
        const float inL = x[0];
        // Mono input is used as both channels, so the line always receives the average of the two.
        const float inR = stereo ? x[1] : x[0];
        line[pos] = (inL + inR) * 0.5f;
        float sumL = 0.0f;
        float sumR = 0.0f;
        for (int i = 0; i < kTaps; ++i) {
            // For example, pos 5 and len 960 give −955, which wraps to 262144 − 955 = 261189.
            int32_t at = pos - len[i];
            if (at < 0) {
                at += kDelayMemWords;
            }
            sumL += gl[i] * line[at];
            sumR += gr[i] * line[at];
        }
        if (stereo) {
            x[0] = dry * inL + wet * sumL;
            x[1] = dry * inR + wet * sumR;
        } else {
            // With the default pans, left + right is 1 for every tap, so each tap contributes half
            // its gain here whatever its pan.
            x[0] = dry * inL + wet * 0.5f * (sumL + sumR);
        }
        if (++pos >= kDelayMemWords) {
            pos = 0;
        }
    }
    // The position is kept in the block, so the next buffer continues where this one stopped.
    b.pos = pos;
}
