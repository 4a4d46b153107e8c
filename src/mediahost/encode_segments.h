#pragma once

#include "mediahost/internal.h"

// How one conversion is cut into segments that separate encoders work on at
// the same time: where the cuts go (on encoder frame boundaries) and how
// many pieces a song gets.

#include <cstdint>
#include <vector>

namespace mediahost {

// How an encode is split. `segments` 0 picks the count from the cores and
// the song's length; a positive count is taken as asked (tests and
// benchmarks force it). Each segment's encoder starts `preRollFrames`
// frames before the segment and runs `postRollFrames` frames past it (at
// least one each). The encoder's analysis carries state from frame to frame
// (bit reservoir, masking history); after about 1.5 s of the same music a
// fresh encoder writes the very frames the running one writes, so the
// frames at a cut are those of an encode of the whole song.
struct EncodeSplit {
    int segments = 0;
    int preRollFrames = 64;
    int postRollFrames = 4;
};

// One segment: the encoder frames [firstFrame, endFrame) of the output;
// endFrame -1 for the last one, which runs to the end of the input.
struct EncodeSegment {
    int64_t firstFrame = 0;
    int64_t endFrame = -1;
};

// The number of segments for a song of `seconds`: `asked` when positive,
// else one per core (at most 8) and one for songs shorter than 20 s.
int encodeSegmentCount(double seconds, int asked, unsigned cores);

// The shortest segment worth an encoder of its own: eight pre-rolls, so
// that the pre-roll costs at most an eighth more work; when the count is
// forced, only as long as the join needs.
int64_t shortestEncodeSegment(const EncodeSplit& split);

// Cuts `frames` encoder frames into `count` segments of nearly equal length;
// fewer when a segment would be shorter than `minimumFrames`.
std::vector<EncodeSegment> planEncodeSegments(int64_t frames, int count, int64_t minimumFrames);

}  // namespace mediahost
