/*
 * Drives the soft-DSP instances running the "ply0" kernel from one ZelportContext, which holds the
 * format, the stored quantities (0..127, or 0..10 for the pre-filter), the switches and the
 * per-instance load state. zelportInit fills in 44100 Hz 16-bit stereo defaults, creates and loads
 * the instances and pushes every kernel word; zelportBeginProcess repeats that for a new format.
 * The quantity, switch, variant and mode setters store their value and then rewrite the affected
 * words through pushQuantity and pushSwitches. Most other setters only store a value, and the
 * setters and zelportBeginProcess need a context marked running. Kernel write results are
 * OR-combined into one return value.
 */
#include "audio/zelport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "audio/kernel_ply0.h"
#include "platform/status.h"
#include "platform/trace_log.h"

namespace {

// Zero-based indices of the instances numbered 1 and 5 in the 1-based ranges used below.
constexpr int kInstance1 = 0;
constexpr int kInstance5 = 4;

// Maximizer target level the port writes at every format change.
constexpr float kMaximizerTarget = 0.32f;
// The maximizer's look-ahead lines hold 96 samples.
constexpr int32_t kMaximizerMaxLookAhead = 96;
// Reverb words the port refreshes; the processing does not read them.
constexpr float kReverbSpare1Value = 27.7795f;
constexpr float kReverbSpare2Value = 0.110871f;

// Writes only when tracing is on and a logger was given; ctx must not be null.
void trace(ZelportContext* ctx, const char* text) {
    if (ctx->trace && ctx->logger != nullptr)
        ctx->logger->Message(1, text);
}

bool usable(const ZelportContext* ctx) {
    // running is set only as the last step of a successful zelportInit.
    return ctx != nullptr && ctx->running != 0;
}

// Parameter writes to one instance; an instance that does not exist is a
// failure.
int writeInt(ZelportContext* ctx, int instance, long word, int value) {
    SoftDspCom* com = ctx->dsp[instance].get();
    return com == nullptr ? NOT_OKAY : comWriteParamInt(com, word, value);
}
int writeReal(ZelportContext* ctx, int instance, long word, double value) {
    SoftDspCom* com = ctx->dsp[instance].get();
    return com == nullptr ? NOT_OKAY : comWriteParamReal(com, word, value);
}

// Writes to instances first..last (1-based, inclusive).
int writeRealRange(ZelportContext* ctx, int first, int last, long word, double value) {
    // Every instance in the range gets the write even after one fails, and the results are
    // OR-combined; for example, (1, 4) writes indices 0 to 3.
    int result = OKAY;
    for (int i = first; i <= last; ++i)
        result |= writeReal(ctx, i - 1, word, value);
    return result;
}
int writeIntRange(ZelportContext* ctx, int first, int last, long word, int value) {
    int result = OKAY;
    for (int i = first; i <= last; ++i)
        result |= writeInt(ctx, i - 1, word, value);
    return result;
}

int on(bool value) {
    return value ? 1 : 0;
}

// Kernel words of one quantity from its stored value.
int pushQuantity(ZelportContext* ctx, int quantity) {
    // q is the stored 0..127 value, or the 0..10 selection for the pre-filter.
    const int q = ctx->quantity[quantity];
    switch (quantity) {
        case kQntExciter: {
            // Mode 3 boosts the exciter index by 1.6, capped at 127: q = 51 gives 81, and q = 100
            // gives 127.
            const int index = ctx->mode == 3 ? std::min(127, static_cast<int>(q * 1.6)) : q;
            return writeRealRange(ctx, 1, 4, ply0::kExciterDrive, exciterDriveForQ(index));
        }
        case kQntWidth:
            return writeRealRange(ctx, 1, 3, ply0::kWidenerWidth, widenerWidthForQ(q));
        case kQntAmbience: {
            const ReverbAmbience r = reverbAmbienceForQ(q, ctx->mode);
            int result = OKAY;
            result |= writeRealRange(ctx, 1, 4, ply0::kReverbDry, r.dry);
            result |= writeRealRange(ctx, 1, 4, ply0::kReverbWet, r.wet);
            result |= writeRealRange(ctx, 1, 4, ply0::kReverbDecay, r.decay);
            result |= writeRealRange(ctx, 1, 4, ply0::kReverbDecayDiffusion2, r.decayDiffusion2);
            return result;
        }
        case kQntGain: {
            const float gain = maximizerGainForQ(q, ctx->mode, on(ctx->switches.gainSetting));
            // The look-ahead for the current rate is capped at the 96-sample line length.
            const int32_t lookAhead =
                std::min(kMaximizerMaxLookAhead, maximizerLookAheadForRate(ctx->sampleRate));
            int result = OKAY;
            result |= writeRealRange(ctx, 1, 5, ply0::kMaximizerMaxGain, gain);
            result |= writeIntRange(ctx, 1, 5, ply0::kMaximizerLookAhead, lookAhead);
            return result;
        }
        case kQntBass: {
            // Mode 3 takes a quarter of q (67 gives 16), and the clamp keeps any index inside
            // bassSections.
            const int index = ctx->mode == 3 ? static_cast<int>(q * 0.25) : q;
            const BassSection& s = ctx->bassSections[std::clamp(index, 0, kBassSections - 1)];
            // With more than two channels the bass runs on instance 5, matching pushSwitches,
            // which enables bass there only in that case and on instance 1 otherwise.
            const int instance = ctx->inChannels > 2 ? kInstance5 : kInstance1;
            int result = OKAY;
            result |= writeReal(ctx, instance, ply0::kBassB0, s.b0);
            result |= writeReal(ctx, instance, ply0::kBassB1, s.b1);
            result |= writeReal(ctx, instance, ply0::kBassB2, s.b2);
            result |= writeReal(ctx, instance, ply0::kBassA1, s.a1);
            result |= writeReal(ctx, instance, ply0::kBassA2, s.a2);
            return result;
        }
        case kQntPreFilter:
            return writeInt(ctx, kInstance1, ply0::kPreFilterSelect, q);
        default:
            // Quantities without kernel words need no write.
            return OKAY;
    }
}

// Switch words of every instance.
int pushSwitches(ZelportContext* ctx) {
    const ZelportSwitches& sw = ctx->switches;
    // With fewer than three channels only instance 1 processes, and every other instance is
    // switched off.
    const bool few = ctx->inChannels < 3;
    const int bypass = ctx->bypass != 0 ? 1 : 0;
    // The reverberator runs only with its switch on and ambience at 13 or more. A setting of 0.1
    // stores int(0.1 * 127 + 0.5) = 13 and turns it on; 0.09 stores 11 and does not.
    const int reverb = on(sw.reverb && ctx->quantity[kQntAmbience] >= 13);
    int result = OKAY;
    for (int n = 1; n <= kZelportInstances; ++n) {
        const int i = n - 1;
        if (n == 1) {
            result |= writeInt(ctx, i, ply0::kKernelOff, bypass);
            result |= writeInt(ctx, i, ply0::kExciterOn, on(sw.exciter));
            result |= writeInt(ctx, i, ply0::kReverbOn, reverb);
            result |= writeInt(ctx, i, ply0::kWidenerOn, on(sw.widener));
            result |= writeInt(ctx, i, ply0::kBassOn, on(sw.bass && few));
            result |= writeInt(ctx, i, ply0::kDelayOn, on(sw.delay && few));
            result |= writeInt(ctx, i, ply0::kPreFilterOn, on(sw.preFilter));
            // Only instance 1 carries the pre-filter selection and variant; the others get the
            // pre-filter off.
            result |= writeInt(ctx, i, ply0::kPreFilterSelect, ctx->quantity[kQntPreFilter]);
            result |= writeInt(ctx, i, ply0::kPreFilterVariant, sw.preFilterVariant);
            continue;
        }
        result |= writeInt(ctx, i, ply0::kKernelOff, (bypass != 0 || few) ? 1 : 0);
        result |= writeInt(ctx, i, ply0::kExciterOn, n <= 4 ? on(sw.exciter) : 0);
        result |= writeInt(ctx, i, ply0::kReverbOn, n <= 4 ? reverb : 0);
        result |= writeInt(ctx, i, ply0::kWidenerOn, n <= 3 ? on(sw.widener) : 0);
        result |= writeInt(ctx, i, ply0::kBassOn, on(n == 5 && sw.bass && !few));
        result |= writeInt(ctx, i, ply0::kDelayOn, 0);
        result |= writeInt(ctx, i, ply0::kPreFilterOn, 0);
    }
    return result;
}

// The words that follow the sample rate, refreshed at every format change.
int pushRateWords(ZelportContext* ctx) {
    // Every word here derives from the sample rate, so a format change must rewrite them all. The
    // widener words go to instances 1..3, the exciter and reverberator words to 1..4, and the
    // maximizer words to 1..5.
    const float rate = ctx->sampleRate;
    int result = OKAY;

    const DspHighPass exciterHp = exciterHighPassForRate(rate);
    result |= writeRealRange(ctx, 1, 4, ply0::kExciterHpK, exciterHp.k);
    result |= writeRealRange(ctx, 1, 4, ply0::kExciterHpF1, exciterHp.f1);
    result |= writeRealRange(ctx, 1, 4, ply0::kExciterHpF2, exciterHp.f2);

    const float bandwidth = reverbBandwidthPoleForRate(rate);
    const float damping = reverbDampingPoleForRate(rate);
    result |= writeRealRange(ctx, 1, 4, ply0::kReverbSize, reverbPortSize());
    result |= writeRealRange(ctx, 1, 4, ply0::kReverbBandwidthPole, bandwidth);
    result |= writeRealRange(ctx, 1, 4, ply0::kReverbBandwidthGain, 1.0f - bandwidth);
    result |= writeRealRange(ctx, 1, 4, ply0::kReverbDampingPole, damping);
    result |= writeRealRange(ctx, 1, 4, ply0::kReverbDampingGain, 1.0f - damping);
    result |= writeRealRange(ctx, 1, 4, ply0::kReverbSpare1, kReverbSpare1Value);
    result |= writeRealRange(ctx, 1, 4, ply0::kReverbSpare2, kReverbSpare2Value);

    const DspHighPass sideHp = widenerHighPassForRate(rate);
    result |= writeIntRange(ctx, 1, 3, ply0::kWidenerDelay1, widenerDelay1ForRate(rate));
    result |= writeIntRange(ctx, 1, 3, ply0::kWidenerDelay2, widenerDelay2ForRate(rate));
    result |= writeRealRange(ctx, 1, 3, ply0::kWidenerHpK, sideHp.k);
    result |= writeRealRange(ctx, 1, 3, ply0::kWidenerHpF1, sideHp.f1);
    result |= writeRealRange(ctx, 1, 3, ply0::kWidenerHpF2, sideHp.f2);

    result |= writeRealRange(ctx, 1, 5, ply0::kMaximizerRelease, maximizerReleaseForRate(rate));
    result |= writeRealRange(ctx, 1, 5, ply0::kMaximizerTarget, kMaximizerTarget);

    // The delay tap block goes to each existing instance among the first four, whether loaded or
    // not.
    for (int i = 0; i < 4; ++i) {
        if (ctx->dsp[i])
            result |= delayWriteTapBlock(ctx->dsp[i].get(), static_cast<int>(rate));
    }
    return result;
}

// Selects and initialises "ply0" on one instance with its stereo flag.
int loadPly0(ZelportContext* ctx, int instance, int stereo) {
    SoftDspCom* com = ctx->dsp[instance].get();
    const int rate = static_cast<int>(ctx->sampleRate);
    // A reload is skipped only when the instance is loaded with the same rate and stereo flag and
    // has not run since. Otherwise it is marked unloaded and its held frame cleared before any
    // step, so a failure part way leaves it unloaded.
    if (com != nullptr && ctx->loaded[instance] && !ctx->ranSinceLoad[instance] &&
        ctx->loadedRate[instance] == rate && ctx->loadedStereo[instance] == stereo)
        return OKAY;
    ctx->loaded[instance] = false;
    ctx->heldFrame[instance] = {0.0f, 0.0f};
    if (com == nullptr)
        return NOT_OKAY;
    if (comWriteParamInt(com, ply0::kStereoFlag, stereo) != OKAY)
        return NOT_OKAY;
    if (comSftwrSetFunctionIndex(com, "ply0", 32, 0) != OKAY)
        return NOT_OKAY;
    if (comSftwrInit(com, kSoftDspInitAlloc | kSoftDspInitDefaults,
                     static_cast<int>(ctx->sampleRate)) != OKAY)
        return NOT_OKAY;
    ctx->loaded[instance] = true;
    ctx->loadedRate[instance] = rate;
    ctx->loadedStereo[instance] = stereo;
    ctx->ranSinceLoad[instance] = false;
    // Clearing sizeApplied makes pushEverything re-initialise this instance after writing the
    // reverb size.
    ctx->sizeApplied[instance] = false;
    return OKAY;
}

int pushEverything(ZelportContext* ctx) {
    int result = OKAY;
    // Quantity indices start at 1, the same range that zelportSetQuantity accepts.
    for (int quantity = 1; quantity < kZelportQuantities; ++quantity)
        result |= pushQuantity(ctx, quantity);
    result |= pushSwitches(ctx);
    result |= pushRateWords(ctx);
    // The reverberator derives its tank lengths from the size word at init:
    // let every loaded instance recompute them for the size just written.
    for (int i = 0; i < kZelportInstances; ++i) {
        // Skips unloaded instances and those that already applied the size and have not run since.
        // A failed re-init leaves sizeApplied false, so the next push tries again.
        if (!ctx->loaded[i] || (ctx->sizeApplied[i] && !ctx->ranSinceLoad[i]))
            continue;
        const int init =
            comSftwrInit(ctx->dsp[i].get(), kSoftDspInitRate, static_cast<int>(ctx->sampleRate));
        ctx->sizeApplied[i] = init == OKAY;
        result |= init;
    }
    return result;
}

}  // namespace

