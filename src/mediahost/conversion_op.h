#pragma once

#include "mediahost/internal.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "mediahost/api/itunes.h"
#include "mediahost/library_model.h"

namespace mediahost {

// One conversion: what IITConvertOperationStatus shows. Guarded by its own
// mutex, so that polling it never waits for the host's lock.
struct ConvertOp {
    std::mutex mutex;
    bool inProgress = true;
    std::vector<int32_t> resultTracks;  // library track ids
    std::string trackName;
    int32_t progress = 0;
    int32_t maxProgress = 0;
    std::map<uint32_t, std::shared_ptr<IEventSink>> sinks;
    uint32_t nextCookie = 1;
    std::atomic<bool> stopRequested{false};
    // The job, fixed when it starts.
    std::string input;
    bool fromTrack = false;
    TrackInfo sourceInfo;
    std::string encoder;
    std::string extension;
    std::vector<ArtworkRec> sourceArtwork;  // copied to the new track
};

}  // namespace mediahost
