#include "mediahost/ffmpeg_segmented_encode.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "mediahost/ffmpeg_encoder_feed.h"
#include "mediahost/ffmpeg_source.h"

namespace mediahost {
namespace {

// The frames a worker hands over before it wakes the joiner.
constexpr size_t kFramesPerWake = 32;

struct EncodedFrame {
    int64_t index = 0;  // in the output stream
    int window = -1;
    std::vector<uint8_t> data;
    uint32_t duration = 0;
};

// What one segment's worker hands over (guarded by the shared mutex).
struct SegmentOutput {
    std::deque<EncodedFrame> frames;
    bool finished = false;
    bool ok = false;
    bool reachedEnd = false;  // the input ended inside this segment's reading
    int64_t inputEnd = 0;     // the input's length, when it did
    std::string why;
};

struct SharedState {
    explicit SharedState(size_t segments) : outputs(segments) {}
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<SegmentOutput> outputs;
    std::atomic<bool> stop{false};
    std::atomic<int64_t> samplesEncoded{0};
};

// A copy of `count` samples of `frame` from `offset` on.
bool sliceFrame(const AVFrame* frame, int offset, int count, FramePtr& out, std::string& why) {
    out.reset(av_frame_alloc());
    if (!out) {
        why = "out of memory";
        return false;
    }
    out->format = frame->format;
    out->sample_rate = frame->sample_rate;
    out->nb_samples = count;
    if (av_channel_layout_copy(&out->ch_layout, &frame->ch_layout) < 0 ||
        av_frame_get_buffer(out.get(), 0) < 0) {
        why = "out of memory";
        return false;
    }
    av_samples_copy(out->extended_data, frame->extended_data, 0, offset, count,
                    frame->ch_layout.nb_channels, static_cast<AVSampleFormat>(frame->format));
    return true;
}

// The first output frame two neighbours may both hand over around the cut at
// `cut`, and the end of those frames: the candidates for the join.
int64_t overlapFrom(const EncodeSplit& split, int64_t cut) {
    return std::max<int64_t>(0, cut - split.preRollFrames + 1);
}
int64_t overlapTo(const EncodeSplit& split, int64_t cut) {
    return cut + split.postRollFrames - 1;
}

// Encodes one segment: reads the input from `preRollFrames` before the
// segment to `postRollFrames` past it and keeps the frames of the segment
// and of the overlaps with its neighbours where the join may fall (and,
// when the input ends before the reading does, every frame to the end).
// The first frame read has no audio before it and the last ones none after
// them, so those are dropped.
class SegmentWorker {
  public:
    SegmentWorker(const SegmentedEncodeJob& job, size_t index, SharedState& shared)
        : job_(job), index_(index), shared_(shared) {
        const EncodeSegment& segment = job.plan[index];
        const int64_t size = job.frameSize;
        keepFrom_ = index == 0 ? 0 : overlapFrom(job.split, segment.firstFrame);
        keepTo_ = segment.endFrame < 0 ? -1 : overlapTo(job.split, segment.endFrame);
        from_ = std::max<int64_t>(0, segment.firstFrame - job.split.preRollFrames) * size;
        to_ =
            segment.endFrame < 0 ? INT64_MAX : (segment.endFrame + job.split.postRollFrames) * size;
    }

    void run() {
        std::string why;
        const bool ok = encode(why);
        std::lock_guard<std::mutex> lock(shared_.mutex);
        SegmentOutput& out = shared_.outputs[index_];
        if (ok && reachedEnd_)
            for (EncodedFrame& frame : held_)
                out.frames.push_back(std::move(frame));
        out.ok = ok;
        out.reachedEnd = reachedEnd_;
        out.inputEnd = from_ + feed_.samplesIn();
        out.why = why;
        out.finished = true;
        shared_.changed.notify_all();
    }

  private:
    bool encode(std::string& why) {
        if (!source_.open(job_.input, why) ||
            !feed_.open(job_.encoder, source_, job_.kbps, job_.maxRate, true, why) ||
            !source_.seekToSample(from_, why))
            return false;
        padding_ = std::max(feed_.encoder()->initial_padding, 0);
        const auto onFrame = [this](const AVFrame* f, std::string& error) {
            return take(f, error);
        };
        if (source_.run(onFrame, nullptr, why))
            reachedEnd_ = true;
        else if (!rangeDone_)
            return false;
        why.clear();
        return feed_.finish([this](AVPacket* p, std::string& error) { return keep(p, error); },
                            why);
    }

    // One decoded frame: the part inside the reading goes to the encoder;
    // false (with no error) once the reading is done.
    bool take(const AVFrame* frame, std::string& why) {
        if (shared_.stop.load()) {
            why = "cancelled";
            return false;
        }
        const int64_t start = source_.frameStart(frame);
        if (start < 0 || (!placed_ && start > from_)) {
            why = "cannot place the audio of " + job_.input;
            return false;
        }
        placed_ = true;
        const int64_t begin = std::max(start, from_);
        const int64_t end = std::min(start + frame->nb_samples, to_);
        if (end > begin &&
            !push(frame, static_cast<int>(begin - start), static_cast<int>(end - begin), why))
            return false;
        if (start + frame->nb_samples >= to_) {
            rangeDone_ = true;
            return false;
        }
        return true;
    }

