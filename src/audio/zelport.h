#pragma once

// The port layer under ZelSdkObj: one processing context that converts
// interleaved integer PCM to floats and back, routes the channels to up to
// five soft-DSP instances running the composite kernel "ply0", maps the
// settings (quantities 0..10) to kernel parameter words and applies a final
// output gain. Every operation answers OKAY (0) or NOT_OKAY (1); a null
// context, or one whose initialisation did not complete, is NOT_OKAY.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/soft_dsp.h"
#include "audio/zelport_bass.h"

class CSlout;

inline constexpr int kZelportInstances = 5;
inline constexpr int kZelportMaxChannels = 8;
inline constexpr int kZelportChunkFrames = 16384;
inline constexpr int kZelportMinRate = 16000;
inline constexpr int kZelportMaxRate = 192000;

// Quantity numbers.
inline constexpr int kQntExciter = 1;
inline constexpr int kQntWidth = 2;
inline constexpr int kQntAmbience = 4;
inline constexpr int kQntGain = 5;
inline constexpr int kQntBass = 6;
inline constexpr int kQntPreFilter = 7;
inline constexpr int kZelportQuantities = 8;  // indexed 1..7

// The port's on/off switches. Bypass skips the instances; the others switch
// the stages of the kernel.
enum class ZelportSwitch {
    kBypass,
    kExciter,
    kReverb,  // takes effect while the ambience quantity is 13 or more
    kWidener,
    kGainSetting,  // the gain quantity sets the maximizer's maximum gain; off: 0 dB
    kBass,         // the bass bell filter
    kDelay,        // the multi-tap delay (mono and stereo only)
    kPreFilter,
};

// The stored switches (all off at construction). The stage switches are
// pushed into the kernel words of every instance.
struct ZelportSwitches {
    bool exciter = false;
    bool reverb = false;
    bool widener = false;
    bool gainSetting = false;
    bool bass = false;
    bool delay = false;
    bool preFilter = false;
    int preFilterVariant = -1;  // written to the pre-filter's variant word
};

struct ZelportContext {
    CSlout* logger = nullptr;
    int trace = 0;
    std::string name;

    float sampleRate = 44100.0f;
    float invSampleRate = 1.0f / 44100.0f;
    int inBits = 16;
    int outBits = 16;
    int inChannels = 2;
    int outChannels = 2;
    int rateDivider = 1;
    int mode = 2;
    int bypass = 0;
    ZelportSwitches switches;
    std::array<int, kZelportQuantities> quantity{};  // 0..127 (quantity 7: 0..10)

    // Rate-dependent tables.
    std::array<BassSection, kBassSections> bassSections{};

    std::array<std::unique_ptr<SoftDspCom>, kZelportInstances> dsp;
    std::array<bool, kZelportInstances> loaded{};  // "ply0" selected and initialised
    // Rate and stereo flag of each instance's last load, and whether it has
    // processed anything since. An instance still fresh from a load with the
    // same rate and layout is not loaded again: its memory is still clear and
    // the words a load resets are all pushed again. This is a choice for
    // speed, not a correction: the output is the same as after a reload.
    std::array<int, kZelportInstances> loadedRate{};
    std::array<int, kZelportInstances> loadedStereo{};
    std::array<bool, kZelportInstances> ranSinceLoad{};
    // The reverberator's lengths follow the size word written after the load.
    std::array<bool, kZelportInstances> sizeApplied{};
    // The last frame a divided-rate run produced, per instance (up to stereo).
    std::array<std::array<float, 2>, kZelportInstances> heldFrame{};

    // Work buffer: kZelportChunkFrames frames of up to 8 channels; planes for
    // the 6- and 8-channel split (channels 1-2, 3, 4, 5-6, 7-8).
    std::vector<float> work;
    std::vector<float> planes;

    float outputGain = 1.0f;
    int preStageOn = 0;
    std::unique_ptr<PreStage> preStage;

    // Graphic equaliser block: kept in step with its settings, not in the
    // processing path.
    int bandCount = 0;
    std::vector<float> bandEdges;  // bandCount + 1 edges, 62.5 Hz .. 16000 Hz
    std::vector<float> bandGains;  // dB

    int running = 0;
};

// Builds the context: tables, five instances loaded with "ply0" at 44100 Hz
// stereo, 16 bits, output gain 1, mode 2; marks it running.
int zelportInit(std::unique_ptr<ZelportContext>& out, const char* name, int trace, CSlout* logger);
// Frees the tables, the instances, the band block and the pre-stage state.
int zelportDestroy(std::unique_ptr<ZelportContext>& ctx);

// Sets a new input format: 16000..192000 Hz, up to 8 channels, 8, 16, 24 or
// 32 bits. Refused formats leave the stored format unchanged.
int zelportBeginProcess(ZelportContext* ctx, int bits, int channels, int sampleRate);
// Output sample size: 8, 16, 24 or 32 bits.
int zelportSetOutputBits(ZelportContext* ctx, int bits);

// Processes at most kZelportChunkFrames frames; a larger request is copied
// through unchanged. `in` and `out` may be the same buffer.
int zelportProcess(ZelportContext* ctx, const void* in, void* out, int frames);

// Quantity setter: value 0..10.
int zelportSetQuantity(ZelportContext* ctx, int quantity, float value);
// Stores a switch and pushes the switch words (and, for the gain setting
// switch, the maximizer's maximum gain).
int zelportSetSwitch(ZelportContext* ctx, ZelportSwitch which, int on);
// The pre-filter's variant; pushes the switch words.
int zelportSetPreFilterVariant(ZelportContext* ctx, int variant);
// Mode 1, 2 or 3 (anything else is stored as 0); recomputes quantities 1, 4,
// 5 and 6 and pushes the switch words.
int zelportSetMode(ZelportContext* ctx, int mode);
// Limited to -10..10.
int zelportSetOutputGain(ZelportContext* ctx, float gain);
// The maximizer's maximum gain on all five instances, 0..10.
int zelportSetInputGain(ZelportContext* ctx, float gain);
int zelportSetPreStage(ZelportContext* ctx, int on);
// Band-gain block: 1..32 bands; band 1..n, gain limited to -20..20 dB.
int zelportSetBandCount(ZelportContext* ctx, int bands);
int zelportSetBandGain(ZelportContext* ctx, int band, float dB);

// Rate divider for a sample rate: 1 up to 48000 Hz, 2 above, 4 from 192000 Hz.
int zelportRateDivider(int sampleRate);
// Value of quantity 7 for a setting x in 0..1: the thresholds 0.05, 0.15,
// ..., 0.95 passed.
int zelportPreFilterSelection(float x);

// Builds the rate-dependent quantity tables.
int zelport_InitAllQnts(ZelportContext* ctx);
// Loads "ply0" into the instances for the current channel count and pushes
// every quantity, switch and rate-dependent word.
int zelport_CommunicateInit(ZelportContext* ctx);
