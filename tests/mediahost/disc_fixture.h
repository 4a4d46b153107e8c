#pragma once

// A host test with an audio CD image: a CUE/BIN pair of two tracks of
// distinct ramps, written by the test.

#include <string>
#include <vector>

#include "mediahost/host_fixture.h"

namespace mhtest {

constexpr int kSector = 2352;

class HostDiscTest : public HostTest {
  protected:
    // Two tracks of distinct ramps; the first named in the cue sheet.
    void makeImage() {
        cue_ = root_ + "disc.cue";
        for (int t = 0; t < 2; ++t) {
            std::string bytes(static_cast<size_t>((t == 0 ? 90 : 60) * kSector), '\0');
            for (size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = static_cast<char>((i * (t == 0 ? 7 : 13)) >> 3);
            audio_.push_back(bytes);
        }
        writeText(root_ + "disc.bin", audio_[0] + audio_[1]);
        writeText(cue_,
                  "TITLE \"Ríp Tëst\"\nPERFORMER \"The Band\"\nFILE \"disc.bin\" BINARY\n"
                  "  TRACK 01 AUDIO\n    TITLE \"First Light\"\n    INDEX 01 00:00:00\n"
                  "  TRACK 02 AUDIO\n    INDEX 01 00:01:15\n");
    }

    std::string cue_;
    std::vector<std::string> audio_;
};

}  // namespace mhtest
