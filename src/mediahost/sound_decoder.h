#pragma once

#include "mediahost/internal.h"

// Playback's decoder and the pipeline between it and the sound device: a
// feeder thread decodes into a fixed ring of 16-bit interleaved samples, and
// the device's callback pulls from the ring without locks or allocation.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace mediahost {

// Decodes one file's best audio stream into interleaved 16-bit samples at a
// chosen rate, in mono or stereo (more channels are mixed down to stereo).
class SoundDecoder {
  public:
    SoundDecoder();
    ~SoundDecoder();
    SoundDecoder(const SoundDecoder&) = delete;
    SoundDecoder& operator=(const SoundDecoder&) = delete;

    // Opens the file and decodes its first audio, so that a file with no
    // audio that decodes fails here; `why` says why.
    bool open(const std::string& path, std::string& why);
    int fileRate() const;
    // Sets the output (`channels` 1 or 2) and moves to `positionMs` into the
    // file. A position past the end leaves nothing to decode.
    bool prepare(int rate, int channels, int64_t positionMs, std::string& why);
    // Appends the next samples to `out`; false once the file is over (the
    // last samples may come with that answer). Damaged packets are skipped.
    bool next(std::vector<int16_t>& out);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// One file on its way to the device. The feeder thread runs from creation to
// stop() (or destruction); pull() is for the device's callback (one thread at
// a time) and never blocks or allocates; the rest may be called from any
// thread.
class SoundPipeline {
  public:
    // Room of the ring, in frames (about 1.4 s at 48 kHz).
    static constexpr size_t kRingFrames = size_t{1} << 16;

    // Opens `path` to play from `positionMs`. `rateFor` picks the output
    // rate for the file's own rate; `channels` is 1 or 2. Null with `why`
    // when the file cannot be decoded.
    static std::unique_ptr<SoundPipeline> open(const std::string& path, int64_t positionMs,
                                               const std::function<int(int fileRate)>& rateFor,
                                               int channels, int volumePercent, std::string& why,
                                               size_t ringFrames = kRingFrames);
    ~SoundPipeline();
    SoundPipeline(const SoundPipeline&) = delete;
    SoundPipeline& operator=(const SoundPipeline&) = delete;

    int rate() const { return rate_; }
    int channels() const { return channels_; }

    // Fills `frames` frames of `out` (interleaved), with silence where the
    // ring has nothing; answers the frames of the file among them.
    size_t pull(int16_t* out, size_t frames);

    // Frames the device holds between the callback and the speaker: the
    // position lags the pulled frames by that much and the end waits for
    // them to play out.
    void setLatencyFrames(int64_t frames) { latency_.store(frames, std::memory_order_relaxed); }
    // 0..100; a change ramps over the next pull.
    void setVolume(int percent);

    int64_t positionMs() const;
    bool finished() const;
    // Ends the feeder thread and waits for it.
    void stop();

  private:
    SoundPipeline(std::unique_ptr<SoundDecoder> decoder, int64_t startMs, int rate, int channels,
                  int volumePercent, size_t ringFrames);
    // Decodes into the ring until it holds `want` frames; false once the
    // file is over and all of it is in the ring.
    bool fill(size_t want);
    void feed();

    std::unique_ptr<SoundDecoder> decoder_;
    const int64_t startMs_;
    const int rate_;
    const int channels_;
    const size_t ringFrames_;
    std::vector<int16_t> ring_;         // ringFrames_ * channels_, allocated once
    std::vector<int16_t> decoded_;      // the feeder's: decoded, not yet in the ring
    size_t decodedUsed_ = 0;            // frames of decoded_ already in the ring
    bool decoderDone_ = false;          // the feeder's: the decoder has given its last
    std::atomic<uint64_t> written_{0};  // frames ever written to the ring
    std::atomic<uint64_t> read_{0};     // frames ever read from it
    std::atomic<bool> ended_{false};    // the decoder is done and all it made is in the ring
    std::atomic<bool> stopping_{false};
    std::atomic<int> volume_;
    int rampFrom_ = -1;                  // the callback's last volume; -1 before the first pull
    std::atomic<int64_t> delivered_{0};  // frames of the file pulled
    std::atomic<int64_t> tail_{0};       // frames of silence pulled after the end
    std::atomic<int64_t> latency_{0};
    std::thread feeder_;
};

}  // namespace mediahost
