#pragma once

#include <memory>

class CSlout;
struct ZelportContext;

// The enhancement signal processor as the WAV pass uses it: told the input
// format, given its settings, then asked to process interleaved integer PCM.
// Every operation answers 0 for success and 1 for failure; an object whose
// construction failed answers 1 to everything.
class ZelSdkObj {
  public:
    // `logger` receives the error reports of the soft-DSP instances (a kernel
    // that cannot be selected, allocated or initialised); null: none.
    explicit ZelSdkObj(CSlout* logger = nullptr);
    ~ZelSdkObj();
    ZelSdkObj(const ZelSdkObj&) = delete;
    ZelSdkObj& operator=(const ZelSdkObj&) = delete;

    int SetInputFormat(int sampleRate, int channels, int inBits, int outBits);
    // Processes `frames` frames from `in` to `out` (the same buffer for in
    // place), in chunks of at most 16384 frames.
    int Process(const void* in, void* out, int frames);

    int SetBypass(int on);
    int SetPreStage(int on);
    // Clamped to 0..1.
    int SetOutputGain(float gain);
    // Settings 0..1.
    int SetExciter(float x);
    int SetWidth(float x);
    int SetAmbience(float x);
    int SetGain(float x);
    int SetBass(float x);
    // The maximizer's maximum gain, 0..10.
    int SetInputGain(float gain);
    // On: the gain setting drives the maximizer's maximum gain; off: 0 dB.
    int SetGainSettingUsed(int on);
    int SetMultiTapDelay(int on);
    int SetMode(int mode);
    int SetBandCount(int bands);
    int SetBandGain(int band, float dB);

    // The port context, for inspection.
    const ZelportContext* Port() const { return port.get(); }

  private:
    std::unique_ptr<ZelportContext> port;
    int channels;
    int inBits;
    int outBits;
};
