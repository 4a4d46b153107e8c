/*
 * Converts between a 32-bit value and four bytes, most significant first: 0x12345678 becomes 12 34
 * 56 78.
 */
#include "tags/big_endian.h"

#include "platform/status.h"

int TagsPutBigEndian32(std::uint32_t value, unsigned char* bytes) {
    if (bytes == nullptr)
        return NOT_OKAY;
    // Each shift brings the wanted byte to the bottom, and the cast keeps only its low eight bits.
    bytes[0] = static_cast<unsigned char>(value >> 24);
    bytes[1] = static_cast<unsigned char>(value >> 16);
    bytes[2] = static_cast<unsigned char>(value >> 8);
    bytes[3] = static_cast<unsigned char>(value);
    return OKAY;
}

int TagsGetBigEndian32(const unsigned char* bytes, std::uint32_t* value) {
    if (bytes == nullptr || value == nullptr)
        return NOT_OKAY;
    *value = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
             (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
    return OKAY;
}
