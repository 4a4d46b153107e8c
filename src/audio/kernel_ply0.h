#pragma once

#include "audio/kernel_delay.h"
#include "audio/kernel_exciter.h"
#include "audio/kernel_maximizer.h"
#include "audio/kernel_plate_reverb.h"
#include "audio/kernel_prefilter.h"
#include "audio/kernel_widener.h"
#include "audio/soft_dsp.h"

// Composite enhancement kernel "ply0": exciter, plate reverberator, stereo
// widener, bass bell filter, multi-tap delay and maximizer over one buffer,
// each stage in its own 256-word parameter block and DSP-memory slice.
inline constexpr int32_t kPly0ReverbMem = 0;
inline constexpr int32_t kPly0WidenerMem = kPly0ReverbMem + kReverbMemWords;
inline constexpr int32_t kPly0DelayMem = kPly0WidenerMem + kWidenerMemWords;
inline constexpr int32_t kPly0MemWords = kPly0DelayMem + kDelayMemWords;

// Parameter words of "ply0". Every stage's block holds the stage's own words
// (declared with the stage) and its stereo flag; the absolute words below
// are derived from those.
namespace ply0 {
inline constexpr int kBlockWords = 256;
inline constexpr int kExciterBlock = 0;  // shared with the kernel's own words
inline constexpr int kReverbBlock = 256;
inline constexpr int kWidenerBlock = 512;
inline constexpr int kDelayBlock = 768;
inline constexpr int kMaximizerBlock = 1024;

inline constexpr int kStereoFlag = stage_word::kStereoFlag;  // of block 0

// The kernel's own words in block 0, after the exciter's.
inline constexpr int kKernelOff = 36;  // buffer passes unchanged
inline constexpr int kExciterOn = 37;
inline constexpr int kReverbOn = 38;
inline constexpr int kWidenerOn = 39;
inline constexpr int kBassOn = 40;
inline constexpr int kDelayOn = 41;
inline constexpr int kSpare42 = 42;  // 0; not read
inline constexpr int kBassB0 = 43;   // b0, b1 (= a1), b2, a1 (not read), a2
inline constexpr int kBassB1 = 44;
inline constexpr int kBassB2 = 45;
inline constexpr int kBassA1 = 46;
inline constexpr int kBassA2 = 47;
inline constexpr int kSpareCoefficients = 53;  // four fixed values; not read
inline constexpr int kPreFilterSelect = 57;    // 0..10
inline constexpr int kPreFilterOn = 58;
inline constexpr int kPreFilterVariant = 59;
inline constexpr int kSpare60 = 60;         // 0; not read
inline constexpr int kSpare61 = 61;         // 0; not read
inline constexpr int kSpareLength20s = 62;  // 20 s of frames; not read
inline constexpr int kSpareLength8s = 63;   // 8 s of frames; not read
inline constexpr int kBassState = 66;       // s1, s2 of the left channel, then of the right
inline constexpr int kPreFilterState = 70;  // the pre-filter's six state words
inline constexpr int kStateEnd = 93;        // state words 66..93
inline constexpr int kShortBufferLength = 94;
inline constexpr int kShortBuffer = 95;
static_assert(exciter_word::kEnd <= kKernelOff);

// Exciter (block 0).
inline constexpr int kExciterDry = kExciterBlock + exciter_word::kDry;
inline constexpr int kExciterWet = kExciterBlock + exciter_word::kWet;
inline constexpr int kExciterDrive = kExciterBlock + exciter_word::kDrive;
inline constexpr int kExciterSine = kExciterBlock + exciter_word::kSine;
inline constexpr int kExciterRectifier = kExciterBlock + exciter_word::kRectifier;
inline constexpr int kExciterHpK = kExciterBlock + exciter_word::kHpK;
inline constexpr int kExciterHpF1 = kExciterBlock + exciter_word::kHpF1;
inline constexpr int kExciterHpF2 = kExciterBlock + exciter_word::kHpF2;

// Plate reverberator.
inline constexpr int kReverbDry = kReverbBlock + reverb_word::kDry;
inline constexpr int kReverbWet = kReverbBlock + reverb_word::kWet;
inline constexpr int kReverbSize = kReverbBlock + reverb_word::kSize;
inline constexpr int kReverbDecay = kReverbBlock + reverb_word::kDecay;
inline constexpr int kReverbDecayDiffusion2 = kReverbBlock + reverb_word::kDecayDiffusion2;
inline constexpr int kReverbBandwidthPole = kReverbBlock + reverb_word::kBandwidthPole;
inline constexpr int kReverbBandwidthGain = kReverbBlock + reverb_word::kBandwidthGain;
inline constexpr int kReverbDampingPole = kReverbBlock + reverb_word::kDampingPole;
inline constexpr int kReverbDampingGain = kReverbBlock + reverb_word::kDampingGain;
inline constexpr int kReverbPreDelay = kReverbBlock + reverb_word::kPreDelay;
inline constexpr int kReverbSpare1 = kReverbBlock + reverb_word::kSpare1;
inline constexpr int kReverbSpare2 = kReverbBlock + reverb_word::kSpare2;

// Stereo widener.
inline constexpr int kWidenerWidth = kWidenerBlock + widener_word::kWidth;
inline constexpr int kWidenerDelay1 = kWidenerBlock + widener_word::kDelay1;
inline constexpr int kWidenerDelay2 = kWidenerBlock + widener_word::kDelay2;
inline constexpr int kWidenerMidDelay = kWidenerBlock + widener_word::kMidDelay;
inline constexpr int kWidenerHpK = kWidenerBlock + widener_word::kHpK;
inline constexpr int kWidenerHpF1 = kWidenerBlock + widener_word::kHpF1;
inline constexpr int kWidenerHpF2 = kWidenerBlock + widener_word::kHpF2;
inline constexpr int kWidenerPassThrough = kWidenerBlock + widener_word::kPassThrough;

// Multi-tap delay (switched off in this system's configuration).
inline constexpr int kDelayTaps = delay_word::kTaps;
inline constexpr int kDelayDry = kDelayBlock + delay_word::kDry;
inline constexpr int kDelayWet = kDelayBlock + delay_word::kWet;
inline constexpr int kDelayTapLength0 = kDelayBlock + delay_word::kLength0;
inline constexpr int kDelayTapLeft0 = kDelayBlock + delay_word::kLeft0;
inline constexpr int kDelayTapRight0 = kDelayBlock + delay_word::kRight0;
inline constexpr int kDelayTapGain0 = kDelayBlock + delay_word::kGain0;

// Maximizer.
inline constexpr int kMaximizerDry = kMaximizerBlock + maximizer_word::kDry;
inline constexpr int kMaximizerWet = kMaximizerBlock + maximizer_word::kWet;
inline constexpr int kMaximizerMaxGain = kMaximizerBlock + maximizer_word::kMaxGain;
inline constexpr int kMaximizerCeiling = kMaximizerBlock + maximizer_word::kCeiling;
inline constexpr int kMaximizerRelease = kMaximizerBlock + maximizer_word::kRelease;
inline constexpr int kMaximizerDitherBits = kMaximizerBlock + maximizer_word::kDitherBits;
inline constexpr int kMaximizerDitherNoise = kMaximizerBlock + maximizer_word::kDitherNoise;
inline constexpr int kMaximizerLookAhead = kMaximizerBlock + maximizer_word::kLookAhead;
inline constexpr int kMaximizerDitherOn = kMaximizerBlock + maximizer_word::kDitherOn;
inline constexpr int kMaximizerTarget = kMaximizerBlock + maximizer_word::kTarget;
}  // namespace ply0

