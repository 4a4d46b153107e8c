#pragma once

#include <array>
#include <cstdint>
#include <vector>

// True-peak limiter: the stage after the maximizer that leaves room for a
// lossy encoder. The maximizer holds the samples under its ceiling, but the
// waveform between them (what a decoder rebuilds, and what an encoder's
// filters overshoot) can rise above it. This stage estimates the peaks between
// samples by 4x oversampling (a windowed-sinc interpolator, 24 taps a phase),
// looks ahead a short stretch and lowers one gain for all channels smoothly:
// a linear ramp down that reaches the gain a peak needs when the peak leaves
// the delay line, a hold while peaks keep coming, then an exponential return
// to unity. Where the signal stays under the ceiling the gain is exactly 1 and
// the samples pass unchanged.
//
// It works on interleaved 16-bit frames, in place, and delays them by
// latencyFrames(): process() answers how many finished frames it left at the
// front of the buffer (the first call drops the delay's start-up), and
// flush() gives the last latencyFrames() frames at the end of the input.
class TruePeakLimiter {
  public:
    // The ceiling the stage holds the true peak at: -1.7 dBTP. Chosen by
    // measuring the demo's songs encoded after the pass: MP3 at 256 and 320
    // kbps overshoots the WAV's true peak by up to 1.3 dB, so -1.7 dBTP keeps
    // the decoded copies under full scale and near -0.5 dBTP while the
    // loudness drops by at most 1 LU.
    static constexpr float kDefaultCeiling = 0.822243f;
    // Look-ahead of the gain ramp, in frames, and the interpolator's own
    // delay (it needs four frames ahead of the interval it estimates).
    static constexpr int kLookAheadFrames = 28;
    static constexpr int kTaps = 24;
    static constexpr int kInterpolatorFrames = kTaps / 2;
    static constexpr int kPhases = 3;  // the points at 1/4, 2/4 and 3/4
    static constexpr int kGroup = 8;   // intervals estimated together

    // channels: 1 or 2; ceiling: a fraction of full scale in (0, 1].
    TruePeakLimiter(int channels, int sampleRate, float ceiling = kDefaultCeiling);

    static constexpr int latencyFrames() { return kLookAheadFrames + kInterpolatorFrames; }

    // Processes `frames` frames in place; answers the frames now finished at
    // the front of `samples` (frames minus the start-up still owed).
    int process(int16_t* samples, int frames);
    // Writes the latencyFrames() frames still in the stage to `out` (room for
    // latencyFrames() frames); answers how many: fewer when fewer frames went in.
    int flush(int16_t* out);

    // The 4x-oversampled true peak of interleaved float samples, as the
    // detector estimates it (the largest |sample| or interpolated point).
    static float measure(const float* samples, int frames, int channels);

  private:
    // Frames kept from one call to the next: the delay line and the
    // interpolator's history.
    static constexpr int kCarry = kLookAheadFrames + kInterpolatorFrames + kTaps / 2;
    // Room after the frames of a call for the last group's reach.
    static constexpr int kSlack = kGroup + kTaps;

    void levels(int frames);
    float nextGain(float level);
    void output(int16_t* samples, int frames);
    void release(const float* left, const float* right, int16_t* out, int frames);

    int channels_;
    float ceiling_;  // in 16-bit units
    float gate_;     // intervals whose two ends are both under it are skipped
    float release_;
    std::array<float, 4> releasePowers_{};  // release_ to the powers 1..4
    // The interpolator's taps, folded by the phases' symmetry (see groupPeaks()).
    std::array<float, kTaps / 2 * kPhases> taps_{};
    // Planar samples (kCarry frames kept, then the call's frames), each
    // frame's largest |sample| and the detected level per frame.
    std::vector<float> left_;
    std::vector<float> right_;
    std::vector<float> magnitude_;
    std::vector<float> level_;
    int64_t startUp_ = latencyFrames();  // frames of the start-up still to drop
    int64_t owed_ = 0;                   // frames that came in and were not given out
    float lastInterval_ = 0.0f;
    // The envelope: the level the gain divides the ceiling by, the level the
    // ramp heads for, its step per frame and the frames it still holds.
    float env_;
    float excess_ = 0.0f;  // env_ - ceiling_ as the release decays it
    float target_;
    float step_ = 0.0f;
    int hold_ = 0;
};
