#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "audio/soft_dsp.h"
#include "platform/trace_log.h"

// A trace object that keeps what it is given.
class RecordingSlout : public CSlout {
  public:
    int ErrorW(int, const std::string& text) override {
        errors.push_back(text);
        return 0;
    }
    int MessageW(int, const std::string& text) override {
        messages.push_back(text);
        return 0;
    }
    std::vector<std::string> errors;
    std::vector<std::string> messages;
};

// Deterministic test signals.
inline std::vector<float> noiseSignal(size_t samples, float amplitude, uint32_t seed = 12345) {
    std::vector<float> out(samples);
    for (float& s : out) {
        seed = seed * 1664525u + 1013904223u;
        s = amplitude * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
    }
    return out;
}

inline std::vector<float> sineSignal(size_t frames, int channels, float freq, float rate,
                                     float amplitude) {
    std::vector<float> out(frames * static_cast<size_t>(channels));
    for (size_t n = 0; n < frames; ++n) {
        const float v =
            amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * freq * n / rate));
        for (int c = 0; c < channels; ++c) {
            out[n * channels + c] = v;
        }
    }
    return out;
}

inline bool bitIdentical(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// An instance with `name` selected at word size 32 and initialised with
// flags 1 and 2 at `rate`; the stereo flag is written first into word 4.
inline std::unique_ptr<SoftDspCom> makeKernel(const char* name, int rate, int stereo,
                                              CSlout* logger = nullptr) {
    std::unique_ptr<SoftDspCom> com;
    if (comSftwrCreate(com, logger) != 0) {
        return nullptr;
    }
    if (comWriteParamInt(com.get(), 4, stereo) != 0 ||
        comSftwrSetFunctionIndex(com.get(), name, 32, 0) != 0 ||
        comSftwrInit(com.get(), kSoftDspInitAlloc | kSoftDspInitDefaults, rate) != 0) {
        return nullptr;
    }
    return com;
}

inline float word(const SoftDspCom* com, int at) {
    return com->dsp->params[at].f;
}
inline int32_t intWord(const SoftDspCom* com, int at) {
    return com->dsp->params[at].i;
}
