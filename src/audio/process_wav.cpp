/*
 * Enhances a 16-bit mono or stereo WAV file block by block through the processor and writes the
 * result as a new WAV file, keeping the context's progress and stop state current. A pass opens
 * the input, checks its format, copies the stored levels into the processor and opens the output
 * with the input's format. It can first read the whole input once to measure loudness, rewind it
 * and derive the processor's input gain from that. It then processes full blocks, then the tail,
 * then drains the optional true-peak limiter. The context's setters must run before a pass; the
 * progress value is read from another thread.
 */
#include "audio/process_wav.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "audio/kernel_true_peak.h"
#include "audio/process_wav_level.h"
#include "audio/wav_file.h"
#include "audio/zel_sdk.h"
#include "platform/status.h"
#include "platform/trace_log.h"

// The block buffer holds the file's little-endian samples as they are read.
static_assert(std::endian::native == std::endian::little);

namespace {

// NaN fails both comparisons, so a NaN level is rejected.
bool inUnitRange(float v) {
    return v >= 0.0f && v <= 1.0f;
}

// A null log drops the line without error.
void logLine(processWavContext* ctx, const char* text) {
    if (ctx->log != nullptr)
        ctx->log->Message(1, text);
}

// An empty std::function converts to false, so a context without a stop callback never stops.
bool stopAsked(const processWavContext* ctx) {
    return ctx->stopRequested && ctx->stopRequested();
}

// Ends a pass at a stop request: the output written so far is closed and
// removed, so a stopped pass leaves nothing behind.
int stopPass(processWavContext* ctx, CWave& output, const char* outputPath) {
    if (ctx->traceOn)
        logLine(ctx, "processWavProcess() stopped at a stop request");
    output.Close();
    // The file is removed only after Close, so the handle is released before deletion.
    std::remove(outputPath);
    ctx->stopped = 1;
    return NOT_OKAY;
}

// Runs the processed block through the true-peak limiter when there is one;
// answers the bytes ready to write from the block's start (the limiter holds
// back its delay).
uint32_t limitBlock(std::optional<TruePeakLimiter>& limiter, int16_t* block, uint32_t frames,
                    uint32_t channels) {
    // Without a limiter the whole block is ready; for example 2048 stereo frames give 2048 × 2 × 2
    // = 8192 bytes.
    if (!limiter)
        return frames * channels * 2;
    return static_cast<uint32_t>(limiter->process(block, static_cast<int>(frames))) * channels * 2;
}

}  // namespace

// `out` is assigned only after the default levels are accepted; on failure it keeps whatever it
// held.
int processWavCreate(std::unique_ptr<processWavContext>& out, CSlout* log, int traceOn) {
    auto ctx = std::make_unique<processWavContext>();
    ctx->log = log;
    ctx->traceOn = traceOn;
    ctx->progress.store(0.0f);
    if (processWavSetLevels(ctx.get(), kProcessWavDefaultGain, kProcessWavDefaultAmbience,
                            kProcessWavDefaultExciter, kProcessWavDefaultBass,
                            kProcessWavDefaultWidth) != OKAY)
        return NOT_OKAY;
    out = std::move(ctx);
    return OKAY;
}

// An already empty pointer answers NOT_OKAY instead of doing nothing.
int processWavDestroy(std::unique_ptr<processWavContext>& ctx) {
    if (!ctx)
        return NOT_OKAY;
    ctx.reset();
    return OKAY;
}

int processWavSetLevels(processWavContext* ctx, float gainLevel, float ambienceLevel,
                        float exciterLevel, float bassLevel, float widthLevel) {
    if (ctx == nullptr)
        return NOT_OKAY;
    // All five levels are checked before any is stored, so a rejected call leaves every old level
    // in place.
    if (!inUnitRange(gainLevel) || !inUnitRange(ambienceLevel) || !inUnitRange(exciterLevel) ||
        !inUnitRange(bassLevel) || !inUnitRange(widthLevel))
        return NOT_OKAY;
    ctx->gainLevel = gainLevel;
    ctx->ambienceLevel = ambienceLevel;
    ctx->exciterLevel = exciterLevel;
    ctx->bassLevel = bassLevel;
    ctx->widthLevel = widthLevel;
    return OKAY;
}