// For example, 44100 and 48000 give 1, 96000 gives 2, and 192000 gives 4.
int zelportRateDivider(int sampleRate) {
    if (sampleRate >= 192000)
        return 4;
    if (sampleRate > 48000)
        return 2;
    return 1;
}

// Counts the thresholds 0.05, 0.15, ... 0.95 that x reaches: 0.3 passes three and gives 3,
// anything below 0.05 gives 0, and 1.0 gives 10.
int zelportPreFilterSelection(float x) {
    int selection = 0;
    for (int i = 0; i < 10; ++i) {
        if (x >= 0.05f + 0.1f * static_cast<float>(i))
            selection = i + 1;
    }
    return selection;
}

int zelport_InitAllQnts(ZelportContext* ctx) {
    if (ctx == nullptr)
        return NOT_OKAY;
    // The bass filter sections are rebuilt here for the current rate, before CommunicateInit
    // pushes the bass quantity that reads them.
    bassBuildSections(ctx->bassSections, ctx->sampleRate);
    return OKAY;
}

int zelport_CommunicateInit(ZelportContext* ctx) {
    if (ctx == nullptr)
        return NOT_OKAY;
    for (int i = 0; i < kZelportInstances; ++i) {
        // Instances are created once and kept across format changes; one that cannot be created
        // ends the call before any load.
        if (!ctx->dsp[i] && comSftwrCreate(ctx->dsp[i], ctx->logger) != OKAY)
            return NOT_OKAY;
    }
    int result = OKAY;
    // Mono loads only instance 1 and marks the others unloaded, so pushEverything does not
    // re-initialise them. Otherwise instances 1..3 load in stereo and the rest in mono, all
    // attempted before the combined result is checked.
    if (ctx->inChannels == 1) {
        result |= loadPly0(ctx, 0, 0);
        for (int i = 1; i < kZelportInstances; ++i) {
            ctx->loaded[i] = false;
            ctx->heldFrame[i] = {0.0f, 0.0f};
        }
    } else {
        for (int i = 0; i < 3; ++i)
            result |= loadPly0(ctx, i, 1);
        for (int i = 3; i < kZelportInstances; ++i)
            result |= loadPly0(ctx, i, 0);
    }
    if (result != OKAY)
        return NOT_OKAY;
    return pushEverything(ctx);
}

