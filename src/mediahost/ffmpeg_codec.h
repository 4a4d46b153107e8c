#pragma once

#include "mediahost/internal.h"

// The host's real codec on FFmpeg: reads whatever FFmpeg decodes, writes
// 16-bit PCM WAV ("WAV Encoder"), AAC in an .m4a file of the player's own
// layout ("AAC Encoder", FFmpeg's native encoder at a constant bit rate) and
// MP3 with an ID3v2.3 tag and an Info frame ("MP3 Encoder", LAME at a constant
// bit rate).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mediahost/codec.h"
#include "mediahost/encode_segments.h"

class FfmpegCodec : public MediaCodec {
  public:
    // Bit rates in kbps; values FFmpeg's encoders cannot take are clamped.
    FfmpegCodec(int aacKbps, int mp3Kbps);

    int encoderCount() const override;
    std::string encoderName(int index) const override;
    std::string encoderFormat(int index) const override;
    std::string encoderExtension(int index) const override;

    bool probe(const std::string& path, MediaProbe& out, std::string& why) override;
    // Encoded files carry the source's own details (its tags, or its file
    // name as the name when it has none), at the source's rate up to 48 kHz
    // (above: 48000 or 44100), in mono or stereo. A protected song (extension
    // .m4p) probes but is not converted.
    bool convert(const std::string& input, const std::string& output,
                 const std::string& encoderName, const Progress& progress,
                 std::string& why) override;
    // The same with the details to write (a track's details, as a player
    // writes them); the WAV encoder writes no details.
    bool convertWithDetails(const std::string& input, const std::string& output,
                            const std::string& encoderName, const EncodeDetails& details,
                            const Progress& progress, std::string& why) override;

    int aacKbps() const { return aacKbps_; }
    int mp3Kbps() const { return mp3Kbps_; }
    // How AAC encodes are split over cores (see encode_segments.h); by
    // default one segment per core for songs of 20 s and more. Tests and
    // benchmarks set the count.
    void setEncodeSplit(const mediahost::EncodeSplit& split) { split_ = split; }

  private:
    int aacKbps_;
    int mp3Kbps_;
    mediahost::EncodeSplit split_;
};

std::shared_ptr<MediaCodec> makeFfmpegCodec(int aacKbps, int mp3Kbps);

// The AAC encoder's text in the ©too item and the MP3 encoder's in TSSE.
std::string ffmpegCodecEncoderText(const std::string& format, int kbps);

// Pads one raw AAC frame (a raw_data_block ending in its END element) to
// exactly `target` bytes with fill elements in front of the END element.
// false when the frame has no END element or is already longer.
bool aacPadFrame(std::vector<uint8_t>& frame, size_t target);
