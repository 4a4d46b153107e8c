// Round trips through the FFmpeg codec, judged by ffprobe, ffmpeg and mutagen:
// MP3 and M4A sources to WAV, and the WAV to AAC and MP3 at 256 and 320 kbps.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "mediahost/codec_tools.h"
#include "mediahost/ffmpeg_codec.h"

using namespace codectest;

namespace {

constexpr int kRate = 44100;

// Counts 16-bit stereo frames after a fixed 44-byte header, so it fits only WAVs written with that
// header; -1 marks a file shorter than the header.
int64_t wavFrames(const std::string& path) {
    const std::vector<uint8_t> b = readBytes(path);
    if (b.size() < 44)
        return -1;
    return static_cast<int64_t>(b.size() - 44) / 4;  // 16-bit stereo
}

// Reads a probe field as a number, or -1 when the field is absent, so a missing value fails the
// comparisons instead of throwing.
double number(const std::map<std::string, std::string>& values, const std::string& key) {
    auto it = values.find(key);
    return it == values.end() ? -1.0 : std::atof(it->second.c_str());
}

class CodecRoundTrip : public ::testing::Test {
  protected:
    // Runs once before the suite: the MP3 and M4A sources are encoded a single time into a folder
    // named with the process id, so separate test processes do not share it.
    static void SetUpTestSuite() {
        folder_ = std::filesystem::path(::testing::TempDir()) /
                  ("izel_codec_roundtrip_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        ffmpegMake(toneSource(2.0), "-c:a libmp3lame -b:a 192k", source("mp3"));
        ffmpegMake(toneSource(2.0), "-c:a aac -b:a 160k", source("m4a"));
    }
    // Removes the shared folder after the suite's last test; each test's own files live in dir_.
    static void TearDownTestSuite() { std::filesystem::remove_all(folder_); }
    static std::string source(const std::string& extension) {
        return (folder_ / ("source." + extension)).string();
    }

    ScratchDir dir_;
    static std::filesystem::path folder_;
};
// The static member needs this one definition outside the class.
std::filesystem::path CodecRoundTrip::folder_;

TEST_F(CodecRoundTrip, SourcesToWavAndBackToAacAndMp3AtBothRates) {
    std::vector<std::string> mp3s;
    std::string mp3Expected;
    // Each source is first converted to WAV, and that WAV is then encoded four ways.
    for (const std::string extension : {"mp3", "m4a"}) {
        SCOPED_TRACE(extension);
        const std::string wav = dir_.file(extension + ".wav");
        std::string why;
        ASSERT_TRUE(
            makeFfmpegCodec(256, 160)->convert(source(extension), wav, "WAV Encoder", nullptr, why))
            << why;
        // The WAV holds exactly what ffmpeg decodes from the source.
        auto wavInfo = probe(wav);
        EXPECT_EQ(wavInfo["codec_name"], "pcm_s16le");
        EXPECT_EQ(wavInfo["sample_rate"], "44100");
        EXPECT_EQ(wavInfo["channels"], "2");
        int64_t sourceFrames = 0;
        // decodeComplaints returns an empty string when decoding is clean and fills the frame
        // count through the pointer, so the WAV must hold exactly the source's decoded frames.
        EXPECT_EQ(decodeComplaints(source(extension), &sourceFrames), "");
        const int64_t frames = wavFrames(wav);
        EXPECT_EQ(frames, sourceFrames);

        struct Case {
            const char* encoder;
            int kbps;
            const char* codecName;
            const char* extension;
        } cases[] = {{"AAC Encoder", 256, "aac", "m4a"},
                     {"AAC Encoder", 320, "aac", "m4a"},
                     {"MP3 Encoder", 256, "mp3", "mp3"},
                     {"MP3 Encoder", 320, "mp3", "mp3"}};
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.encoder) + " " + std::to_string(c.kbps));
            const std::string out =
                dir_.file(extension + "_" + std::to_string(c.kbps) + "." + c.extension);
            ASSERT_TRUE(makeFfmpegCodec(c.kbps, c.kbps)->convert(wav, out, c.encoder, nullptr, why))
                << why;
            std::vector<int> sizes;
            auto info = probe(out, &sizes);
            EXPECT_EQ(info["codec_name"], c.codecName);
            EXPECT_EQ(info["sample_rate"], "44100");
            EXPECT_EQ(info["channels"], "2");
            const double target = c.kbps * 1000.0;
            int64_t decoded = 0;
            EXPECT_EQ(decodeComplaints(out, &decoded), "");
            const double seconds = static_cast<double>(frames) / kRate;
            if (std::string(c.codecName) == "aac") {
                // Constant bit rate: the running total keeps to the rate
                // within the decoder's buffer (6144 bits a channel), never
                // falling behind it.
                EXPECT_NEAR(number(info, "bit_rate"), target, target * 0.001);
                ASSERT_GT(sizes.size(), 50u);
                double total = 0;
                for (size_t i = 0; i + 1 < sizes.size(); ++i) {
                    total += sizes[i];
                    // The bytes allowed for i+1 frames of 1024 samples at the target rate; at 256
                    // kbps one frame allows 256000*1024/44100/8, about 743 bytes. The last frame
                    // is left out of the loop.
                    const double allowed = target * 1024.0 * static_cast<double>(i + 1) / kRate / 8;
                    ASSERT_GE(total + 1, allowed) << "frame " << i;
                    // The slack of 1536 bytes is 6144 bits for each of two channels.
                    ASSERT_LE(total, allowed + 1536) << "frame " << i;
                }
                // The edit list trims the encoder delay: the duration is the
                // source's, and ffmpeg decodes it without the delay.
                EXPECT_NEAR(number(info, "duration"), seconds, 1024.0 / kRate);
                // The decode may run from the source's length up to 1023 frames beyond it: less
                // than one extra AAC frame.
                EXPECT_GE(decoded, frames);
                EXPECT_LT(decoded, frames + 1024);
            } else {
                // The MP3's reported bit rate must equal the requested kbps times 1000 exactly.
                EXPECT_EQ(number(info, "bit_rate"), target);
                // LAME's delay and padding are in the Info frame: ffmpeg
                // decodes the source's length exactly. ffprobe's duration
                // counts whole frames, delay and padding included.
                EXPECT_NEAR(static_cast<double>(decoded), static_cast<double>(frames), 1152.0);
                EXPECT_NEAR(number(info, "duration"), seconds, 2 * 1152.0 / kRate);
                mp3s.push_back(out);
                // One line per MP3 in mutagen's output: rate in kbps, True for constant bit rate,
                // and the ID3 version; two sources at two rates give four lines.
                mp3Expected += std::to_string(c.kbps) + " True (2, 3, 0)\n";
            }
        }
    }
    // mutagen reads the MP3 files as constant bit rate with an ID3v2.3 tag.
    const ToolRun m = python(
        "import sys\nfrom mutagen.mp3 import MP3, BitrateMode\n"
        "for path in sys.argv[1:]:\n"
        "    f = MP3(path)\n"
        "    print(round(f.info.bitrate / 1000), f.info.bitrate_mode == BitrateMode.CBR, "
        "f.tags.version)\n",
        mp3s);
    EXPECT_EQ(m.out, mp3Expected);
}

