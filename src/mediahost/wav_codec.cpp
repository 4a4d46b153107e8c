// The built-in codec: reads PCM and float WAV files and writes 16-bit PCM WAV.

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "mediahost/codec.h"

namespace {

// What readLayout finds in a WAV file. probe and convert both derive the frame count as dataBytes
// / blockAlign.
struct WavLayout {
    uint16_t formatTag = 0;  // 1 PCM, 3 float
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint16_t bitsPerSample = 0;
    uint16_t blockAlign = 0;
    // A real data chunk starts at byte 20 or later, so 0 means no data chunk was found, and
    // readLayout rejects that.
    int64_t dataOffset = 0;
    int64_t dataBytes = 0;
};

// Decodes 4 bytes little-endian: the bytes 44 AC 00 00 give 44100.
uint32_t le32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t le16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Through the File alias, the stream is closed on every return path of probe and convert.
struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f != nullptr)
            std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Walks the RIFF chunks from byte 12, seeking to each one, fills `w` from "fmt " and the first
// "data" chunk, and then accepts only encodings that toPcm16 can convert.
bool readLayout(std::FILE* f, int64_t fileSize, WavLayout& w, std::string& why) {
    unsigned char header[12];
    if (std::fread(header, 1, 12, f) != 12 || std::memcmp(header, "RIFF", 4) != 0 ||
        std::memcmp(header + 8, "WAVE", 4) != 0) {
        why = "not a WAV file (no RIFF/WAVE header)";
        return false;
    }
    bool haveFormat = false;
    int64_t pos = 12;
    // The walk ends at end of file, at a short read or at the data chunk, so a "fmt " chunk placed
    // after "data" is never seen and the file is reported damaged.
    while (pos + 8 <= fileSize) {
        unsigned char chunk[8];
        if (std::fseek(f, pos, SEEK_SET) != 0 || std::fread(chunk, 1, 8, f) != 8)
            break;
        const uint32_t size = le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            unsigned char fmt[40] = {};
            // Only the first 40 bytes of the format chunk are read. A chunk under 16 bytes is
            // rejected, since it cannot hold the fields read below.
            if (size < 16 || std::fread(fmt, 1, size < 40 ? size : 40, f) < 16) {
                why = "damaged WAV format chunk";
                return false;
            }
            w.formatTag = le16(fmt);
            w.channels = le16(fmt + 2);
            w.sampleRate = le32(fmt + 4);
            w.blockAlign = le16(fmt + 12);
            w.bitsPerSample = le16(fmt + 14);
            if (w.formatTag == 0xFFFE && size >= 40)
                w.formatTag = le16(fmt + 24);  // the sub-format's first two bytes
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            w.dataOffset = pos + 8;
            w.dataBytes = size;
            if (w.dataOffset + w.dataBytes > fileSize)
                w.dataBytes = fileSize - w.dataOffset;  // a truncated file: what is there
            break;
        }
        // Chunks with an odd size are followed by one pad byte: a 5-byte chunk at 12 puts the next
        // one at 12 + 8 + 5 + 1 = 26.
        pos += 8 + static_cast<int64_t>(size) + (size & 1);
    }
    if (!haveFormat || w.dataOffset == 0) {
        why = "damaged WAV file (no format or data chunk)";
        return false;
    }
    const bool pcm = w.formatTag == 1 && (w.bitsPerSample == 8 || w.bitsPerSample == 16 ||
                                          w.bitsPerSample == 24 || w.bitsPerSample == 32);
    const bool floating = w.formatTag == 3 && w.bitsPerSample == 32;
    // Requiring blockAlign to equal channels times bytes per sample also makes it nonzero for the
    // divisions in probe and convert. For example, stereo 24-bit needs 6.
    if (!(pcm || floating) || w.channels == 0 || w.channels > 8 || w.sampleRate == 0 ||
        w.sampleRate > 768000 || w.blockAlign != w.channels * (w.bitsPerSample / 8)) {
        why = "unsupported WAV encoding";
        return false;
    }
    return true;
}

