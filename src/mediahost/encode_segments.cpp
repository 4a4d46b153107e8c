/*
 * Decides how many segments an encode is cut into and where each cut falls. encodeSegmentCount
 * picks the count, shortestEncodeSegment gives the fewest frames a segment may have, and
 * planEncodeSegments spreads the frames evenly over what those two allow.
 */
#include "mediahost/encode_segments.h"

#include <algorithm>

namespace mediahost {
namespace {

constexpr int kMostSegments = 8;
constexpr double kShortestSplitSeconds = 20.0;

}  // namespace

int encodeSegmentCount(double seconds, int asked, unsigned cores) {
    if (asked > 0)
        return std::min(asked, kMostSegments);
    if (seconds < kShortestSplitSeconds)
        return 1;
    return std::clamp(static_cast<int>(cores), 1, kMostSegments);
}

int64_t shortestEncodeSegment(const EncodeSplit& split) {
    if (split.segments > 0)
        return split.postRollFrames + 2;
    return 8 * int64_t{split.preRollFrames};
}

std::vector<EncodeSegment> planEncodeSegments(int64_t frames, int count, int64_t minimumFrames) {
    int64_t pieces = std::max(count, 1);
    if (minimumFrames > 0)
        pieces = std::clamp<int64_t>(frames / minimumFrames, 1, pieces);
    std::vector<EncodeSegment> plan;
    for (int64_t k = 0; k < pieces; ++k) {
        EncodeSegment segment;
        segment.firstFrame = frames * k / pieces;
        // The cut before piece k lies at frames*k/pieces, so 10 frames in 3 pieces give [0,3),
        // [3,6) and [6,-1).
        segment.endFrame = k + 1 < pieces ? frames * (k + 1) / pieces : -1;
        plan.push_back(segment);
    }
    return plan;
}

}  // namespace mediahost
