#pragma once

#include <cstdint>
#include <string>

// Whether a song file carries the enhancement signature, by its extension:
// "mp3" looks in the ID3v2 tag, "m4a" in the MP4 metadata (any case); any
// other extension has no signature. bothFlags is 1 when the marker flags read
// back have bits 0 and 1 set; checked is 1 when the call got through.
// NOT_OKAY for a file name without an extension and when the branch fails.
int TagsCheckZELTag(const std::string& path, int* hasSignature, int* bothFlags, int* checked);

// The same, also giving the marker flags (32-bit little-endian value as stored).
int TagsCheckZELTag(const std::string& path, int* hasSignature, int* bothFlags, int* checked,
                    std::uint32_t* markerFlags);

// The branch TagsCheckZELTag takes for a path: "mp3", "m4a" or another
// lower-cased extension; empty when the file name has none.
std::string tagsLowerExtension(const std::string& path);
