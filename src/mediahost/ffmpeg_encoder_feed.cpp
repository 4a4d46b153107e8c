/*
 * Opens an FFmpeg encoder matched to a decoded source and feeds it. Each decoded frame is
 * converted to the encoder's sample format, rate and layout, queued in a FIFO and cut into frames
 * of the encoder's size, and every packet the encoder returns goes to a caller-given sink. open
 * must succeed before push is called, and finish comes last: it drains the converter, then the
 * FIFO, then the encoder. encodeAll ties these steps to a source's decoding loop, and the
 * segmented encoder drives them one segment at a time.
 */
#include "mediahost/ffmpeg_encoder_feed.h"

#include <algorithm>

namespace mediahost {
namespace {

// A rate the encoder takes, at most `maxRate`: the source's when it can,
// else 48000 for the 48 kHz family and 44100 for the rest.
int encoderRate(const AVCodec* codec, int sourceRate, int maxRate) {
    // For example, with maxRate 48000, 96000 falls back to 48000 (96000 % 48000 == 0) and 88200 to
    // 44100. A supported 22050 is kept, while an unsupported 32000 becomes 44100.
    const int fallback = sourceRate % 48000 == 0 ? 48000 : 44100;
    if (sourceRate > maxRate)
        return fallback;
    // A null list means the encoder takes any rate.
    const int* rates = codec->supported_samplerates;
    if (rates == nullptr)
        return sourceRate;
    for (const int* r = rates; *r != 0; ++r)
        if (*r == sourceRate)
            return sourceRate;
    return fallback;
}

// Prefers the planar form of the source's format (S16 gives S16P), then float planar, then the
// first format the encoder lists. A null list keeps the source's format.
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

}  // namespace

bool EncoderFeed::open(const char* name, FfmpegSource& source, int kbps, int maxRate,
                       bool globalHeader, std::string& why) {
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
    // kbps becomes bits per second. The time base of one over the sample rate makes every pts a
    // count of samples.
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
    // An encoder with no fixed frame size reports 0; frames of 1152 samples are used then.
    frameSize_ = c->frame_size > 0 ? c->frame_size : 1152;
    converter_ = std::make_unique<SampleConverter>(c->sample_fmt, c->sample_rate, c->ch_layout);
    // Starts with room for four frames; av_audio_fifo_write grows the FIFO as needed.
    fifo_.reset(av_audio_fifo_alloc(c->sample_fmt, c->ch_layout.nb_channels, frameSize_ * 4));
    frame_.reset(av_frame_alloc());
    packet_.reset(av_packet_alloc());
    if (!fifo_ || !frame_ || !packet_) {
        why = "out of memory";
        return false;
    }
    return true;
}

bool EncoderFeed::push(const AVFrame* decoded, const PacketSink& sink, std::string& why) {
    int produced = 0;
    if (!converter_->convert(decoded, produced, why))
        return false;
    // Only whole frames leave the FIFO here; a partial remainder waits for the next push or for
    // finish.
    return queue(produced, why) && drain(false, sink, why);
}

bool EncoderFeed::finish(const PacketSink& sink, std::string& why) {
    int produced = 0;
    // The order matters. The converter's held-back samples are flushed and queued, then the FIFO
    // is emptied including a short last frame. Only then does the null frame put the encoder into
    // draining mode, after which it accepts no more samples.
    if (!converter_->flush(produced, why) || !queue(produced, why) || !drain(true, sink, why))
        return false;
    const int rc = avcodec_send_frame(encoder_.get(), nullptr);
    if (rc < 0) {
        why = "cannot finish the encoder (" + averr(rc) + ")";
        return false;
    }
    return receive(sink, why);
}

bool EncoderFeed::queue(int produced, std::string& why) {
    if (produced <= 0)
        return true;
    if (av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(converter_->planes()), produced) <
        produced) {
        why = "out of memory";
        return false;
    }
    return true;
}

bool EncoderFeed::drain(bool all, const PacketSink& sink, std::string& why) {
    // For example, with frameSize_ 1152 and 2500 samples queued, two frames are sent and 196
    // samples stay. With `all` set, a third frame of 196 samples follows.
    while (av_audio_fifo_size(fifo_.get()) >= frameSize_ ||
           (all && av_audio_fifo_size(fifo_.get()) > 0)) {
        const int n = std::min(frameSize_, av_audio_fifo_size(fifo_.get()));
        // av_frame_unref drops the previous buffer, which the encoder may still reference, and
        // av_frame_get_buffer then allocates a fresh one.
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
        // pts counts samples from the start: frames of 1152 get pts 0, 1152, 2304 and so on.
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

bool EncoderFeed::receive(const PacketSink& sink, std::string& why) {
    int rc;
    // Pulls every packet ready now. Each packet is unreferenced before a sink failure stops the
    // loop.
    while ((rc = avcodec_receive_packet(encoder_.get(), packet_.get())) >= 0) {
        const bool ok = sink(packet_.get(), why);
        av_packet_unref(packet_.get());
        if (!ok)
            return false;
    }
    // EAGAIN means the encoder wants more input and EOF that it is fully drained; both end the
    // loop normally.
    if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF) {
        why = "encoding failed (" + averr(rc) + ")";
        return false;
    }
    return true;
}

bool encodeAll(FfmpegSource& source, EncoderFeed& feed, const EncoderFeed::PacketSink& sink,
               const MediaCodec::Progress& progress, std::string& why) {
    // finish runs only when decoding succeeded, so a failed or cancelled run leaves the encoder
    // undrained.
    return source.run(
               [&](const AVFrame* f, std::string& error) { return feed.push(f, sink, error); },
               progress, why) &&
           feed.finish(sink, why);
}

}  // namespace mediahost
