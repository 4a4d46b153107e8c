#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// The enhancement signature of MP4 (AAC) files: one `uuid` atom as the last
// child of moov/udta/meta, paid for by the top-level `free` atom so that the
// media data keeps its offset.

// Kind of an MP4 file, from its `ftyp` atom:
//   1 not ftyp, or brands of no known kind   9 "M4A" with 2nd compatible brand "mp41"
//  10 "M4A" with 2nd compatible brand "mp42"  11 major brand "mp4"
//  -1 ftyp whose content cannot be read
// Only kind 10 is signed or examined further.
using Mp4FileKind = std::int32_t;

struct Mp4FileTypeRecord {
    std::string majorBrand;   // first three characters of the major brand
    std::string secondBrand;  // second compatible brand
    std::string thirdBrand;   // third compatible brand
    std::uint32_t ftypSize = 0;
    Mp4FileKind kind = 1;
};

// Result codes of TagsMp4InsertZELTag.
inline constexpr std::int32_t kMp4Inserted = 10;
inline constexpr std::int32_t kMp4BadLayout = -1;
inline constexpr std::int32_t kMp4IoFailure = -2;
inline constexpr std::int32_t kMp4WrongFileType = -3;
inline constexpr std::int32_t kMp4MarkerTooLong = -4;
inline constexpr std::int32_t kMp4FreeTooSmall = -5;
inline constexpr std::int32_t kMp4MetaShort = -7;
inline constexpr std::int32_t kMp4MediaShort = -8;

// Reads the 32 bytes of an `ftyp` atom from the start of `file` into `record`.
// NOT_OKAY (kind -1) when the atom is found but cannot be read in full, or
// when the file is too short for an atom header.
int TagsMp4ReadFileType(std::FILE* file, Mp4FileTypeRecord* record);

// Moves `skip` bytes forward from the current position, then reads a 32-bit
// atom header: its size (counting the 8 header bytes) and its 4-character type.
int TagsMp4ReadAtomHeader(std::FILE* file, std::uint32_t skip, std::string* type,
                          std::uint32_t* size);

// Writes a copy of sourcePath with the signature atom to destinationPath.
// The destination is only written when resultCode is 10; in every other case
// nothing appears there (an earlier file of that name stays as it was).
// resultCode: 10 written; -1 atom layout not signable (wrong order, 64-bit or
// zero sizes, sizes past their parent or the file); -2 input/output failure;
// -3 not a kind-10 file; -4 marker text over 256 characters; -5 a free atom
// too small; -8 mdat shorter than announced; or a failing file-type kind.
int TagsMp4InsertZELTag(const std::string& sourcePath, const std::string& destinationPath,
                        const std::string& markerText, int flag, std::int32_t* resultCode);

// Why the atom layout of a kind-10 file at `path` is not one the writer
// signs (ftyp moov{mvhd trak udta{meta{hdlr ilst free}}} free mdat), naming
// the atom and where it is; empty when the layout can be signed, or the
// file cannot be read or is of another kind.
std::string TagsMp4LayoutProblem(const std::string& path);

// Looks for the signature in `path`: the UUID inside moov/udta/meta, or else
// the domain text there. markerFlags gets the 4 flag bytes stored in the
// signature atom (zero unless found). NOT_OKAY only for an unopenable file or
// an unreadable ftyp; every unrecognised layout is "not enhanced".
int TagsMp4CheckZELTag(const std::string& path, int* hasSignature, int* resultCode,
                       unsigned char markerFlags[4]);
