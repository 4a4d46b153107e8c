#pragma once

#include "mediahost/internal.h"

// The average bit rate an MP4 file declares for its audio (the esds
// decoder configuration), as a player shows it: the encoder's rate for a
// constant-rate file, where the demuxer's figure from data size and length
// is skewed by priming and padding in short songs.

#include <cstdint>
#include <string>

// Bits per second, or 0 when the file is no MP4 or declares none.
int64_t mp4DeclaredAudioBitRate(const std::string& path);
