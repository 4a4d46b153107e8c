#pragma once

// Soft DSP core: the host side of the parameter-driven DSP that runs the
// enhancement kernels. An instance holds one kernel, selected by name from the
// registry, the kernel's parameter words, its DSP memory (delay lines) and its
// state. The caller writes parameter words, initialises the kernel for a
// sample rate and then processes float buffers in place (mono samples or
// interleaved stereo frames, as the kernel's stereo flag words say).
//
// Every operation answers OKAY (0) or NOT_OKAY (1). Failures the user must
// see (a name that is not registered, a failed allocation, a kernel that
// cannot be initialised) are reported through the logger's ErrorW; a null
// logger means no output.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class CSlout;

// One 32-bit word of parameter or DSP memory; kernels use a word either as an
// integer or as a float.
union DspWord {
    int32_t i;
    float f;
};
static_assert(sizeof(DspWord) == 4);

inline constexpr int kSoftDspScratchWords = 4096;
inline constexpr int kSoftDspParamWords = 16384;
inline constexpr int kSoftDspKernelScratchWords = 256;
inline constexpr int kSoftDspTableSize = 144;

struct SoftDsp;

// Kernel entry points, as stored in the init and process tables.
// init: (parameter memory, DSP memory, allocated words, record, flags, rate).
// process: (samples, frames, parameter memory, DSP memory, record, kernel
// scratch, 1).
using SoftDspInitFn = int (*)(DspWord* params, DspWord* mem, int32_t memWords, SoftDsp* dsp,
                              int flags, int sampleRate);
using SoftDspProcessFn = int (*)(float* buffer, int frames, DspWord* params, DspWord* mem,
                                 SoftDsp* dsp, DspWord* kernelScratch, int arg);

// Init flags.
inline constexpr int kSoftDspInitAlloc = 1;     // (re)allocate memory, clear delay lines
inline constexpr int kSoftDspInitDefaults = 2;  // load default parameters, reset state
inline constexpr int kSoftDspInitRate = 4;      // the sample rate changed
inline constexpr int kSoftDspInitClear = 8;     // clear state and delay lines

// The soft DSP record of one instance (zero-filled on creation).
struct SoftDsp {
    std::array<DspWord, kSoftDspScratchWords> scratch{};
    std::array<DspWord, kSoftDspParamWords> params{};
    int32_t requestedMem = 0;  // words the selected kernel needs
    int32_t allocatedMem = 0;  // words in `mem`
    std::unique_ptr<DspWord[]> mem;
    int32_t functionIndex = 0;
    int32_t status = 0;
    int32_t paramsChanged = 0;
    int32_t wordSize = 0;  // 16 or 32, as asked at selection
    std::array<DspWord, kSoftDspKernelScratchWords> kernelScratch{};
    std::array<SoftDspInitFn, kSoftDspTableSize> initTable{};
    std::array<SoftDspProcessFn, kSoftDspTableSize> processTable{};
    uint32_t frameCounter = 0;  // frames processed; seeded at every init
    float spareFloat = 0.0f;
    // Set by a successful init, cleared by a new selection: processing an
    // instance whose kernel was never initialised fails instead of running it
    // without its memory.
    int32_t initialised = 0;
    CSlout* logger = nullptr;  // error reports; may be null
};

// Communication record around one instance.
struct SoftDspCom {
    CSlout* logger = nullptr;
    std::string text;  // log line buffer
    int32_t softDspPresent = 0;
    int32_t registerDump = 0;  // log every parameter write
    int32_t disabled = 0;      // accept and ignore parameter writes
    std::unique_ptr<SoftDsp> dsp;
};

// Creates an instance: the communication record, its soft DSP record, the
// filled kernel tables and the status word.
int comSftwrCreate(std::unique_ptr<SoftDspCom>& out, CSlout* logger);
// Frees the DSP memory and both records; `com` is empty afterwards.
int comSftwrDestroy(std::unique_ptr<SoftDspCom>& com);

// Selects a kernel by registry name. keepWordSize set: the stored word size is
// used, otherwise wordSize is stored. Sets the requested memory and the
// function index (even index, +1 for word size 32). An unknown name fails and
// leaves the previous selection.
int comSftwrSetFunctionIndex(SoftDsp* dsp, const char* name, int wordSize, int keepWordSize);
int comSftwrSetFunctionIndex(SoftDspCom* com, const char* name, int wordSize, int keepWordSize);

// Allocates, resizes or keeps the DSP memory to match the requested size.
int comSftwrAllocDspMem(SoftDsp* dsp);

