#pragma once

#include "mediahost/internal.h"

// The canonical 44-byte header of a 16-bit PCM WAV file (RIFF, "fmt " of 16
// bytes, "data"), as the host writes it in front of decoded and ripped audio.

#include <array>
#include <cstddef>
#include <cstdint>

namespace mediahost {

constexpr std::size_t kWavHeaderBytes = 44;

// Little-endian stores of 16 and 32 bits.
void putLittle16(uint8_t* p, uint16_t value);
void putLittle32(uint8_t* p, uint32_t value);

// The header of `dataBytes` bytes of 16-bit samples at `sampleRate` with
// `channels` interleaved channels.
std::array<uint8_t, kWavHeaderBytes> wavHeader16(uint32_t dataBytes, uint16_t channels,
                                                 uint32_t sampleRate);

}  // namespace mediahost
