#pragma once

#include "mediahost/internal.h"

// Feeds decoded audio to an FFmpeg encoder in frames of the encoder's size
// and passes every packet on: the part the AAC and MP3 back ends share.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "mediahost/ffmpeg_source.h"
#include "mediahost/ffmpeg_support.h"

namespace mediahost {

class EncoderFeed {
  public:
    using PacketSink = std::function<bool(AVPacket*, std::string&)>;

    // Opens the encoder `name` for `source`: at the source's rate when the
    // encoder takes it and it is at most `maxRate`, mono or stereo, at
    // `kbps`.
    bool open(const char* name, FfmpegSource& source, int kbps, int maxRate, bool globalHeader,
              std::string& why);

    AVCodecContext* encoder() { return encoder_.get(); }
    // The samples handed to the encoder so far.
    int64_t samplesIn() const { return samplesIn_; }

    bool push(const AVFrame* decoded, const PacketSink& sink, std::string& why);
    // Encodes what is left and drains the encoder.
    bool finish(const PacketSink& sink, std::string& why);

  private:
    bool queue(int produced, std::string& why);
    bool drain(bool all, const PacketSink& sink, std::string& why);
    bool receive(const PacketSink& sink, std::string& why);

    CodecPtr encoder_;
    std::unique_ptr<SampleConverter> converter_;
    FifoPtr fifo_;
    FramePtr frame_;
    PacketPtr packet_;
    int frameSize_ = 1024;
    int64_t samplesIn_ = 0;
};

// Encodes all of `source` through `feed` into `sink`.
bool encodeAll(FfmpegSource& source, EncoderFeed& feed, const EncoderFeed::PacketSink& sink,
               const MediaCodec::Progress& progress, std::string& why);

}  // namespace mediahost
