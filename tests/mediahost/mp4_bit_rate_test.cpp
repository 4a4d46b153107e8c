// The bit rate an MP4 declares, which the host shows for AAC songs.

#include "mediahost/mp4_bit_rate.h"

#include <gtest/gtest.h>

#include "mediahost/codec_tools.h"
#include "mediahost/ffmpeg_codec.h"

using namespace codectest;

TEST(Mp4BitRate, ShortSongsShowTheEncodersRate) {
    ScratchDir dir;
    const std::string wav = dir.file("in.wav");
    ffmpegMake(toneSource(1.37), "", wav);
    for (int kbps : {256, 320}) {
        SCOPED_TRACE(kbps);
        const std::string m4a = dir.file("out" + std::to_string(kbps) + ".m4a");
        std::string why;
        auto codec = makeFfmpegCodec(kbps, 160);
        ASSERT_TRUE(codec->convert(wav, m4a, "AAC Encoder", nullptr, why)) << why;
        EXPECT_EQ(mp4DeclaredAudioBitRate(m4a), kbps * 1000);
        MediaProbe probe;
        ASSERT_TRUE(codec->probe(m4a, probe, why)) << why;
        EXPECT_EQ(probe.bitRate, kbps);
    }
    // Files that declare nothing: not MP4, cut short, missing.
    const auto bytes = readBytes(dir.file("out256.m4a"));
    writeBytes(dir.file("cut.m4a"), std::string(bytes.begin(), bytes.begin() + 40));
    for (const std::string& path : {wav, dir.file("cut.m4a"), dir.file("absent.m4a")})
        EXPECT_EQ(mp4DeclaredAudioBitRate(path), 0) << path;
}
