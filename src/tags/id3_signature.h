#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// The enhancement signature of MP3 files: a comment frame (description "ZEL
// UUID ...", text the marker text and its flags) and a unique file identifier
// frame (owner the web site, identifier the signature UUID) at the front of
// the ID3v2 tag.

// Kind of the tag at the start of a file:
//   1 no tag, or an ID3v2 version above 4   2 only an ID3v1 trailer
//   4, 5 ID3v2 version byte 0 or 1          6 ID3v2.2   7 ID3v2.3   8 ID3v2.4
// Kinds 4 to 6 take the ID3v2.2 frame layout, 7 and 8 the ID3v2.3 one.
using Id3TagKind = std::int32_t;

struct Id3HeaderResult {
    int hasTag = 0;  // 0 none, 1 ID3v1 trailer only, 2 ID3v2 header
    unsigned char version = 0;
    unsigned char revision = 0;
    unsigned char flags = 0;
    std::uint32_t tagSize = 0;  // bytes behind the 10-byte header (footer excluded)
    // False when a size byte has its top bit set: the header is invalid, and
    // tagSize holds the bytes read as they stand.
    bool sizeValid = true;
    Id3TagKind kind = 1;
};

struct Mp3InsertResult {
    // The kind (4 to 8 when the copy was written), or an error code:
    // -1 a tag layout that cannot take the frames validly (compressed v2.2 tag,
    //    extended header with CRC or restrictions or one that does not parse,
    //    footer missing where announced, unsynchronised v2.3 tag with an
    //    extended header, a header whose size bytes are not sync-safe);
    //    -2 input/output failure or a tag running past the
    //    end of the file; -4 marker text over 256 characters; -6 tag over the
    //    size limit.
    std::int32_t resultCode = -2;
};

inline constexpr std::int32_t kId3BadLayout = -1;
inline constexpr std::int32_t kId3IoFailure = -2;
inline constexpr std::int32_t kId3MarkerTooLong = -4;
inline constexpr std::int32_t kId3TagTooLarge = -6;
// Largest tag content that is signed or searched.
inline constexpr std::uint32_t kId3MaxTagSize = 1048578;

// Reads the ID3v2 header at the start of `file` (leaving the position right
// behind it), or looks for an ID3v1 trailer. NOT_OKAY when the header cannot
// be read or the file is too short to hold a trailer.
int TagsId3ReadHeader(std::FILE* file, Id3HeaderResult* header);

// Writes a copy of sourcePath with the signature frames to destinationPath.
// The destination is written only when the result code is a kind 4 to 8;
// otherwise nothing appears there.
int TagsMp3InsertZELTag(const std::string& sourcePath, const std::string& destinationPath,
                        const std::string& markerText, int flag, Mp3InsertResult* result);

// Looks for the signature in the ID3v2 tag of `path`: the domain text (then
// the marker text, whose 4 following bytes are the flags), or else the UUID.
int TagsMp3CheckZELTag(const std::string& path, int* hasSignature, int* resultCode,
                       unsigned char markerFlags[4]);
