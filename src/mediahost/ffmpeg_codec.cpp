// The FFmpeg codec: one decoding front end (demuxer, decoder, resampler) and
// three back ends (WAV file, AAC in MP4, MP3).

#include "mediahost/ffmpeg_codec.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "mediahost/ffmpeg_support.h"
#include "mediahost/mp4_bit_rate.h"
#include "mediahost/mp4_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

using namespace mediahost;

namespace {

constexpr int32_t kProgressMaximum = 100;

int64_t fileSize(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return st.st_size;
}

std::string fileStem(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name;
}

// Opens a file and its best audio stream; `why` says why not.
bool openAudio(const std::string& path, FormatPtr& format, int& streamIndex, std::string& why) {
    const AVCodec* decoder = nullptr;
    return openAudioStream(path, format, streamIndex, decoder, why);
}

std::string tagValue(const AVFormatContext* format, int streamIndex, const char* key) {
    const AVDictionaryEntry* e = av_dict_get(format->metadata, key, nullptr, 0);
    if (e == nullptr && streamIndex >= 0)
        e = av_dict_get(format->streams[streamIndex]->metadata, key, nullptr, 0);
    return e != nullptr && e->value != nullptr ? e->value : "";
}

// "3/12" or "3" into number and count.
void splitNumber(const std::string& text, int& number, int& count) {
    number = std::atoi(text.c_str());
    const size_t slash = text.find('/');
    count = slash == std::string::npos ? 0 : std::atoi(text.c_str() + slash + 1);
}

// The decoding front end: reads the best audio stream and hands out decoded
// frames, with the progress through the source.
class Source {
  public:
    bool open(const std::string& path, std::string& why) {
        path_ = path;
        if (!openAudio(path, format_, stream_, why))
            return false;
        AVStream* st = format_->streams[stream_];
        const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
        decoder_.reset(avcodec_alloc_context3(codec));
        if (!decoder_ || avcodec_parameters_to_context(decoder_.get(), st->codecpar) < 0) {
            why = "cannot set up the decoder";
            return false;
        }
        decoder_->thread_count = 1;
        decoder_->pkt_timebase = st->time_base;
        const int rc = avcodec_open2(decoder_.get(), codec, nullptr);
        if (rc < 0) {
            why = "cannot open the " + std::string(codec->name) + " decoder (" + averr(rc) + ")";
            return false;
        }
        for (int i = 0; i < static_cast<int>(format_->nb_streams); ++i)
            if (i != stream_)
                format_->streams[i]->discard = AVDISCARD_ALL;
        if (st->duration > 0 && st->duration != AV_NOPTS_VALUE)
            durationSeconds_ = st->duration * av_q2d(st->time_base);
        else if (format_->duration > 0)
            durationSeconds_ = static_cast<double>(format_->duration) / AV_TIME_BASE;
        fileBytes_ = fileSize(path);
        return true;
    }

    int sampleRate() const { return decoder_->sample_rate; }
    int channels() const { return decoder_->ch_layout.nb_channels; }
    double durationSeconds() const { return durationSeconds_; }
    const AVFormatContext* format() const { return format_.get(); }
    int stream() const { return stream_; }
    AVSampleFormat sampleFormat() const { return decoder_->sample_fmt; }

    EncodeDetails details() const {
        EncodeDetails d;
        d.name = tagValue(format_.get(), stream_, "title");
        if (d.name.empty())
            d.name = fileStem(path_);
        d.artist = tagValue(format_.get(), stream_, "artist");
        d.album = tagValue(format_.get(), stream_, "album");
        d.albumArtist = tagValue(format_.get(), stream_, "album_artist");
        d.composer = tagValue(format_.get(), stream_, "composer");
        d.genre = tagValue(format_.get(), stream_, "genre");
        d.year = tagValue(format_.get(), stream_, "date").substr(0, 4);
        splitNumber(tagValue(format_.get(), stream_, "track"), d.trackNumber, d.trackCount);
        splitNumber(tagValue(format_.get(), stream_, "disc"), d.discNumber, d.discCount);
        return d;
    }

