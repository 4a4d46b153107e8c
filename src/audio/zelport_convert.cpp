/*
 * Converts interleaved little-endian integer PCM to floats of full scale 1.0 and back, with one
 * switch case per sample size. The 16-bit case has an SSE2 path for blocks of eight, and the
 * leftover samples fall to the scalar loop. The 24- and 32-bit cases share a 2^31 scale, with
 * 24-bit data held in the top three bytes of a 32-bit word. A size not listed writes nothing to
 * the output.
 */
#include "audio/zelport_convert.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr float kTwoPow31 = 2147483648.0f;
constexpr float kTwoPowMinus31 = 1.0f / 2147483648.0f;

// trunc(v) within the 32-bit range; NaN gives 0.
int32_t clampTo32(float v) {
    // Float 2^31 is exact while INT32_MAX is not representable, so the comparison uses 2^31. The
    // NaN test comes last because NaN fails both range tests.
    if (v >= kTwoPow31)
        return INT32_MAX;
    if (v <= -kTwoPow31)
        return INT32_MIN;
    if (!(v == v))
        return 0;
    return static_cast<int32_t>(v);
}

}  // namespace

void zelportToFloat(const void* in, int bits, float* out, size_t samples) {
    const uint8_t* p = static_cast<const uint8_t*>(in);
    switch (bits) {
        case 8:
            for (size_t i = 0; i < samples; ++i)
                out[i] = (static_cast<int>(p[i]) - 128) / 128.0f;
            break;
        case 16: {
            size_t i = 0;
#if defined(__SSE2__)
            // Eight samples at a time; the same values as the loop below.
            const __m128 scale = _mm_set1_ps(1.0f / 32768.0f);
            for (; i + 8 <= samples; i += 8) {
                const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * i));
                // Each 16-bit value is paired with itself in a 32-bit lane and shifted right
                // arithmetically by 16, which sign-extends it.
                const __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16);
                const __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(x, x), 16);
                _mm_storeu_ps(out + i, _mm_mul_ps(_mm_cvtepi32_ps(lo), scale));
                _mm_storeu_ps(out + i + 4, _mm_mul_ps(_mm_cvtepi32_ps(hi), scale));
            }
#endif
            for (; i < samples; ++i) {
                int16_t s;
                // memcpy reads the sample without needing an aligned 16-bit load.
                std::memcpy(&s, p + 2 * i, 2);
                out[i] = static_cast<float>(s) / 32768.0f;
            }
            break;
        }
        case 24:
            for (size_t i = 0; i < samples; ++i) {
                // The three bytes go into bits 8..31, so the sign bit of the 24-bit sample lands
                // on bit 31: bytes 00 00 80 give 0x80000000, which is -1.0.
                const uint32_t word = (static_cast<uint32_t>(p[3 * i]) << 8) |
                                      (static_cast<uint32_t>(p[3 * i + 1]) << 16) |
                                      (static_cast<uint32_t>(p[3 * i + 2]) << 24);
                out[i] = static_cast<float>(static_cast<int32_t>(word)) * kTwoPowMinus31;
            }
            break;
        case 32:
            for (size_t i = 0; i < samples; ++i) {
                int32_t s;
                std::memcpy(&s, p + 4 * i, 4);
                out[i] = static_cast<float>(s) * kTwoPowMinus31;
            }
            break;
        default:
            break;
    }
}

void zelportFromFloat(const float* in, size_t samples, void* out, int bits) {
    uint8_t* p = static_cast<uint8_t*>(out);
    switch (bits) {
        case 8:
            for (size_t i = 0; i < samples; ++i) {
                const float v = in[i] * 128.0f;
                int s = 0;
                if (v >= 127.0f)
                    s = 127;
                else if (v <= -128.0f)
                    s = -128;
                else if (v == v)
                    s = static_cast<int>(v);
                // The offset maps -1.0 to byte 0, both 0.0 and NaN to 128, and 1.0 (clamped to
                // 127) to 255.
                p[i] = static_cast<uint8_t>(s + 128);
            }
            break;
        case 16: {
            size_t i = 0;
#if defined(__SSE2__)
            // Eight samples at a time with the rule of zelportFloatTo16: NaN
            // to 0, clamp to -32768..32767, truncate.
            const __m128 scale = _mm_set1_ps(32768.0f);
            const __m128 top = _mm_set1_ps(32767.0f);
            const __m128 bottom = _mm_set1_ps(-32768.0f);
            for (; i + 8 <= samples; i += 8) {
                __m128 a = _mm_mul_ps(_mm_loadu_ps(in + i), scale);
                __m128 b = _mm_mul_ps(_mm_loadu_ps(in + i + 4), scale);
                // cmpord yields an all-zero mask for NaN lanes, so the AND turns them into 0.0
                // before clamping.
                a = _mm_and_ps(a, _mm_cmpord_ps(a, a));
                b = _mm_and_ps(b, _mm_cmpord_ps(b, b));
                a = _mm_max_ps(_mm_min_ps(a, top), bottom);
                b = _mm_max_ps(_mm_min_ps(b, top), bottom);
                // The clamp keeps every lane within 16 bits, so the saturation in the packing
                // never alters a value.
                const __m128i packed = _mm_packs_epi32(_mm_cvttps_epi32(a), _mm_cvttps_epi32(b));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 2 * i), packed);
            }
#endif
            for (; i < samples; ++i) {
                const int16_t s = zelportFloatTo16(in[i]);
                std::memcpy(p + 2 * i, &s, 2);
            }
            break;
        }
        case 24:
            for (size_t i = 0; i < samples; ++i) {
                // The low byte of the 32-bit value is dropped: 0.5 becomes 0x40000000 and is
                // stored as the bytes 00 00 40.
                const uint32_t word = static_cast<uint32_t>(clampTo32(in[i] * kTwoPow31));
                p[3 * i] = static_cast<uint8_t>(word >> 8);
                p[3 * i + 1] = static_cast<uint8_t>(word >> 16);
                p[3 * i + 2] = static_cast<uint8_t>(word >> 24);
            }
            break;
        case 32:
            for (size_t i = 0; i < samples; ++i) {
                // 1.0 scales to 2^31 and is clamped to INT32_MAX.
                const int32_t s = clampTo32(in[i] * kTwoPow31);
                std::memcpy(p + 4 * i, &s, 4);
            }
            break;
        default:
            break;
    }
}
