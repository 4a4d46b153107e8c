// The FFmpeg codec's probe, progress, cancelling, the details it writes into
// AAC and MP3 files, and its answers to files that are not usable audio.

#include <gtest/gtest.h>

#include <cstring>

#include "mediahost/codec_tools.h"
#include "mediahost/ffmpeg_codec.h"

using namespace codectest;

namespace {

// Non-ASCII letters, a dash, a symbol and double quotes, so the tag must survive shell quoting and
// encoding intact.
const std::string kTitle = "Ünïcödé 日本語 — ♫ \"quoted\"";
const std::string kArtist = "Sigur Rós";

bool exists(const std::string& path) {
    return std::filesystem::exists(path);
}

TEST(CodecProbe, ReadsPropertiesAndDetailsOfTaggedFiles) {
    ScratchDir dir;
    const std::string mp3 = dir.file("tagged.mp3");
    ffmpegMake(toneSource(2.0),
               "-c:a libmp3lame -b:a 128k -id3v2_version 3 -metadata title=" + quote(kTitle) +
                   " -metadata artist=" + quote(kArtist) +
                   " -metadata album=Álbum -metadata genre=Ambient",
               mp3);
    MediaProbe p;
    std::string why;
    // probe fills MediaProbe or returns false with a reason in why; the bit rate comes back in
    // kbps, 128 for the 128k encode.
    ASSERT_TRUE(makeFfmpegCodec(256, 160)->probe(mp3, p, why)) << why;
    // The duration may be off by up to 60 ms for this MP3 and 30 ms for the AAC below.
    EXPECT_NEAR(p.durationMs, 2000, 60);
    EXPECT_EQ(p.bitRate, 128);
    EXPECT_EQ(p.sampleRate, 44100);
    EXPECT_EQ(p.channels, 2);
    EXPECT_EQ(p.size, static_cast<int64_t>(std::filesystem::file_size(mp3)));
    EXPECT_EQ(p.name, kTitle);
    EXPECT_EQ(p.artist, kArtist);
    EXPECT_EQ(p.album, "Álbum");
    EXPECT_EQ(p.genre, "Ambient");

    // Our own AAC file probes with the rate it was made at.
    const std::string m4a = dir.file("made.m4a");
    // Converting with 320 as the first argument yields an AAC that probes at 320 kbps, whatever
    // the MP3's rate.
    ASSERT_TRUE(makeFfmpegCodec(320, 160)->convert(mp3, m4a, "AAC Encoder", nullptr, why)) << why;
    ASSERT_TRUE(makeFfmpegCodec(256, 160)->probe(m4a, p, why)) << why;
    EXPECT_NEAR(p.durationMs, 2000, 30);
    EXPECT_EQ(p.bitRate, 320);
    EXPECT_EQ(p.name, kTitle);  // the source's details travel along
    EXPECT_EQ(p.artist, kArtist);
}

TEST(CodecConvert, WritesTheGivenDetailsIntoAacAndMp3) {
    ScratchDir dir;
    const std::string wav = dir.file("enhanced source.wav");
    ffmpegMake(toneSource(1.0), "-c:a pcm_s16le", wav);
    // convertWithDetails is called on FfmpegCodec, so the factory's result must be one; a null
    // from the cast ends the test.
    auto codec = std::dynamic_pointer_cast<FfmpegCodec>(makeFfmpegCodec(256, 256));
    ASSERT_TRUE(codec);
    EncodeDetails details;
    details.name = kTitle;
    details.artist = kArtist;
    details.album = "Ágætis byrjun";
    details.trackNumber = 3;
    details.trackCount = 12;
    std::string why;

    const std::string m4a = dir.file("out.m4a");
    ASSERT_TRUE(codec->convertWithDetails(wav, m4a, "AAC Encoder", details, nullptr, why)) << why;
    // mutagen prints the MP4 atoms for name, artist, album, track number and encoder tool, one per
    // line.
    ToolRun m = python(
        "import sys\nfrom mutagen.mp4 import MP4\nt = MP4(sys.argv[1]).tags\n"
        "for k in ['\\xa9nam', '\\xa9ART', '\\xa9alb', 'trkn', '\\xa9too']:\n"
        "    print(k, t[k][0])\n",
        {m4a});
    // The track number reads back as the pair (3, 12) and the tool atom holds the codec's own
    // encoder text for AAC at 256.
    EXPECT_EQ(m.out, "©nam " + kTitle + "\n©ART " + kArtist +
                         "\n©alb Ágætis byrjun\ntrkn (3, 12)\n©too " +
                         ffmpegCodecEncoderText("AAC", 256) + "\n");

    const std::string mp3 = dir.file("out.mp3");
    ASSERT_TRUE(codec->convertWithDetails(wav, mp3, "MP3 Encoder", details, nullptr, why)) << why;
    m = python(
        "import sys\nfrom mutagen.id3 import ID3\nt = ID3(sys.argv[1])\n"
        "print(t.version)\n"
        "for k in ['TIT2', 'TPE1', 'TALB', 'TRCK', 'TSSE']:\n"
        "    print(k, t[k].text[0])\n",
        {mp3});
    // The ID3 tag must be version 2.3, and TRCK joins number and count as "3/12".
    EXPECT_EQ(m.out, "(2, 3, 0)\nTIT2 " + kTitle + "\nTPE1 " + kArtist +
                         "\nTALB Ágætis byrjun\nTRCK 3/12\nTSSE " +
                         ffmpegCodecEncoderText("MP3", 256) + "\n");

    // The tag ends in padding, and the first MPEG frame behind it is the
    // Info frame.
    const std::vector<uint8_t> b = readBytes(mp3);
    // Room for the tag header, its frames, at least 1024 bytes of padding and the first MPEG
    // frame's Info tag, so the reads below stay in bounds.
    ASSERT_GT(b.size(), 2200u);
    ASSERT_EQ(std::memcmp(b.data(), "ID3\x03\x00", 5), 0);
    // The tag size is syncsafe, seven bits in each of four bytes, and leaves out the 10-byte
    // header; the bytes 00 00 08 00 would give 1024 and put the tag's end at 1034.
    const size_t tagEnd =
        10 + ((b[6] & 0x7fu) << 21 | (b[7] & 0x7fu) << 14 | (b[8] & 0x7fu) << 7 | (b[9] & 0x7fu));
    size_t pos = 10;
    // Walks the ID3v2.3 frames, each with a 10-byte header whose plain big-endian size sits at
    // offsets 4 to 7; a zero byte where a frame ID would begin marks the start of padding.
    while (pos + 10 <= tagEnd && b[pos] != 0)
        pos += 10 + (static_cast<size_t>(b[pos + 4]) << 24 | b[pos + 5] << 16 | b[pos + 6] << 8 |
                     b[pos + 7]);
    ASSERT_LE(pos, tagEnd);
    EXPECT_GE(tagEnd - pos, 1024u) << "padding";
    for (size_t i = pos; i < tagEnd; ++i)
        ASSERT_EQ(b[i], 0) << "padding byte " << i;
    // An MPEG frame header starts with eleven set bits: 0xff and the top three bits of the next
    // byte.
    ASSERT_EQ(b[tagEnd], 0xff);
    EXPECT_EQ(b[tagEnd + 1] & 0xe0, 0xe0);
    // In an MPEG-1 stereo frame the Info tag follows the 4-byte header and 32 bytes of side
    // information.
    EXPECT_EQ(std::memcmp(b.data() + tagEnd + 36, "Info", 4), 0);

    // Without details, the file name names a source that has no tags.
    const std::string plain = dir.file("plain.m4a");
    ASSERT_TRUE(codec->convert(wav, plain, "AAC Encoder", nullptr, why)) << why;
    m = python(
        "import sys\nfrom mutagen.mp4 import MP4\nprint(MP4(sys.argv[1]).tags['\\xa9nam'][0])\n",
        {plain});
    // With no details the title is the source's file name without folder or extension.
    EXPECT_EQ(m.out, "enhanced source\n");
}

TEST(CodecConvert, ReportsProgressAndStopsWhenAsked) {
    ScratchDir dir;
    const std::string wav = dir.file("in.wav");
    ffmpegMake(toneSource(2.0), "-c:a pcm_s16le", wav);
    auto codec = makeFfmpegCodec(256, 160);
    for (const char* encoder : {"WAV Encoder", "AAC Encoder", "MP3 Encoder"}) {
        SCOPED_TRACE(encoder);
        ProgressLog progress;
        std::string why;
        // Outputs are named by the encoder's first letter: out_W, out_A and out_M.
        const std::string out = dir.file(std::string("out_") + encoder[0]);
        ASSERT_TRUE(codec->convert(wav, out, encoder, progress.recorder(), why)) << why;
        progress.expectRisingToCompletion();

        // Answering false abandons the conversion and leaves no file.
        int calls = 0;
        EXPECT_FALSE(codec->convert(
            wav, out + ".stopped", encoder, [&](int32_t, int32_t) { return ++calls < 3; }, why));
        EXPECT_EQ(why, "cancelled");
        EXPECT_FALSE(exists(out + ".stopped"));
    }
}

TEST(CodecBadInput, FailsClearlyWithoutLeavingAFile) {
    ScratchDir dir;
    const std::string good = dir.file("good.mp3");
    ffmpegMake(toneSource(2.0), "-c:a libmp3lame -b:a 128k", good);
    const std::string goodM4a = dir.file("good.m4a");
    ffmpegMake(toneSource(2.0), "-c:a aac", goodM4a);  // its moov comes last
    const std::vector<uint8_t> mp3 = readBytes(good);
    const std::vector<uint8_t> m4a = readBytes(goodM4a);

    // A 10-byte tag header followed by 5000 bytes of 0xff that form no tag frames.
    std::string absurdId3 = std::string("ID3\x03\x00\x00\x7f\x7f\x7f\x7f", 10);
    absurdId3 += std::string(5000, '\xff');
    struct Case {
        const char* name;
        std::string content;  // written to the file; "<none>" writes nothing
    } cases[] = {
        {"missing.mp3", "<none>"},
        {"empty.mp3", ""},
        {"text.mp3", "This is not a song, only some words in a file.\n"},
        {"header_only.mp3", std::string(mp3.begin(), mp3.begin() + 40)},
        {"no_moov.m4a", std::string(m4a.begin(), m4a.begin() + m4a.size() / 2)},
        {"absurd_tag.mp3", absurdId3},
        {"zeros.wav", std::string(8192, '\0')},
    };
    auto codec = makeFfmpegCodec(256, 160);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        // The sentinel leaves missing.mp3 unwritten so that case tests a path that does not exist.
        if (c.content != "<none>")
            writeBytes(path, c.content);
        MediaProbe p;
        std::string why;
        EXPECT_FALSE(codec->probe(path, p, why));
        EXPECT_FALSE(why.empty());
        for (const char* encoder : {"WAV Encoder", "AAC Encoder", "MP3 Encoder"}) {
            // Each case and encoder gets its own output name, so a file left by one conversion
            // cannot pass as another's.
            const std::string out = dir.file(std::string("out_") + c.name + "." + encoder[0]);
            why.clear();
            EXPECT_FALSE(codec->convert(path, out, encoder, nullptr, why)) << encoder;
            EXPECT_FALSE(why.empty()) << encoder;
            EXPECT_FALSE(exists(out)) << encoder;
        }
    }

