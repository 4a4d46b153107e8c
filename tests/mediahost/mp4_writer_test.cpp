// The AAC file's atom layout, walked byte by byte, read by mutagen and ffprobe;
// and the writer's own handling of a short room estimate.

#include "mediahost/mp4_writer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "mediahost/codec_tools.h"
#include "mediahost/ffmpeg_codec.h"

using namespace codectest;

namespace {

// Assembles the big-endian 32-bit value that MP4 uses for sizes and counts, from the four bytes
// starting at `at`; nothing checks the bounds, so the caller must keep at + 3 inside `b`. For
// example, the bytes 0, 0, 0, 32 give 32.
uint32_t be32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}

// One box found by children(): `size` counts the 8-byte header (size, then type) as well as the
// body, so the next sibling starts at start + size.
struct Atom {
    std::string type;
    size_t start = 0;  // of the header
    uint32_t size = 0;
};

// The atoms from `begin` to `end`, each checked to lie inside the range.
std::vector<Atom> children(const std::vector<uint8_t>& b, size_t begin, size_t end) {
    std::vector<Atom> out;
    for (size_t pos = begin; pos < end;) {
        // Each atom needs its full 8-byte header inside the range. A failed check records the
        // failure and stops the walk instead of reading past `end`, so the short list makes the
        // later type comparisons fail.
        EXPECT_LE(pos + 8, end);
        if (pos + 8 > end)
            break;
        Atom a{std::string(reinterpret_cast<const char*>(&b[pos + 4]), 4), pos, be32(b, pos)};
        EXPECT_GE(a.size, 8u) << a.type;
        EXPECT_LE(pos + a.size, end) << a.type;
        // A size under 8 would leave `pos` stuck or moving backwards (size 0 would loop forever),
        // so it ends the walk like an overrun.
        if (a.size < 8 || pos + a.size > end)
            break;
        out.push_back(a);
        pos += a.size;
    }
    return out;
}

std::vector<std::string> types(const std::vector<Atom>& atoms) {
    std::vector<std::string> out;
    for (const Atom& a : atoms)
        out.push_back(a.type);
    return out;
}

// When the type is missing, this returns the static empty Atom. Its start and size of 0 make a
// following children(b, start + 8, start + size) call an empty walk, because 8 is not below 0, so
// a missing atom fails the test without a crash.
const Atom& find(const std::vector<Atom>& atoms, const std::string& type) {
    static const Atom none;
    for (const Atom& a : atoms)
        if (a.type == type)
            return a;
    ADD_FAILURE() << "no " << type;
    return none;
}

