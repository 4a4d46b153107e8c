/*
 * Helpers for the signature code: the marker flag word chosen from the caller's flag, a 32-bit
 * value as little-endian bytes, and a byte search over a buffer.
 */
#include "tags/signature.h"

#include <algorithm>

std::uint32_t tagsMarkerFlags(int flag) {
    return flag != 0 ? 3u : 1u;
}

void tagsPutLittleEndian32(std::uint32_t value, unsigned char* bytes) {
    bytes[0] = static_cast<unsigned char>(value);
    bytes[1] = static_cast<unsigned char>(value >> 8);
    bytes[2] = static_cast<unsigned char>(value >> 16);
    bytes[3] = static_cast<unsigned char>(value >> 24);
}

std::ptrdiff_t tagsFindBytes(const unsigned char* haystack, std::size_t haystackLength,
                             const unsigned char* needle, std::size_t needleLength) {
    // An empty needle, or one longer than the haystack, is reported as not found without
    // searching.
    if (needleLength == 0 || haystackLength < needleLength)
        return -1;
    const unsigned char* end = haystack + haystackLength;
    const unsigned char* found = std::search(haystack, end, needle, needle + needleLength);
    return found == end ? -1 : found - haystack;
}