int zelportInit(std::unique_ptr<ZelportContext>& out, const char* name, int traceOn,
                CSlout* logger) {
    // The context is built locally and moved into `out` only after every step succeeds, so `out`
    // is untouched on failure.
    auto ctx = std::make_unique<ZelportContext>();
    ctx->logger = logger;
    ctx->trace = traceOn;
    ctx->name = name != nullptr ? name : "";
    ctx->sampleRate = 44100.0f;
    ctx->invSampleRate = 1.0f / 44100.0f;
    ctx->inBits = ctx->outBits = 16;
    ctx->inChannels = ctx->outChannels = 2;
    ctx->rateDivider = 1;
    ctx->outputGain = 1.0f;
    ctx->mode = 2;
    // Both buffers hold one block of kZelportChunkFrames frames at the maximum channel count.
    ctx->work.assign(static_cast<size_t>(kZelportChunkFrames) * kZelportMaxChannels, 0.0f);
    ctx->planes.assign(static_cast<size_t>(kZelportChunkFrames) * kZelportMaxChannels, 0.0f);

    trace(ctx.get(), "zelportInit: Calling zelport_InitAllQnts()");
    if (zelport_InitAllQnts(ctx.get()) != OKAY)
        return NOT_OKAY;
    trace(ctx.get(), "zelportInit: Calling zelport_CommunicateInit()");
    if (zelport_CommunicateInit(ctx.get()) != OKAY)
        return NOT_OKAY;
    ctx->preStage = std::make_unique<PreStage>();
    preStageReset(ctx->preStage.get());
    // Set last, so that the setters, which test it through usable, stay unavailable until
    // initialisation has completed.
    ctx->running = 1;
    out = std::move(ctx);
    return OKAY;
}

