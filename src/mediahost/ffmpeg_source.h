#pragma once

#include "mediahost/internal.h"

// The decoding front end of the FFmpeg codec: a file's best audio stream,
// decoded frame by frame with the progress through the file, and the sample
// converter that brings frames to the one format a back end wants.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mediahost/codec.h"
#include "mediahost/ffmpeg_support.h"

namespace mediahost {

// The progress the codec reports runs from 0 to this.
constexpr int32_t kProgressMaximum = 100;

// A tag of the file or of its audio stream; empty when it has none.
std::string tagValue(const AVFormatContext* format, int streamIndex, const char* key);

// Mono stays mono; everything else becomes stereo.
AVChannelLayout outputLayout(int channels);

class FfmpegSource {
  public:
    using FrameSink = std::function<bool(const AVFrame*, std::string&)>;

    bool open(const std::string& path, std::string& why);

    int sampleRate() const { return decoder_->sample_rate; }
    int channels() const { return decoder_->ch_layout.nb_channels; }
    double durationSeconds() const { return durationSeconds_; }
    const std::string& path() const { return path_; }
    AVSampleFormat sampleFormat() const { return decoder_->sample_fmt; }

    // The details the file's tags carry (its file name as the name when it
    // has no title).
    EncodeDetails details() const;

    // Decodes to the end, calling `onFrame` for every frame; damaged packets
    // are skipped as a player skips them. false when nothing could be
    // decoded, a frame consumer failed or the progress callback said stop.
    bool run(const FrameSink& onFrame, const MediaCodec::Progress& progress, std::string& why);

    // true when every decoded frame can be placed to the sample and a seek
    // lands exactly (PCM): what a conversion split into segments needs.
    bool sampleExact() const;
    // Moves the reading to at most `sample` (in the source's rate); the
    // frames that follow tell their place through frameStart().
    bool seekToSample(int64_t sample, std::string& why);
    // The source sample a decoded frame starts at; -1 when it carries no time.
    int64_t frameStart(const AVFrame* frame) const;

  private:
    int32_t percentDone() const;

    std::string path_;
    FormatPtr format_;
    CodecPtr decoder_;
    int stream_ = -1;
    double durationSeconds_ = 0.0;
    double position_ = 0.0;
    int64_t fileBytes_ = 0;
};

// Converts decoded frames to one fixed format; follows the source when its
// format changes midway.
class SampleConverter {
  public:
    SampleConverter(AVSampleFormat format, int rate, const AVChannelLayout& layout);
    ~SampleConverter();
    SampleConverter(const SampleConverter&) = delete;
    SampleConverter& operator=(const SampleConverter&) = delete;

    // Converts `frame` into planes(), giving the frame count.
    bool convert(const AVFrame* frame, int& produced, std::string& why);
    // What the resampler still holds at the end.
    bool flush(int& produced, std::string& why);
    uint8_t** planes() { return planes_.data(); }

  private:
    bool setUp(const AVFrame* frame, std::string& why);
    bool reserve(int samples, std::string& why);

    struct AvFree {
        void operator()(uint8_t* p) const { av_free(p); }
    };
    AVSampleFormat format_;
    int rate_;
    AVChannelLayout layout_{};
    ResamplerInput input_;
    SwrPtr swr_;
    std::vector<uint8_t*> planes_;
    std::unique_ptr<uint8_t, AvFree> buffer_;
    int capacity_ = 0;
};

}  // namespace mediahost