    bool push(const AVFrame* frame, int offset, int count, std::string& why) {
        const auto sink = [this](AVPacket* p, std::string& error) { return keep(p, error); };
        bool ok;
        if (offset == 0 && count == frame->nb_samples) {
            ok = feed_.push(frame, sink, why);
        } else {
            FramePtr part;
            ok = sliceFrame(frame, offset, count, part, why) && feed_.push(part.get(), sink, why);
        }
        shared_.samplesEncoded.fetch_add(count);
        return ok;
    }

    // One encoded frame: dropped before the segment, held past it, handed
    // on inside it.
    bool keep(AVPacket* packet, std::string&) {
        const int64_t frame = (from_ + packet->pts + padding_) / job_.frameSize;
        if (frame < keepFrom_)
            return true;
        EncodedFrame encoded;
        encoded.index = frame;
        if (job_.frameWindow)
            encoded.window = job_.frameWindow(packet->data, static_cast<size_t>(packet->size));
        encoded.data.assign(packet->data, packet->data + packet->size);
        encoded.duration =
            packet->duration > 0 ? static_cast<uint32_t>(packet->duration) : job_.frameSize;
        if (keepTo_ >= 0 && frame >= keepTo_) {
            held_.push_back(std::move(encoded));
            return true;
        }
        std::lock_guard<std::mutex> lock(shared_.mutex);
        std::deque<EncodedFrame>& frames = shared_.outputs[index_].frames;
        frames.push_back(std::move(encoded));
        // The joiner looks every few milliseconds anyway; waking it for
        // every frame would cost a thread switch per frame.
        if (frames.size() % kFramesPerWake == 0)
            shared_.changed.notify_all();
        return true;
    }

    const SegmentedEncodeJob& job_;
    size_t index_;
    SharedState& shared_;
    FfmpegSource source_;
    EncoderFeed feed_;
    int64_t keepFrom_ = 0, keepTo_ = -1;  // output frames kept
    int64_t from_ = 0, to_ = 0;           // input samples read
    int padding_ = 0;
    bool placed_ = false;
    bool rangeDone_ = false;
    bool reachedEnd_ = false;
    std::vector<EncodedFrame> held_;
};

// The workers' threads; leaving stops and joins them all.
class WorkerThreads {
  public:
    explicit WorkerThreads(SharedState& shared) : shared_(shared) {}
    ~WorkerThreads() {
        shared_.stop.store(true);
        for (std::thread& t : threads_)
            t.join();
    }
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    void start(std::unique_ptr<SegmentWorker> worker) {
        SegmentWorker* w = worker.get();
        workers_.push_back(std::move(worker));
        threads_.emplace_back([w] { w->run(); });
    }

  private:
    SharedState& shared_;
    std::vector<std::unique_ptr<SegmentWorker>> workers_;
    std::vector<std::thread> threads_;
};

// Where segment `index` ends and the next begins: the join nearest the cut
// (the next segment's first frame), after `written`, before which both
// encoded the same window; the cut itself when there is none.
int64_t chooseJoin(const SegmentedEncodeJob& job, size_t index, int64_t written,
                   const std::vector<EncodedFrame>& tail, const std::deque<EncodedFrame>& head) {
    const int64_t cut = job.plan[index + 1].firstFrame;
    const int64_t lowest = std::max(overlapFrom(job.split, cut) + 1, written + 1);
    const int64_t highest = overlapTo(job.split, cut);
    auto windowOf = [](const auto& frames, int64_t frame) {
        for (const EncodedFrame& f : frames)
            if (f.index == frame)
                return f.window;
        return -1;
    };
    for (int64_t step = 0; step <= highest - lowest + 1; ++step) {
        const int64_t join = cut + (step % 2 == 0 ? step / 2 : -(step + 1) / 2);
        if (join < lowest || join > highest)
            continue;
        const int before = windowOf(tail, join - 1);
        if (before >= 0 && before == windowOf(head, join - 1))
            return join;
    }
    return cut;
}

// Joins the workers' frames into one stream on the calling thread.
class SegmentJoiner {
  public:
    SegmentJoiner(const SegmentedEncodeJob& job, SharedState& shared, const EncodedFrameSink& sink,
                  const MediaCodec::Progress& progress)
        : job_(job), shared_(shared), sink_(sink), progress_(progress) {}

