#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class CSlout;

// The enhancement context: one per engine. It holds the five enhancement
// settings and the progress of the running pass. Every operation answers
// OKAY (0) or NOT_OKAY (1); a null context is NOT_OKAY.
struct processWavContext {
    CSlout* log = nullptr;       // receives the pass's trace lines
    int traceOn = 0;             // also log "processWavProcess() Entered "
    float gainLevel = 0.0f;      // maximizer, 0..1
    float ambienceLevel = 0.0f;  // reverberator, 0..1
    float exciterLevel = 0.0f;   // exciter, 0..1
    float bassLevel = 0.0f;      // bass bell filter, 0..1
    float widthLevel = 0.0f;     // widener, 0..1
    // 1: the true-peak limiter after the signal processor keeps the output's
    // peaks between samples under -1.7 dBTP, room a lossy encoder needs not
    // to clip; 0 (the default): the processor's output as it is.
    int encoderHeadroom = 0;
    // Fraction of the running pass done; written by the pass, read by the
    // user interface thread.
    std::atomic<float> progress{0.0f};
    // Asked before each block of the pass (the loudness pre-scan's too): true
    // stops the pass there. Empty: the pass runs to the end. Set before a
    // pass starts; called on the thread that runs the pass.
    std::function<bool()> stopRequested;
    // Set by the pass: 1 when it ended at a stop request, else 0.
    int stopped = 0;
};

inline constexpr float kProcessWavDefaultGain = 0.3f;
inline constexpr float kProcessWavDefaultAmbience = 0.4f;
inline constexpr float kProcessWavDefaultExciter = 0.4f;
inline constexpr float kProcessWavDefaultBass = 0.53f;
inline constexpr float kProcessWavDefaultWidth = 0.0f;

// Frames handed to the signal processor per call.
inline constexpr uint32_t kProcessWavBlockFrames = 2048;

// Creates a context with progress 0 and the default levels.
int processWavCreate(std::unique_ptr<processWavContext>& out, CSlout* log, int traceOn);
// Frees the context; `ctx` is empty afterwards.
int processWavDestroy(std::unique_ptr<processWavContext>& ctx);
// Stores the five levels when every one lies in 0..1; otherwise changes nothing.
int processWavSetLevels(processWavContext* ctx, float gainLevel, float ambienceLevel,
                        float exciterLevel, float bassLevel, float widthLevel);
// Switches the true-peak limiter on (1) or off (0); any other value changes nothing.
int processWavSetEncoderHeadroom(processWavContext* ctx, int on);
int processWavResetProgress(processWavContext* ctx);
// The progress of the running pass, clamped to 0..1.
int processWavGetProgress(processWavContext* ctx, float* value);

// Disk-space projections: seconds × rate × channels × bytes per sample +
// 100000, and seconds × kbit/s × 125 + 100000, in 64-bit arithmetic.
int processWavGetProjectedWAVFileSizeInBytes(processWavContext* ctx, uint32_t seconds,
                                             uint32_t sampleRate, uint32_t channels,
                                             uint32_t bytesPerSample, uint64_t* bytes);
int processWavGetProjectedCompressedFileSizeInBytes(processWavContext* ctx, uint32_t seconds,
                                                    uint32_t kilobitsPerSecond, uint64_t* bytes);

// Enhances the 16-bit mono or stereo WAV at inputPath into a new WAV of the
// same format at outputPath. levelAnalysis switches the loudness pre-scan on.
// An input of any other sample size or channel count sets *unsupported to 1,
// writes nothing and answers OKAY. A failure leaves whatever was written of
// the output in place. A pass stopped at the context's stop request removes
// its output, sets ctx->stopped and answers NOT_OKAY.
int processWavProcess(processWavContext* ctx, const char* inputPath, const char* outputPath,
                      int levelAnalysis, int* unsupported);

// The maximizer's maximum gain derived from the loudness pre-scan: 0.2 / level,
// kept within 1.0..3.0; 1.0 when the level is not above 0.
double processWavGainForLevel(double level);
