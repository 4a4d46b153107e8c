#include "mediahost/mp4_bit_rate.h"
#include "platform/files.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// A moov larger than this is not read for its bit rate.
constexpr uint64_t kMaxMoovBytes = 64ull << 20;

uint64_t bigEndian(const uint8_t* p, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | p[i];
    return v;
}

// The moov atom's payload, read by walking the top-level atoms.
bool readMoov(std::FILE* f, std::vector<uint8_t>& moov) {
    uint8_t header[16];
    while (std::fread(header, 1, 8, f) == 8) {
        uint64_t size = bigEndian(header, 4);
        uint64_t headerSize = 8;
        if (size == 1) {
            if (std::fread(header + 8, 1, 8, f) != 8)
                return false;
            size = bigEndian(header + 8, 8);
            headerSize = 16;
        }
        if (size < headerSize)
            return false;  // a zero size (to the end) or a damaged one
        const uint64_t payload = size - headerSize;
        if (std::memcmp(header + 4, "moov", 4) == 0) {
            if (payload > kMaxMoovBytes)
                return false;
            moov.resize(payload);
            return std::fread(moov.data(), 1, moov.size(), f) == moov.size();
        }
        if (payload > static_cast<uint64_t>(INT64_MAX) ||
            fseeko(f, static_cast<off_t>(payload), SEEK_CUR) != 0)
            return false;
    }
    return false;
}

// Reads a descriptor's tag and size at `p`; false past `end`.
bool descriptor(const uint8_t*& p, const uint8_t* end, uint8_t& tag, uint32_t& size) {
    if (p >= end)
        return false;
    tag = *p++;
    size = 0;
    for (int i = 0; i < 4 && p < end; ++i) {
        const uint8_t b = *p++;
        size = size << 7 | (b & 0x7f);
        if ((b & 0x80) == 0)
            return static_cast<uint64_t>(end - p) >= size;
    }
    return false;
}

// The average bit rate in the first esds of the moov.
int64_t averageFromEsds(const std::vector<uint8_t>& moov) {
    static const uint8_t kEsds[] = {'e', 's', 'd', 's'};
    const uint8_t* begin = moov.data();
    const uint8_t* end = begin + moov.size();
    const uint8_t* at = std::search(begin, end, kEsds, kEsds + 4);
    if (at == end || end - at < 8)
        return 0;
    const uint8_t* p = at + 8;  // past "esds", version and flags
    uint8_t tag = 0;
    uint32_t size = 0;
    if (!descriptor(p, end, tag, size) || tag != 0x03 || end - p < 3)
        return 0;
    const uint8_t flags = p[2];
    p += 3;
    if (flags & 0x80)
        p += 2;  // depends-on stream
    if (flags & 0x40) {
        if (p >= end)
            return 0;
        p += 1 + *p;  // URL
    }
    if (flags & 0x20)
        p += 2;  // OCR stream
    if (p >= end || !descriptor(p, end, tag, size) || tag != 0x04 || size < 13)
        return 0;
    return static_cast<int64_t>(bigEndian(p + 9, 4));
}

}  // namespace

int64_t mp4DeclaredAudioBitRate(const std::string& path) {
    const files::File f = files::open(path, "rb");
    std::vector<uint8_t> moov;
    if (!f || !readMoov(f.get(), moov))
        return 0;
    return averageFromEsds(moov);
}
