#pragma once

#include <cmath>
#include <cstdint>

// The loudness pre-scan of the enhancement pass: the RMS level of the
// samples that are not digital silence. A sample counts as silent when it
// and the previous sample of its channel are both 0 (the first sample of a
// channel never is).
struct ProcessWavLevelScan {
    int16_t previous[2] = {1, 1};
    // The sum of s² over all samples, exact; the level divides it by 32768².
    uint64_t sumOfSquares = 0;
    uint64_t silent = 0;
    uint64_t total = 0;

    // Visits `samples` interleaved samples of 1 or 2 channels.
    void visit(const int16_t* s, uint32_t samples, uint32_t channels) {
        if (samples == 0)
            return;
        const uint32_t lag = channels == 2 ? 2u : 1u;
        // The first sample of each channel against the previous block.
        const uint32_t head = samples < lag ? samples : lag;
        for (uint32_t i = 0; i < head; ++i) {
            silent += (s[i] == 0 && previous[i] == 0) ? 1u : 0u;
            sumOfSquares += static_cast<uint64_t>(static_cast<int32_t>(s[i]) * s[i]);
        }
        // The rest against the sample `lag` before; branch-free so that it
        // vectorises.
        uint64_t quiet = 0;
        uint64_t squares = 0;
        for (uint32_t i = head; i < samples; ++i) {
            quiet += static_cast<uint64_t>((s[i] | s[i - lag]) == 0);
            squares += static_cast<uint64_t>(static_cast<int32_t>(s[i]) * s[i]);
        }
        silent += quiet;
        sumOfSquares += squares;
        // Interleaved stereo always comes in whole frames.
        for (uint32_t c = 0; c < head; ++c)
            previous[c] = s[samples - head + c];
        total += samples;
    }

    // The sum of (s / 32768)².
    double sumOfNormalisedSquares() const {
        return static_cast<double>(sumOfSquares) / (32768.0 * 32768.0);
    }

    // sqrt(sum of squares / counted samples); with nothing counted, the sum
    // of squares itself.
    double level() const {
        const uint64_t counted = total - silent;
        if (counted > 0)
            return std::sqrt(sumOfNormalisedSquares() / static_cast<double>(counted));
        return sumOfNormalisedSquares();
    }
};
