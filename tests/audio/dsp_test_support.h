#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "audio/soft_dsp.h"
#include "audio/zel_sdk.h"
#include "platform/trace_log.h"
#include "support/reference_check.h"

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

// The signal processor as the WAV pass configures it for a file.
inline void configureLikeThePass(ZelSdkObj& z, int rate, int channels) {
    ASSERT_EQ(z.SetInputFormat(rate, channels, 16, 16), 0);
    z.SetBypass(0);
    z.SetPreStage(0);
    z.SetBass(0.53f);
    z.SetExciter(0.4f);
    z.SetWidth(0.0f);
    z.SetAmbience(0.4f);
    z.SetGain(0.3f);
    z.SetOutputGain(1.0f);
    z.SetMultiTapDelay(0);
    z.SetMode(2);
    z.SetGainSettingUsed(1);
}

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

// Compares 16-bit output with a stored reference file, sample by sample:
// no sample more than `tolerance` steps away and at least `withinOneStep`
// of the samples (a share, 0..1) within one step. On a mismatch the output
// is written to `<reference name>.actual` beside the reference (the test
// kit's stored-reference check) so that it can be looked at. With
// IZEL_WRITE_REFERENCE=1 the output is written as the reference instead and
// the test is skipped.
inline void expectMatchesStoredReference(const std::vector<int16_t>& actual,
                                         const std::filesystem::path& reference, int tolerance,
                                         double withinOneStep = 1.0) {
    const std::string output(reinterpret_cast<const char*>(actual.data()),
                             actual.size() * sizeof(int16_t));
    if (testkit::writingReferences()) {
        ASSERT_TRUE(testkit::matchesStoredReference(reference, output));
        GTEST_SKIP() << "wrote " << reference;
    }
    const std::optional<std::string> stored = testkit::readReference(reference);
    ASSERT_TRUE(stored && stored->size() >= output.size()) << "missing or short " << reference;
    ASSERT_EQ(stored->size(), output.size()) << "longer than the output " << reference;
    std::vector<int16_t> expected(actual.size());
    std::memcpy(expected.data(), stored->data(), stored->size());
    int worst = 0;
    size_t worstAt = 0;
    size_t withinOne = 0;
    for (size_t i = 0; i < actual.size(); ++i) {
        const int diff = std::abs(int(actual[i]) - int(expected[i]));
        withinOne += diff <= 1 ? 1 : 0;
        if (diff > worst) {
            worst = diff;
            worstAt = i;
        }
    }
    const double share = actual.empty() ? 1.0 : double(withinOne) / double(actual.size());
    const std::string actualName = testkit::actualPathFor(reference).string();
    if (worst > tolerance || share < withinOneStep)
        testkit::writeActual(reference, output);
    EXPECT_LE(worst, tolerance) << "sample " << worstAt << " differs by " << worst
                                << "; output written to " << actualName;
    EXPECT_GE(share, withinOneStep) << "samples within one step; output written to " << actualName;
}