    // Decodes to the end, calling `onFrame` for every frame; damaged packets
    // are skipped as a player skips them. false when nothing could be
    // decoded, a frame consumer failed or the progress callback said stop.
    bool run(const std::function<bool(const AVFrame*, std::string&)>& onFrame,
             const MediaCodec::Progress& progress, std::string& why) {
        PacketPtr packet(av_packet_alloc());
        FramePtr frame(av_frame_alloc());
        if (!packet || !frame) {
            why = "out of memory";
            return false;
        }
        int32_t reported = -1;
        int64_t frames = 0;
        bool draining = false;
        while (true) {
            int rc = 0;
            if (!draining) {
                rc = av_read_frame(format_.get(), packet.get());
                if (rc == AVERROR_EOF || rc == AVERROR(EIO) || (rc < 0 && frames > 0)) {
                    draining = true;
                    avcodec_send_packet(decoder_.get(), nullptr);
                } else if (rc < 0) {
                    why = "cannot read " + path_ + " (" + averr(rc) + ")";
                    return false;
                } else {
                    if (packet->stream_index == stream_) {
                        const int64_t pts =
                            packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
                        if (pts != AV_NOPTS_VALUE)
                            position_ = pts * av_q2d(format_->streams[stream_]->time_base);
                        avcodec_send_packet(decoder_.get(), packet.get());  // bad ones skipped
                    }
                    av_packet_unref(packet.get());
                }
            }
            while ((rc = avcodec_receive_frame(decoder_.get(), frame.get())) >= 0) {
                ++frames;
                const bool ok = onFrame(frame.get(), why);
                av_frame_unref(frame.get());
                if (!ok)
                    return false;
            }
            if (rc == AVERROR_EOF)
                break;
            if (rc != AVERROR(EAGAIN) && rc < 0 && draining)
                break;
            if (progress) {
                const int32_t percent = percentDone();
                if (percent != reported) {
                    reported = percent;
                    if (!progress(percent, kProgressMaximum)) {
                        why = "cancelled";
                        return false;
                    }
                }
            }
        }
        if (frames == 0) {
            why = "no audio could be decoded from " + path_;
            return false;
        }
        return true;
    }

