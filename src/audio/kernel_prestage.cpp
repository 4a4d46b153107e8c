// Stereo pre-stage: each output channel is its own input through a direct
// filter plus the other input through a cross-feed filter (a soft low-passed
// cross-feed, as heard from loudspeakers).
#include <cmath>
#include <numbers>

#include "audio/soft_dsp.h"
#include "platform/status.h"

namespace {

struct PreStageFilters {
    float direct[kPreStageTaps];
    float cross[kPreStageTaps];
};

// Direct: 0.85 at tap 0. Cross: 0.15 × a Hann-windowed low-pass at 700 Hz
// (for 44.1 kHz), normalised to unit gain at 0 Hz, so a centred (mono) signal
// keeps its level.
PreStageFilters makeFilters() {
    PreStageFilters f{};
    f.direct[0] = 0.85f;
    const double fc = 700.0 / 44100.0;
    const double centre = (kPreStageTaps - 1) / 2.0;
    double sum = 0.0;
    double taps[kPreStageTaps];
    for (int i = 0; i < kPreStageTaps; ++i) {
        const double t = i - centre;
        const double sinc = std::sin(2.0 * std::numbers::pi * fc * t) / (std::numbers::pi * t);
        const double window =
            0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (i + 0.5) / kPreStageTaps);
        taps[i] = sinc * window;
        sum += taps[i];
    }
    for (int i = 0; i < kPreStageTaps; ++i) {
        f.cross[i] = static_cast<float>(0.15 * taps[i] / sum);
    }
    return f;
}

const PreStageFilters& filters() {
    static const PreStageFilters f = makeFilters();
    return f;
}

}  // namespace

void preStageReset(PreStage* ps) {
    if (ps != nullptr) {
        *ps = PreStage{};
    }
}

int preStageProcess(PreStage* ps, float* buffer, int frames, int sampleRate) {
    if (ps == nullptr || (buffer == nullptr && frames > 0) || frames < 0) {
        return NOT_OKAY;
    }
    if (sampleRate < 32000 || frames == 0) {
        return OKAY;
    }
    const PreStageFilters& f = filters();
    const int every = sampleRate > 48000 ? sampleRate / 44100 : 1;
    if (ps->pos < 0 || ps->pos >= kPreStageTaps) {
        ps->pos = 0;
    }
    for (int n = 0; n < frames; ++n) {
        float* x = buffer + 2 * n;
        if (ps->hold > 0) {
            --ps->hold;
            x[0] = ps->heldL;
            x[1] = ps->heldR;
            continue;
        }
        ps->histL[static_cast<size_t>(ps->pos)] = x[0];
        ps->histR[static_cast<size_t>(ps->pos)] = x[1];
        float outL = 0.0f;
        float outR = 0.0f;
        int at = ps->pos;
        for (int k = 0; k < kPreStageTaps; ++k) {
            const float l = ps->histL[static_cast<size_t>(at)];
            const float r = ps->histR[static_cast<size_t>(at)];
            outL += f.direct[k] * l + f.cross[k] * r;
            outR += f.direct[k] * r + f.cross[k] * l;
            if (--at < 0) {
                at = kPreStageTaps - 1;
            }
        }
        if (++ps->pos >= kPreStageTaps) {
            ps->pos = 0;
        }
        ps->heldL = outL;
        ps->heldR = outR;
        ps->hold = every - 1;
        x[0] = outL;
        x[1] = outR;
    }
    return OKAY;
}
