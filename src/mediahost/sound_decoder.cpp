/*
 * Turns one file's audio into 16-bit interleaved frames for a sound device's callback.
 * SoundDecoder drives FFmpeg through Impl: open() decodes a first frame and keeps it pending,
 * prepare() fixes the output and seeks, and next() decodes, resamples and drops everything before
 * the wanted position. SoundPipeline::open() prepares a decoder, prefills a ring and starts a
 * feeder thread running fill(), while pull() reads the ring on the callback's thread. The two
 * sides share written_ and read_, which are ever-growing frame counts whose difference is what the
 * ring holds.
 */
#include "mediahost/sound_decoder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include "mediahost/ffmpeg_support.h"

namespace mediahost {

struct SoundDecoder::Impl {
    ~Impl() { av_channel_layout_uninit(&outLayout); }

    // The next decoded frame into `frame`; false at the end of the stream.
    bool decodeFrame() {
        // Receives before reading, so frames the decoder already holds come out first. Each packet
        // read is handed over and released, so one call may read many packets before a frame
        // appears.
        while (true) {
            const int rc = avcodec_receive_frame(codec.get(), frame.get());
            if (rc >= 0)
                return true;
            // Once the flush packet has been sent, any answer other than a frame means the stream
            // is over.
            if (rc == AVERROR_EOF || draining)
                return false;
            // EAGAIN, or a damaged packet the decoder gave up on: feed it more.
            if (av_read_frame(format.get(), packet.get()) < 0) {
                // At the end of input, a null packet makes the decoder give up the frames it still
                // buffers.
                draining = true;
                avcodec_send_packet(codec.get(), nullptr);
                continue;
            }
            if (packet->stream_index == stream)
                avcodec_send_packet(codec.get(), packet.get());  // damaged ones are skipped
            av_packet_unref(packet.get());
        }
    }

    // (Re)builds the converter when the decoded format changes; what the old
    // one still holds goes to `out` first.
    bool setUp(const AVFrame* f, std::vector<int16_t>& out) {
        return updateResampler(swr, input, f, outLayout, AV_SAMPLE_FMT_S16, rate,
                               [&] { convert(nullptr, out); }) >= 0;
    }

    // Converts `f` (null: what the converter still holds) onto `out`,
    // leaving out what comes before the wanted position.
    void convert(const AVFrame* f, std::vector<int16_t>& out) {
        if (!swr)
            return;
        const int in = f != nullptr ? f->nb_samples : 0;
        // An upper bound for `in` new frames plus what the converter buffers, with 32 frames of
        // slack.
        const int room = swr_get_out_samples(swr.get(), in) + 32;
        const size_t old = out.size();
        out.resize(old + static_cast<size_t>(room) * channels);
        auto* dst = reinterpret_cast<uint8_t*>(out.data() + old);
        int got =
            swr_convert(swr.get(), &dst, room,
                        f != nullptr ? const_cast<const uint8_t**>(f->extended_data) : nullptr, in);
        got = std::max(got, 0);
        // Frames before `target` are cut from the front. With target 48000, outTime 47000 and got
        // 1152, it drops 1000, keeps 152 and leaves outTime at 48152.
        const int64_t drop = std::clamp<int64_t>(target - outTime, 0, got);
        outTime += got;
        int16_t* first = out.data() + old;
        if (drop > 0)
            std::memmove(first, first + drop * channels,
                         static_cast<size_t>(got - drop) * channels * sizeof(int16_t));
        out.resize(old + static_cast<size_t>(got - drop) * channels);
    }

    // Where the first frame after prepare() lies, in output frames.
    void placeFirst(const AVFrame* f) {
        placed = true;
        const int64_t pts = f->pts != AV_NOPTS_VALUE ? f->pts : f->best_effort_timestamp;
        // With no timestamp, a successful seek is taken to have landed on the target, so nothing
        // is dropped. Without a seek, decoding began at the top and everything before target is
        // dropped. Otherwise pts 90000 in a 1/90000 time base at 48000 Hz gives outTime 48000.
        if (target == 0)
            outTime = 0;  // from the top: nothing to leave out
        else if (pts == AV_NOPTS_VALUE)
            outTime = seeked ? target : 0;
        else
            outTime = std::llround((static_cast<double>(pts - startPts) * av_q2d(timeBase)) * rate);
    }

