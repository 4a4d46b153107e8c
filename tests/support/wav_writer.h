#pragma once

// WAV files for tests: 16-bit PCM, interleaved samples, the plain 44-byte
// header a player or the host reads.

#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

// The 44-byte header of a PCM WAV file whose data chunk holds `dataBytes`
// bytes: for files of another sample size, put before the data.
std::string wavHeader(uint32_t dataBytes, uint32_t rate, uint16_t channels, uint16_t bits);

// The bytes of a WAV file holding `samples` (interleaved, `channels` a frame).
std::string wavBytes(const std::vector<int16_t>& samples, uint32_t rate = 44100,
                     uint16_t channels = 2);

// Writes such a file; false when it cannot be written.
bool writeWav(const std::string& path, const std::vector<int16_t>& samples, uint32_t rate = 44100,
              uint16_t channels = 2);

// `frames` frames of silence.
bool writeSilentWav(const std::string& path, uint32_t frames, uint32_t rate = 44100,
                    uint16_t channels = 2);

}  // namespace testkit
