#pragma once

#include "mediahost/internal.h"

// A small writer for AAC audio in an MP4 (.m4a) file, in the layout a music
// player writes:
//
//   ftyp (32 bytes: "M4A " 0, "M4A " "mp42" "isom" and four zero bytes)
//   moov: mvhd, trak (tkhd, edts/elst, mdia with the complete sample tables),
//         udta/meta (version/flags, hdlr "mdir"/"appl", ilst, free)
//   free (at least 2048 bytes of padding)
//   mdat
//
// The frames are written to the file as they come; the sample tables go in
// front of them when the track is finished. Room for them is kept from the
// start (the caller's estimate of the frame count); when the estimate was
// short the media data is moved back once at the end.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct Mp4AudioTrack {
    uint32_t sampleRate = 44100;  // also the time scale of the movie and the track
    uint16_t channels = 2;
    std::vector<uint8_t> decoderConfig;  // AudioSpecificConfig
    uint32_t averageBitRate = 0;         // bits per second
    uint32_t maximumBitRate = 0;
    // Encoder delay at the start of the media (trimmed by the edit list) and
    // the number of samples to present after it (the source's length).
    uint32_t priming = 0;
    uint64_t presentedSamples = 0;
};

// One text item of the ilst ("\xa9nam", "\xa9ART", ...; UTF-8 text), or a
// number pair ("trkn", "disk") when `text` is empty.
struct Mp4MetadataItem {
    std::string type;
    std::string text;
    uint16_t number = 0, count = 0;
};

class Mp4Writer {
  public:
    static constexpr uint32_t kTopFreeSize = 2048;
    static constexpr uint32_t kMetaFreeSize = 1024;

    Mp4Writer() = default;
    Mp4Writer(const Mp4Writer&) = delete;
    Mp4Writer& operator=(const Mp4Writer&) = delete;
    // Closes and deletes an unfinished file.
    ~Mp4Writer();

    // Creates (or truncates) `path`; `expectedFrames` sizes the room kept
    // for the sample tables (0 when unknown).
    bool open(const std::string& path, uint64_t expectedFrames, std::string& why);
    // Appends one AAC frame lasting `duration` samples.
    bool writeFrame(const uint8_t* data, size_t size, uint32_t duration, std::string& why);
    // Writes the headers in front of the frames and closes the file.
    bool finish(const Mp4AudioTrack& track, const std::vector<Mp4MetadataItem>& items,
                std::string& why);
    // Closes and deletes the file.
    void abandon();

    uint64_t frameCount() const { return sizes_.size(); }
    uint64_t mediaDuration() const { return mediaDuration_; }

  private:
    std::string path_;
    std::FILE* file_ = nullptr;
    uint64_t mdatHeader_ = 0;  // where the mdat header starts
    uint64_t mdatBytes_ = 0;   // bytes of frames written
    uint64_t mediaDuration_ = 0;
    uint32_t maxFrame_ = 0;
    std::vector<uint32_t> sizes_;
    std::vector<uint32_t> durations_;  // run-length coded: pairs of (count, duration)
};

// The moov atom for a track whose frames start at `mdatData` (file offset of
// the first frame byte). Exposed for the writer's tests.
std::vector<uint8_t> mp4BuildMoov(const Mp4AudioTrack& track,
                                  const std::vector<Mp4MetadataItem>& items,
                                  const std::vector<uint32_t>& sizes,
                                  const std::vector<uint32_t>& durationRuns, uint64_t mdatData);
