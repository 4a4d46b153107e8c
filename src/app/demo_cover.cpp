/*
 * Draws a square demo cover, a two-colour gradient with a ringed glow, and encodes it as an 8-bit
 * RGB PNG without any image or compression library. The pixel rows become unfiltered scanlines,
 * storedZlib wraps them in uncompressed deflate blocks, and chunk() frames each PNG chunk with its
 * length and CRC-32.
 */
#include "app/demo_cover.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

struct Rgb {
    double r, g, b;
};

// HSV to RGB, where the hue picks one of six 60-degree sectors. For example, hue 200, saturation
// 0.65 and value 0.85 give h 3.33, sector 3, c 0.5525, x 0.368 and m 0.2975, so RGB is about
// (0.30, 0.67, 0.85).
Rgb fromHue(double hue, double saturation, double value) {
    const double h = std::fmod(hue, 360.0) / 60.0;
    const double c = value * saturation;
    const double x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1));
    const double m = value - c;
    const std::array<Rgb, 6> sectors = {
        Rgb{c, x, 0}, Rgb{x, c, 0}, Rgb{0, c, x}, Rgb{0, x, c}, Rgb{x, 0, c}, Rgb{c, 0, x}};
    const Rgb base = sectors[static_cast<std::size_t>(h) % 6];
    return {base.r + m, base.g + m, base.b + m};
}

// Bitwise CRC-32 as PNG uses it. The mask 0u - (crc & 1u) is all ones when the low bit is set, so
// the polynomial is XORed in without a branch.
std::uint32_t crc32(const unsigned char* data, std::size_t size, std::uint32_t crc = 0) {
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void putBig32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xff));
}

// The CRC covers the four type bytes and the data, but not the length.
void chunk(std::string& png, const char* type, const std::string& data) {
    putBig32(png, static_cast<std::uint32_t>(data.size()));
    const std::string typed = std::string(type, 4) + data;
    png += typed;
    putBig32(png, crc32(reinterpret_cast<const unsigned char*>(typed.data()), typed.size()));
}

// A zlib stream of stored (uncompressed) blocks: the picture is small and
// this needs no compression library.
std::string storedZlib(const std::string& raw) {
    std::string out("\x78\x01", 2);
    // An Adler-32 of the raw bytes, which zlib wants big-endian after the last block.
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    std::size_t at = 0;
    // A do-while, so that empty input still yields one final, empty block. Each block holds at
    // most 65535 bytes, with its length and that length's ones' complement stored little-endian.
    do {
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
        out.push_back(at + n == raw.size() ? 1 : 0);
        out.push_back(static_cast<char>(n & 0xff));
        out.push_back(static_cast<char>(n >> 8));
        out.push_back(static_cast<char>(~n & 0xff));
        out.push_back(static_cast<char>((~n >> 8) & 0xff));
        out.append(raw, at, n);
        at += n;
    } while (at < raw.size());
    putBig32(out, (b << 16) | a);
    return out;
}

}  // namespace

std::string demoCoverPng(int size, double hue, double secondHue) {
    const Rgb top = fromHue(hue, 0.65, 0.85);
    const Rgb bottom = fromHue(secondHue, 0.8, 0.35);
    std::string raw;
    // Each row is one filter byte plus three bytes per pixel; size 64 gives 64 × 193 = 12352
    // bytes, which fits in a single stored block.
    raw.reserve(static_cast<std::size_t>(size) * (3 * size + 1));
    for (int y = 0; y < size; ++y) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < size; ++x) {
            const double u = static_cast<double>(x) / size, v = static_cast<double>(y) / size;
            // The blend runs from the top colour at the top-left to the bottom colour at the
            // bottom-right, weighted more by height than by width.
            const double mixAt = std::clamp(0.6 * v + 0.4 * u, 0.0, 1.0);
            const double dx = u - 0.62, dy = v - 0.4;
            const double ring = 0.5 + 0.5 * std::cos(std::sqrt(dx * dx + dy * dy) * 48.0);
            const double glow = std::exp(-(dx * dx + dy * dy) * 9.0) * 0.35 * ring;
            const Rgb c{top.r + (bottom.r - top.r) * mixAt + glow,
                        top.g + (bottom.g - top.g) * mixAt + glow,
                        top.b + (bottom.b - top.b) * mixAt + glow};
            // The glow can push a channel past 1, so each channel is clamped before it is scaled
            // to 0..255.
            for (double channel : {c.r, c.g, c.b})
                raw.push_back(static_cast<char>(std::lround(std::clamp(channel, 0.0, 1.0) * 255)));
        }
    }
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    putBig32(header, static_cast<std::uint32_t>(size));
    putBig32(header, static_cast<std::uint32_t>(size));
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", storedZlib(raw));
    chunk(png, "IEND", "");
    return png;
}