  private:
    int32_t percentDone() const {
        double fraction = 0.0;
        if (durationSeconds_ > 0.0) {
            fraction = position_ / durationSeconds_;
        } else if (fileBytes_ > 0 && format_->pb != nullptr) {
            fraction =
                static_cast<double>(avio_tell(format_->pb)) / static_cast<double>(fileBytes_);
        }
        fraction = std::clamp(fraction, 0.0, 0.99);
        return static_cast<int32_t>(fraction * kProgressMaximum);
    }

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
class Converter {
  public:
    Converter(AVSampleFormat format, int rate, const AVChannelLayout& layout)
        : format_(format), rate_(rate) {
        av_channel_layout_copy(&layout_, &layout);
    }
    ~Converter() { av_channel_layout_uninit(&layout_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts `frame` into `out` (planes of `format`), giving the frame count.
    bool convert(const AVFrame* frame, int& produced, std::string& why) {
        if (!setUp(frame, why))
            return false;
        const int room = static_cast<int>(swr_get_out_samples(swr_.get(), frame->nb_samples));
        if (!reserve(room, why))
            return false;
        produced =
            swr_convert(swr_.get(), planes_.data(), room,
                        const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
        if (produced < 0) {
            why = "cannot convert the audio (" + averr(produced) + ")";
            return false;
        }
        return true;
    }
    // What the resampler still holds at the end.
    bool flush(int& produced, std::string& why) {
        produced = 0;
        if (!swr_)
            return true;
        const int room = static_cast<int>(swr_get_out_samples(swr_.get(), 0)) + 64;
        if (!reserve(room, why))
            return false;
        produced = swr_convert(swr_.get(), planes_.data(), room, nullptr, 0);
        if (produced < 0) {
            why = "cannot convert the audio (" + averr(produced) + ")";
            return false;
        }
        return true;
    }
    uint8_t** planes() { return planes_.data(); }

  private:
    bool setUp(const AVFrame* frame, std::string& why) {
        const int rc = updateResampler(swr_, input_, frame, layout_, format_, rate_);
        if (rc < 0) {
            why = "cannot set up the sample conversion (" + averr(rc) + ")";
            return false;
        }
        return true;
    }
    bool reserve(int samples, std::string& why) {
        if (samples <= capacity_)
            return true;
        buffer_.reset();
        planes_.assign(static_cast<size_t>(std::max(layout_.nb_channels, 1)), nullptr);
        int linesize = 0;
        const int rc =
            av_samples_alloc(planes_.data(), &linesize, layout_.nb_channels, samples, format_, 0);
        if (rc < 0) {
            why = "out of memory";
            capacity_ = 0;
            return false;
        }
        buffer_.reset(planes_[0]);  // one block holds every plane
        capacity_ = samples;
        return true;
    }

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

AVChannelLayout outputLayout(int channels) {
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, channels > 2 ? 2 : channels);
    return layout;
}

void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f != nullptr)
            std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool decodeToWav(Source& source, const std::string& output, const MediaCodec::Progress& progress,
                 std::string& why) {
    const int channels = std::min(source.channels(), 2);
    const int rate = source.sampleRate();
    AVChannelLayout layout = outputLayout(channels);
    Converter converter(AV_SAMPLE_FMT_S16, rate, layout);
    av_channel_layout_uninit(&layout);
    File out(std::fopen(output.c_str(), "wb"));
    if (!out) {
        why = "cannot write " + output + ": " + std::strerror(errno);
        return false;
    }
    std::setvbuf(out.get(), nullptr, _IOFBF, 1 << 16);
    uint8_t header[44] = {};
    if (std::fwrite(header, 1, sizeof header, out.get()) != sizeof header) {
        why = "write error";
        return false;
    }
    const size_t frameBytes = static_cast<size_t>(channels) * 2;
    uint64_t dataBytes = 0;
    auto write = [&](int produced, std::string& error) {
        const size_t bytes = static_cast<size_t>(produced) * frameBytes;
        if (bytes == 0)
            return true;
        if (dataBytes + bytes > 0xffffffffu - 36) {
            error = "the decoded audio is too long for a WAV file";
            return false;
        }
        if (std::fwrite(converter.planes()[0], 1, bytes, out.get()) != bytes) {
            error = std::string("write error: ") + std::strerror(errno);
            return false;
        }
        dataBytes += bytes;
        return true;
    };
    bool ok = source.run(
        [&](const AVFrame* frame, std::string& error) {
            int produced = 0;
            return converter.convert(frame, produced, error) && write(produced, error);
        },
        progress, why);
    int produced = 0;
    ok = ok && converter.flush(produced, why) && write(produced, why);
    if (ok) {
        std::memcpy(header, "RIFF", 4);
        put32(header + 4, static_cast<uint32_t>(36 + dataBytes));
        std::memcpy(header + 8, "WAVEfmt ", 8);
        put32(header + 16, 16);
        put16(header + 20, 1);
        put16(header + 22, static_cast<uint16_t>(channels));
        put32(header + 24, static_cast<uint32_t>(rate));
        put32(header + 28, static_cast<uint32_t>(rate * frameBytes));
        put16(header + 32, static_cast<uint16_t>(frameBytes));
        put16(header + 34, 16);
        std::memcpy(header + 36, "data", 4);
        put32(header + 40, static_cast<uint32_t>(dataBytes));
        if (std::fseek(out.get(), 0, SEEK_SET) != 0 ||
            std::fwrite(header, 1, sizeof header, out.get()) != sizeof header ||
            std::fflush(out.get()) != 0) {
            why = std::string("write error: ") + std::strerror(errno);
            ok = false;
        }
    }
    if (std::fclose(out.release()) != 0 && ok) {
        why = std::string("write error: ") + std::strerror(errno);
        ok = false;
    }
    return ok;
}

// A rate the encoder takes, at most `maxRate`: the source's when it can,
// else 48000 for the 48 kHz family and 44100 for the rest.
int encoderRate(const AVCodec* codec, int sourceRate, int maxRate) {
    const int fallback = sourceRate % 48000 == 0 ? 48000 : 44100;
    if (sourceRate > maxRate)
        return fallback;
    const int* rates = codec->supported_samplerates;
    if (rates == nullptr)
        return sourceRate;
    for (const int* r = rates; *r != 0; ++r)
        if (*r == sourceRate)
            return sourceRate;
    return fallback;
}

AVSampleFormat encoderFormat(const AVCodec* codec, AVSampleFormat source) {
    const AVSampleFormat* formats = codec->sample_fmts;
    if (formats == nullptr)
        return source;
    const AVSampleFormat planar = av_get_planar_sample_fmt(source);
    for (const AVSampleFormat* f = formats; *f != AV_SAMPLE_FMT_NONE; ++f)
        if (*f == planar)
            return planar;
    for (const AVSampleFormat* f = formats; *f != AV_SAMPLE_FMT_NONE; ++f)
        if (*f == AV_SAMPLE_FMT_FLTP)
            return AV_SAMPLE_FMT_FLTP;
    return formats[0];
}

// Feeds decoded audio to an encoder in frames of the encoder's size and
// passes every packet on.
class EncoderFeed {
  public:
    using PacketSink = std::function<bool(AVPacket*, std::string&)>;

    bool open(const char* name, Source& source, int kbps, int maxRate, bool globalHeader,
              std::string& why) {
        const AVCodec* codec = avcodec_find_encoder_by_name(name);
        if (codec == nullptr) {
            why = std::string("FFmpeg has no ") + name + " encoder";
            return false;
        }
        encoder_.reset(avcodec_alloc_context3(codec));
        if (!encoder_) {
            why = "out of memory";
            return false;
        }
        AVCodecContext* c = encoder_.get();
        c->sample_rate = encoderRate(codec, source.sampleRate(), maxRate);
        c->sample_fmt = encoderFormat(codec, source.sampleFormat());
        AVChannelLayout layout = outputLayout(source.channels());
        av_channel_layout_copy(&c->ch_layout, &layout);
        av_channel_layout_uninit(&layout);
        c->bit_rate = int64_t{kbps} * 1000;
        c->time_base = AVRational{1, c->sample_rate};
        c->thread_count = 1;
        if (globalHeader)
            c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        const int rc = avcodec_open2(c, codec, nullptr);
        if (rc < 0) {
            why = std::string("cannot open the ") + name + " encoder (" + averr(rc) + ")";
            return false;
        }
        frameSize_ = c->frame_size > 0 ? c->frame_size : 1152;
        converter_ = std::make_unique<Converter>(c->sample_fmt, c->sample_rate, c->ch_layout);
        fifo_.reset(av_audio_fifo_alloc(c->sample_fmt, c->ch_layout.nb_channels, frameSize_ * 4));
        frame_.reset(av_frame_alloc());
        packet_.reset(av_packet_alloc());
        if (!fifo_ || !frame_ || !packet_) {
            why = "out of memory";
            return false;
        }
        return true;
    }

    AVCodecContext* encoder() { return encoder_.get(); }
    int64_t samplesIn() const { return samplesIn_; }

    bool push(const AVFrame* decoded, const PacketSink& sink, std::string& why) {
        int produced = 0;
        if (!converter_->convert(decoded, produced, why))
            return false;
        return queue(produced, why) && drain(false, sink, why);
    }

    bool finish(const PacketSink& sink, std::string& why) {
        int produced = 0;
        if (!converter_->flush(produced, why) || !queue(produced, why) || !drain(true, sink, why))
            return false;
        const int rc = avcodec_send_frame(encoder_.get(), nullptr);
        if (rc < 0) {
            why = "cannot finish the encoder (" + averr(rc) + ")";
            return false;
        }
        return receive(sink, why);
    }

  private:
    bool queue(int produced, std::string& why) {
        if (produced <= 0)
            return true;
        if (av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(converter_->planes()),
                                produced) < produced) {
            why = "out of memory";
            return false;
        }
        return true;
    }

    bool drain(bool all, const PacketSink& sink, std::string& why) {
        while (av_audio_fifo_size(fifo_.get()) >= frameSize_ ||
               (all && av_audio_fifo_size(fifo_.get()) > 0)) {
            const int n = std::min(frameSize_, av_audio_fifo_size(fifo_.get()));
            av_frame_unref(frame_.get());
            frame_->nb_samples = n;
            frame_->format = encoder_->sample_fmt;
            frame_->sample_rate = encoder_->sample_rate;
            av_channel_layout_copy(&frame_->ch_layout, &encoder_->ch_layout);
            if (av_frame_get_buffer(frame_.get(), 0) < 0 ||
                av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(frame_->data), n) < n) {
                why = "out of memory";
                return false;
            }
            frame_->pts = samplesIn_;
            samplesIn_ += n;
            const int rc = avcodec_send_frame(encoder_.get(), frame_.get());
            if (rc < 0) {
                why = "encoding failed (" + averr(rc) + ")";
                return false;
            }
            if (!receive(sink, why))
                return false;
        }
        return true;
    }

