#include "audio/zelport_convert.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr float kTwoPow31 = 2147483648.0f;
constexpr float kTwoPowMinus31 = 1.0f / 2147483648.0f;

// trunc(v) within the 32-bit range; NaN gives 0.
int32_t clampTo32(float v) {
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
        case 16:
            for (size_t i = 0; i < samples; ++i) {
                int16_t s;
                std::memcpy(&s, p + 2 * i, 2);
                out[i] = static_cast<float>(s) / 32768.0f;
            }
            break;
        case 24:
            for (size_t i = 0; i < samples; ++i) {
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
                p[i] = static_cast<uint8_t>(s + 128);
            }
            break;
        case 16:
            for (size_t i = 0; i < samples; ++i) {
                const int16_t s = zelportFloatTo16(in[i]);
                std::memcpy(p + 2 * i, &s, 2);
            }
            break;
        case 24:
            for (size_t i = 0; i < samples; ++i) {
                const uint32_t word = static_cast<uint32_t>(clampTo32(in[i] * kTwoPow31));
                p[3 * i] = static_cast<uint8_t>(word >> 8);
                p[3 * i + 1] = static_cast<uint8_t>(word >> 16);
                p[3 * i + 2] = static_cast<uint8_t>(word >> 24);
            }
            break;
        case 32:
            for (size_t i = 0; i < samples; ++i) {
                const int32_t s = clampTo32(in[i] * kTwoPow31);
                std::memcpy(p + 4 * i, &s, 4);
            }
            break;
        default:
            break;
    }
}
