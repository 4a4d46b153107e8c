/*
 * Designs second-order peaking (bell) sections in float. bassDesignBell turns a gain, centre
 * frequency, Q and rate into five coefficients. bassBuildSections fills the 128-entry table with
 * gains stepping linearly from 0 dB up to kBassMaxGainDb.
 */
#include "audio/zelport_bass.h"

#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;

}  // namespace

BassSection bassDesignBell(float gainDb, float f0, float q, float sampleRate) {
    BassSection s;
    if (gainDb == 0.0f)
        return s;

    // Narrow bells at low centre frequencies and small gains get a lower Q.
    if (f0 < 60.0f) {
        // Below 60 Hz the Q is capped by a line that is 1 at 20 Hz and rises by 19 per 40 Hz, so
        // the cap at 40 Hz is 10.5.
        const float lowQ = (f0 - 20.0f) * 19.0f / 40.0f + 1.0f;
        if (lowQ < q)
            q = lowQ;
    }
    const float absGain = std::fabs(gainDb);
    if (absGain < 6.0f) {
        // Small gains cap the Q too: at 0.59 dB (table entry 5) the cap is 2.15, which is under
        // the table's 2.5.
        const float smallQ = absGain * 19.8f / 6.0f + 0.2f;
        if (smallQ < q)
            q = smallQ;
    }

    const float w = f0 / sampleRate;
    const float k = w / q;
    const float t = std::tan(kPi * (w - 0.25f));

    const float a = std::pow(10.0f, gainDb / 20.0f);
    float gB;
    // The band-edge gain is half the peak gain in dB below 6 dB; otherwise it is 3 dB closer to
    // unity than the peak.
    if (gainDb > -6.0f && gainDb < 6.0f)
        gB = std::sqrt(a);
    else if (a > 1.0f)
        gB = a / std::sqrt(2.0f);
    else
        gB = std::sqrt(2.0f) * a;

    // Band angle from T and k.
    const float c = std::tan(2.0f * kPi * k);
    const float t2 = t * t;
    const float p = t2 * t2;
    const float phi = std::atan2(c * (1.0f + p), 1.0f - p);
    const float psi = std::asin(
        2.0f * t2 * c / std::sqrt((1.0f - p) * (1.0f - p) + (c * (1.0f + p)) * (c * (1.0f + p))));
    const float lambda1 = (psi - phi) / 2.0f;
    const float lambda2 = (kPi - psi - phi) / 2.0f;
    float lambda = (lambda1 > 0.0f && lambda1 < lambda2) ? lambda1 : lambda2;
    if (k >= 0.5f)
        lambda = 0.005f;

    float u = 1.0f / std::tan(lambda);
    const float a2MinusGb2 = a * a - gB * gB;
    // The rescale is skipped when the peak and edge gains nearly coincide, since it would divide
    // by about zero.
    if (std::fabs(a2MinusGb2) > 1.65436e-24f)
        u = std::sqrt((gB * gB - 1.0f) * u * u / a2MinusGb2);

    const float e = 1.0f + t2;
    const float f = 1.0f - t2;
    const float v = 1.0f / (e + u * f);
    s.b0 = (e + u * a * f) * v;
    s.b1 = 4.0f * t * v;
    s.a1 = s.b1;
    s.b2 = (e - u * a * f) * v;
    s.a2 = (e - u * f) * v;
    return s;
}

void bassBuildSections(std::array<BassSection, kBassSections>& sections, float sampleRate) {
    for (int i = 0; i < kBassSections; ++i) {
        // Entry 0 gives the identity section and entry 127 the full 15 dB.
        const float gainDb = kBassMaxGainDb * static_cast<float>(i) / 127.0f;
        sections[i] = bassDesignBell(gainDb, kBassCentreHz, kBassQ, sampleRate);
    }
}