    bool receive(const PacketSink& sink, std::string& why) {
        int rc;
        while ((rc = avcodec_receive_packet(encoder_.get(), packet_.get())) >= 0) {
            const bool ok = sink(packet_.get(), why);
            av_packet_unref(packet_.get());
            if (!ok)
                return false;
        }
        if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF) {
            why = "encoding failed (" + averr(rc) + ")";
            return false;
        }
        return true;
    }

    CodecPtr encoder_;
    std::unique_ptr<Converter> converter_;
    FifoPtr fifo_;
    FramePtr frame_;
    PacketPtr packet_;
    int frameSize_ = 1024;
    int64_t samplesIn_ = 0;
};

std::vector<Mp4MetadataItem> mp4Items(const EncodeDetails& d, const std::string& encoderText) {
    std::vector<Mp4MetadataItem> items;
    auto text = [&](const char* type, const std::string& value) {
        if (!value.empty())
            items.push_back({type, value, 0, 0});
    };
    text("\xa9nam", d.name.empty() ? std::string("Untitled") : d.name);
    text(
        "\xa9"
        "ART",
        d.artist);
    text(
        "\xa9"
        "alb",
        d.album);
    text("aART", d.albumArtist);
    text("\xa9wrt", d.composer);
    text("\xa9gen", d.genre);
    text(
        "\xa9"
        "day",
        d.year);
    if (d.trackNumber > 0)
        items.push_back({"trkn", "", static_cast<uint16_t>(std::min(d.trackNumber, 65535)),
                         static_cast<uint16_t>(std::clamp(d.trackCount, 0, 65535))});
    if (d.discNumber > 0)
        items.push_back({"disk", "", static_cast<uint16_t>(std::min(d.discNumber, 65535)),
                         static_cast<uint16_t>(std::clamp(d.discCount, 0, 65535))});
    text("\xa9too", encoderText);
    return items;
}

bool encodeAac(Source& source, const std::string& output, int kbps, const EncodeDetails& details,
               const MediaCodec::Progress& progress, std::string& why) {
    EncoderFeed feed;
    // The MP4 sample entry holds rates up to 65535; players write AAC at
    // 48 kHz at most.
    if (!feed.open("aac", source, kbps, 48000, true, why))
        return false;
    AVCodecContext* enc = feed.encoder();
    const uint32_t rate = static_cast<uint32_t>(enc->sample_rate);
    const uint16_t channels = static_cast<uint16_t>(enc->ch_layout.nb_channels);
    // Constant bit rate: every frame is filled up to the running total the
    // bit rate allows (at most 6144 bits per channel and frame).
    const uint64_t bitRate =
        std::min<uint64_t>(static_cast<uint64_t>(enc->bit_rate), 6144ull * channels * rate / 1024);
    const double seconds = source.durationSeconds();
    const uint64_t expectedFrames =
        seconds > 0 ? static_cast<uint64_t>(seconds * rate / 1024.0) + 4 : 0;

    Mp4Writer writer;
    if (!writer.open(output, expectedFrames, why))
        return false;
    std::vector<uint8_t> frame;
    uint64_t bytesWritten = 0;
    uint64_t mediaEnd = 0;
    const auto sink = [&](AVPacket* packet, std::string& error) {
        const uint32_t duration =
            packet->duration > 0 ? static_cast<uint32_t>(packet->duration) : 1024;
        mediaEnd += duration;
        const uint64_t allowed = (bitRate * mediaEnd + 4ull * rate) / (8ull * rate);
        frame.assign(packet->data, packet->data + packet->size);
        if (allowed > bytesWritten + frame.size() &&
            !aacPadFrame(frame, static_cast<size_t>(allowed - bytesWritten))) {
            error = "the AAC encoder wrote a frame without an end element";
            return false;
        }
        bytesWritten += frame.size();
        return writer.writeFrame(frame.data(), frame.size(), duration, error);
    };
    const bool ok =
        source.run([&](const AVFrame* f, std::string& error) { return feed.push(f, sink, error); },
                   progress, why) &&
        feed.finish(sink, why);
    if (!ok) {
        writer.abandon();
        return false;
    }
    Mp4AudioTrack track;
    track.sampleRate = rate;
    track.channels = channels;
    track.decoderConfig.assign(enc->extradata, enc->extradata + enc->extradata_size);
    track.averageBitRate = static_cast<uint32_t>(bitRate);
    track.maximumBitRate = static_cast<uint32_t>(bitRate);
    track.priming = static_cast<uint32_t>(std::max(enc->initial_padding, 0));
    track.presentedSamples = static_cast<uint64_t>(feed.samplesIn());
    return writer.finish(track, mp4Items(details, ffmpegCodecEncoderText("AAC", kbps)), why);
}

bool encodeMp3(Source& source, const std::string& output, int kbps, const EncodeDetails& details,
               const MediaCodec::Progress& progress, std::string& why) {
    EncoderFeed feed;
    if (!feed.open("libmp3lame", source, kbps, 48000, false, why))
        return false;
    AVCodecContext* enc = feed.encoder();
    AVFormatContext* raw = nullptr;
    int rc = avformat_alloc_output_context2(&raw, nullptr, "mp3", output.c_str());
    if (rc < 0 || raw == nullptr) {
        why = "FFmpeg has no MP3 writer (" + averr(rc) + ")";
        return false;
    }
    struct OutputCloser {
        void operator()(AVFormatContext* f) const {
            if (f->pb != nullptr)
                avio_closep(&f->pb);
            avformat_free_context(f);
        }
    };
    std::unique_ptr<AVFormatContext, OutputCloser> out(raw);
    AVStream* stream = avformat_new_stream(raw, nullptr);
    if (stream == nullptr || avcodec_parameters_from_context(stream->codecpar, enc) < 0) {
        why = "out of memory";
        return false;
    }
    stream->time_base = enc->time_base;
    rc = avio_open(&raw->pb, output.c_str(), AVIO_FLAG_WRITE);
    if (rc < 0) {
        why = "cannot write " + output + " (" + averr(rc) + ")";
        return false;
    }
    av_opt_set_int(raw->priv_data, "id3v2_version", 3, 0);
    av_opt_set_int(raw->priv_data, "write_xing", 1, 0);
    raw->metadata_header_padding = 2048;
    auto set = [&](const char* key, const std::string& value) {
        if (!value.empty())
            av_dict_set(&raw->metadata, key, value.c_str(), 0);
    };
    set("title", details.name.empty() ? std::string("Untitled") : details.name);
    set("artist", details.artist);
    set("album", details.album);
    set("album_artist", details.albumArtist);
    set("composer", details.composer);
    set("genre", details.genre);
    set("date", details.year);
    auto pair = [](int number, int count) {
        if (number <= 0)
            return std::string();
        return count > 0 ? std::to_string(number) + "/" + std::to_string(count)
                         : std::to_string(number);
    };
    set("track", pair(details.trackNumber, details.trackCount));
    set("disc", pair(details.discNumber, details.discCount));
    rc = avformat_init_output(raw, nullptr);
    if (rc >= 0) {
        // Our own name in TSSE in place of the library's.
        av_dict_set(&raw->metadata, "encoder", ffmpegCodecEncoderText("MP3", kbps).c_str(), 0);
        rc = avformat_write_header(raw, nullptr);
    }
    if (rc < 0) {
        why = "cannot start the MP3 file (" + averr(rc) + ")";
        return false;
    }
    const auto sink = [&](AVPacket* packet, std::string& error) {
        packet->stream_index = stream->index;
        av_packet_rescale_ts(packet, enc->time_base, stream->time_base);
        const int r = av_write_frame(raw, packet);
        if (r < 0) {
            error = "write error (" + averr(r) + ")";
            return false;
        }
        return true;
    };
    bool ok =
        source.run([&](const AVFrame* f, std::string& error) { return feed.push(f, sink, error); },
                   progress, why) &&
        feed.finish(sink, why);
    if (ok) {
        rc = av_write_trailer(raw);
        if (rc < 0) {
            why = "cannot finish the MP3 file (" + averr(rc) + ")";
            ok = false;
        }
    }
    if (raw->pb != nullptr) {
        avio_flush(raw->pb);
        if (raw->pb->error < 0 && ok) {
            why = "write error (" + averr(raw->pb->error) + ")";
            ok = false;
        }
    }
    return ok;
}

int clampKbps(int kbps, int fallback) {
    if (kbps <= 0)
        return fallback;
    return std::clamp(kbps, 32, 320);
}

}  // namespace

