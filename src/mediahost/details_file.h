#pragma once

#include "mediahost/internal.h"

// Writing a track's details into its file, as a library host does when they
// change: MP3 files get their ID3v2 tag rebuilt (id3_details.h), MP4 files
// their iTunes items, FLAC, Ogg Vorbis and Opus files their Vorbis comments
// (all with TagLib). The file is rewritten beside itself and renamed over the
// old one only when complete, so a kill leaves the old file or the new one;
// the audio bytes are copied unchanged.

#include <string>
#include <vector>

#include "mediahost/api/itunes.h"
#include "mediahost/library_model.h"

namespace mediahost {

enum class DetailsWrite {
    kWritten,    // the file carries the details
    kNotTagged,  // a kind of file the host keeps no details in (WAV, a CD track)
    kFailed,     // the file could not be written: `why` says so; it is unchanged
};

struct DetailsWriteResult {
    DetailsWrite outcome = DetailsWrite::kFailed;
    std::string why;   // for kFailed; for kWritten a remark worth keeping, or empty
    int64_t size = 0;  // the file's size afterwards (kWritten)
};

DetailsWriteResult writeTrackDetails(const std::string& path, const TrackInfo& info,
                                     const std::vector<ArtworkRec>& artwork);

}  // namespace mediahost
