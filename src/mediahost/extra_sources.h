#pragma once

#include "mediahost/internal.h"

// Audio CDs and iPods as the host shows them: a source of their own with one
// playlist of their tracks. A CD track's location is a small "Track NN.cda"
// file in a folder the host keeps while the disc is inserted; it names the
// disc and the track, so that a conversion can rip it.

#include <string>
#include <vector>

#include "mediahost/audio_cd.h"
#include "mediahost/codec.h"
#include "mediahost/track_import.h"

namespace mediahost {

// The "Track NN.cda" file of a CD track: written when the disc goes in.
std::string discStubText(const std::string& discSource, int trackNumber);
// Reads one back: false when `path` is no such file.
bool readDiscStub(const std::string& path, std::string& discSource, int& trackNumber);

// The songs under an iPod's folder (every file the codec reads as audio, in
// path order). false with `why` when the folder cannot be read.
bool scanDeviceFolder(MediaCodec& codec, const std::string& folder,
                      std::vector<ImportedSong>& songs, std::string& why);

}  // namespace mediahost
