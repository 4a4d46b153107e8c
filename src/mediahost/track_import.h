#pragma once

#include "mediahost/internal.h"

// What the host learns of a song file when it imports it: the properties
// the codec probes (length, bit rate, rate, channels, size) and every detail
// and picture its tags carry. Also the other way round: the details a
// conversion writes into the file it makes.

#include <string>
#include <vector>

#include "mediahost/api/itunes.h"
#include "mediahost/codec.h"
#include "mediahost/library_model.h"

struct TagDetails;

namespace mediahost {

struct ImportedSong {
    TrackInfo info;
    std::vector<ArtworkRec> artwork;  // ids are given when the track is added
};

// Reads `path` (canonical, an existing file) for the library. A protected
// song (extension .m4p) that the codec cannot open is still taken, with the
// length its headers give. false with `why` for anything that is not audio.
bool readImportedSong(MediaCodec& codec, const std::string& path, ImportedSong& song,
                      std::string& why);

// Copies the tag details into the track's details (rating only where the
// file stores one; texts exactly as stored).
void applyTagDetails(const TagDetails& tags, TrackInfo& info);

// The track's details as a conversion writes them.
EncodeDetails encodeDetailsOf(const TrackInfo& info);

// The file's audio as the codec probed it: length, bit rate, rate,
// channels and size.
void setAudioDetails(const MediaProbe& probe, TrackInfo& info);

// True for a protected song's file name (extension .m4p, any case).
bool isProtectedSong(const std::string& path);

}  // namespace mediahost