int zelportDestroy(std::unique_ptr<ZelportContext>& ctx) {
    if (!ctx)
        return NOT_OKAY;
    // Each instance is released through comSftwrDestroy before the context itself, and the
    // caller's pointer ends up null.
    for (auto& com : ctx->dsp) {
        if (com)
            comSftwrDestroy(com);
    }
    ctx.reset();
    return OKAY;
}

int zelportBeginProcess(ZelportContext* ctx, int bits, int channels, int sampleRate) {
    if (!usable(ctx))
        return NOT_OKAY;
    if (ctx->trace) {
        char line[128];
        std::snprintf(line, sizeof line,
                      "zelportBeginProcess: Entered: bps = %d, nch = %d, samp_rate = %d", bits,
                      channels, sampleRate);
        trace(ctx, line);
    }
    // The divider is computed before validation but stored only after every check passes, so a
    // rejected format changes nothing.
    const int divider = zelportRateDivider(sampleRate);
    if (sampleRate < kZelportMinRate || sampleRate > kZelportMaxRate)
        return NOT_OKAY;
    if (channels < 1 || channels > kZelportMaxChannels)
        return NOT_OKAY;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return NOT_OKAY;

    ctx->rateDivider = divider;
    ctx->sampleRate = static_cast<float>(sampleRate);
    ctx->invSampleRate = 1.0f / ctx->sampleRate;
    ctx->inBits = ctx->outBits = bits;
    ctx->inChannels = ctx->outChannels = channels;

    // These run only after the new format is stored; if either fails, the context keeps the new
    // format fields and running stays set.
    if (zelport_InitAllQnts(ctx) != OKAY || zelport_CommunicateInit(ctx) != OKAY)
        return NOT_OKAY;
    if (ctx->preStage)
        preStageReset(ctx->preStage.get());
    trace(ctx, "zelportBeginProcess: Successful Finish");
    return OKAY;
}