    // Writes segment `index`: its frames from the join with the one before
    // up to the join with the next. `ended` when the input ended in it.
    bool join(size_t index, bool& ended, int64_t& samples, std::string& why) {
        const bool last = index + 1 == job_.plan.size();
        const int64_t overlap =
            last ? INT64_MAX : overlapFrom(job_.split, job_.plan[index + 1].firstFrame);
        std::vector<EncodedFrame> tail;
        SegmentOutput result;
        const auto take = [&](EncodedFrame& frame, std::string& error) {
            if (frame.index < next_)
                return true;
            if (frame.index >= overlap) {
                tail.push_back(std::move(frame));
                return true;
            }
            return write(frame, error);
        };
        if (!drain(index, take, result, why))
            return false;
        if (!result.ok) {
            why = result.why;
            return false;
        }
        ended = result.reachedEnd || last;
        samples = result.inputEnd;
        int64_t joinAt = INT64_MAX;
        if (!ended) {
            std::deque<EncodedFrame> head;
            if (!peekHead(index + 1, head, why))
                return false;
            joinAt = chooseJoin(job_, index, next_, tail, head);
        }
        for (const EncodedFrame& frame : tail)
            if (frame.index < joinAt && !write(frame, why))
                return false;
        next_ = joinAt;
        return true;
    }

  private:
    bool write(const EncodedFrame& frame, std::string& why) {
        return sink_(frame.data.data(), frame.data.size(), frame.duration, why);
    }

    // Hands segment `index`'s frames to `take` as they come until its
    // worker finished; `result` is how it finished.
    template <typename Take>
    bool drain(size_t index, const Take& take, SegmentOutput& result, std::string& why) {
        SegmentOutput& out = shared_.outputs[index];
        bool finished = false;
        while (!finished) {
            std::deque<EncodedFrame> ready;
            {
                std::unique_lock<std::mutex> lock(shared_.mutex);
                wait(lock, [&] { return !out.frames.empty() || out.finished; });
                ready.swap(out.frames);
                finished = out.finished;
                if (finished) {
                    result.ok = out.ok;
                    result.reachedEnd = out.reachedEnd;
                    result.inputEnd = out.inputEnd;
                    result.why = out.why;
                }
            }
            for (EncodedFrame& frame : ready)
                if (!take(frame, why))
                    return false;
            if (!report(why))
                return false;
        }
        return true;
    }

    // A copy of the first frames of segment `index` (those the join may
    // need), once its worker has made them or finished.
    bool peekHead(size_t index, std::deque<EncodedFrame>& head, std::string& why) {
        const int64_t needed = overlapTo(job_.split, job_.plan[index].firstFrame) - 1;
        SegmentOutput& out = shared_.outputs[index];
        while (true) {
            {
                std::unique_lock<std::mutex> lock(shared_.mutex);
                const auto ready = [&] {
                    return out.finished ||
                           (!out.frames.empty() && out.frames.back().index >= needed);
                };
                wait(lock, ready);
                if (ready()) {
                    for (const EncodedFrame& frame : out.frames) {
                        if (frame.index > needed)
                            break;
                        EncodedFrame copy;
                        copy.index = frame.index;
                        copy.window = frame.window;
                        head.push_back(std::move(copy));
                    }
                    return true;
                }
            }
            if (!report(why))
                return false;
        }
    }

    template <typename Ready>
    void wait(std::unique_lock<std::mutex>& lock, const Ready& ready) {
        shared_.changed.wait_for(lock, std::chrono::milliseconds(50), ready);
    }

    // Reports the share of the input encoded so far when it rose; false
    // when the caller says stop.
    bool report(std::string& why) {
        if (!progress_)
            return true;
        // The pre- and post-rolls are read twice.
        const int64_t rolls = static_cast<int64_t>(job_.plan.size() - 1) *
                              (job_.split.preRollFrames + job_.split.postRollFrames) *
                              job_.frameSize;
        const int64_t total = job_.expectedSamples + rolls;
        const int64_t done = shared_.samplesEncoded.load();
        const int32_t percent = total > 0
                                    ? static_cast<int32_t>(std::clamp<int64_t>(
                                          done * kProgressMaximum / total, 0, kProgressMaximum - 1))
                                    : 0;
        if (percent <= reported_)
            return true;
        reported_ = percent;
        if (progress_(percent, kProgressMaximum))
            return true;
        why = "cancelled";
        return false;
    }

    const SegmentedEncodeJob& job_;
    SharedState& shared_;
    const EncodedFrameSink& sink_;
    const MediaCodec::Progress& progress_;
    int64_t next_ = 0;  // the first output frame not yet decided on
    int32_t reported_ = -1;
};

}  // namespace

bool encodeSegmented(const SegmentedEncodeJob& job, const EncodedFrameSink& sink,
                     const MediaCodec::Progress& progress, int64_t& samples, std::string& why) {
    SharedState shared(job.plan.size());
    WorkerThreads threads(shared);
    try {
        for (size_t k = 0; k < job.plan.size(); ++k)
            threads.start(std::make_unique<SegmentWorker>(job, k, shared));
    } catch (const std::system_error&) {
        // The workers already started are stopped and joined on leaving.
        why = "cannot start the encoder threads";
        return false;
    }
    SegmentJoiner joiner(job, shared, sink, progress);
    for (size_t k = 0; k < job.plan.size(); ++k) {
        bool ended = false;
        if (!joiner.join(k, ended, samples, why))
            return false;
        if (ended)
            return true;
    }
    why = "the input ended before its last segment";
    return false;
}

}  // namespace mediahost
