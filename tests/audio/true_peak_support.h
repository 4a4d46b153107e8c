/*
 * Provides truePeakOf, which builds three fractional-phase filters on each call and runs them over
 * every sample of every channel, and toDb to express the result in decibels.
 */
#pragma once

// An independent true-peak meter for the tests: 4x oversampling with a long
// windowed sinc (32 taps a phase, Blackman window), much closer to the ideal
// interpolator than the limiter's own 8-tap detector.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

inline double truePeakOf(const std::vector<int16_t>& samples, int channels) {
    constexpr int kHalf = 16;
    const size_t frames = samples.size() / static_cast<size_t>(channels);
    double taps[3][2 * kHalf];
    for (int p = 0; p < 3; ++p) {
        // Phases at 1/4, 1/2 and 3/4 of a sample; the sample points themselves are checked
        // directly.
        const double f = (p + 1) / 4.0;
        double sum = 0.0;
        for (int k = 0; k < 2 * kHalf; ++k) {
            // t runs from -15 - f to 16 - f, so the 32 taps cover samples n - 15 to n + 16 around
            // the point between n and n + 1.
            const double t = (k - (kHalf - 1)) - f;
            const double x = std::numbers::pi * t;
            const double w = 0.42 + 0.5 * std::cos(x / kHalf) + 0.08 * std::cos(2 * x / kHalf);
            // f is never whole, so t is never 0; the guard only keeps sin(x) / x defined.
            taps[p][k] = (t == 0.0 ? 1.0 : std::sin(x) / x) * w;
            sum += taps[p][k];
        }
        // Normalised to unit DC gain, so a constant signal keeps its level through each phase.
        for (double& h : taps[p])
            h /= sum;
    }
    double peak = 0.0;
    for (int c = 0; c < channels; ++c) {
        const auto at = [&](int64_t n) {
            // Samples before the start or past the end count as zero.
            return n < 0 || n >= static_cast<int64_t>(frames)
                       ? 0.0
                       : samples[static_cast<size_t>(n) * channels + c] / 32768.0;
        };
        for (int64_t n = 0; n < static_cast<int64_t>(frames); ++n) {
            peak = std::max(peak, std::fabs(at(n)));
            for (const auto& h : taps) {
                double y = 0.0;
                for (int k = 0; k < 2 * kHalf; ++k)
                    y += h[k] * at(n - (kHalf - 1) + k);
                peak = std::max(peak, std::fabs(y));
            }
        }
    }
    return peak;
}

inline double toDb(double v) {
    // A value of 1.0 (full scale) gives 0 dB, and 0 gives minus infinity.
    return 20.0 * std::log10(v);
}