// Converts one sample at `p` to 16 bits, keeping its top bits. For 8-bit, which is unsigned around
// 128, 255 gives 32512 and 0 gives -32768.
int16_t toPcm16(const unsigned char* p, const WavLayout& w) {
    switch (w.bitsPerSample) {
        case 8:
            return static_cast<int16_t>((static_cast<int>(p[0]) - 128) << 8);
        case 16:
            return static_cast<int16_t>(le16(p));
        case 24:
            // For 24-bit, bytes 1 and 2 are the upper 16 bits, so the lowest byte is dropped.
            return static_cast<int16_t>(le16(p + 1));
        default: {
            if (w.formatTag == 3) {
                float v;
                uint32_t bits = le32(p);
                std::memcpy(&v, &bits, 4);
                // Only NaN compares unequal to itself, and it becomes silence.
                if (!(v == v))
                    v = 0.0f;
                // The value is scaled, rounded and clamped: 1.5 gives 49151, which is clamped to
                // 32767, and -1.0 gives -32767.
                const float scaled = std::round(v * 32767.0f);
                return static_cast<int16_t>(scaled > 32767.0f    ? 32767
                                            : scaled < -32768.0f ? -32768
                                                                 : scaled);
            }
            // 32-bit integer PCM keeps its upper 16 bits.
            return static_cast<int16_t>(le32(p) >> 16);
        }
    }
}

