/*
 * Builds the fixed 44-byte header of a 16-bit PCM WAV file: a RIFF header, a 16-byte "fmt " chunk
 * and a "data" chunk header, with every number stored little-endian through the two put helpers.
 */
#include "mediahost/wav_header.h"

#include <cstring>

namespace mediahost {

void putLittle16(uint8_t* p, uint16_t value) {
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

// The low half goes to p[0..1] and the high half to p[2..3], so 0x0002B110 becomes the bytes 10 B1
// 02 00.
void putLittle32(uint8_t* p, uint32_t value) {
    putLittle16(p, static_cast<uint16_t>(value));
    putLittle16(p + 2, static_cast<uint16_t>(value >> 16));
}

std::array<uint8_t, kWavHeaderBytes> wavHeader16(uint32_t dataBytes, uint16_t channels,
                                                 uint32_t sampleRate) {
    constexpr uint16_t kBits = 16;
    // Stereo gives 4 bytes per frame, so at 44100 Hz the byte rate is 176400.
    const uint16_t frameBytes = static_cast<uint16_t>(channels * kBits / 8);
    std::array<uint8_t, kWavHeaderBytes> h{};
    uint8_t* p = h.data();
    std::memcpy(p, "RIFF", 4);
    // The RIFF size counts everything after its own 8 bytes: 36 header bytes plus the data.
    putLittle32(p + 4, 36 + dataBytes);
    std::memcpy(p + 8, "WAVEfmt ", 8);
    putLittle32(p + 16, 16);  // size of the fmt chunk
    putLittle16(p + 20, 1);   // PCM
    putLittle16(p + 22, channels);
    putLittle32(p + 24, sampleRate);
    putLittle32(p + 28, sampleRate * frameBytes);
    putLittle16(p + 32, frameBytes);
    putLittle16(p + 34, kBits);
    std::memcpy(p + 36, "data", 4);
    putLittle32(p + 40, dataBytes);
    return h;
}

}  // namespace mediahost
