// The WAV back end of the FFmpeg codec: decoded audio as 16-bit PCM.

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "mediahost/ffmpeg_back_ends.h"
#include "mediahost/wav_header.h"
#include "platform/files.h"

namespace mediahost {

bool decodeToWav(FfmpegSource& source, const std::string& output,
                 const MediaCodec::Progress& progress, std::string& why) {
    // Every song becomes 44.1 kHz stereo, the one form the enhancement is
    // tuned for: other rates are resampled, mono is spread to both sides.
    const int channels = kWavChannels;
    const int rate = kWavSampleRate;
    AVChannelLayout layout = outputLayout(channels);
    SampleConverter converter(AV_SAMPLE_FMT_S16, rate, layout);
    // The converter keeps its own copy of the layout, so this one can be freed at once.
    av_channel_layout_uninit(&layout);
    files::File out = files::open(output, "wb");
    if (!out) {
        why = "cannot write " + output + ": " + std::strerror(errno);
        return false;
    }
    std::setvbuf(out.get(), nullptr, _IOFBF, 1 << 16);
    // Zeros until the sizes are known.
    std::array<uint8_t, kWavHeaderBytes> header{};
    // A header of zeros reserves the space that the real header overwrites once dataBytes is
    // known.
    if (std::fwrite(header.data(), 1, header.size(), out.get()) != header.size()) {
        why = "write error";
        return false;
    }
    // Each frame takes 2 bytes per channel, so with 2 channels, 1024 frames make 4096 bytes.
    const size_t frameBytes = static_cast<size_t>(channels) * 2;
    uint64_t dataBytes = 0;
    auto write = [&](int produced, std::string& error) {
        const size_t bytes = static_cast<size_t>(produced) * frameBytes;
        if (bytes == 0)
            return true;
        // The RIFF size field holds 36 plus the data size in 32 bits, so data past 0xffffffff - 36
        // bytes cannot be described.
        if (dataBytes + bytes > 0xffffffffu - 36) {
            error = "the decoded audio is too long for a WAV file";
            return false;
        }
        // S16 is packed, so plane 0 holds every channel interleaved.
        if (std::fwrite(converter.planes()[0], 1, bytes, out.get()) != bytes) {
            error = std::string("write error: ") + std::strerror(errno);
            return false;
        }
        dataBytes += bytes;
        return true;
    };
    bool ok = source.run(
        [&](const AVFrame* frame, std::string& error) {
            int produced = 0;
            return converter.convert(frame, produced, error) && write(produced, error);
        },
        progress, why);
    int produced = 0;
    // After the source ends, the resampler's tail is written too; an earlier failure skips this
    // step.
    ok = ok && converter.flush(produced, why) && write(produced, why);
    if (ok) {
        header = wavHeader16(static_cast<uint32_t>(dataBytes), static_cast<uint16_t>(channels),
                             static_cast<uint32_t>(rate));
        if (std::fseek(out.get(), 0, SEEK_SET) != 0 ||
            std::fwrite(header.data(), 1, header.size(), out.get()) != header.size() ||
            std::fflush(out.get()) != 0) {
            why = std::string("write error: ") + std::strerror(errno);
            ok = false;
        }
    }
    // fclose runs in every case, but its error is reported only when nothing failed before.
    if (std::fclose(out.release()) != 0 && ok) {
        why = std::string("write error: ") + std::strerror(errno);
        ok = false;
    }
    return ok;
}

}  // namespace mediahost
