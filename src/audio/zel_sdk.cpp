/*
 * Wraps one zelport context for the WAV pass and turns its 0-on-success results into kOk or kFail.
 * The constructor creates the context, starts it at 16-bit stereo 44100 Hz and applies a fixed
 * sequence of switches, quantities and settings. If any step fails, the context is destroyed, so
 * every later call that needs it returns kFail. The 0..1 settings reach zelport scaled by ten.
 * Process walks the sample buffers using the channel count and bit depths that SetInputFormat
 * recorded.
 */
#include "audio/zel_sdk.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "audio/zelport.h"

namespace {

constexpr int kOk = 0;
constexpr int kFail = 1;

}  // namespace

ZelSdkObj::ZelSdkObj(CSlout* logger) : channels(2), inBits(16), outBits(16) {
    // zelportInit assigns `port` only on success; the reset keeps a failed object in the null
    // state that the other methods test for.
    if (zelportInit(port, "VIV", 0, logger) != 0) {
        port.reset();
        return;
    }
    ZelportContext* ctx = port.get();
    bool ok = zelportBeginProcess(ctx, 16, 2, 44100) == 0;
    const auto set = [ctx](ZelportSwitch which, int on) {
        return zelportSetSwitch(ctx, which, on) == 0;
    };
    ok = ok && set(ZelportSwitch::kExciter, 1) && set(ZelportSwitch::kReverb, 0) &&
         set(ZelportSwitch::kWidener, 0) && set(ZelportSwitch::kGainSetting, 1) &&
         set(ZelportSwitch::kBass, 1) && set(ZelportSwitch::kDelay, 0) &&
         set(ZelportSwitch::kPreFilter, 0) && set(ZelportSwitch::kBypass, 0);
    // Raw quantities on zelport's 0..10 scale that the member setters below partly rewrite. For
    // example, the later SetBass(0.53f) sends 5.3, stored as int(0.53 * 127 + 0.5) = 67 instead of
    // the 64 that 5.0 gives.
    ok = ok && zelportSetQuantity(ctx, kQntExciter, 4.0f) == 0 &&
         zelportSetQuantity(ctx, kQntGain, 4.0f) == 0 &&
         zelportSetQuantity(ctx, kQntBass, 5.0f) == 0 &&
         zelportSetQuantity(ctx, kQntAmbience, 4.0f) == 0 &&
         zelportSetQuantity(ctx, kQntWidth, 2.0f) == 0;

    // The reverb switch goes on with ambience at 0.4 (quantity 51), above the 13 that pushSwitches
    // needs before it enables the reverberator.
    ok = ok && SetBypass(0) == kOk && SetInputFormat(44100, 2, 16, 16) == kOk &&
         SetOutputGain(1.0f) == kOk && SetGainSettingUsed(1) == kOk && SetGain(0.4f) == kOk &&
         set(ZelportSwitch::kExciter, 1) && SetExciter(0.4f) == kOk &&
         set(ZelportSwitch::kReverb, 1) && SetAmbience(0.4f) == kOk &&
         set(ZelportSwitch::kWidener, 1) && SetWidth(0.2f) == kOk && set(ZelportSwitch::kBass, 1) &&
         SetBass(0.53f) == kOk && SetMode(2) == kOk && SetMultiTapDelay(0) == kOk &&
         SetBandCount(10) == kOk;
    // SetBandCount(10) has to come first, because zelportSetBandGain rejects a band above the
    // current count.
    for (int band = 1; ok && band <= 10; ++band)
        ok = SetBandGain(band, 0.0f) == kOk;
    ok = ok && SetPreStage(1) == kOk;
    // zelportDestroy resets `port`, so the destructor skips it and every method answers kFail.
    if (!ok)
        zelportDestroy(port);
}

ZelSdkObj::~ZelSdkObj() {
    if (port)
        zelportDestroy(port);
}

int ZelSdkObj::SetInputFormat(int sampleRate, int newChannels, int newInBits, int newOutBits) {
    if (!port)
        return kFail;
    if (zelportBeginProcess(port.get(), newInBits, newChannels, sampleRate) != 0)
        return kFail;
    channels = newChannels;
    inBits = newInBits;
    // zelportBeginProcess gives the context output bits equal to the input bits, so outBits
    // mirrors that until zelportSetOutputBits succeeds; a failure there leaves both sides at
    // newInBits.
    outBits = newInBits;
    if (zelportSetOutputBits(port.get(), newOutBits) != 0)
        return kFail;
    outBits = newOutBits;
    return kOk;
}

