#pragma once

#include <array>
#include <cstdint>
#include <vector>

// A small synthesizer for the demo library: songs that sound like music
// (chords, a drum pattern, a bass line and an arpeggio) rather than test
// tones, so that what the enhancement does can be heard on them.

struct DemoGroove {
    double bpm = 100;
    int rootMidi = 57;                   // the key's root note (57: A3)
    bool minor = false;                  // natural minor instead of major
    std::array<int, 4> chords{0, 5, 3, 4};  // scale degrees, one bar each
    bool halfTimeDrums = false;          // snare on beat 3 only
    bool busyArpeggio = true;            // 16th notes instead of 8ths
    std::uint32_t seed = 1;              // the noise of the drums
};

// Interleaved 16-bit stereo samples of `seconds` at `rate`: two bars of
// chords alone, the whole band, the drums out for the last two bars, and a
// fade at the end. Peaks at about -1 dBFS.
std::vector<std::int16_t> synthesizeSong(const DemoGroove& groove, int rate, double seconds);