std::string ffmpegCodecEncoderText(const std::string& format, int kbps) {
    return "iZEL Media Host " + format + " " + std::to_string(kbps) + " kbps";
}

bool aacPadFrame(std::vector<uint8_t>& frame, size_t target) {
    if (target < frame.size())
        return false;
    if (target == frame.size())
        return true;
    // The END element (111) holds the last set bit; only zero bits follow.
    size_t last = frame.size();
    while (last > 0 && frame[last - 1] == 0)
        --last;
    if (last == 0)
        return false;
    const uint8_t byte = frame[last - 1];
    int low = 0;
    while (((byte >> low) & 1) == 0)
        ++low;
    const uint64_t lastBit = (last - 1) * 8 + static_cast<uint64_t>(7 - low);
    if (lastBit < 2)
        return false;
    const uint64_t endStart = lastBit - 2;
    auto bitAt = [&](uint64_t i) { return (frame[i / 8] >> (7 - i % 8)) & 1; };
    if (bitAt(endStart) != 1 || bitAt(endStart + 1) != 1)
        return false;

    std::vector<uint8_t> out(frame.begin(), frame.begin() + static_cast<long>(endStart / 8));
    out.reserve(target);
    uint32_t acc = 0;
    int accBits = 0;
    auto put = [&](uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            acc = (acc << 1) | ((value >> i) & 1);
            if (++accBits == 8) {
                out.push_back(static_cast<uint8_t>(acc));
                acc = 0;
                accBits = 0;
            }
        }
    };
    for (uint64_t i = endStart / 8 * 8; i < endStart; ++i)
        put(bitAt(i), 1);
    // Bits free for fill elements in front of the END element.
    uint64_t room = target * 8 - endStart - 3;
    while (room >= 8) {
        uint32_t count;  // payload bytes
        uint64_t bits;
        if (room >= 15 + 8 * 269) {
            count = 269;
        } else if (room >= 15 + 8 * 15) {
            count = static_cast<uint32_t>((room - 15) / 8);
        } else {
            count = static_cast<uint32_t>(std::min<uint64_t>(14, (room - 7) / 8));
        }
        put(6, 3);  // ID_FIL
        if (count < 15) {
            put(count, 4);
            bits = 7 + 8ull * count;
        } else {
            put(15, 4);
            put(count - 14, 8);
            bits = 15 + 8ull * count;
        }
        if (count > 0) {
            put(0, 8);  // extension type EXT_FILL, fill nibble
            for (uint32_t i = 1; i < count; ++i)
                put(0xa5, 8);
        }
        room -= bits;
    }
    put(7, 3);  // ID_END
    if (accBits > 0)
        put(0, 8 - accBits);
    if (out.size() != target)
        return false;
    frame.swap(out);
    return true;
}

