/*
 * Builds PCM WAV files with the 44-byte header in memory and writes them out: wavBytes appends
 * little-endian 16-bit samples to wavHeader's output, and writeWav and writeSilentWav put that on
 * disk.
 */
#include "support/wav_writer.h"

#include <fstream>

namespace testkit {

namespace {

void putLe(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

std::string wavHeader(uint32_t dataBytes, uint32_t rate, uint16_t channels, uint16_t bits) {
    const uint16_t blockAlign = static_cast<uint16_t>(channels * bits / 8);
    std::string out = "RIFF";
    // The RIFF size counts everything after its own 8 bytes: the 36 remaining header bytes plus
    // the data.
    putLe(out, 36 + dataBytes, 4);
    out += "WAVEfmt ";
    putLe(out, 16, 4);
    putLe(out, 1, 2);  // PCM
    putLe(out, channels, 2);
    putLe(out, rate, 4);
    // Byte rate: stereo 16-bit gives blockAlign 4, so 44100 Hz makes 176400.
    putLe(out, rate * blockAlign, 4);
    putLe(out, blockAlign, 2);
    putLe(out, bits, 2);
    out += "data";
    putLe(out, dataBytes, 4);
    return out;
}

std::string wavBytes(const std::vector<int16_t>& samples, uint32_t rate, uint16_t channels) {
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::string out = wavHeader(dataBytes, rate, channels, 16);
    out.reserve(out.size() + dataBytes);
    for (int16_t sample : samples)
        putLe(out, static_cast<uint16_t>(sample), 2);
    return out;
}

bool writeWav(const std::string& path, const std::vector<int16_t>& samples, uint32_t rate,
              uint16_t channels) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    const std::string bytes = wavBytes(samples, rate, channels);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file.flush());
}

bool writeSilentWav(const std::string& path, uint32_t frames, uint32_t rate, uint16_t channels) {
    // size_t keeps frames times channels from wrapping in 32 bits.
    return writeWav(path, std::vector<int16_t>(size_t{frames} * channels, 0), rate, channels);
}

}  // namespace testkit
