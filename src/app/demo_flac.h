#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The bytes of a FLAC file holding interleaved 16-bit stereo `samples` at
// `rate`, for the demo's lossless song. Every frame stores its samples as
// they are (verbatim subframes): no compression, but a stream any FLAC
// decoder reads, made without an encoder library. The file has no tags;
// the media host writes the song's details into it.
std::string flacFromPcm(const std::vector<std::int16_t>& samples, int rate);
