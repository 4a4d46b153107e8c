#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "platform/status.h"

// The enhancement signature shared by the MP4 and the ID3v2 writers and checks.

// The 16 bytes that identify the signature (MP4 uuid atom, ID3 identifier frame).
inline constexpr unsigned char kTagsSignatureUuid[16] = {
    0x0e, 0x54, 0x59, 0xcf, 0xb1, 0xfd, 0x50, 0x31, 0xb4, 0xed, 0xc2, 0x0a, 0x63, 0xdf, 0x0a, 0xf9};

// The web domain searched for when the UUID is absent.
inline constexpr std::string_view kTagsDomain = "izel.example";
// The marker text the engine passes to the writers: the domain and " 1.0".
inline constexpr std::string_view kTagsMarkerText = "izel.example 1.0";
// Description of the ID3 comment frame: the UUID spelled out.
inline constexpr std::string_view kTagsUuidDescription =
    "ZEL UUID 0e5459cfb1fd5031b4edc20a63df0af9";
// Owner of the ID3 unique file identifier frame.
inline constexpr std::string_view kTagsOwnerUrl = "http://www.izel.example";

// Longest marker text the writers accept.
inline constexpr std::size_t kTagsMaxMarkerLength = 256;

// The marker flags stored behind the marker text: 3 when the caller's flag is
// set, 1 when it is clear (32-bit little-endian in the file).
std::uint32_t tagsMarkerFlags(int flag);
void tagsPutLittleEndian32(std::uint32_t value, unsigned char* bytes);

// Position of the first occurrence of `needle` in `haystack` (every start
// position, the last possible one included), or -1.
std::ptrdiff_t tagsFindBytes(const unsigned char* haystack, std::size_t haystackLength,
                             const unsigned char* needle, std::size_t needleLength);

// The frame of both signature checks: the out-values start as "not signed,
// input/output failure"; `check` then reads the file. A check that runs out
// of memory answers NOT_OKAY and lets no exception out.
template <typename Check>
int tagsGuardedCheck(const std::string& path, int* hasSignature, int* resultCode,
                     unsigned char markerFlags[4], int ioFailure, Check check) {
    if (hasSignature == nullptr || resultCode == nullptr || markerFlags == nullptr)
        return NOT_OKAY;
    *hasSignature = 0;
    *resultCode = ioFailure;
    std::memset(markerFlags, 0, 4);
    if (path.empty())
        return NOT_OKAY;
    try {
        return check();
    } catch (const std::exception&) {
        *hasSignature = 0;
        std::memset(markerFlags, 0, 4);
        return NOT_OKAY;
    }
}
