#pragma once

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// sin(v) of floats without a library call, computed in double precision and
// rounded once to float: v is reduced to r = v − kπ (k the nearest integer to
// v/π; π in three parts, the first two short enough that k × part is exact
// for every k used) and sin(v) = (−1)^k × sin(r), with sin(r) from its Taylor
// series up to r^21 (truncation error below 2e-18 on [−π/2, π/2]). The float
// result is the correctly rounded sine but in the rarest cases: never farther
// from sin than the C library's sinf. A value beyond ±kFastSineLimit (or NaN)
// takes std::sin.
inline constexpr float kFastSineLimit = 8192.0f;

#if defined(__SSE2__)
// Two doubles at once.
inline __m128d fastSine2(__m128d v) {
    const __m128i k = _mm_cvtpd_epi32(_mm_mul_pd(v, _mm_set1_pd(0.3183098861837907)));
    const __m128d kd = _mm_cvtepi32_pd(k);
    __m128d r = _mm_sub_pd(v, _mm_mul_pd(kd, _mm_set1_pd(3.141592651605606)));
    r = _mm_sub_pd(r, _mm_mul_pd(kd, _mm_set1_pd(1.9841871583270443e-09)));
    r = _mm_sub_pd(r, _mm_mul_pd(kd, _mm_set1_pd(1.034036596358821e-18)));
    const __m128d r2 = _mm_mul_pd(r, r);
    __m128d p = _mm_set1_pd(-7.647163731819816e-13);
    p = _mm_add_pd(_mm_mul_pd(p, r2), _mm_set1_pd(1.6059043836821613e-10));
    p = _mm_add_pd(_mm_mul_pd(p, r2), _mm_set1_pd(-2.505210838544172e-08));
    p = _mm_add_pd(_mm_mul_pd(p, r2), _mm_set1_pd(2.7557319223985893e-06));
    p = _mm_add_pd(_mm_mul_pd(p, r2), _mm_set1_pd(-0.0001984126984126984));
    p = _mm_add_pd(_mm_mul_pd(p, r2), _mm_set1_pd(0.008333333333333333));
    p = _mm_add_pd(_mm_mul_pd(p, r2), _mm_set1_pd(-0.16666666666666666));
    // r + r × r² × p: the leading term exact.
    const __m128d s = _mm_add_pd(r, _mm_mul_pd(_mm_mul_pd(r, r2), p));
    // An odd k turns the sign round (k's lanes 0 and 1 into the sign bits).
    const __m128i odd = _mm_shuffle_epi32(_mm_slli_epi32(k, 31), _MM_SHUFFLE(1, 3, 0, 3));
    return _mm_xor_pd(s, _mm_castsi128_pd(odd));
}

// Four floats at once.
inline __m128 fastSine4(__m128 v) {
    const __m128 magnitude = _mm_and_ps(v, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)));
    const bool outside = _mm_movemask_ps(_mm_cmpnle_ps(magnitude, _mm_set1_ps(kFastSineLimit)));
    const __m128d lo = fastSine2(_mm_cvtps_pd(v));
    const __m128d hi = fastSine2(_mm_cvtps_pd(_mm_movehl_ps(v, v)));
    __m128 s = _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi));
    if (outside) [[unlikely]] {
        alignas(16) float lanes[4];
        alignas(16) float out[4];
        _mm_store_ps(lanes, v);
        _mm_store_ps(out, s);
        for (int i = 0; i < 4; ++i) {
            if (!(std::fabs(lanes[i]) <= kFastSineLimit)) {
                out[i] = std::sin(lanes[i]);
            }
        }
        s = _mm_load_ps(out);
    }
    return s;
}

// The two low floats of v (the upper lanes of the result are 0).
inline __m128 fastSinePair(__m128 v) {
    const __m128 magnitude = _mm_and_ps(v, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)));
    const int outside = _mm_movemask_ps(_mm_cmpnle_ps(magnitude, _mm_set1_ps(kFastSineLimit))) & 3;
    __m128 s = _mm_cvtpd_ps(fastSine2(_mm_cvtps_pd(v)));
    if (outside != 0) [[unlikely]] {
        s = fastSine4(_mm_movelh_ps(v, _mm_setzero_ps()));
    }
    return s;
}

inline float fastSine(float v) {
    return _mm_cvtss_f32(fastSine4(_mm_set_ss(v)));
}
#else
inline float fastSine(float v) {
    return std::sin(v);
}
#endif
