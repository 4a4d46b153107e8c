#pragma once

#include <cstddef>

// Sample conversions of the port. Integer PCM (8-bit unsigned, 16-, 24- and
// 32-bit signed, little-endian, interleaved) to floats of full scale 1.0 and
// back. Going back truncates towards zero and clamps at full scale: a sample
// beyond it becomes the largest or smallest value, never a wrapped one.
void zelportToFloat(const void* in, int bits, float* out, size_t samples);
void zelportFromFloat(const float* in, size_t samples, void* out, int bits);

// One 16-bit sample from a float: trunc(x × 32768), clamped; NaN gives 0.
inline short zelportFloatTo16(float x) {
    const float v = x * 32768.0f;
    if (v >= 32767.0f)
        return 32767;
    if (v <= -32768.0f)
        return -32768;
    if (!(v == v))
        return 0;
    return static_cast<short>(static_cast<int>(v));
}
