#pragma once

#include "mediahost/internal.h"

// One conversion encoded on several cores: each segment of the input (see
// encode_segments.h) is encoded by an encoder of its own on a thread of its
// own, reading the input through a reader of its own from a little before
// its start to a little past its end. Around each cut both neighbours encode
// the same frames; the streams are joined there at the first frame, counted
// from the cut, before which both used the same window, so the decoder's
// overlap of the two sides cancels. The frames are handed on in order, so
// that the caller writes one stream as from one encoder. Only encoded
// frames wait (a later segment's, until the earlier ones are written),
// never the audio.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mediahost/codec.h"
#include "mediahost/encode_segments.h"

namespace mediahost {

// One encoded frame lasting `duration` samples.
using EncodedFrameSink =
    std::function<bool(const uint8_t* data, size_t size, uint32_t duration, std::string& why)>;

struct SegmentedEncodeJob {
    std::string input;
    const char* encoder = "aac";
    int kbps = 256;
    int maxRate = 48000;
    int frameSize = 1024;         // samples per encoder frame
    int64_t expectedSamples = 0;  // the input's length as its header tells
    EncodeSplit split;
    std::vector<EncodeSegment> plan;
    // The window an encoded frame uses (-1: unknown); see aac_window.h.
    std::function<int(const uint8_t* frame, size_t size)> frameWindow;
};

// Encodes `job.input` segment by segment at once and hands the frames to
// `sink` in order on the calling thread, which also reports `progress`
// (0..99, rising). `samples` is the input's length. Stopping through
// `progress` or a failure joins every worker before returning false.
bool encodeSegmented(const SegmentedEncodeJob& job, const EncodedFrameSink& sink,
                     const MediaCodec::Progress& progress, int64_t& samples, std::string& why);

}  // namespace mediahost