// Initialises the selected kernel with `flags` (kSoftDspInit*) at sampleRate.
// Fails when the selected index has no kernel installed.
int comSftwrInit(SoftDspCom* com, int flags, int sampleRate);

// Parameter writes: store the 32-bit value in word `offset` (0..16383) and set
// the parameters-changed word. Real values are stored as 32-bit floats.
int comWriteParamInt(SoftDspCom* com, long offset, int value);
int comWriteParamLong(SoftDspCom* com, long offset, long value);
int comWriteParamReal(SoftDspCom* com, long offset, double value);

// Runs the selected kernel over `frames` frames of `buffer` in place and adds
// the frames to the frame counter.
int comSftwrProcess(SoftDspCom* com, float* buffer, int frames);

// The high-resolution counter that seeds the frame counter at every init
// (steady_clock ticks by default). Tests may replace it; null restores it.
using SoftDspCounterFn = uint64_t (*)();
void comSftwrSetCounterSource(SoftDspCounterFn fn);

// Words at the same place in every stage's parameter block.
namespace stage_word {
inline constexpr int kRate = 3;        // sample rate, set by init (stages that need it)
inline constexpr int kStereoFlag = 4;  // 1 = interleaved stereo frames, 0 = mono samples
}  // namespace stage_word

// ---------------------------------------------------------------------------
// Designs and tables behind the values the port writes into the words of the
// composite kernel "ply0" (kernel_ply0.h). Each returns what goes into the
// word(s) named.

// Entry `index` of 128 values spaced geometrically from lo to hi.
float dspGeometricEntry(float lo, float hi, int index);

// Second-order high-pass (Butterworth by the bilinear transform, not
// prewarped) for the exciter's and the widener's high-pass (k, f1, f2).
struct DspHighPass {
    float k;
    float f1;
    float f2;
};
DspHighPass dspHighPassDesign(float freq, float sampleRate);
// Exciter: design at index 53 of 500..10000 Hz; widener: index 0 of 100..2000.
DspHighPass exciterHighPassForRate(float sampleRate);
DspHighPass widenerHighPassForRate(float sampleRate);

// One-pole low-pass pole for a frequency (reverb bandwidth and damping).
float dspOnePolePole(float freq, float sampleRate);
// Pole tables 1000..20000 Hz: bandwidth uses entry 89, damping entry 81.
float reverbBandwidthPoleForRate(float sampleRate);
float reverbDampingPoleForRate(float sampleRate);

// Exciter drive for q 0..127: 3.3929200 × q / 127.
float exciterDriveForQ(int q);
// Widener width for q 0..127: 0.7 × q / 127.
float widenerWidthForQ(int q);
// Widener delay table entry 23 at the rate: delay 2 = d and delay 1 =
// trunc(d × 0.793651).
int32_t widenerDelay2ForRate(float sampleRate);
int32_t widenerDelay1ForRate(float sampleRate);

// Reverb size the port writes: 0.5 + 64/127.
float reverbPortSize();
// Ambience quantity q 0..127 (unscaled) in the given mode: decay, decay
// diffusion 2, dry, wet and whether the reverberator may run (q at least 13).
struct ReverbAmbience {
    float decay;
    float decayDiffusion2;
    float dry;
    float wet;
    int on;
};
ReverbAmbience reverbAmbienceForQ(int q, int mode);

// Maximizer: release coefficient from entry 85 of the release time table;
// maximum gain for the gain quantity q 0..127 in the given mode (0 dB unless
// gainSettingOn); look-ahead trunc(rate × 0.00075).
float maximizerReleaseForRate(float sampleRate);
float maximizerGainForQ(int q, int mode, int gainSettingOn);
int32_t maximizerLookAheadForRate(float sampleRate);

// Multi-tap delay block values of "ply0" (tap lengths, pan gains, tap gains,
// dry and wet), refreshed at every format change. Writes them through the
// instance's parameter writes.
int delayWriteTapBlock(SoftDspCom* com, int sampleRate);

// ---------------------------------------------------------------------------
// Stereo pre-stage run by the port before the instances: a 128-tap cross-feed
// filter pair over interleaved stereo; inactive below 32000 Hz, computed on
// every (rate / 44100)-th frame above 48000 Hz and held in between.
inline constexpr int kPreStageTaps = 128;
struct PreStage {
    std::array<float, kPreStageTaps> histL{};
    std::array<float, kPreStageTaps> histR{};
    int pos = 0;
    int hold = 0;
    float heldL = 0.0f;
    float heldR = 0.0f;
};
// Clears the filter history.
void preStageReset(PreStage* ps);
// Processes interleaved stereo frames in place.
int preStageProcess(PreStage* ps, float* buffer, int frames, int sampleRate);
