#pragma once

#include "mediahost/internal.h"

// The ID3v2 tag of an MP3 (or WAV, AIFF) file rebuilt with a track's
// details: the frames the host writes are replaced, every other frame is
// kept byte for byte and in its place at the front of the tag, the tag keeps
// its version (v2.3 for a file without one) and gets room for later edits.

#include <cstdint>
#include <string>
#include <vector>

#include "mediahost/api/itunes.h"
#include "mediahost/library_model.h"

namespace mediahost {

// The largest tag content the host writes: tag readers that search a tag
// whole (the signature check among them) stop at about a megabyte, so
// pictures that would take a tag past it stay in the library only.
inline constexpr uint32_t kMaxId3DetailsBytes = 1024 * 1024;

struct Id3Rebuild {
    std::string tag;           // the new tag, header and padding included
    uint32_t oldTagBytes = 0;  // bytes of the old tag at the start of the file
    bool picturesLeftOut = false;
};

// Rebuilds the tag at the start of `head` (the file's first bytes, at least
// the whole old tag; `fileSize` the file's size). false with `why` for a
// tag the host does not rewrite (ID3v2.2, unsynchronised, an extended
// header or a footer, frames that do not parse).
bool rebuildId3Tag(const std::string& head, const TrackInfo& info,
                   const std::vector<ArtworkRec>& artwork, Id3Rebuild& out, std::string& why);

// Bytes of the ID3v2 tag at the start of `head` (header, frames, padding),
// 0 when there is none; -1 when the first ten bytes are not there.
int64_t id3TagBytes(const std::string& head);

}  // namespace mediahost
