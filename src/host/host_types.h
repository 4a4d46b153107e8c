#pragma once

#include <cstdint>

// The four identifiers the host gives every source, playlist and track, in
// the order GetITObjectIDs yields them and GetITObjectByID takes them.
struct TrackIds {
    int32_t sourceId = 0;
    int32_t playlistId = 0;
    int32_t trackId = 0;
    int32_t databaseId = 0;

    // A value counts as set only when all four identifiers are non-zero.
    bool isSet() const {
        return sourceId != 0 && playlistId != 0 && trackId != 0 && databaseId != 0;
    }
    friend bool operator==(const TrackIds&, const TrackIds&) = default;
};

// One song of a processing list or of the selection snapshot. Song lists
// that the host bridge builds fill only `ids`.
struct ProcessListEntry {
    TrackIds ids;
    // 1 keep the original and add an enhanced copy, 2 replace the original,
    // 3 replace an older enhanced copy (see the processing decision).
    int32_t action = 0;
    // The track the action refers to; all zero when there is none.
    TrackIds matchedIds;
};

// Playlists carry the same four identifiers (the track id is 0).
using PlaylistIds = TrackIds;