TEST(Mp4Layout, AacFileHasThePlayerLayoutAndReadsCleanly) {
    ScratchDir dir;
    const std::string wav = dir.file("in.wav");
    ffmpegMake(toneSource(2.0), "-c:a pcm_s16le", wav);
    const std::string m4a = dir.file("out.m4a");
    std::string why;
    ASSERT_TRUE(makeFfmpegCodec(256, 160)->convert(wav, m4a, "AAC Encoder", nullptr, why)) << why;
    const std::vector<uint8_t> b = readBytes(m4a);

    const std::vector<Atom> top = children(b, 0, b.size());
    ASSERT_EQ(types(top), (std::vector<std::string>{"ftyp", "moov", "free", "mdat"}));
    const uint8_t ftyp[32] = {0,   0,   0,   32,  'f', 't', 'y', 'p', 'M', '4', 'A',
                              ' ', 0,   0,   0,   0,   'M', '4', 'A', ' ', 'm', 'p',
                              '4', '2', 'i', 's', 'o', 'm', 0,   0,   0,   0};
    EXPECT_EQ(std::memcmp(b.data(), ftyp, 32), 0);
    // The zeroed free atom between moov and mdat must keep at least 2048 bytes.
    EXPECT_GE(top[2].size, 2048u);
    for (size_t i = top[2].start + 8; i < top[2].start + top[2].size; ++i)
        ASSERT_EQ(b[i], 0) << "free byte " << i;

    const std::vector<Atom> moov = children(b, top[1].start + 8, top[1].start + top[1].size);
    ASSERT_EQ(types(moov), (std::vector<std::string>{"mvhd", "trak", "udta"}));
    const std::vector<Atom> udta = children(b, moov[2].start + 8, moov[2].start + moov[2].size);
    ASSERT_EQ(types(udta), (std::vector<std::string>{"meta"}));
    // meta is a full box: 4 bytes of version and flags follow its header, so its children begin at
    // +12.
    EXPECT_EQ(be32(b, udta[0].start + 8), 0u);  // version and flags
    const std::vector<Atom> meta = children(b, udta[0].start + 12, udta[0].start + udta[0].size);
    ASSERT_EQ(types(meta), (std::vector<std::string>{"hdlr", "ilst", "free"}));
    // hdlr's handler type sits at +16, after the 8-byte header, 4 bytes of version and flags and 4
    // pre-defined bytes; the comparison also covers the four bytes that follow it.
    EXPECT_EQ(std::memcmp(&b[meta[0].start + 16], "mdirappl", 8), 0);
    const std::vector<Atom> ilst = children(b, meta[1].start + 8, meta[1].start + meta[1].size);
    EXPECT_EQ(types(ilst), (std::vector<std::string>{"\xa9nam", "\xa9too"}));

    // One complete audio track whose tables cover every byte of mdat.
    const std::vector<Atom> trak = children(b, moov[1].start + 8, moov[1].start + moov[1].size);
    EXPECT_EQ(types(trak), (std::vector<std::string>{"tkhd", "edts", "mdia"}));
    const Atom& mdia = find(trak, "mdia");
    const std::vector<Atom> mdiaKids = children(b, mdia.start + 8, mdia.start + mdia.size);
    const Atom& minf = find(mdiaKids, "minf");
    const std::vector<Atom> minfKids = children(b, minf.start + 8, minf.start + minf.size);
    const Atom& stbl = find(minfKids, "stbl");
    const std::vector<Atom> tables = children(b, stbl.start + 8, stbl.start + stbl.size);
    EXPECT_EQ(types(tables), (std::vector<std::string>{"stsd", "stts", "stsc", "stsz", "stco"}));
    const Atom& stsd = find(tables, "stsd");
    // stsd's entries begin at +16: header, version and flags, then a 4-byte entry count.
    const std::vector<Atom> entries = children(b, stsd.start + 16, stsd.start + stsd.size);
    ASSERT_EQ(types(entries), (std::vector<std::string>{"mp4a"}));
    const std::vector<Atom> mp4a =
        children(b, entries[0].start + 36, entries[0].start + entries[0].size);
    EXPECT_EQ(types(mp4a), (std::vector<std::string>{"esds"}));

    const Atom& stsz = find(tables, "stsz");
    // stsz holds version and flags, a 4-byte uniform size (this reads past it as if it were 0) and
    // the count at +16, then one 4-byte size per frame from +20.
    const uint32_t frames = be32(b, stsz.start + 16);
    uint64_t total = 0;
    for (uint32_t i = 0; i < frames; ++i)
        total += be32(b, stsz.start + 20 + 4 * i);
    // The frame sizes plus mdat's own 8-byte header must add up to exactly mdat's size, so mdat
    // carries no bytes that the tables don't cover.
    EXPECT_EQ(total + 8, top[3].size);
    const Atom& stco = find(tables, "stco");
    EXPECT_EQ(be32(b, stco.start + 16), top[3].start + 8);  // first chunk: mdat's first byte
    const Atom& stts = find(tables, "stts");
    uint64_t samples = 0, counted = 0;
    // stts has its entry count at +12, then (count, delta) pairs of 8 bytes each from +16.
    for (uint32_t i = 0; i < be32(b, stts.start + 12); ++i) {
        counted += be32(b, stts.start + 16 + 8 * i);
        samples += uint64_t{be32(b, stts.start + 16 + 8 * i)} * be32(b, stts.start + 20 + 8 * i);
    }
    EXPECT_EQ(counted, frames);
    // 2 s at 44100 Hz is 88200 samples, plus the encoder's 1024 samples of delay, giving 89224.
    EXPECT_EQ(samples, 2 * 44100 + 1024u);  // the source and the encoder's delay
    const Atom& edts = find(trak, "edts");
    // The elst inside edts starts at +8. Its version and flags and entry count take it to +24,
    // where the first entry's duration lies, and the media time follows at +28.
    EXPECT_EQ(be32(b, edts.start + 24), 2 * 44100u);  // presented: the source's length
    EXPECT_EQ(be32(b, edts.start + 28), 1024u);       // from behind the delay

    // The independent readers take it without a complaint.
    const ToolRun m = python(
        "import sys\nfrom mutagen.mp4 import MP4\nf = MP4(sys.argv[1])\n"
        "print(f.info.codec, f.info.bitrate, f.info.sample_rate, f.info.channels)\n",
        {m4a});
    EXPECT_EQ(m.out, "mp4a.40.2 256000 44100 2\n");
    const ToolRun inspect = run("mutagen-inspect " + quote(m4a) + " 2>&1");
    EXPECT_EQ(inspect.code, 0);
    // Searching for "arn" catches both "Warning" and "warning".
    EXPECT_EQ(inspect.out.find("arn"), std::string::npos) << inspect.out;  // no warnings
    EXPECT_EQ(run("ffprobe -v warning " + quote(m4a) + " 2>&1").out, "");
    EXPECT_EQ(std::stoul(probe(m4a)["nb_frames"]), frames);
}

