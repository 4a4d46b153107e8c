/*
 * Tells whether a file exists at a path, or whether the host still finds a track's ids; empty
 * input, a null engine or any failed call counts as absent.
 */
#include "engine/track_presence.h"

#include "engine/zelp_engine.h"
#include "host/tracks.h"
#include "platform/file_utils.h"
#include "platform/status.h"

bool zelpFileThere(const std::string& path) {
    int exists = 0;
    return !path.empty() && fileExists_Wide(path, exists) == OKAY && exists != 0;
}

bool zelpTrackThere(ZelpEngine* engine, const TrackIds& ids) {
    std::string path;
    int found = 0;
    return engine != nullptr && ids.isSet() &&
           itunesSdkGetFullpathFromIDs(engine->host, ids, path, found) == OKAY && found != 0;
}