int zelportSetOutputBits(ZelportContext* ctx, int bits) {
    if (!usable(ctx))
        return NOT_OKAY;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return NOT_OKAY;
    // Only the output depth changes; zelportBeginProcess resets it to the input depth, so this
    // must follow each format change.
    ctx->outBits = bits;
    return OKAY;
}

int zelportSetQuantity(ZelportContext* ctx, int quantity, float value) {
    if (!usable(ctx))
        return NOT_OKAY;
    if (quantity < 1 || quantity >= kZelportQuantities)
        return NOT_OKAY;
    // Written as a negated range test so that NaN fails too.
    if (!(value >= 0.0f && value <= 10.0f))
        return NOT_OKAY;
    // A value of 4.0 becomes x = 0.4 and a stored 51 (0.4 * 127 + 0.5, truncated); the pre-filter
    // instead stores its 0..10 selection, where 0.4 gives 4.
    const double x = static_cast<double>(value) * 0.1;
    if (quantity == kQntPreFilter)
        ctx->quantity[quantity] = zelportPreFilterSelection(static_cast<float>(x));
    else
        ctx->quantity[quantity] = static_cast<int>(x * 127.0 + 0.5);
    // pushSwitches also writes the pre-filter selection to instance 1, so a pre-filter change
    // re-pushes the switches too.
    int result = pushQuantity(ctx, quantity);
    // The reverberator switch follows the ambience quantity.
    if (quantity == kQntAmbience || quantity == kQntPreFilter)
        result |= pushSwitches(ctx);
    return result;
}

