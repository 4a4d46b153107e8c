#pragma once

// "Import this file and give me its ids": a file added to the running media
// host's library as a person adds it, with the new track and its ids.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "mediahost/api/itunes.h"

namespace testkit {

struct ImportedTrack {
    std::shared_ptr<IITTrack> track;  // null when the import failed
    ITObjectIDs ids;                  // all zero when the import failed
};

// Imports `path`. Anything but a new track (S_OK) fails the test with the
// host's reason.
inline ImportedTrack importFile(IMediaHostControl& control, const std::string& path) {
    ImportedTrack imported;
    std::string reason;
    EXPECT_EQ(control.ImportFile(path, imported.track, reason), S_OK) << path << ": " << reason;
    if (imported.track) {
        EXPECT_EQ(objectIdsOf(*imported.track, imported.ids), S_OK) << path;
    }
    return imported;
}

}  // namespace testkit
