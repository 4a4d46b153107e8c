// Chunk processing of the port: integer PCM to floats, pre-stage, the
// soft-DSP instances (at a divided rate above 48000 Hz), output gain and back.
#include <cmath>
#include <cstring>

#include "audio/zelport.h"
#include "audio/zelport_convert.h"
#include "platform/status.h"

namespace {

// Runs one instance over `frames` frames of `width` interleaved samples (1
// or 2) in place. At a rate divider d above 1 the kernel sees every d-th
// frame; each result frame is written back d times and the frames left over
// at the end take the last result frame.
int runInstance(ZelportContext* ctx, int instance, float* buf, int frames, int width) {
    SoftDspCom* com = ctx->dsp[instance].get();
    if (!ctx->loaded[instance] || com == nullptr)
        return NOT_OKAY;
    const int d = ctx->rateDivider;
    std::array<float, 2>& held = ctx->heldFrame[instance];
    ctx->ranSinceLoad[instance] = true;
    if (d <= 1) {
        if (frames > 0 && comSftwrProcess(com, buf, frames) != OKAY)
            return NOT_OKAY;
        return OKAY;
    }

    const int kept = frames / d;
    for (int i = 1; i < kept; ++i) {
        for (int c = 0; c < width; ++c)
            buf[i * width + c] = buf[i * d * width + c];
    }
    if (kept > 0) {
        if (comSftwrProcess(com, buf, kept) != OKAY)
            return NOT_OKAY;
        for (int c = 0; c < width; ++c)
            held[c] = buf[(kept - 1) * width + c];
    }
    // Fill the tail first (it lies beyond every expanded frame), then expand
    // from the back so that no result is overwritten before it is copied.
    for (int f = kept * d; f < frames; ++f) {
        for (int c = 0; c < width; ++c)
            buf[f * width + c] = held[c];
    }
    for (int i = kept - 1; i >= 0; --i) {
        for (int r = d - 1; r >= 0; --r) {
            for (int c = 0; c < width; ++c)
                buf[(i * d + r) * width + c] = buf[i * width + c];
        }
    }
    return OKAY;
}

bool anyNonZero(const float* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (p[i] != 0.0f)
            return true;
    }
    return false;
}

// 6 and 8 channels: channels 1-2, 3, 4, 5-6 and 7-8 are planes of their own,
// run by instances 1, 4, 5, 2 and 3. A plane of silence other than the first
// is not run.
int runSurround(ZelportContext* ctx, float* work, int frames) {
    const int ch = ctx->inChannels;
    struct Plane {
        int firstChannel;
        int width;
        int instance;
    };
    const Plane all[] = {{0, 2, 0}, {2, 1, 3}, {3, 1, 4}, {4, 2, 1}, {6, 2, 2}};
    const int planeCount = ch == 8 ? 5 : 4;
    const size_t n = static_cast<size_t>(frames);
    float* base = ctx->planes.data();
    int result = OKAY;
    size_t offset = 0;
    for (int p = 0; p < planeCount; ++p) {
        const Plane& plane = all[p];
        float* dst = base + offset;
        for (size_t f = 0; f < n; ++f) {
            for (int c = 0; c < plane.width; ++c)
                dst[f * plane.width + c] = work[f * ch + plane.firstChannel + c];
        }
        const size_t samples = n * plane.width;
        if (p == 0 || anyNonZero(dst, samples))
            result |= runInstance(ctx, plane.instance, dst, frames, plane.width);
        for (size_t f = 0; f < n; ++f) {
            for (int c = 0; c < plane.width; ++c)
                work[f * ch + plane.firstChannel + c] = dst[f * plane.width + c];
        }
        offset += samples;
    }
    return result;
}

}  // namespace

int zelportProcess(ZelportContext* ctx, const void* in, void* out, int frames) {
    if (ctx == nullptr || ctx->running == 0 || in == nullptr || out == nullptr)
        return NOT_OKAY;
    if (frames <= 0)
        return OKAY;
    const int ch = ctx->inChannels;
    const size_t samples = static_cast<size_t>(frames) * ch;
    if (frames > kZelportChunkFrames) {
        // More than one chunk: passed through untouched.
        if (ctx->inBits != ctx->outBits)
            return NOT_OKAY;
        if (in != out)
            std::memmove(out, in, samples * (ctx->inBits / 8));
        return OKAY;
    }

    float* work = ctx->work.data();
    zelportToFloat(in, ctx->inBits, work, samples);

    if (ctx->preStageOn && ch == 2 && ctx->preStage)
        preStageProcess(ctx->preStage.get(), work, frames, static_cast<int>(ctx->sampleRate));

    int result = OKAY;
    if (!ctx->bypass) {
        if (ch == 1 || ch == 2)
            result = runInstance(ctx, 0, work, frames, ch);
        else if (ch == 6 || ch == 8)
            result = runSurround(ctx, work, frames);
    }
    if (result != OKAY)
        return NOT_OKAY;

    if (ctx->outputGain != 1.0f) {
        const float g = ctx->outputGain;
        for (size_t i = 0; i < samples; ++i)
            work[i] *= g;
    }
    zelportFromFloat(work, samples, out, ctx->outBits);
    return OKAY;
}
