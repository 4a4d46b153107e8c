#pragma once

#include <cmath>
#include <cstdint>

// The loudness pre-scan of the enhancement pass: the RMS level of the
// samples that are not digital silence. A sample counts as silent when it
// and the previous sample of its channel are both 0 (the first sample of a
// channel never is).
struct ProcessWavLevelScan {
    int16_t previous[2] = {1, 1};
    double sumOfSquares = 0.0;
    uint64_t silent = 0;
    uint64_t total = 0;

    // Visits `samples` interleaved samples of 1 or 2 channels.
    void visit(const int16_t* s, uint32_t samples, uint32_t channels) {
        for (uint32_t i = 0; i < samples; ++i) {
            const uint32_t c = channels == 2 ? (i & 1u) : 0u;
            const int16_t v = s[i];
            if (v == 0 && previous[c] == 0)
                ++silent;
            previous[c] = v;
            const double x = v / 32768.0;
            sumOfSquares += x * x;
        }
        total += samples;
    }

    // sqrt(sum of squares / counted samples); with nothing counted, the sum
    // of squares itself.
    double level() const {
        const uint64_t counted = total - silent;
        if (counted > 0)
            return std::sqrt(sumOfSquares / static_cast<double>(counted));
        return sumOfSquares;
    }
};