int ZelSdkObj::Process(const void* in, void* out, int frames) {
    // Returns kOk for a non-positive count or a null buffer, even on an object whose construction
    // failed.
    if (frames <= 0 || in == nullptr || out == nullptr)
        return kOk;
    if (!port)
        return kFail;
    const uint8_t* src = static_cast<const uint8_t*>(in);
    uint8_t* dst = static_cast<uint8_t*>(out);
    // Bytes per interleaved frame on each side. For stereo with 16 input and 24 output bits these
    // are 4 and 6, so with 16384-frame blocks, 20000 frames run as 16384 then 3616, and dst moves
    // 98304 bytes after the first block.
    const size_t inFrameBytes = static_cast<size_t>(channels) * (inBits / 8);
    const size_t outFrameBytes = static_cast<size_t>(channels) * (outBits / 8);
    while (frames > 0) {
        const int chunk = std::min(frames, kZelportChunkFrames);
        if (zelportProcess(port.get(), src, dst, chunk) != 0)
            return kFail;
        src += chunk * inFrameBytes;
        dst += chunk * outFrameBytes;
        frames -= chunk;
    }
    return kOk;
}

int ZelSdkObj::SetBypass(int on) {
    return port && zelportSetSwitch(port.get(), ZelportSwitch::kBypass, on) == 0 ? kOk : kFail;
}

int ZelSdkObj::SetPreStage(int on) {
    return port && zelportSetPreStage(port.get(), on) == 0 ? kOk : kFail;
}

int ZelSdkObj::SetOutputGain(float gain) {
    // NaN is rejected first because std::clamp would pass it through; the 0..1 range is narrower
    // than the -10..10 that zelport allows.
    if (!port || std::isnan(gain))
        return kFail;
    return zelportSetOutputGain(port.get(), std::clamp(gain, 0.0f, 1.0f)) == 0 ? kOk : kFail;
}

namespace {

// x = 0.4 becomes 4.0, which zelportSetQuantity stores as 51; an x outside 0..1 scales outside
// 0..10 and is rejected there.
int setSetting(ZelportContext* ctx, int quantity, float x) {
    if (ctx == nullptr)
        return kFail;
    return zelportSetQuantity(ctx, quantity, x * 10.0f) == 0 ? kOk : kFail;
}

}  // namespace

int ZelSdkObj::SetExciter(float x) {
    return setSetting(port.get(), kQntExciter, x);
}
int ZelSdkObj::SetWidth(float x) {
    return setSetting(port.get(), kQntWidth, x);
}
int ZelSdkObj::SetAmbience(float x) {
    return setSetting(port.get(), kQntAmbience, x);
}
int ZelSdkObj::SetGain(float x) {
    return setSetting(port.get(), kQntGain, x);
}
int ZelSdkObj::SetBass(float x) {
    return setSetting(port.get(), kQntBass, x);
}

int ZelSdkObj::SetInputGain(float gain) {
    return port && zelportSetInputGain(port.get(), gain) == 0 ? kOk : kFail;
}

int ZelSdkObj::SetGainSettingUsed(int on) {
    return port && zelportSetSwitch(port.get(), ZelportSwitch::kGainSetting, on) == 0 ? kOk : kFail;
}

int ZelSdkObj::SetMultiTapDelay(int on) {
    return port && zelportSetSwitch(port.get(), ZelportSwitch::kDelay, on) == 0 ? kOk : kFail;
}

int ZelSdkObj::SetMode(int mode) {
    return port && zelportSetMode(port.get(), mode) == 0 ? kOk : kFail;
}

int ZelSdkObj::SetBandCount(int bands) {
    return port && zelportSetBandCount(port.get(), bands) == 0 ? kOk : kFail;
}

int ZelSdkObj::SetBandGain(int band, float dB) {
    return port && zelportSetBandGain(port.get(), band, dB) == 0 ? kOk : kFail;
}
