#include "app/demo_flac.h"

#include <algorithm>
#include <cstddef>

namespace {

constexpr int kChannels = 2;
constexpr int kBits = 16;
constexpr std::size_t kBlock = 4096;  // samples per channel in a frame

void putBits(std::string& out, std::uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// CRC-8 (x^8 + x^2 + x + 1) of a frame header, CRC-16 (x^16 + x^15 + x^2 + 1)
// of a whole frame; both start at zero, most significant bit first.
std::uint8_t crc8(const std::string& bytes, std::size_t from) {
    std::uint8_t crc = 0;
    for (std::size_t i = from; i < bytes.size(); ++i) {
        crc ^= static_cast<std::uint8_t>(bytes[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
    }
    return crc;
}

std::uint16_t crc16(const std::string& bytes, std::size_t from) {
    std::uint16_t crc = 0;
    for (std::size_t i = from; i < bytes.size(); ++i) {
        crc ^= static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[i]) << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x8005 : crc << 1);
    }
    return crc;
}

// A frame number in the header's UTF-8-like coding (up to 31 bits here).
void putFrameNumber(std::string& out, std::uint32_t number) {
    if (number < 0x80) {
        out.push_back(static_cast<char>(number));
        return;
    }
    int extra = 1;
    while (extra < 5 && number >= (1u << (5 * extra + 6)))
        ++extra;
    const auto lead = static_cast<std::uint32_t>((0xff00u >> (extra + 1)) & 0xff);
    out.push_back(static_cast<char>(lead | (number >> (6 * extra))));
    for (int i = extra - 1; i >= 0; --i)
        out.push_back(static_cast<char>(0x80 | ((number >> (6 * i)) & 0x3f)));
}

// The header's sample-rate code: the common rates by code, others read from
// the stream information.
int rateCode(int rate) {
    switch (rate) {
        case 44100:
            return 0x9;
        case 48000:
            return 0xa;
        case 96000:
            return 0xb;
        default:
            return 0x0;
    }
}

std::string streamInfo(std::size_t frames, int rate) {
    std::string out = "fLaC";
    out.push_back(static_cast<char>(0x80));  // the last metadata block: STREAMINFO
    putBits(out, 34, 3);
    putBits(out, kBlock, 2);  // smallest and largest block
    putBits(out, kBlock, 2);
    putBits(out, 0, 3);  // frame sizes: not given
    putBits(out, 0, 3);
    const std::uint64_t packed = (static_cast<std::uint64_t>(rate) << 44) |
                                 (static_cast<std::uint64_t>(kChannels - 1) << 41) |
                                 (static_cast<std::uint64_t>(kBits - 1) << 36) |
                                 static_cast<std::uint64_t>(frames);
    putBits(out, packed, 8);
    out.append(16, '\0');  // no MD5 of the audio
    return out;
}

void putFrame(std::string& out, const std::int16_t* samples, std::size_t count,
              std::uint32_t number, int rate) {
    const std::size_t start = out.size();
    const bool fullBlock = count == kBlock;
    out.push_back(static_cast<char>(0xff));
    out.push_back(static_cast<char>(0xf8));  // fixed block size
    out.push_back(static_cast<char>(((fullBlock ? 0xc : 0x7) << 4) | rateCode(rate)));
    out.push_back(static_cast<char>((0x1 << 4) | (0x4 << 1)));  // left/right, 16 bits
    putFrameNumber(out, number);
    if (!fullBlock)
        putBits(out, count - 1, 2);
    out.push_back(static_cast<char>(crc8(out, start)));
    for (int channel = 0; channel < kChannels; ++channel) {
        out.push_back(static_cast<char>(0x02));  // verbatim subframe
        for (std::size_t i = 0; i < count; ++i)
            putBits(out, static_cast<std::uint16_t>(samples[i * kChannels + channel]), 2);
    }
    putBits(out, crc16(out, start), 2);
}

}  // namespace

std::string flacFromPcm(const std::vector<std::int16_t>& samples, int rate) {
    const std::size_t frames = samples.size() / kChannels;
    std::string out = streamInfo(frames, rate);
    out.reserve(out.size() + samples.size() * 2 + frames / kBlock * 16 + 32);
    std::uint32_t number = 0;
    for (std::size_t at = 0; at < frames; at += kBlock, ++number)
        putFrame(out, samples.data() + at * kChannels, std::min(kBlock, frames - at), number, rate);
    return out;
}