int zelportSetSwitch(ZelportContext* ctx, ZelportSwitch which, int value) {
    if (!usable(ctx))
        return NOT_OKAY;
    const bool set = value != 0;
    ZelportSwitches& sw = ctx->switches;
    switch (which) {
        case ZelportSwitch::kBypass:
            ctx->bypass = on(set);
            break;
        case ZelportSwitch::kExciter:
            sw.exciter = set;
            break;
        case ZelportSwitch::kReverb:
            sw.reverb = set;
            break;
        case ZelportSwitch::kWidener:
            sw.widener = set;
            break;
        case ZelportSwitch::kGainSetting:
            sw.gainSetting = set;
            break;
        case ZelportSwitch::kBass:
            sw.bass = set;
            break;
        case ZelportSwitch::kDelay:
            sw.delay = set;
            break;
        case ZelportSwitch::kPreFilter:
            sw.preFilter = set;
            break;
        // An unknown switch returns before any state changes.
        default:
            return NOT_OKAY;
    }
    // All switch words are rewritten whichever switch changed. The gain-setting switch also feeds
    // maximizerGainForQ, so the gain quantity is re-pushed.
    int result = pushSwitches(ctx);
    if (which == ZelportSwitch::kGainSetting)
        result |= pushQuantity(ctx, kQntGain);
    return result;
}

int zelportSetPreFilterVariant(ZelportContext* ctx, int variant) {
    if (!usable(ctx))
        return NOT_OKAY;
    // Stored as given and written to instance 1 by pushSwitches.
    ctx->switches.preFilterVariant = variant;
    return pushSwitches(ctx);
}

int zelportSetMode(ZelportContext* ctx, int mode) {
    if (!usable(ctx))
        return NOT_OKAY;
    // Anything outside 1..3 becomes mode 0.
    ctx->mode = (mode >= 1 && mode <= 3) ? mode : 0;
    int result = OKAY;
    // Only the quantities whose kernel words depend on the mode are re-pushed; width and
    // pre-filter are not.
    for (int quantity : {kQntExciter, kQntAmbience, kQntGain, kQntBass})
        result |= pushQuantity(ctx, quantity);
    result |= pushSwitches(ctx);
    return result;
}

int zelportSetOutputGain(ZelportContext* ctx, float gain) {
    if (!usable(ctx) || std::isnan(gain))
        return NOT_OKAY;
    // Stored only; no kernel word is written.
    ctx->outputGain = std::clamp(gain, -10.0f, 10.0f);
    return OKAY;
}

int zelportSetInputGain(ZelportContext* ctx, float gain) {
    if (!usable(ctx))
        return NOT_OKAY;
    if (!(gain >= 0.0f && gain <= 10.0f))
        return NOT_OKAY;
    // Written directly to instances 1..5 and not stored, so the next push of the gain quantity
    // overwrites it.
    return writeRealRange(ctx, 1, 5, ply0::kMaximizerMaxGain, gain);
}

int zelportSetPreStage(ZelportContext* ctx, int on) {
    if (!usable(ctx))
        return NOT_OKAY;
    // State is reset only on an off-to-on change, so switching on again starts clean while a
    // repeated on keeps it.
    if (on != 0 && ctx->preStageOn == 0 && ctx->preStage)
        preStageReset(ctx->preStage.get());
    ctx->preStageOn = on != 0 ? 1 : 0;
    return OKAY;
}

int zelportSetBandCount(ZelportContext* ctx, int bands) {
    if (!usable(ctx) || bands < 1 || bands > 32)
        return NOT_OKAY;
    ctx->bandCount = bands;
    ctx->bandEdges.assign(static_cast<size_t>(bands) + 1, 0.0f);
    // Geometric edges from 62.5 Hz to 16000 Hz, a ratio of 256 overall. Ten bands step by
    // 256^(1/10) ≈ 1.741, giving 62.5, 108.8, ... 16000.
    for (int i = 0; i <= bands; ++i)
        ctx->bandEdges[i] = static_cast<float>(62.5 * std::pow(16000.0 / 62.5, double(i) / bands));
    // Changing the count discards every band gain and resets them to 0 dB.
    ctx->bandGains.assign(static_cast<size_t>(bands), 0.0f);
    return OKAY;
}

int zelportSetBandGain(ZelportContext* ctx, int band, float dB) {
    if (!usable(ctx) || band < 1 || band > ctx->bandCount || std::isnan(dB))
        return NOT_OKAY;
    // Bands are 1-based; the gain is clamped to -20..20 dB after NaN is rejected.
    ctx->bandGains[band - 1] = std::clamp(dB, -20.0f, 20.0f);
    return OKAY;
}