    // A cut MP3 converts as far as it goes, as a player plays it.
    const std::string cut = dir.file("cut.mp3");
    // Half of a 2-second MP3, so the WAV must last about 1 second, within 0.1.
    writeBytes(cut, std::string(mp3.begin(), mp3.begin() + mp3.size() / 2));
    std::string why;
    ASSERT_TRUE(codec->convert(cut, dir.file("cut.wav"), "WAV Encoder", nullptr, why)) << why;
    EXPECT_NEAR(std::atof(probe(dir.file("cut.wav"))["duration"].c_str()), 1.0, 0.1);

    // A protected song is read but not converted.
    const std::string m4p = dir.file("protected.m4p");
    // The bytes are the good M4A's, so only the .m4p name marks it: it probes, but conversion
    // fails with "protected" in the reason and writes no file.
    writeBytes(m4p, std::string(m4a.begin(), m4a.end()));
    MediaProbe p;
    EXPECT_TRUE(codec->probe(m4p, p, why)) << why;
    EXPECT_FALSE(codec->convert(m4p, dir.file("p.wav"), "WAV Encoder", nullptr, why));
    EXPECT_NE(why.find("protected"), std::string::npos);
    EXPECT_FALSE(exists(dir.file("p.wav")));

    // An unknown encoder and an output folder that does not exist.
    EXPECT_FALSE(codec->convert(good, dir.file("x.ogg"), "Ogg Encoder", nullptr, why));
    // The reason must name the unknown encoder.
    EXPECT_NE(why.find("Ogg Encoder"), std::string::npos);
    for (const char* encoder : {"WAV Encoder", "AAC Encoder", "MP3 Encoder"}) {
        why.clear();
        // A missing output folder must fail with a reason for every encoder.
        EXPECT_FALSE(codec->convert(good, dir.file("no/such/folder/out"), encoder, nullptr, why));
        EXPECT_FALSE(why.empty()) << encoder;
    }
}

TEST(AacPadFrame, FillsToTheExactSizeInFrontOfTheEndElement) {
    // A frame of one silent single channel element: SCE (000), tag 0, global
    // gain and zeroed fields, then END (111) and alignment.
    const std::vector<uint8_t> base = {0x00, 0x80, 0x00, 0x00, 0x07, 0x00};
    for (size_t target : {6, 7, 8, 20, 21, 22, 23, 100, 150, 300, 1000}) {
        SCOPED_TRACE(target);
        std::vector<uint8_t> frame = base;
        // aacPadFrame grows the frame in place to exactly the target and returns true; targets
        // from 6 to 1000 cover no growth, one or two bytes, and large fills.
        ASSERT_TRUE(aacPadFrame(frame, target));
        ASSERT_EQ(frame.size(), target);
        // The first four bytes of the frame must come through unchanged.
        EXPECT_TRUE(std::equal(base.begin(), base.begin() + 4, frame.begin()));
    }
    std::vector<uint8_t> frame = base;
    EXPECT_FALSE(aacPadFrame(frame, 3));  // already longer
    std::vector<uint8_t> zeros(8, 0);
    EXPECT_FALSE(aacPadFrame(zeros, 16));  // no END element
}

}  // namespace