// The bass bell filter's coefficients (b1 doubles as a1; the a1 word is
// written, not read) and one channel's state.
struct BassBellCoefficients {
    float b0;
    float b1;
    float b2;
    float a1;
    float a2;
};
struct BassBellState {
    float s1;
    float s2;
};

// Block 0 of "ply0": the exciter's words, then the kernel's own.
struct Ply0KernelBlock {
    ExciterBlock exciter;
    DspWord unused34[2];
    int32_t kernelOff;
    int32_t exciterOn;
    int32_t reverbOn;
    int32_t widenerOn;
    int32_t bassOn;
    int32_t delayOn;
    int32_t spare42;
    BassBellCoefficients bass;
    DspWord unused48[5];
    float spareCoefficients[4];
    int32_t preFilterSelect;
    int32_t preFilterOn;
    int32_t preFilterVariant;
    int32_t spare60;
    int32_t spare61;
    int32_t spareLength20s;
    int32_t spareLength8s;
    DspWord unused64[2];
    BassBellState bassState[2];  // left, right
    PreFilterState preFilter;
    DspWord unusedState[ply0::kStateEnd + 1 - ply0::kPreFilterState -
                        sizeof(PreFilterState) / sizeof(DspWord)];
    int32_t shortBufferLength;
    float shortBuffer[ply0::kBlockWords - ply0::kShortBuffer];
};
static_assert(atWord(offsetof(Ply0KernelBlock, kernelOff), ply0::kKernelOff));
static_assert(atWord(offsetof(Ply0KernelBlock, delayOn), ply0::kDelayOn));
static_assert(atWord(offsetof(Ply0KernelBlock, bass), ply0::kBassB0));
static_assert(atWord(offsetof(Ply0KernelBlock, spareCoefficients), ply0::kSpareCoefficients));
static_assert(atWord(offsetof(Ply0KernelBlock, preFilterSelect), ply0::kPreFilterSelect));
static_assert(atWord(offsetof(Ply0KernelBlock, spareLength8s), ply0::kSpareLength8s));
static_assert(atWord(offsetof(Ply0KernelBlock, bassState), ply0::kBassState));
static_assert(atWord(offsetof(Ply0KernelBlock, preFilter), ply0::kPreFilterState));
static_assert(atWord(offsetof(Ply0KernelBlock, shortBufferLength), ply0::kShortBufferLength));
static_assert(atWord(sizeof(Ply0KernelBlock), ply0::kBlockWords));