int processWavSetEncoderHeadroom(processWavContext* ctx, int on) {
    // Only 0 and 1 are accepted, so other true values such as 2 are refused.
    if (ctx == nullptr || (on != 0 && on != 1))
        return NOT_OKAY;
    ctx->encoderHeadroom = on;
    return OKAY;
}

int processWavResetProgress(processWavContext* ctx) {
    if (ctx == nullptr)
        return NOT_OKAY;
    ctx->progress.store(0.0f);
    return OKAY;
}

int processWavGetProgress(processWavContext* ctx, float* value) {
    if (ctx == nullptr || value == nullptr)
        return NOT_OKAY;
    float p = ctx->progress.load();
    // The negated comparison also catches NaN, which is reported as 0.
    if (!(p >= 0.0f))
        p = 0.0f;
    if (p > 1.0f)
        p = 1.0f;
    *value = p;
    return OKAY;
}

int processWavGetProjectedWAVFileSizeInBytes(processWavContext* ctx, uint32_t seconds,
                                             uint32_t sampleRate, uint32_t channels,
                                             uint32_t bytesPerSample, uint64_t* bytes) {
    if (ctx == nullptr || bytes == nullptr)
        return NOT_OKAY;
    *bytes = static_cast<uint64_t>(seconds) * sampleRate * channels * bytesPerSample + 100000u;
    return OKAY;
}

int processWavGetProjectedCompressedFileSizeInBytes(processWavContext* ctx, uint32_t seconds,
                                                    uint32_t kilobitsPerSecond, uint64_t* bytes) {
    if (ctx == nullptr || bytes == nullptr)
        return NOT_OKAY;
    *bytes = static_cast<uint64_t>(seconds) * kilobitsPerSecond * 125u + 100000u;
    return OKAY;
}

double processWavGainForLevel(double level) {
    double gain = 1.0;
    if (level > 0.0) {
        gain = 0.2 / level;
        if (gain < 1.0)
            gain = 1.0;
        if (gain > 3.0)
            gain = 3.0;
    }
    return gain;
}

