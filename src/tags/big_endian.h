#pragma once

#include <cstdint>

// Conversions between 32-bit values and four big-endian bytes, the byte order
// of MP4 atom headers and ID3v2 frame sizes. Both answer NOT_OKAY only for a
// missing buffer.
int TagsPutBigEndian32(std::uint32_t value, unsigned char* bytes);
int TagsGetBigEndian32(const unsigned char* bytes, std::uint32_t* value);
