#pragma once

// Whether a file or a library track is there, for the steps that must not
// touch what is gone.

#include <string>

#include "host/host_types.h"

struct ZelpEngine;

// True when `path` is not empty and a file exists there.
bool zelpFileThere(const std::string& path);
// True when the ids are set and the host still finds the track.
bool zelpTrackThere(ZelpEngine* engine, const TrackIds& ids);