int processWavProcess(processWavContext* ctx, const char* inputPath, const char* outputPath,
                      int levelAnalysis, int* unsupported) {
    if (ctx == nullptr || unsupported == nullptr)
        return NOT_OKAY;
    *unsupported = 0;
    ctx->stopped = 0;
    ctx->progress.store(0.0f);
    if (ctx->traceOn)
        logLine(ctx, "processWavProcess() Entered ");

    // The files are declared after the processor so that they close first.
    ZelSdkObj zel(ctx->log);
    CWave cwave_input;
    CWave cwave_output;

    if (inputPath == nullptr || outputPath == nullptr) {
        logLine(ctx, "wcp_input_file == NULL || wcp_output_file == NULL [processWavProcess][1]");
        return NOT_OKAY;
    }
    if (cwave_input.Open(inputPath, nullptr, CWave::kModeRead) != S_OK) {
        logLine(ctx, "cwave_input.Open() failed [processWavProcess][2]");
        return NOT_OKAY;
    }
    const WaveFormat* pwfx_in = cwave_input.Format();
    if (pwfx_in == nullptr) {
        logLine(ctx, "pwfx_in is NULL [processWavProcess][3]");
        return NOT_OKAY;
    }

    const uint32_t channels = pwfx_in->channels;
    // An unsupported input ends here with only the input opened and closed; no output file is
    // created.
    if ((channels != 1 && channels != 2) || pwfx_in->bitsPerSample != 16) {
        *unsupported = 1;
        if (cwave_input.Close() != S_OK) {
            logLine(ctx, "cwave_input.Close() != S_OK [processWavProcess][4]");
            return NOT_OKAY;
        }
        return OKAY;
    }

    // Rates beyond the processor's range are refused here. Their rate is
    // passed on as it is: a rate that does not fit a signed int is refused too.
    const uint32_t rate = pwfx_in->samplesPerSec;
    const int rateArg = rate > 0x7FFFFFFFu ? 0 : static_cast<int>(rate);
    if (zel.SetInputFormat(rateArg, static_cast<int>(channels), 16, 16) != 0) {
        if (ctx->traceOn)
            logLine(ctx,
                    "In processWavProcess(), error from ZelSdkObj.SetInputFormat "
                    "[processWavProcess][5]");
        return NOT_OKAY;
    }

    // Every stored level reaches the processor before the first block; the input gain is set only
    // later, and only when the pre-scan runs.
    zel.SetBypass(0);
    zel.SetPreStage(0);
    zel.SetBass(ctx->bassLevel);
    zel.SetExciter(ctx->exciterLevel);
    zel.SetWidth(ctx->widthLevel);
    zel.SetAmbience(ctx->ambienceLevel);
    zel.SetGain(ctx->gainLevel);
    zel.SetOutputGain(1.0f);
    zel.SetMultiTapDelay(0);
    zel.SetMode(2);
    zel.SetGainSettingUsed(1);

    const uint32_t frameBytes = channels * 2;
    // Bytes that do not fill a whole frame at the end are never read.
    const uint32_t frames = cwave_input.GetSize() / frameBytes;
    const uint32_t fullBlocks = frames / kProcessWavBlockFrames;
    const uint32_t tail = frames % kProcessWavBlockFrames;
    // Full blocks advance progress to at most 0.995; only the successful end stores 1.0. For
    // example 5000 stereo frames give 2 full blocks, a 904-frame tail and a step of 0.4975.
    const float progressStep = fullBlocks > 0 ? 0.995f / static_cast<float>(fullBlocks) : 1.0f;
    const uint32_t blockBytes = channels * kProcessWavBlockFrames * 2;
    const uint32_t tailBytes = tail * frameBytes;

    // The output is created with the input's format, so it has the same rate, channel count and
    // sample size.
    if (cwave_output.Open(outputPath, pwfx_in, CWave::kModeWrite) != S_OK) {
        logLine(ctx, "cwave_output.Open() failed [processWavProcess][6]");
        return NOT_OKAY;
    }

    std::optional<TruePeakLimiter> limiter;
    // The limiter takes the same rate argument the processor accepted.
    if (ctx->encoderHeadroom != 0)
        limiter.emplace(static_cast<int>(channels), rateArg);

    // One block of 16-bit samples, processed in place; sized for stereo.
    std::vector<int16_t> block(kProcessWavBlockFrames * 2);
    // Reads and writes go through this byte view of the same block, so each step works in place.
    uint8_t* blockBytesPtr = reinterpret_cast<uint8_t*>(block.data());
    uint32_t got = 0;

    // The pre-scan needs at least one full block; a file shorter than one block is processed
    // without the input gain being set.
    if (levelAnalysis && fullBlocks > 0) {
        ProcessWavLevelScan scan;
        for (uint32_t b = 0; b < fullBlocks; ++b) {
            // A stop during the pre-scan also removes the output, which exists but is still empty.
            if (stopAsked(ctx))
                return stopPass(ctx, cwave_output, outputPath);
            if (cwave_input.Read(blockBytesPtr, blockBytes, &got) != S_OK) {
                logLine(ctx, "cwave_input.Read() failed [processWavProcess][7]");
                return NOT_OKAY;
            }
            // Only reads that returned at least 4096 bytes are passed to the scan.
            if (got >= 4096)
                scan.visit(block.data(), channels * kProcessWavBlockFrames, channels);
        }
        // With no tail this reads 0 bytes, and the scan's visit returns at once on 0 samples.
        if (cwave_input.Read(blockBytesPtr, tailBytes, &got) != S_OK) {
            logLine(ctx, "cwave_input.Read() failed [processWavProcess][8]");
            return NOT_OKAY;
        }
        scan.visit(block.data(), tail * channels, channels);
        // The pre-scan has consumed the input, so it is rewound before the processing pass reads
        // it again.
        if (cwave_input.ResetFile() != S_OK) {
            logLine(ctx, "cwave_input.ResetFile() failed [processWavProcess][9]");
            return NOT_OKAY;
        }
        const double level = scan.level();
        zel.SetInputGain(static_cast<float>(processWavGainForLevel(level)));
    }

    for (uint32_t b = 0; b < fullBlocks; ++b) {
        if (stopAsked(ctx))
            return stopPass(ctx, cwave_output, outputPath);
        if (cwave_input.Read(blockBytesPtr, blockBytes, &got) != S_OK) {
            logLine(ctx, "cwave_input.Read() failed [processWavProcess][10]");
            return NOT_OKAY;
        }
        // The processor overwrites the block it reads.
        if (zel.Process(block.data(), block.data(), static_cast<int>(kProcessWavBlockFrames)) !=
            0) {
            logLine(ctx, "zel_result == 0 [processWavProcess][11]");
            return NOT_OKAY;
        }
        // While the limiter fills its delay line, fewer bytes than a full block may be ready;
        // those are always taken from the block's start.
        const uint32_t readyBytes =
            limitBlock(limiter, block.data(), kProcessWavBlockFrames, channels);
        if (cwave_output.Write(readyBytes, blockBytesPtr, &got) != S_OK) {
            logLine(ctx, "cwave_output.Write() failed [processWavProcess][12]");
            return NOT_OKAY;
        }
        ctx->progress.store(static_cast<float>(b + 1) * progressStep);
    }

    // The tail reuses the same buffer and gets a stop check of its own.
    if (tail > 0) {
        if (stopAsked(ctx))
            return stopPass(ctx, cwave_output, outputPath);
        if (cwave_input.Read(blockBytesPtr, tailBytes, &got) != S_OK) {
            logLine(ctx, "cwave_input.Read() failed [processWavProcess][13]");
            return NOT_OKAY;
        }
        if (zel.Process(block.data(), block.data(), static_cast<int>(tail)) != 0) {
            logLine(ctx, "zel_result == 0 [processWavProcess][14]");
            return NOT_OKAY;
        }
        const uint32_t readyBytes = limitBlock(limiter, block.data(), tail, channels);
        if (cwave_output.Write(readyBytes, blockBytesPtr, &got) != S_OK) {
            logLine(ctx, "dcwave_output.Write() failed [processWavProcess][15]");
            return NOT_OKAY;
        }
    }
    // Without this drain the last frames held by the limiter would be missing from the output.
    if (limiter) {
        // The frames still in the limiter's delay line.
        const uint32_t rest = static_cast<uint32_t>(limiter->flush(block.data()));
        if (cwave_output.Write(rest * frameBytes, blockBytesPtr, &got) != S_OK) {
            logLine(ctx, "dcwave_output.Write() failed [processWavProcess][15]");
            return NOT_OKAY;
        }
    }

    // Progress reaches 1.0 only when every block was written.
    ctx->progress.store(1.0f);
    int result = OKAY;
    // The output's Close is reached only when the input's Close succeeds, and the result reports
    // the first Close that fails.
    if (cwave_input.Close() != S_OK) {
        logLine(ctx, "cwave_input.Close()() failed [processWavProcess][16]");
        result = NOT_OKAY;
    } else if (cwave_output.Close() != S_OK) {
        logLine(ctx, "cwave_output.Close() failed [processWavProcess][17]");
        result = NOT_OKAY;
    }
    return result;
}