void put32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void put16(unsigned char* p, uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

// Returns -1 for a missing path and for anything that is not a regular file, so probe also answers
// "no such file" for a folder.
int64_t fileSize(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return st.st_size;
}

class WavCodec final : public MediaCodec {
  public:
    // Three encoders are listed, but convert accepts only "WAV Encoder" and fails with "not
    // available in this build" for the others. An index outside 0..2 gives an empty string.
    int encoderCount() const override { return 3; }
    std::string encoderName(int i) const override {
        static const char* names[] = {"AAC Encoder", "MP3 Encoder", "WAV Encoder"};
        return (i >= 0 && i < 3) ? names[i] : "";
    }
    std::string encoderFormat(int i) const override {
        static const char* formats[] = {"AAC", "MP3", "WAV"};
        return (i >= 0 && i < 3) ? formats[i] : "";
    }
    std::string encoderExtension(int i) const override {
        static const char* extensions[] = {"m4a", "mp3", "wav"};
        return (i >= 0 && i < 3) ? extensions[i] : "";
    }

    // Fills `out` only after the layout parsed. Otherwise it returns false with the reason in
    // `why`.
    bool probe(const std::string& path, MediaProbe& out, std::string& why) override {
        const int64_t size = fileSize(path);
        if (size < 0) {
            why = "no such file";
            return false;
        }
        if (size == 0) {
            why = "empty file";
            return false;
        }
        File f(std::fopen(path.c_str(), "rb"));
        if (!f) {
            why = "cannot be read";
            return false;
        }
        WavLayout w;
        if (!readLayout(f.get(), size, w, why))
            return false;
        // Stereo 16-bit data of 176400 bytes at 44100 Hz gives 44100 frames and a durationMs of
        // 1000, cut down to whole milliseconds.
        const int64_t frames = w.dataBytes / w.blockAlign;
        out = MediaProbe{};
        out.durationMs = static_cast<int32_t>(frames * 1000 / w.sampleRate);
        out.sampleRate = static_cast<int32_t>(w.sampleRate);
        out.channels = w.channels;
        // The bit rate is in kbit/s: 44100 × 2 × 16 / 1000 = 1411.
        out.bitRate =
            static_cast<int32_t>(int64_t{w.sampleRate} * w.channels * w.bitsPerSample / 1000);
        out.size = size;
        return true;
    }

    // Rewrites any accepted WAV as 16-bit PCM with the same rate and channels, in blocks of 16384
    // frames. On any failure or cancel the partial output is deleted.
    bool convert(const std::string& input, const std::string& output, const std::string& encoder,
                 const Progress& progress, std::string& why) override {
        if (encoder != "WAV Encoder") {
            why = encoder + " is not available in this build";
            return false;
        }
        const int64_t size = fileSize(input);
        if (size <= 0) {
            why = size < 0 ? "no such file" : "empty file";
            return false;
        }
        File in(std::fopen(input.c_str(), "rb"));
        if (!in) {
            why = "cannot read the source";
            return false;
        }
        WavLayout w;
        if (!readLayout(in.get(), size, w, why))
            return false;
        // The output is opened only after the source has parsed, so a bad source never creates or
        // truncates `output`.
        File out(std::fopen(output.c_str(), "wb"));
        if (!out) {
            why = "cannot write " + output;
            return false;
        }
        const int64_t frames = w.dataBytes / w.blockAlign;
        // The output holds 2 bytes per sample, whatever the source width.
        const uint32_t dataBytes = static_cast<uint32_t>(frames * w.channels * 2);
        unsigned char header[44];
        std::memcpy(header, "RIFF", 4);
        put32(header + 4, 36 + dataBytes);
        std::memcpy(header + 8, "WAVEfmt ", 8);
        put32(header + 16, 16);
        put16(header + 20, 1);
        put16(header + 22, w.channels);
        put32(header + 24, w.sampleRate);
        put32(header + 28, w.sampleRate * w.channels * 2);
        put16(header + 32, static_cast<uint16_t>(w.channels * 2));
        put16(header + 34, 16);
        std::memcpy(header + 36, "data", 4);
        put32(header + 40, dataBytes);
        // The header goes out first, then the source is positioned at its sample data for the
        // sequential block reads.
        bool ok = std::fwrite(header, 1, 44, out.get()) == 44 &&
                  std::fseek(in.get(), w.dataOffset, SEEK_SET) == 0;
        constexpr int64_t kBlockFrames = 16384;
        std::vector<unsigned char> block(static_cast<size_t>(kBlockFrames * w.blockAlign));
        std::vector<unsigned char> pcm(static_cast<size_t>(kBlockFrames * w.channels * 2));
        const int32_t maximum = 100;
        int32_t reported = -1;
        for (int64_t done = 0; ok && done < frames;) {
            // The last block may be shorter, for example 100000 frames end with a block of 1696.
            const int64_t n = std::min(kBlockFrames, frames - done);
            if (std::fread(block.data(), w.blockAlign, static_cast<size_t>(n), in.get()) !=
                static_cast<size_t>(n)) {
                why = "read error in the source";
                ok = false;
                break;
            }
            const int64_t samples = n * w.channels;
            // Source samples are bitsPerSample / 8 bytes apart, and interleaved channels stay in
            // order.
            for (int64_t i = 0; i < samples; ++i)
                put16(pcm.data() + 2 * i,
                      static_cast<uint16_t>(toPcm16(block.data() + i * (w.bitsPerSample / 8), w)));
            if (std::fwrite(pcm.data(), 2, static_cast<size_t>(samples), out.get()) !=
                static_cast<size_t>(samples)) {
                why = "write error (disk full?)";
                ok = false;
                break;
            }
            done += n;
            // Progress is measured in frames: after the first 16384 of 100000 frames it is 16.
            const int32_t percent = static_cast<int32_t>(done * maximum / frames);
            // The callback runs only when the percentage changes, at most 101 times. If it returns
            // false, the conversion is cancelled and the loop stops.
            if (percent != reported) {
                reported = percent;
                if (progress && !progress(percent, maximum)) {
                    why = "cancelled";
                    ok = false;
                }
            }
        }
        // With no frames the loop never runs, so 100% is reported here once.
        if (ok && frames == 0 && progress)
            progress(maximum, maximum);
        // Flushing catches write errors still held in the stream's buffer.
        if (std::fflush(out.get()) != 0 && ok) {
            why = "write error (disk full?)";
            ok = false;
        }
        // The output is closed before a failed result is removed.
        out.reset();
        if (!ok)
            std::remove(output.c_str());
        return ok;
    }
};

}  // namespace

// Each call makes a new, independent codec.
std::shared_ptr<MediaCodec> makeWavCodec() {
    return std::make_shared<WavCodec>();
}
