#pragma once

#include "audio/kernel_block.h"
#include "audio/soft_dsp.h"

// Plate reverberator stage ("lex0"): a figure-eight tank of two halves fed by
// a pre-delay, a bandwidth filter and four input diffusers. `p` is the stage's
// parameter block, `mem` its DSP memory: two 8193-word cosine tables followed
// by the delay memory.
inline constexpr int32_t kReverbMemWords = 140226;
inline constexpr int32_t kReverbTableWords = 8193;
inline constexpr int32_t kReverbDelayWords = 123840;

// Line lengths in samples as laid out in the delay memory.
enum ReverbLine {
    kLinePreDelay,
    kLineDiffuser1,
    kLineDiffuser2,
    kLineDiffuser3,
    kLineDiffuser4,
    kLineModAllpass1,  // length; its region is longer (see reverbLineRegion)
    kLineDelay1,
    kLineAllpass2,
    kLineDelay2,
    kLineModAllpass3,
    kLineDelay3,
    kLineAllpass4,
    kLineDelay4,
    kReverbLineCount
};

// The block's words, relative to it; the line lengths, positions and taps
// derived from them follow from word 100 on.
namespace reverb_word {
inline constexpr int kConst = 5;
inline constexpr int kDry = 10;
inline constexpr int kWet = 11;
inline constexpr int kSize = 20;  // scales the tank lengths
inline constexpr int kDecay = 21;
inline constexpr int kInputDiffusion1 = 22;
inline constexpr int kInputDiffusion2 = 23;
inline constexpr int kDecayDiffusion1 = 24;
inline constexpr int kDecayDiffusion2 = 25;
inline constexpr int kBandwidthPole = 26;
inline constexpr int kBandwidthGain = 27;
inline constexpr int kDampingPole = 28;
inline constexpr int kDampingGain = 29;
inline constexpr int kPreDelay = 30;  // integer samples
inline constexpr int kSpare1 = 31;    // 27.7795, not read
inline constexpr int kSpare2 = 32;    // 0.110871, not read
inline constexpr int kFeedback = 72;  // delay 4's output held for the next frame
inline constexpr int kDamping1 = 73;
inline constexpr int kDamping2 = 74;
inline constexpr int kBandwidthState = 75;
inline constexpr int kLengths = 100;  // kReverbLineCount words each
inline constexpr int kRegions = kLengths + kReverbLineCount;
inline constexpr int kPositions = kRegions + kReverbLineCount;
inline constexpr int kTaps = 140;  // one word per output tap
}  // namespace reverb_word

inline constexpr int kReverbTapCount = 14;

// The reverberator's block.
struct ReverbBlock {
    StageHead head;
    float constant;
    DspWord unused6[4];
    float dry;
    float wet;
    DspWord unused12[8];
    float size;
    float decay;
    float inputDiffusion1;
    float inputDiffusion2;
    float decayDiffusion1;
    float decayDiffusion2;
    float bandwidthPole;
    float bandwidthGain;
    float dampingPole;
    float dampingGain;
    int32_t preDelay;
    float spare1;
    float spare2;
    DspWord unused33[39];
    float feedback;
    float damping1;
    float damping2;
    float bandwidthState;
    DspWord unused76[24];
    int32_t lengths[kReverbLineCount];
    int32_t regions[kReverbLineCount];
    int32_t positions[kReverbLineCount];
    DspWord unused139;
    int32_t taps[kReverbTapCount];
};
static_assert(atWord(offsetof(ReverbBlock, constant), reverb_word::kConst));
static_assert(atWord(offsetof(ReverbBlock, dry), reverb_word::kDry));
static_assert(atWord(offsetof(ReverbBlock, size), reverb_word::kSize));
static_assert(atWord(offsetof(ReverbBlock, dampingGain), reverb_word::kDampingGain));
static_assert(atWord(offsetof(ReverbBlock, preDelay), reverb_word::kPreDelay));
static_assert(atWord(offsetof(ReverbBlock, spare2), reverb_word::kSpare2));
static_assert(atWord(offsetof(ReverbBlock, feedback), reverb_word::kFeedback));
static_assert(atWord(offsetof(ReverbBlock, bandwidthState), reverb_word::kBandwidthState));
static_assert(atWord(offsetof(ReverbBlock, lengths), reverb_word::kLengths));
static_assert(atWord(offsetof(ReverbBlock, regions), reverb_word::kRegions));
static_assert(atWord(offsetof(ReverbBlock, positions), reverb_word::kPositions));
static_assert(atWord(offsetof(ReverbBlock, taps), reverb_word::kTaps));
static_assert(sizeof(ReverbBlock) <= 256 * sizeof(DspWord));

void reverbLoadDefaults(DspWord* p);
// Init with soft DSP flags at sampleRate; fails when `memWords` is too small.
int reverbInit(DspWord* p, DspWord* mem, int32_t memWords, int flags, int sampleRate);
void reverbProcess(float* buffer, int frames, DspWord* p, DspWord* mem);

// The current length of a line and the words it occupies in delay memory.
int32_t reverbLineLength(const DspWord* p, ReverbLine line);
int32_t reverbLineRegion(const DspWord* p, ReverbLine line);
// Total delay memory used by the current lengths.
int32_t reverbDelayWordsUsed(const DspWord* p);