    std::string path;
    FormatPtr format;
    CodecPtr codec;
    SwrPtr swr;
    PacketPtr packet;
    FramePtr frame;
    int stream = -1;
    AVRational timeBase{1, 1};
    int64_t startPts = 0;  // the stream's start, in its time base
    bool pending = false;  // `frame` holds a decoded frame not yet converted
    // Set once the demuxer is out of packets and the flush packet has been sent. No more reads
    // happen after it.
    bool draining = false;
    bool done = false;
    int rate = 0;
    int channels = 0;
    AVChannelLayout outLayout{};
    ResamplerInput input;
    int64_t target = 0;   // the first output frame wanted, counted from the file's start
    int64_t outTime = 0;  // where the next converted frame lies
    bool placed = false;
    // prepare()'s seek succeeded, so decoding starts near the target rather than at the top.
    bool seeked = false;
};

SoundDecoder::SoundDecoder() : impl_(std::make_unique<Impl>()) {}
SoundDecoder::~SoundDecoder() = default;

bool SoundDecoder::open(const std::string& path, std::string& why) {
    // FFmpeg's own complaints about damaged files stay off the terminal; the
    // answer here says what went wrong.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    Impl& d = *impl_;
    d.path = path;
    const AVCodec* codec = nullptr;
    if (!openAudioStream(path, d.format, d.stream, codec, why))
        return false;
    AVFormatContext* raw = d.format.get();
    AVStream* s = raw->streams[d.stream];
    // Other streams are marked discarded so the demuxer may skip them, but decodeFrame() still
    // checks the stream index.
    for (unsigned i = 0; i < raw->nb_streams; ++i)
        if (static_cast<int>(i) != d.stream)
            raw->streams[i]->discard = AVDISCARD_ALL;
    d.timeBase = s->time_base;
    // Positions are measured from the stream's start time, so position 0 maps to its first sample
    // even when that time is not 0.
    d.startPts = s->start_time != AV_NOPTS_VALUE ? s->start_time : 0;
    d.codec.reset(avcodec_alloc_context3(codec));
    if (!d.codec || avcodec_parameters_to_context(d.codec.get(), s->codecpar) < 0) {
        why = "cannot set up the decoder";
        return false;
    }
    d.codec->thread_count = 1;
    d.codec->pkt_timebase = s->time_base;
    const int rc = avcodec_open2(d.codec.get(), codec, nullptr);
    if (rc < 0) {
        why = "cannot open the " + std::string(codec->name) + " decoder (" + averr(rc) + ")";
        return false;
    }
    d.packet.reset(av_packet_alloc());
    d.frame.reset(av_frame_alloc());
    if (!d.packet || !d.frame) {
        why = "out of memory";
        return false;
    }
    // Decoding a first frame proves the file holds audio and gives the real rate and layout.
    // pending keeps that frame for next().
    if (!d.decodeFrame() || d.frame->sample_rate <= 0 || d.frame->ch_layout.nb_channels <= 0) {
        why = "no audio could be decoded from " + path;
        return false;
    }
    d.pending = true;
    return true;
}

int SoundDecoder::fileRate() const {
    return impl_->frame->sample_rate > 0 ? impl_->frame->sample_rate : impl_->codec->sample_rate;
}

bool SoundDecoder::prepare(int rate, int channels, int64_t positionMs, std::string& why) {
    Impl& d = *impl_;
    if (rate < 1000 || rate > 768000) {
        why = "cannot play at " + std::to_string(rate) + " Hz";
        return false;
    }
    d.rate = rate;
    d.channels = std::clamp(channels, 1, 2);
    av_channel_layout_uninit(&d.outLayout);
    av_channel_layout_default(&d.outLayout, d.channels);
    positionMs = std::max<int64_t>(positionMs, 0);
    // The position in output frames: for example, 1500 ms at 44100 Hz gives 66150.
    d.target = positionMs * rate / 1000;
    if (positionMs > 0) {
        const int64_t ts = av_rescale_q(positionMs, AVRational{1, 1000}, d.timeBase) + d.startPts;
        // A backward seek lands at or before ts, and convert() cuts the overshoot. On success, the
        // decoder's buffers and the pending frame, both from before the seek, are dropped.
        if (av_seek_frame(d.format.get(), d.stream, ts, AVSEEK_FLAG_BACKWARD) >= 0) {
            avcodec_flush_buffers(d.codec.get());
            d.pending = false;
            d.seeked = true;
        }
        // Otherwise it decodes from where it is and leaves out up to the position.
    }
    return true;
}

bool SoundDecoder::next(std::vector<int16_t>& out) {
    Impl& d = *impl_;
    if (d.done)
        return false;
    const size_t before = out.size();
    // Loops until something is appended, since a frame can give nothing: all of it may lie before
    // the target.
    while (out.size() == before) {
        if (!d.pending && !d.decodeFrame()) {
            // The converter's remaining samples are flushed before the final false.
            d.convert(nullptr, out);
            d.done = true;
            return false;
        }
        d.pending = false;
        if (!d.placed)
            d.placeFirst(d.frame.get());
        if (d.setUp(d.frame.get(), out))
            d.convert(d.frame.get(), out);  // a frame that cannot be converted is skipped
        av_frame_unref(d.frame.get());
    }
    return true;
}

// The pipeline.

std::unique_ptr<SoundPipeline> SoundPipeline::open(const std::string& path, int64_t positionMs,
                                                   const std::function<int(int)>& rateFor,
                                                   int channels, int volumePercent,
                                                   std::string& why, size_t ringFrames) {
    auto decoder = std::make_unique<SoundDecoder>();
    if (!decoder->open(path, why))
        return nullptr;
    // An answer of zero or less from rateFor falls back to the file's own rate.
    int rate = rateFor ? rateFor(decoder->fileRate()) : decoder->fileRate();
    if (rate <= 0)
        rate = decoder->fileRate();
    channels = std::clamp(channels, 1, 2);
    positionMs = std::max<int64_t>(positionMs, 0);
    if (!decoder->prepare(rate, channels, positionMs, why))
        return nullptr;
    // The ring has at least 64 frames. The prefill is an eighth of it, 8192 frames for the default
    // 65536. If fill() answers false, the whole file is already in the ring, so no feeder starts
    // and ended_ is set at once.
    std::unique_ptr<SoundPipeline> p(new SoundPipeline(std::move(decoder), positionMs, rate,
                                                       channels, volumePercent,
                                                       std::max<size_t>(ringFrames, 64)));
    // Some sound ready before the device first asks.
    if (p->fill(p->ringFrames_ / 8))
        p->feeder_ = std::thread(&SoundPipeline::feed, p.get());
    else
        p->ended_.store(true, std::memory_order_release);
    return p;
}

SoundPipeline::SoundPipeline(std::unique_ptr<SoundDecoder> decoder, int64_t startMs, int rate,
                             int channels, int volumePercent, size_t ringFrames)
    : decoder_(std::move(decoder)),
      startMs_(startMs),
      rate_(rate),
      channels_(channels),
      ringFrames_(ringFrames),
      ring_(ringFrames * static_cast<size_t>(channels)),
      volume_(std::clamp(volumePercent, 0, 100)) {}

SoundPipeline::~SoundPipeline() {
    // The feeder is joined first, so it never touches members while they are being destroyed.
    stop();
}

void SoundPipeline::stop() {
    // The flag is polled by feed() and by fill()'s loop, so the join waits at most for one decode
    // step or one 5 ms sleep.
    stopping_.store(true, std::memory_order_relaxed);
    if (feeder_.joinable())
        feeder_.join();
}

void SoundPipeline::setVolume(int percent) {
    volume_.store(std::clamp(percent, 0, 100), std::memory_order_relaxed);
}

bool SoundPipeline::fill(size_t want) {
    const size_t ch = static_cast<size_t>(channels_);
    while (!stopping_.load(std::memory_order_relaxed)) {
        const uint64_t w = written_.load(std::memory_order_relaxed);
        // Loading read_ with acquire ensures the callback has finished reading the slots it freed
        // before they are overwritten.
        const size_t held = static_cast<size_t>(w - read_.load(std::memory_order_acquire));
        if (held >= want)
            return true;
        const size_t decodedFrames = decoded_.size() / ch;
        // When a decoded batch is used up, the next one is fetched. fill() answers false only
        // after the decoder's last batch is in the ring, so nothing is lost at the end.
        if (decodedUsed_ == decodedFrames) {
            decoded_.clear();
            decodedUsed_ = 0;
            if (decoderDone_)
                return false;
            if (!decoder_->next(decoded_))
                decoderDone_ = true;
            continue;
        }
        const size_t n = std::min(ringFrames_ - held, decodedFrames - decodedUsed_);
        const size_t at = static_cast<size_t>(w % ringFrames_);
        // The copy is split where the ring wraps. With 65536 frames, a write at 65000 with n 1000
        // puts 536 frames at the end and 464 at the front.
        const size_t first = std::min(n, ringFrames_ - at);
        const int16_t* from = decoded_.data() + decodedUsed_ * ch;
        std::memcpy(ring_.data() + at * ch, from, first * ch * sizeof(int16_t));
        std::memcpy(ring_.data(), from + first * ch, (n - first) * ch * sizeof(int16_t));
        decodedUsed_ += n;
        // The release store publishes the copied samples before the callback can see the new
        // count.
        written_.store(w + n, std::memory_order_release);
    }
    // Reached only when stopping. It answers true, so feed() leaves ended_ unset.
    return true;
}

void SoundPipeline::feed() {
    while (!stopping_.load(std::memory_order_relaxed)) {
        if (!fill(ringFrames_)) {
            ended_.store(true, std::memory_order_release);
            return;
        }
        // Full: a short wait while the device takes some (the ring holds far more).
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

size_t SoundPipeline::pull(int16_t* out, size_t frames) {
    const size_t ch = static_cast<size_t>(channels_);
    // The end flag first: once it is seen, every frame is in the ring.
    const bool ended = ended_.load(std::memory_order_acquire);
    const uint64_t r = read_.load(std::memory_order_relaxed);
    const uint64_t held = written_.load(std::memory_order_acquire) - r;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(held, frames));

    const int to = volume_.load(std::memory_order_relaxed);
    // rampFrom_ is touched only by the callback's thread, so a plain int is enough. The first pull
    // has no ramp.
    const int from = rampFrom_ < 0 ? to : rampFrom_;
    rampFrom_ = to;
    for (size_t i = 0; i < n; ++i) {
        const int16_t* in = ring_.data() + ((r + i) % ringFrames_) * ch;
        int16_t* o = out + i * ch;
        if (from == to) {
            for (size_t c = 0; c < ch; ++c)
                o[c] = static_cast<int16_t>(in[c] * to / 100);
        } else {
            // A change of volume ramps over this buffer rather than clicking.
            const double gain =
                (from + (to - from) * static_cast<double>(i + 1) / static_cast<double>(frames)) /
                100.0;
            // The gain moves linearly across all the requested `frames`, not just the filled ones.
            // Going from 100 to 50 over 512 frames, frame 0 gets about 99.9% and frame 511 gets
            // 50%.
            for (size_t c = 0; c < ch; ++c)
                o[c] = static_cast<int16_t>(std::lround(in[c] * gain));
        }
    }
    std::fill(out + n * ch, out + frames * ch, int16_t{0});
    // The release store hands the slots back to the feeder only after they have been read.
    read_.store(r + n, std::memory_order_release);
    delivered_.fetch_add(static_cast<int64_t>(n), std::memory_order_relaxed);
    // Silence counts toward tail_ only after the end, and only once this pull has emptied the
    // ring.
    if (ended && n == held)
        tail_.fetch_add(static_cast<int64_t>(frames - n), std::memory_order_relaxed);
    return n;
}

int64_t SoundPipeline::positionMs() const {
    const int64_t delivered = delivered_.load(std::memory_order_relaxed);
    const int64_t tail = tail_.load(std::memory_order_relaxed);
    const int64_t latency = latency_.load(std::memory_order_relaxed);
    // The device still holds `latency` pulled frames that have not played yet, and after the end
    // tail_ grows until it covers them. For example, 48000 delivered, latency 2400 and no tail at
    // 48000 Hz give startMs_ + 950.
    const int64_t played = std::clamp<int64_t>(delivered + tail - latency, 0, delivered);
    return startMs_ + played * 1000 / rate_;
}

bool SoundPipeline::finished() const {
    if (!ended_.load(std::memory_order_acquire))
        return false;
    // Done only when the ring is drained and enough silence has followed to carry the last file
    // frames through the device's latency.
    return read_.load(std::memory_order_acquire) == written_.load(std::memory_order_acquire) &&
           tail_.load(std::memory_order_relaxed) >= latency_.load(std::memory_order_relaxed);
}

}  // namespace mediahost