FfmpegCodec::FfmpegCodec(int aacKbps, int mp3Kbps)
    : aacKbps_(clampKbps(aacKbps, 256)), mp3Kbps_(clampKbps(mp3Kbps, 160)) {
    av_log_set_level(AV_LOG_QUIET);
}

int FfmpegCodec::encoderCount() const {
    return 3;
}

std::string FfmpegCodec::encoderName(int i) const {
    static const char* names[] = {"AAC Encoder", "MP3 Encoder", "WAV Encoder"};
    return (i >= 0 && i < 3) ? names[i] : "";
}

std::string FfmpegCodec::encoderFormat(int i) const {
    static const char* formats[] = {"AAC", "MP3", "WAV"};
    return (i >= 0 && i < 3) ? formats[i] : "";
}

std::string FfmpegCodec::encoderExtension(int i) const {
    static const char* extensions[] = {"m4a", "mp3", "wav"};
    return (i >= 0 && i < 3) ? extensions[i] : "";
}

bool FfmpegCodec::probe(const std::string& path, MediaProbe& out, std::string& why) {
    FormatPtr format;
    int stream = -1;
    if (!openAudio(path, format, stream, why))
        return false;
    const AVStream* st = format->streams[stream];
    out = MediaProbe{};
    int64_t micros = format->duration;
    if (micros <= 0 && st->duration > 0)
        micros = av_rescale_q(st->duration, st->time_base, AVRational{1, AV_TIME_BASE});
    out.durationMs = static_cast<int32_t>(std::clamp<int64_t>(micros / 1000, 0, INT32_MAX));
    int64_t bits = st->codecpar->bit_rate > 0 ? st->codecpar->bit_rate : format->bit_rate;
    // An MP4's own declaration is what a player shows.
    const int64_t declared =
        std::strstr(format->iformat->name, "mp4") != nullptr ? mp4DeclaredAudioBitRate(path) : 0;
    if (declared > 0)
        bits = declared;
    if (bits <= 0 && st->codecpar->bits_per_coded_sample > 0)
        bits = int64_t{st->codecpar->sample_rate} * st->codecpar->ch_layout.nb_channels *
               st->codecpar->bits_per_coded_sample;
    out.bitRate = static_cast<int32_t>(std::clamp<int64_t>((bits + 500) / 1000, 0, INT32_MAX));
    out.sampleRate = st->codecpar->sample_rate;
    out.channels = st->codecpar->ch_layout.nb_channels;
    out.size = fileSize(path);
    out.name = tagValue(format.get(), stream, "title");
    out.artist = tagValue(format.get(), stream, "artist");
    out.album = tagValue(format.get(), stream, "album");
    out.genre = tagValue(format.get(), stream, "genre");
    return true;
}

