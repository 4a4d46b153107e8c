#pragma once

#include <array>

// The bass bell filter's sections: second-order peaking filters at 90 Hz,
// Q 2.5, with gains 15 × i / 127 dB for i = 0..127, designed in 32-bit float
// at the current sample rate. The kernel runs a section as a transposed
// direct-form II biquad whose b1 doubles as a1.
inline constexpr int kBassSections = 128;
inline constexpr float kBassCentreHz = 90.0f;
inline constexpr float kBassQ = 2.5f;
inline constexpr float kBassMaxGainDb = 15.0f;

struct BassSection {
    float b0 = 1.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
};

// One peaking section with gain gainDb at f0 and band-edge gain at two
// frequencies geometrically symmetric about f0, f0 / q apart. A gain of 0 dB
// is the identity section.
BassSection bassDesignBell(float gainDb, float f0, float q, float sampleRate);

// All 128 sections for a sample rate.
void bassBuildSections(std::array<BassSection, kBassSections>& sections, float sampleRate);
