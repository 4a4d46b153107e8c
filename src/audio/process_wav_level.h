#pragma once

#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The loudness pre-scan of the enhancement pass: the RMS level of the
// samples that are not digital silence. A sample counts as silent when it
// and the previous sample of its channel are both 0 (the first sample of a
// channel never is).
struct ProcessWavLevelScan {
    int16_t previous[2] = {1, 1};
    // The sum of s² over all samples, kept exact in integers (a choice for
    // speed and repeatability; the level is the one a running floating-point
    // sum of (s / 32768)² gives); the level divides it by 32768².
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
        // The rest against the sample `lag` before, branch-free.
        uint64_t quiet = 0;
        uint64_t squares = 0;
        uint32_t i = head;
#if defined(__SSE2__)
        // Eight samples at a time: pairs of squares summed as unsigned 32-bit
        // values (at most 2 × 32768²) and widened into two 64-bit lanes;
        // silent samples counted per 16-bit lane, emptied every 4096 steps
        // before a lane can overflow.
        const __m128i zero = _mm_setzero_si128();
        __m128i sum64 = zero;
        __m128i count16 = zero;
        uint32_t steps = 0;
        for (; i + 8 <= samples; i += 8) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i - lag));
            const __m128i pairs = _mm_madd_epi16(x, x);
            sum64 = _mm_add_epi64(sum64, _mm_unpacklo_epi32(pairs, zero));
            sum64 = _mm_add_epi64(sum64, _mm_unpackhi_epi32(pairs, zero));
            const __m128i both = _mm_or_si128(x, before);
            count16 = _mm_sub_epi16(count16, _mm_cmpeq_epi16(both, zero));
            if (++steps == 4096) {
                quiet += horizontalSum16(count16);
                count16 = zero;
                steps = 0;
            }
        }
        quiet += horizontalSum16(count16);
        uint64_t lanes[2];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), sum64);
        squares += lanes[0] + lanes[1];
#endif
        for (; i < samples; ++i) {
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

#if defined(__SSE2__)
    static uint64_t horizontalSum16(__m128i v) {
        uint16_t lanes[8];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), v);
        uint64_t sum = 0;
        for (uint16_t lane : lanes)
            sum += lane;
        return sum;
    }
#endif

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