// Frames of made-up bytes: only the container is looked at.
TEST(Mp4Writer, MovesTheMediaWhenTheTablesOutgrowTheirRoom) {
    ScratchDir dir;
    // The same layout must come out whether the room estimate is none, far too small or large.
    for (uint64_t estimate : {0ull, 50ull, 5000ull}) {
        SCOPED_TRACE(estimate);
        const std::string path = dir.file("w" + std::to_string(estimate) + ".m4a");
        Mp4Writer w;
        std::string why;
        ASSERT_TRUE(w.open(path, estimate, why)) << why;
        for (uint32_t i = 0; i < 4000; ++i) {
            // The first two bytes carry the frame index, low then high, so the start of each chunk
            // shows which frame is there.
            const uint8_t frame[7] = {
                static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 1, 2, 3, 4, 5};
            ASSERT_TRUE(w.writeFrame(frame, sizeof frame, i + 1 < 4000 ? 1024 : 100, why));
        }
        Mp4AudioTrack track;
        track.decoderConfig = {0x12, 0x10};
        track.priming = 1024;
        // 3999 × 1024 + 100 = 4095076 samples, less the 1024 of priming, gives 4094052.
        track.presentedSamples = 3999 * 1024 + 100 - 1024;
        ASSERT_TRUE(w.finish(track, {{"\xa9nam", "x", 0, 0}, {"trkn", "", 2, 9}}, why)) << why;

        const std::vector<uint8_t> b = readBytes(path);
        const std::vector<Atom> top = children(b, 0, b.size());
        ASSERT_EQ(types(top), (std::vector<std::string>{"ftyp", "moov", "free", "mdat"}));
        EXPECT_GE(top[2].size, 2048u);
        // 4000 frames × 7 bytes = 28000, plus the 8-byte header.
        EXPECT_EQ(top[3].size, 8u + 4000 * 7);
        // Every frame is where the chunk table says: chunks of 32 frames.
        const std::string moov(b.begin() + top[1].start, b.begin() + top[1].start + top[1].size);
        const size_t stco = moov.find("stco");
        ASSERT_NE(stco, std::string::npos);
        // moov is searched as text for "stco"; the atom's size field sits 4 bytes before its type.
        const size_t at = top[1].start + stco - 4;
        // The count sits after the header and the version and flags; 4000 frames in chunks of 32
        // make 125 chunks.
        ASSERT_EQ(be32(b, at + 12), 125u);
        for (uint32_t chunk = 0; chunk < 125; ++chunk) {
            const uint32_t offset = be32(b, at + 16 + 4 * chunk);
            const uint32_t first = chunk * 32;
            // Chunk k must begin with frame k × 32. For chunk 124 that is frame 3968, so the bytes
            // are 0x80, then 0x0F.
            ASSERT_EQ(b[offset], static_cast<uint8_t>(first));
            ASSERT_EQ(b[offset + 1], static_cast<uint8_t>(first >> 8));
        }
    }
}

TEST(Mp4Writer, RefusesWhatCannotMakeAFile) {
    ScratchDir dir;
    Mp4Writer w;
    std::string why;
    EXPECT_FALSE(w.open(dir.file("no/such/folder/x.m4a"), 0, why));
    EXPECT_FALSE(why.empty());
    const std::string path = dir.file("empty.m4a");
    ASSERT_TRUE(w.open(path, 0, why));
    EXPECT_FALSE(w.writeFrame(nullptr, 0, 1024, why));
    // The earlier zero-length frame was refused, so no frame was written and finish fails without
    // creating the file.
    EXPECT_FALSE(w.finish(Mp4AudioTrack{}, {}, why));  // no frames: no file
    EXPECT_FALSE(std::filesystem::exists(path));
    {
        Mp4Writer unfinished;
        ASSERT_TRUE(unfinished.open(path, 0, why));
    }
    EXPECT_FALSE(std::filesystem::exists(path));  // dropped when not finished
}

}  // namespace