TEST_F(CodecRoundTrip, WavIs44100HzStereoWhateverTheSource) {
    struct Case {
        const char* name;
        std::string input;
        const char* output;
        const char* rate;
        const char* channels;
    } cases[] = {
        {"mono 22050 FLAC", toneSource(0.5, 22050, 1), "-c:a flac", "44100", "2"},
        {"5.1 48000 FLAC",
         "-f lavfi -i \"aevalsrc=0.3*sin(2*PI*440*t)|0.2*sin(2*PI*1250*t)|0.1*sin(2*PI*300*t)|0|"
         "0.1*sin(2*PI*600*t)|0.1*sin(2*PI*900*t):s=48000:d=0.5:channel_layout=5.1\"",
         "-c:a flac", "44100", "2"},
        {"24-bit 96000 WAV", toneSource(0.5, 96000, 2), "-c:a pcm_s24le", "44100", "2"},
        {"mono 88200 WAV", toneSource(0.5, 88200, 1), "-c:a pcm_s16le", "44100", "2"},
        {"ALAC 44100 in MP4", toneSource(0.5), "-c:a alac", "44100", "2"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The input's extension follows its codec flag: ALAC goes in .m4a, FLAC in .flac, anything
        // else in .wav.
        const std::string in = dir_.file("in" + std::to_string(n) +
                                         (std::string(c.output) == "-c:a alac"   ? ".m4a"
                                          : std::string(c.output) == "-c:a flac" ? ".flac"
                                                                                 : ".wav"));
        const std::string out = dir_.file("out" + std::to_string(n++) + ".wav");
        ffmpegMake(c.input, c.output, in);
        std::string why;
        ASSERT_TRUE(makeFfmpegCodec(256, 160)->convert(in, out, "WAV Encoder", nullptr, why))
            << why;
        auto info = probe(out);
        EXPECT_EQ(info["codec_name"], "pcm_s16le");
        EXPECT_EQ(info["sample_rate"], c.rate);
        EXPECT_EQ(info["channels"], c.channels);
        // Resampling and down-mixing must keep the length within 1 ms of the 0.5-second source.
        EXPECT_NEAR(number(info, "duration"), 0.5, 0.001);
        // A canonical 44-byte RIFF header in front of the samples.
        const std::vector<uint8_t> b = readBytes(out);
        ASSERT_GT(b.size(), 44u);
        EXPECT_EQ(std::memcmp(b.data(), "RIFF", 4), 0);
        EXPECT_EQ(std::memcmp(b.data() + 8, "WAVEfmt ", 8), 0);
        EXPECT_EQ(std::memcmp(b.data() + 36, "data", 4), 0);
        // The RIFF size is little-endian at bytes 4 to 7 and must equal the file size less the 8
        // bytes of id and size field.
        const uint32_t riff = b[4] | b[5] << 8 | b[6] << 16 | static_cast<uint32_t>(b[7]) << 24;
        EXPECT_EQ(riff, b.size() - 8);
    }
}

TEST_F(CodecRoundTrip, EncodersKeepMonoAndTakeHighRatesDownTo48k) {
    struct Case {
        const char* name;
        int rate, channels;
        const char* outRate;
        const char* outChannels;
    } cases[] = {{"mono", 44100, 1, "44100", "1"}, {"96 kHz", 96000, 2, "48000", "2"}};
    for (const Case& c : cases) {
        const std::string in = dir_.file(std::string(c.name) + ".wav");
        ffmpegMake(toneSource(0.5, c.rate, c.channels), "-c:a pcm_s16le", in);
        for (const char* encoder : {"AAC Encoder", "MP3 Encoder"}) {
            SCOPED_TRACE(std::string(c.name) + " " + encoder);
            const std::string out =
                dir_.file(std::string(c.name) + (encoder[0] == 'A' ? ".m4a" : ".mp3"));
            std::string why;
            ASSERT_TRUE(makeFfmpegCodec(256, 256)->convert(in, out, encoder, nullptr, why)) << why;
            auto info = probe(out);
            EXPECT_EQ(info["sample_rate"], c.outRate);
            EXPECT_EQ(info["channels"], c.outChannels);
            // The source's channel count goes to the decode check along with the output.
            EXPECT_EQ(decodeComplaints(out, nullptr, c.channels), "");
        }
    }
}

// The frames are the encoders' own, only filled up to the bit rate: the
// audio decodes to exactly what ffmpeg's run of the same encoder decodes to.
TEST_F(CodecRoundTrip, DecodesToTheSameAudioAsTheSameEncoderRunByFfmpeg) {
    const std::string wav = dir_.file("in.wav");
    ffmpegMake(toneSource(1.0), "-c:a pcm_s16le", wav);
    struct Case {
        const char* encoder;
        const char* ffmpegCodec;
        const char* extension;
    } cases[] = {{"AAC Encoder", "aac", "m4a"}, {"MP3 Encoder", "libmp3lame", "mp3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoder);
        const std::string ours = dir_.file(std::string("ours.") + c.extension);
        const std::string theirs = dir_.file(std::string("theirs.") + c.extension);
        std::string why;
        ASSERT_TRUE(makeFfmpegCodec(320, 320)->convert(wav, ours, c.encoder, nullptr, why)) << why;
        // ffmpeg's own run of the same encoder at 320k, for reference.
        ffmpegMake("-i " + quote(wav), std::string("-c:a ") + c.ffmpegCodec + " -b:a 320k", theirs);
        // Both files are decoded to raw 16-bit little-endian samples on stdout and compared byte
        // for byte.
        const ToolRun a = run("ffmpeg -nostdin -v error -i " + quote(ours) + " -f s16le -");
        const ToolRun b = run("ffmpeg -nostdin -v error -i " + quote(theirs) + " -f s16le -");
        // One second of 44100 Hz 16-bit stereo decodes to about 176400 bytes, so this keeps two
        // empty or failed decodes from passing as equal.
        ASSERT_GT(a.out.size(), 100000u);
        EXPECT_TRUE(a.out == b.out) << a.out.size() << " vs " << b.out.size() << " bytes";
    }
}

}  // namespace
