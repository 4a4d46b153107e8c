#include "audio/kernel_ply0.h"

#include <algorithm>

#include "audio/kernel_prefilter.h"
#include "platform/status.h"

namespace {

using ply0::kBassState;
using ply0::kShortBuffer;
using ply0::kShortBufferLength;
using ply0::kStateEnd;

void copyStereoFlag(DspWord* params, int block) {
    params[block + ply0::kStereoFlag].i = params[ply0::kStereoFlag].i;
}

}  // namespace

int ply0Init(DspWord* params, DspWord* mem, int32_t memWords, SoftDsp* /*dsp*/, int flags,
             int sampleRate) {
    if (params == nullptr || mem == nullptr || memWords < kPly0MemWords || sampleRate <= 0) {
        return NOT_OKAY;
    }
    const float rate = static_cast<float>(sampleRate);
    const bool defaults = (flags & kSoftDspInitDefaults) != 0;
    if (defaults) {
        params[ply0::kKernelOff].i = 0;
        params[ply0::kExciterOn].i = 1;
        params[ply0::kReverbOn].i = 1;
        params[ply0::kWidenerOn].i = 1;
        params[ply0::kBassB0].f = 1.0f;
        params[ply0::kBassB1].f = 0.0f;
        params[ply0::kBassB2].f = 0.0f;
        params[ply0::kBassA1].f = 0.0f;
        params[ply0::kBassA2].f = 0.0f;
        params[ply0::kSpare42].i = 0;
        params[ply0::kSpare60].i = 0;
        params[ply0::kSpare61].i = 0;
        params[ply0::kSpareLength20s].i = static_cast<int32_t>(rate * 20.0f);
        params[ply0::kSpareLength8s].i = static_cast<int32_t>(rate * 8.0f);
        params[kShortBufferLength].i = 2 * static_cast<int32_t>(rate * 0.000227f);
        params[ply0::kSpareCoefficients].f = 2.1626046f;
        params[ply0::kSpareCoefficients + 1].f = -2.1682529f;
        params[ply0::kSpareCoefficients + 2].f = 1.0744969f;
        params[ply0::kSpareCoefficients + 3].f = -0.3090930f;
    }
    if ((flags & (kSoftDspInitDefaults | kSoftDspInitClear)) != 0) {
        const int shortLength =
            std::clamp<int32_t>(params[kShortBufferLength].i, 0, ply0::kBlockWords - kShortBuffer);
        for (int i = kBassState; i <= kStateEnd; ++i) {
            params[i].i = 0;
        }
        for (int i = kShortBuffer; i < kShortBuffer + shortLength; ++i) {
            params[i].i = 0;
        }
    }

    if (exciterInit(params + ply0::kExciterBlock, flags) != OKAY) {
        return NOT_OKAY;
    }
    if (defaults) {
        params[ply0::kExciterDry].f = 0.62204700f;
        params[ply0::kExciterWet].f = 0.37795299f;
    }

    if (reverbInit(params + ply0::kReverbBlock, mem + kPly0ReverbMem, kReverbMemWords, flags,
                   sampleRate) != OKAY) {
        return NOT_OKAY;
    }
    if (defaults) {
        params[ply0::kReverbDry].f = 0.897f;
        params[ply0::kReverbWet].f = 0.273f;
        copyStereoFlag(params, ply0::kReverbBlock);
    }

    if (widenerInit(params + ply0::kWidenerBlock, mem + kPly0WidenerMem, kWidenerMemWords, flags,
                    sampleRate) != OKAY) {
        return NOT_OKAY;
    }
    if (defaults) {
        copyStereoFlag(params, ply0::kWidenerBlock);
    }

    if (delayInit(params + ply0::kDelayBlock, mem + kPly0DelayMem, kDelayMemWords, flags,
                  sampleRate) != OKAY) {
        return NOT_OKAY;
    }
    if (defaults) {
        copyStereoFlag(params, ply0::kDelayBlock);
    }

    if (maximizerInit(params + ply0::kMaximizerBlock, flags, sampleRate) != OKAY) {
        return NOT_OKAY;
    }
    if (defaults) {
        params[ply0::kMaximizerDry].f = 0.0f;
        params[ply0::kMaximizerWet].f = 1.0f;
        copyStereoFlag(params, ply0::kMaximizerBlock);
    }
    return OKAY;
}

void ply0BassProcess(float* buffer, int frames, DspWord* params) {
    const float b0 = params[ply0::kBassB0].f;
    const float b1 = params[ply0::kBassB1].f;
    const float b2 = params[ply0::kBassB2].f;
    const float a2 = params[ply0::kBassA2].f;
    const bool stereo = params[ply0::kStereoFlag].i != 0;
    float state[4] = {params[kBassState].f, params[kBassState + 1].f, params[kBassState + 2].f,
                      params[kBassState + 3].f};
    // Transposed direct form II with b1 doubling as a1; s points at s1, s2.
    const auto bell = [&](float in, float* s) {
        const float y = (in + 1e-30f) * b0 + s[0];
        s[0] = (in - y) * b1 + s[1];
        s[1] = in * b2 - y * a2;
        return y;
    };
    if (stereo) {
        for (int n = 0; n < frames; ++n) {
            float* x = buffer + 2 * n;
            const float yL = bell(x[0], state);
            const float yR = bell(x[1], state + 2);
            x[0] = yL;
            x[1] = yR;
        }
    } else {
        for (int n = 0; n < frames; ++n) {
            buffer[n] = bell(buffer[n], state);
        }
    }
    for (int i = 0; i < 4; ++i) {
        params[kBassState + i].f = state[i];
    }
}

int ply0Process(float* buffer, int frames, DspWord* params, DspWord* mem, SoftDsp* /*dsp*/,
                DspWord* /*kernelScratch*/, int /*arg*/) {
    if (params[ply0::kKernelOff].i != 0 || frames <= 0) {
        return OKAY;
    }
    if (params[ply0::kPreFilterOn].i != 0 && params[ply0::kPreFilterSelect].i != 0) {
        preFilterProcess(buffer, frames, params[ply0::kStereoFlag].i != 0,
                         params[ply0::kPreFilterSelect].i, params[ply0::kPreFilterVariant].i);
    }
    if (params[ply0::kExciterOn].i != 0) {
        exciterProcess(buffer, frames, params + ply0::kExciterBlock);
    }
    if (params[ply0::kReverbOn].i != 0) {
        reverbProcess(buffer, frames, params + ply0::kReverbBlock, mem + kPly0ReverbMem);
    }
    if (params[ply0::kWidenerOn].i != 0) {
        widenerProcess(buffer, frames, params + ply0::kWidenerBlock, mem + kPly0WidenerMem);
    }
    if (params[ply0::kBassOn].i != 0) {
        ply0BassProcess(buffer, frames, params);
    }
    if (params[ply0::kDelayOn].i != 0) {
        delayProcess(buffer, frames, params + ply0::kDelayBlock, mem + kPly0DelayMem);
    }
    maximizerProcess(buffer, frames, params + ply0::kMaximizerBlock);
    return OKAY;
}
