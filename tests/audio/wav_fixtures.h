#pragma once

// Small WAV files built byte by byte for the tests, and a scratch folder.

#include <unistd.h>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace wavfix {

inline void put16(std::string& s, uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}
inline void put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline uint32_t get32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<uint8_t>(s[at + i])) << (8 * i);
    return v;
}
inline uint16_t get16(const std::string& s, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) |
                                 (static_cast<uint8_t>(s[at + 1]) << 8));
}

// A chunk: id, declared size (the payload's size unless given), payload and
// the pad byte of an odd payload.
inline std::string chunk(const std::string& id, const std::string& payload,
                         int64_t declaredSize = -1) {
    std::string s = id;
    put32(s, declaredSize < 0 ? static_cast<uint32_t>(payload.size())
                              : static_cast<uint32_t>(declaredSize));
    s += payload;
    if (payload.size() % 2 != 0)
        s += '\0';
    return s;
}

// The 16 bytes of a format record from the tag to the bits per sample.
inline std::string fmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
    std::string s;
    const uint16_t align = static_cast<uint16_t>(channels * (bits / 8));
    put16(s, tag);
    put16(s, channels);
    put32(s, rate);
    put32(s, rate * align);
    put16(s, align);
    put16(s, bits);
    return s;
}

// "RIFF" <size> "WAVE" followed by the given chunks.
inline std::string riffWave(const std::string& chunks) {
    std::string s = "RIFF";
    put32(s, static_cast<uint32_t>(4 + chunks.size()));
    return s + "WAVE" + chunks;
}

inline std::string samples16(const std::vector<int16_t>& v) {
    std::string s;
    for (int16_t x : v)
        put16(s, static_cast<uint16_t>(x));
    return s;
}

// A plain 16-bit PCM WAV of interleaved samples.
inline std::string pcm16(uint16_t channels, uint32_t rate, const std::vector<int16_t>& samples) {
    return riffWave(chunk("fmt ", fmtBody(1, channels, rate, 16)) +
                    chunk("data", samples16(samples)));
}

// A deterministic test signal: two sines and a little noise, `frames` frames.
inline std::vector<int16_t> music(uint32_t frames, uint16_t channels, double amplitude = 0.3,
                                  uint32_t seed = 1) {
    std::vector<int16_t> v(static_cast<size_t>(frames) * channels);
    uint32_t r = seed;
    for (uint32_t f = 0; f < frames; ++f) {
        for (uint16_t c = 0; c < channels; ++c) {
            r = r * 1664525u + 1013904223u;
            const double noise = ((r >> 8) / 16777216.0 - 0.5) * 0.02;
            const double x =
                amplitude * (0.6 * std::sin(f * 0.0127 * (c + 1)) + 0.4 * std::sin(f * 0.291 + c)) +
                noise;
            v[static_cast<size_t>(f) * channels + c] =
                static_cast<int16_t>(std::lround(x * 32767.0));
        }
    }
    return v;
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A scratch folder removed with everything in it at the end of the test.
class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "izel-wav-XXXXXX").string();
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        path_ = ::mkdtemp(buf.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

}  // namespace wavfix
