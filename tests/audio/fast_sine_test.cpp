#include "audio/fast_sine.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// The float nearest to sin(v).
float roundedSine(float v) {
    return static_cast<float>(std::sin(static_cast<double>(v)));
}

// Every 61st float from 0 to the limit, both signs (about 38 million values,
// every exponent and spread over the mantissas): the sine is within one
// float step of the correctly rounded one, at most 3e-8 from sin (1/1000 of
// a 16-bit step), and off the correctly rounded value less often than the C
// library's sinf, which the exciter used before.
TEST(FastSine, WholeRangeStaysAsCloseToSinAsTheLibrarysSinf) {
    const uint32_t last = std::bit_cast<uint32_t>(kFastSineLimit);
    int64_t offFast = 0;
    int64_t offLibrary = 0;
    double worst = 0.0;
    for (uint32_t bits = 0; bits <= last; bits += 61) {
        for (float v : {std::bit_cast<float>(bits), -std::bit_cast<float>(bits)}) {
            const float exact = roundedSine(v);
            const float fast = fastSine(v);
            if (fast != exact) {
                ++offFast;
                ASSERT_EQ(std::nextafter(exact, fast), fast) << v;
            }
            offLibrary += std::sin(v) != exact ? 1 : 0;
            worst = std::max(worst, std::fabs(fast - std::sin(static_cast<double>(v))));
        }
    }
    EXPECT_LE(worst, 3e-8);
    EXPECT_LT(offFast, offLibrary / 100);
}

TEST(FastSine, LanesAreIndependentAndOutsideTheRangeIsTheLibrarys) {
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = {0.0f,       -0.0f,   1e-30f,  -1.5707964f,
                            3.1415927f, 8192.0f, 8192.5f, -1.0e6f,
                            1.0e30f,    inf,     -inf,    std::numeric_limits<float>::quiet_NaN()};
    for (float v : values) {
        const float expected = std::fabs(v) <= kFastSineLimit ? roundedSine(v) : std::sin(v);
        const float got = fastSine(v);
        if (std::isnan(expected)) {
            EXPECT_TRUE(std::isnan(got)) << v;
        } else {
            EXPECT_EQ(got, expected) << v;
        }
    }
#if defined(__SSE2__)
    alignas(16) float in[4] = {0.5f, 1.0e7f, -2.0f, 3.0f};
    alignas(16) float out[4];
    _mm_store_ps(out, fastSine4(_mm_load_ps(in)));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(out[i], fastSine(in[i])) << i;
    }
#endif
}

}  // namespace
