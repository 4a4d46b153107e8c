/*
 * Reads one audio stream of a media file through FFmpeg, hands on its decoded frames, and converts
 * those frames to one fixed sample format, rate and layout. FfmpegSource::open must succeed before
 * any other method, because it fills the demuxer and decoder that run, seekToSample, frameStart
 * and details all read. run loops between reading a packet and draining the decoder's ready
 * frames. It reports progress from the stream position or, when no duration is known, from the
 * file offset. SampleConverter keeps one resampler and one output block across calls, and convert
 * and flush leave their samples in planes() until the next call.
 */
#include "mediahost/ffmpeg_source.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/files.h"

namespace mediahost {
namespace {

// "3/12" or "3" into number and count.
void splitNumber(const std::string& text, int& number, int& count) {
    // atoi stops at the slash, so "3/12" gives 3 here and 12 from the text after the slash. "3"
    // gives a count of 0, and an empty or non-numeric text gives 0 for both.
    number = std::atoi(text.c_str());
    const size_t slash = text.find('/');
    count = slash == std::string::npos ? 0 : std::atoi(text.c_str() + slash + 1);
}

}  // namespace

std::string tagValue(const AVFormatContext* format, int streamIndex, const char* key) {
    // The container's tag wins over the stream's, and a negative streamIndex looks only at the
    // container.
    const AVDictionaryEntry* e = av_dict_get(format->metadata, key, nullptr, 0);
    if (e == nullptr && streamIndex >= 0)
        e = av_dict_get(format->streams[streamIndex]->metadata, key, nullptr, 0);
    return e != nullptr && e->value != nullptr ? e->value : "";
}

AVChannelLayout outputLayout(int channels) {
    AVChannelLayout layout{};
    // More than two channels fold to the default two-channel layout, so 6 channels give stereo.
    av_channel_layout_default(&layout, channels > 2 ? 2 : channels);
    return layout;
}

bool FfmpegSource::open(const std::string& path, std::string& why) {
    path_ = path;
    const AVCodec* found = nullptr;
    if (!openAudioStream(path, format_, stream_, found, why))
        return false;
    AVStream* st = format_->streams[stream_];
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    decoder_.reset(avcodec_alloc_context3(codec));
    if (!decoder_ || avcodec_parameters_to_context(decoder_.get(), st->codecpar) < 0) {
        why = "cannot set up the decoder";
        return false;
    }
    // Decoding stays on the calling thread. pkt_timebase gives the decoder the stream's time base
    // for the packet timestamps it carries over to frames.
    decoder_->thread_count = 1;
    decoder_->pkt_timebase = st->time_base;
    const int rc = avcodec_open2(decoder_.get(), codec, nullptr);
    if (rc < 0) {
        why = "cannot open the " + std::string(codec->name) + " decoder (" + averr(rc) + ")";
        return false;
    }
    // The demuxer drops packets of every other stream, but run still checks stream_index.
    for (int i = 0; i < static_cast<int>(format_->nb_streams); ++i)
        if (i != stream_)
            format_->streams[i]->discard = AVDISCARD_ALL;
    // The stream's own duration, in its time base, comes first, then the container's, in
    // AV_TIME_BASE units. With neither, durationSeconds_ stays 0 and percentDone falls back to the
    // file offset.
    if (st->duration > 0 && st->duration != AV_NOPTS_VALUE)
        durationSeconds_ = st->duration * av_q2d(st->time_base);
    else if (format_->duration > 0)
        durationSeconds_ = static_cast<double>(format_->duration) / AV_TIME_BASE;
    // This is -1 when the size cannot be had, and percentDone only uses a positive size.
    fileBytes_ = files::fileSize(path).value_or(-1);
    return true;
}

EncodeDetails FfmpegSource::details() const {
    EncodeDetails d;
    d.name = tagValue(format_.get(), stream_, "title");
    if (d.name.empty())
        d.name = files::stem(path_);
    d.artist = tagValue(format_.get(), stream_, "artist");
    d.album = tagValue(format_.get(), stream_, "album");
    d.albumArtist = tagValue(format_.get(), stream_, "album_artist");
    d.composer = tagValue(format_.get(), stream_, "composer");
    d.genre = tagValue(format_.get(), stream_, "genre");
    // Only the first four characters of the date are kept, so a text of the form YYYY-MM-DD gives
    // YYYY, and shorter texts stay whole.
    d.year = tagValue(format_.get(), stream_, "date").substr(0, 4);
    splitNumber(tagValue(format_.get(), stream_, "track"), d.trackNumber, d.trackCount);
    splitNumber(tagValue(format_.get(), stream_, "disc"), d.discNumber, d.discCount);
    return d;
}

bool FfmpegSource::run(const FrameSink& onFrame, const MediaCodec::Progress& progress,
                       std::string& why) {
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    if (!packet || !frame) {
        why = "out of memory";
        return false;
    }
    // Starting at -1 makes the first percentage always reported, 0 included.
    int32_t reported = -1;
    int64_t frames = 0;
    bool draining = false;
    while (true) {
        int rc = 0;
        if (!draining) {
            rc = av_read_frame(format_.get(), packet.get());
            // End of file, an I/O error, or any read error once at least one frame has come out
            // ends the reading. A null packet then puts the decoder into draining, so it gives up
            // the frames it still holds. A read error before any frame fails the run.
            if (rc == AVERROR_EOF || rc == AVERROR(EIO) || (rc < 0 && frames > 0)) {
                draining = true;
                avcodec_send_packet(decoder_.get(), nullptr);
            } else if (rc < 0) {
                why = "cannot read " + path_ + " (" + averr(rc) + ")";
                return false;
            } else {
                if (packet->stream_index == stream_) {
                    // The packet's pts, or else its dts, moves the position that progress is
                    // measured by. A packet with neither leaves position_ as it was.
                    const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
                    if (pts != AV_NOPTS_VALUE)
                        position_ = pts * av_q2d(format_->streams[stream_]->time_base);
                    avcodec_send_packet(decoder_.get(), packet.get());  // bad ones skipped
                }
                av_packet_unref(packet.get());
            }
        }
        // Every frame the decoder has ready is handed on before the next packet is read. The frame
        // is unreferenced after the sink returns, so a sink must copy whatever it keeps.
        while ((rc = avcodec_receive_frame(decoder_.get(), frame.get())) >= 0) {
            ++frames;
            const bool ok = onFrame(frame.get(), why);
            av_frame_unref(frame.get());
            if (!ok)
                return false;
        }
        // The decoder reports EOF only after draining has begun and every frame is out. Other
        // errors while draining also end the loop. Before draining, EAGAIN or an error simply
        // moves on to the next packet.
        if (rc == AVERROR_EOF)
            break;
        if (rc != AVERROR(EAGAIN) && rc < 0 && draining)
            break;
        // Progress is checked once per pass, and the callback is called only when the percentage
        // changes.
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
    // A file that opens but yields no frame at all counts as a failure, even when its stream
    // simply ended.
    if (frames == 0) {
        why = "no audio could be decoded from " + path_;
        return false;
    }
    return true;
}

bool FfmpegSource::sampleExact() const {
    // Only PCM codecs, whose descriptor name starts with "pcm_", qualify, and only on input that
    // seeks normally or that has no I/O context.
    const AVCodecDescriptor* codec = avcodec_descriptor_get(decoder_->codec_id);
    return codec != nullptr && std::string(codec->name).rfind("pcm_", 0) == 0 &&
           (format_->pb == nullptr || (format_->pb->seekable & AVIO_SEEKABLE_NORMAL) != 0);
}

bool FfmpegSource::seekToSample(int64_t sample, std::string& why) {
    const AVStream* st = format_->streams[stream_];
    const int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    // At 44.1 kHz, with time base 1/44100 and start 0, sample 44100 gives ts 44100.
    // AVSEEK_FLAG_BACKWARD lands at or before it, so the next frames may start before `sample`,
    // and frameStart tells where they do.
    const int64_t ts = start + av_rescale_q(sample, AVRational{1, sampleRate()}, st->time_base);
    const int rc = av_seek_frame(format_.get(), stream_, ts, AVSEEK_FLAG_BACKWARD);
    if (rc < 0) {
        why = "cannot seek in " + path_ + " (" + averr(rc) + ")";
        return false;
    }
    // The decoder's buffered frames and state from before the seek are dropped, so what follows
    // belongs to the new position.
    avcodec_flush_buffers(decoder_.get());
    return true;
}

int64_t FfmpegSource::frameStart(const AVFrame* frame) const {
    // best_effort_timestamp is preferred over pts. With time base 1/1000, start 0 and ts 1500 at
    // 48 kHz, the result is 72000.
    const int64_t ts =
        frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    if (ts == AV_NOPTS_VALUE)
        return -1;
    const AVStream* st = format_->streams[stream_];
    const int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    return av_rescale_q(ts - start, st->time_base, AVRational{1, sampleRate()});
}

int32_t FfmpegSource::percentDone() const {
    double fraction = 0.0;
    if (durationSeconds_ > 0.0) {
        fraction = position_ / durationSeconds_;
    } else if (fileBytes_ > 0 && format_->pb != nullptr) {
        fraction = static_cast<double>(avio_tell(format_->pb)) / static_cast<double>(fileBytes_);
    }
    // The fraction is capped at 0.99, so run reports at most 99. For example, 30 s of 120 s gives
    // 25.
    fraction = std::clamp(fraction, 0.0, 0.99);
    return static_cast<int32_t>(fraction * kProgressMaximum);
}

SampleConverter::SampleConverter(AVSampleFormat format, int rate, const AVChannelLayout& layout)
    : format_(format), rate_(rate) {
    av_channel_layout_copy(&layout_, &layout);
}

SampleConverter::~SampleConverter() {
    av_channel_layout_uninit(&layout_);
}

bool SampleConverter::convert(const AVFrame* frame, int& produced, std::string& why) {
    if (!setUp(frame, why))
        return false;
    // swr_get_out_samples bounds the output for nb_samples input frames plus whatever the
    // resampler still holds, so swr_convert never needs more room than reserve makes.
    const int room = static_cast<int>(swr_get_out_samples(swr_.get(), frame->nb_samples));
    if (!reserve(room, why))
        return false;
    // `produced` counts frames per channel and may be fewer than room.
    produced = swr_convert(swr_.get(), planes_.data(), room,
                           const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    if (produced < 0) {
        why = "cannot convert the audio (" + averr(produced) + ")";
        return false;
    }
    return true;
}

bool SampleConverter::flush(int& produced, std::string& why) {
    produced = 0;
    // With no frame converted yet there is no resampler and nothing to flush.
    if (!swr_)
        return true;
    // This allows 64 frames of slack over the estimate. A null input asks the resampler to give
    // out what it still buffers.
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

bool SampleConverter::setUp(const AVFrame* frame, std::string& why) {
    // A frame whose format, rate or layout differs from the last one gets a new resampler;
    // otherwise the current one is kept.
    const int rc = updateResampler(swr_, input_, frame, layout_, format_, rate_);
    if (rc < 0) {
        why = "cannot set up the sample conversion (" + averr(rc) + ")";
        return false;
    }
    return true;
}

bool SampleConverter::reserve(int samples, std::string& why) {
    // The block only grows, so a request that fits leaves planes_ and capacity_ as they are.
    if (samples <= capacity_)
        return true;
    // The old block is freed first, so earlier output in planes() is gone once the block grows.
    buffer_.reset();
    // There is one pointer per channel, and at least one. A packed format such as S16 uses only
    // the first.
    planes_.assign(static_cast<size_t>(std::max(layout_.nb_channels, 1)), nullptr);
    int linesize = 0;
    const int rc =
        av_samples_alloc(planes_.data(), &linesize, layout_.nb_channels, samples, format_, 0);
    if (rc < 0) {
        why = "out of memory";
        // Setting capacity_ to 0 makes the next call allocate again instead of relying on the
        // freed block.
        capacity_ = 0;
        return false;
    }
    buffer_.reset(planes_[0]);  // one block holds every plane
    capacity_ = samples;
    return true;
}

}  // namespace mediahost