bool FfmpegCodec::convert(const std::string& input, const std::string& output,
                          const std::string& encoderName, const Progress& progress,
                          std::string& why) {
    return convertWithDetails(input, output, encoderName, EncodeDetails{}, progress, why);
}

bool FfmpegCodec::convertWithDetails(const std::string& input, const std::string& output,
                                     const std::string& encoderName, const EncodeDetails& details,
                                     const Progress& progress, std::string& why) {
    if (encoderName != "WAV Encoder" && encoderName != "AAC Encoder" &&
        encoderName != "MP3 Encoder") {
        why = "no encoder named \"" + encoderName + "\"";
        return false;
    }
    std::string extension = input.substr(std::min(input.size(), input.find_last_of('.') + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (input.find_last_of('.') != std::string::npos && extension == "m4p") {
        why = "protected song: it cannot be converted: " + input;
        return false;
    }
    Source source;
    if (!source.open(input, why))
        return false;
    EncodeDetails written = details;
    if (written.name.empty() && written.artist.empty() && written.album.empty())
        written = source.details();
    bool ok = false;
    if (encoderName == "WAV Encoder")
        ok = decodeToWav(source, output, progress, why);
    else if (encoderName == "AAC Encoder")
        ok = encodeAac(source, output, aacKbps_, written, progress, why);
    else
        ok = encodeMp3(source, output, mp3Kbps_, written, progress, why);
    if (!ok) {
        std::remove(output.c_str());
        return false;
    }
    if (progress)
        progress(kProgressMaximum, kProgressMaximum);
    return true;
}

std::shared_ptr<MediaCodec> makeFfmpegCodec(int aacKbps, int mp3Kbps) {
    return std::make_shared<FfmpegCodec>(aacKbps, mp3Kbps);
}
