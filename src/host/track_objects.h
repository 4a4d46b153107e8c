#pragma once

// Inside the host bridge only: questions about a track object the bridge
// holds (the public track functions name tracks by their ids).

#include <string>

#include "host/sdk_context.h"
#include "mediahost/api/itunes.h"

// flag = 1 for a file or CD track.
int itunesSdkIsFileTrack(ItunesSdkContext* context, IITTrack* track, int& flag);
int itunesSdkUtils_GetTrackNameAndPath(ItunesSdkContext* context, IITTrack* track,
                                       std::string& name, std::string& location);