// The parameter memory of "ply0": one block per stage.
struct Ply0Blocks {
    Ply0KernelBlock kernel;
    ReverbBlock reverb;
    DspWord reverbRest[ply0::kBlockWords - sizeof(ReverbBlock) / sizeof(DspWord)];
    WidenerBlock widener;
    DspWord widenerRest[ply0::kBlockWords - sizeof(WidenerBlock) / sizeof(DspWord)];
    DelayBlock delay;
    DspWord delayRest[ply0::kBlockWords - sizeof(DelayBlock) / sizeof(DspWord)];
    MaximizerBlock maximizer;
};
static_assert(atWord(offsetof(Ply0Blocks, reverb), ply0::kReverbBlock));
static_assert(atWord(offsetof(Ply0Blocks, widener), ply0::kWidenerBlock));
static_assert(atWord(offsetof(Ply0Blocks, delay), ply0::kDelayBlock));
static_assert(atWord(offsetof(Ply0Blocks, maximizer), ply0::kMaximizerBlock));

int ply0Init(DspWord* params, DspWord* mem, int32_t memWords, SoftDsp* dsp, int flags,
             int sampleRate);
int ply0Process(float* buffer, int frames, DspWord* params, DspWord* mem, SoftDsp* dsp,
                DspWord* kernelScratch, int arg);

// The bass bell filter alone (words kBassB0..kBassA2, state from kBassState).
void ply0BassProcess(float* buffer, int frames, DspWord* params);
