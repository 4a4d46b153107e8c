// Signed copies judged by tools nobody here wrote: ffprobe and ffmpeg (does it
// open, does it decode to the same PCM) and mutagen (are the new uuid atom or
// COMM/UFID frames and all the old ones there), over generated sources and
// the shared corpus of other tag libraries' test files; and the izel command.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>

#include "platform/status.h"
#include "tags/id3_signature.h"
#include "tags/mp4_signature.h"
#include "tags/tag_fixtures.h"
#include "tags/tags_check.h"
#include "tags/tool_runs.h"

namespace {

// The marker text goes into every insert below, and expectValidSignedMp3 looks for it at the end
// of the COMM prefix, so both must change together.
const std::string kMarker = "izel.example 1.0";

// An MP3 written by FFmpeg with an ID3v2 tag of the given version.
std::string makeMp3(const TempFolder& folder, const std::string& name, int id3Version) {
    const std::string path = folder.file(name);
    // Generates a two-second 440 Hz sine, encodes it as 128 kbit/s MP3 with five metadata fields
    // and an ID3v2 tag of the asked version. Merging stderr into the output puts ffmpeg's
    // complaint into the failure message.
    ToolRun r = run(bounded(
        "ffmpeg -nostdin -v error -f lavfi -i sine=frequency=440:duration=2 -c:a libmp3lame "
        "-b:a 128k -id3v2_version " +
        std::to_string(id3Version) +
        " -metadata title='Test song' -metadata artist='Some One' -metadata album='Fixtures' "
        "-metadata comment='old comment' -metadata track=3 -y " +
        quote(path) + " 2>&1"));
    // EXPECT rather than ASSERT because the function returns a value; the path is returned even on
    // failure, so the later reads fail loudly.
    EXPECT_EQ(r.code, 0) << r.out;
    return path;
}

// An AAC track written by FFmpeg, rebuilt in the layout the writer signs.
std::string makeM4a(const TempFolder& folder, const std::string& name) {
    // FFmpeg's own file is kept beside the fixture, because its decoded audio is the reference the
    // rebuilt file is compared with.
    const std::string raw = folder.file(name + ".ffmpeg.mp4");
    ToolRun r =
        run(bounded("ffmpeg -nostdin -v error -f lavfi -i sine=frequency=523:duration=2 "
                    "-c:a aac -b:a 128k -f mp4 -y " +
                    quote(raw) + " 2>&1"));
    EXPECT_EQ(r.code, 0) << r.out;
    Mp4Fixture fixture = mp4FixtureFrom(readBytes(raw));
    // The literal is split after "\xa9" because a hex escape takes every following hex digit:
    // "\xa9ART" would read as \xa9A and "\xa9alb" as \xa9a, neither of them a single byte.
    fixture.ilst = mp4Atom("ilst", concat({mp4TextItem("\xa9nam", "Fixture song"),
                                           mp4TextItem("\xa9"
                                                       "ART",
                                                       "Some One"),
                                           mp4TextItem("\xa9"
                                                       "alb",
                                                       "Fixtures")}));
    // Room in both free atoms: the command test shows a writer refusing a file whose free atom
    // behind moov has only 60 bytes.
    fixture.metaFreeSize = 512;
    fixture.topFreeSize = 2048;
    const std::string path = folder.file(name);
    writeBytes(path, fixture.build());
    // The fixture itself must be sound, or nothing below means anything.
    EXPECT_EQ(probeErrors(path), "");
    std::string errors;
    // Decoding the same PCM as FFmpeg's file shows the rebuild kept the audio untouched.
    EXPECT_EQ(decodePcm(path, &errors), decodePcm(raw, nullptr));
    EXPECT_EQ(errors, "");
    return path;
}

// The MP4 judgement: opens, decodes the same, mutagen sees the uuid as the
// last child of moov.udta.meta and every old item; sizes add up.
void expectValidSignedMp4(const std::string& source, const std::string& signedCopy) {
    EXPECT_EQ(probeErrors(signedCopy), "");
    std::string errors;
    // The source is decoded with nullptr errors because only the signed copy's complaints are
    // judged.
    EXPECT_EQ(decodePcm(signedCopy, &errors), decodePcm(source, nullptr));
    EXPECT_EQ(errors, "");
    const std::vector<std::string> atoms = mutagenAtoms(signedCopy);
    // mutagen prints dotted atom paths with lengths, so this line proves a 56-byte uuid sits
    // directly under moov.udta.meta.
    EXPECT_TRUE(contains(atoms, "moov.udta.meta.uuid 56")) << ::testing::PrintToString(atoms);
    const Bytes in = readBytes(source);
    const Bytes out = readBytes(signedCopy);
    // Equal sizes: the signature must take its room out of free space instead of growing the file
    // or moving mdat.
    EXPECT_EQ(out.size(), in.size());
    const std::string tree = mp4Tree(out);
    EXPECT_EQ(tree.find_first_of("!?"), std::string::npos) << tree;
    // The uuid must follow a free atom and be followed by three closing brackets, that is, be the
    // last child of its parent.
    EXPECT_NE(tree.find("free uuid]]]"), std::string::npos) << tree;
    const std::vector<std::string> oldTags = mutagenTags(source);
    const std::vector<std::string> newTags = mutagenTags(signedCopy);
    // The uuid atom is not a tag item, so mutagen-inspect must list exactly the source's items.
    EXPECT_EQ(newTags, oldTags);
}

// The MP3 judgement: opens, decodes the same, mutagen lists COMM and UFID and
// every old frame, the tag grew by exactly the frames.
void expectValidSignedMp3(const std::string& source, const std::string& signedCopy,
                          std::uint32_t growth) {
    EXPECT_EQ(probeErrors(signedCopy), "");
    std::string errors;
    EXPECT_EQ(decodePcm(signedCopy, &errors), decodePcm(source, nullptr));
    EXPECT_EQ(errors, "");
    const std::vector<std::string> oldTags = mutagenTags(source);
    const std::vector<std::string> newTags = mutagenTags(signedCopy);
    for (const std::string& tag : oldTags)
        EXPECT_TRUE(contains(newTags, tag)) << tag;
    // The COMM frame carries this description and language, and its text begins with kMarker.
    EXPECT_TRUE(startsWithAny(newTags,
                              "COMM=ZEL UUID 0e5459cfb1fd5031b4edc20a63df0af9=eng="
                              "izel.example 1.0"))
        << ::testing::PrintToString(newTags);
    EXPECT_TRUE(startsWithAny(newTags, "UFID=http://www.izel.example="))
        << ::testing::PrintToString(newTags);
    // Exactly two new lines, so no old frame was split, duplicated or dropped beside the added
    // COMM and UFID.
    EXPECT_EQ(newTags.size(), oldTags.size() + 2);
    const Bytes in = readBytes(source);
    const Bytes out = readBytes(signedCopy);
    // ASSERT, because the byte comparisons below index out by these sizes and a shorter file would
    // read past its end.
    ASSERT_EQ(out.size(), in.size() + growth);
    EXPECT_EQ(id3TagSize(out), id3TagSize(in) + growth);
    // mutagen's size counts the 10-byte header as well; for example, a header size of 1000 grown
    // by 126 must print 1136.
    EXPECT_EQ(lines(mutagenId3(signedCopy)).front(), std::to_string(id3TagSize(in) + 10 + growth));
    // A v2.4 footer repeats the header, new size included; the audio follows.
    const std::size_t footer = in[3] == 4 && (in[5] & 0x10) != 0 ? 10 : 0;
    if (footer != 0) {
        // The footer is the new header with "ID3" swapped for "3DI", so it must carry the grown
        // size; it is looked for right after the grown tag.
        const Bytes expected = concat({bytesOf("3DI"), Bytes(out.begin() + 3, out.begin() + 10)});
        EXPECT_TRUE(
            std::equal(expected.begin(), expected.end(), out.begin() + 10 + id3TagSize(out)));
    }
    // Everything behind the tag and its footer, the audio included, must come through byte for
    // byte.
    EXPECT_TRUE(std::equal(in.begin() + 10 + id3TagSize(in) + footer, in.end(),
                           out.begin() + 10 + id3TagSize(out) + footer));
}

}  // namespace

TEST(TagsTools, SignedMp3sFromFfmpegStayValid) {
    TempFolder folder;
    for (int version : {3, 4}) {
        SCOPED_TRACE("ID3v2." + std::to_string(version));
        const std::string source = makeMp3(folder, "v" + std::to_string(version) + ".mp3", version);
        const std::string out = source + ".signed.mp3";
        Mp3InsertResult result;
        ASSERT_EQ(TagsMp3InsertZELTag(source, out, kMarker, 1, &result), OKAY);
        // Code 7 is expected for ID3v2.3 and 8 for ID3v2.4; both grow the tag by 126 bytes.
        ASSERT_EQ(result.resultCode, version + 4);
        expectValidSignedMp3(source, out, 126);
    }
}

// Four sync-safe bytes, 7 bits each with the top bit ignored: 00 00 02 01 gives (2 << 7) | 1 =
// 257.
std::uint32_t readSyncSafe(const Bytes& b, std::size_t at) {
    return ((std::uint32_t{b[at]} & 0x7f) << 21) | ((std::uint32_t{b[at + 1]} & 0x7f) << 14) |
           ((std::uint32_t{b[at + 2]} & 0x7f) << 7) | (b[at + 3] & 0x7f);
}

// FFmpeg's ID3v2.4 tag given an extended header: the frames must go behind it
// (in front of it mutagen would lose every old frame).
Bytes withExtendedHeader(const Bytes& plain) {
    // Six bytes go in after the 10-byte header: a sync-safe size of 6, one flag byte count, and no
    // flags.
    Bytes out = concat({Bytes(plain.begin(), plain.begin() + 10), Bytes{0, 0, 0, 6, 1, 0},
                        Bytes(plain.begin() + 10, plain.end())});
    // Flag 0x40 in the header marks an extended header present.
    out[5] |= 0x40;
    // The tag size grows by the 6 inserted bytes and is written back sync-safe into header bytes 6
    // to 9.
    const Bytes size = syncSafe(id3TagSize(plain) + 6);
    std::copy(size.begin(), size.end(), out.begin() + 6);
    return out;
}

// FFmpeg's ID3v2.4 tag without its padding and with a footer, which must
// follow the grown tag with the new size.
Bytes withFooter(const Bytes& plain) {
    const std::size_t tagEnd = 10 + id3TagSize(plain);
    std::size_t framesEnd = 10;
    // Walks frame headers, each 10 bytes with a sync-safe body size at offset 4; a zero first byte
    // (padding) or no room for a whole header ends the walk. A frame with a 10-byte body advances
    // 20.
    while (framesEnd + 10 <= tagEnd && plain[framesEnd] != 0)
        framesEnd += 10 + readSyncSafe(plain, framesEnd + 4);
    // The new size covers only the frames, so the padding is dropped and the writer has none to
    // reuse.
    const std::uint32_t size = static_cast<std::uint32_t>(framesEnd - 10);
    // Version 4, revision 0, flags 0x10: a footer follows the frames.
    const Bytes header = concat({bytesOf("ID3"), Bytes{4, 0, 0x10}, syncSafe(size)});
    Bytes footer = header;
    std::copy_n(bytesOf("3DI").begin(), 3, footer.begin());
    // Header, frames, footer, then the file from the old tag end on, so the old padding
    // disappears.
    return concat({header, Bytes(plain.begin() + 10, plain.begin() + framesEnd), footer,
                   Bytes(plain.begin() + tagEnd, plain.end())});
}

TEST(TagsTools, SignedMp3WithExtendedHeaderOrFooterStaysValid) {
    TempFolder folder;
    const std::string plainPath = makeMp3(folder, "plain.mp3", 4);
    const Bytes plain = readBytes(plainPath);
    const std::vector<std::pair<std::string, Bytes>> sources = {
        {"extended.mp3", withExtendedHeader(plain)}, {"footer.mp3", withFooter(plain)}};
    for (const auto& [name, bytes] : sources) {
        SCOPED_TRACE(name);
        const std::string source = folder.file(name);
        writeBytes(source, bytes);
        // The doctored source must read to mutagen exactly like FFmpeg's file, or a failure below
        // would blame the writer for a broken fixture.
        ASSERT_EQ(mutagenTags(source), mutagenTags(plainPath));  // a sound source
        Mp3InsertResult result;
        const std::string out = folder.file("signed-" + name);
        ASSERT_EQ(TagsMp3InsertZELTag(source, out, kMarker, 1, &result), OKAY);
        ASSERT_EQ(result.resultCode, 8);
        expectValidSignedMp3(source, out, 126);
    }
}

TEST(TagsTools, SignedM4aStaysValid) {
    TempFolder folder;
    const std::string source = makeM4a(folder, "song.m4a");
    std::int32_t code = 0;
    ASSERT_EQ(TagsMp4InsertZELTag(source, folder.file("signed.m4a"), kMarker, 1, &code), OKAY);
    ASSERT_EQ(code, kMp4Inserted);
    expectValidSignedMp4(source, folder.file("signed.m4a"));
}

// The command line: one labelled line per file, exit codes, every refusal
// named in words, nothing left behind.
TEST(TagsCommand, CheckAndInsert) {
    TempFolder folder;
    const std::string izel = quote(IZEL_BINARY);
    const std::string m4a = makeM4a(folder, "song.m4a");
    // The upper-case ".MP3" shows the command picks the branch by extension regardless of case.
    const std::string mp3 = makeMp3(folder, "song.MP3", 3);
    const Bytes m4aBefore = readBytes(m4a);

    ToolRun r = run(izel + " tag insert " + quote(m4a) + " " + quote(folder.file("a.m4a")));
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "result code: 10\nsigned copy: " + folder.file("a.m4a") + "\n");
    // The source must be left byte for byte as it was; only the destination is written.
    EXPECT_EQ(readBytes(m4a), m4aBefore);
    // With --flag 0 the check below reads flags 0x1, against 0x3 for the default, so the flag sets
    // bit 1 while bit 0 is set either way.
    r = run(izel + " tag insert " + quote(mp3) + " " + quote(folder.file("b.mp3")) + " --flag 0");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "result code: 7\nsigned copy: " + folder.file("b.mp3") + "\n");

    r = run(izel + " tag check " + quote(folder.file("a.m4a")) + " " + quote(folder.file("b.mp3")) +
            " " + quote(m4a) + " " + quote(folder.file("notes.txt")));
    EXPECT_EQ(r.code, 0);
    // One tab-separated line per file, in argument order. A file with an unknown extension is
    // still "checked", and exit stays 0.
    EXPECT_EQ(r.out, folder.file("a.m4a") + "\tenhanced\tflags 0x00000003\tchecked\n" +
                         folder.file("b.mp3") + "\tenhanced\tflags 0x00000001\tchecked\n" + m4a +
                         "\tnot enhanced\tflags 0x00000000\tchecked\n" + folder.file("notes.txt") +
                         "\tnot enhanced\tflags 0x00000000\tchecked\n");
    // A missing file and a folder make the exit 1, and the reasons go to stderr, merged here into
    // the output.
    r = run(izel + " tag check " + quote(m4a) + " " + quote(folder.file("gone.mp3")) + " " +
            quote(folder.path()) + " 2>&1");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find(folder.file("gone.mp3") +
                         "\tnot enhanced\tflags 0x00000000\tnot checked\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("gone.mp3: not checked: No such file or directory"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("not checked: a folder, not a song file"), std::string::npos) << r.out;

    // Refused copies: exit 1, the reason in words on stderr, no destination.
    Mp4Fixture noRoom;
    // A 60-byte free atom behind moov, which the writer reports as too little room.
    noRoom.topFreeSize = 60;
    writeBytes(folder.file("full.m4a"), noRoom.build());
    Mp4Fixture noUdta;
    // An edts atom added to trak means udta is not where the writer expects it.
    noUdta.trak = concat({noUdta.trak, mp4Atom("edts", Bytes(16, 0))});
    writeBytes(folder.file("edts.m4a"), noUdta.build());
    // Only an ID3v1 tag: "TAG" plus 125 bytes makes the 128-byte trailer, with no ID3v2 tag in
    // front.
    writeBytes(folder.file("v1.mp3"), concat({fakeAudio(500), bytesOf("TAG"), Bytes(125, 0)}));
    struct Case {
        std::string args;
        int code;
        std::string reason;  // expected in stderr
    };
    // Exit 1 for a file that cannot be signed, and 2 for a wrong extension or wrong arguments.
    const std::vector<Case> cases = {
        {quote(folder.file("full.m4a")) + " " + quote(folder.file("x.m4a")), 1,
         "no room for the signature: the 'free' atom behind 'moov' has 60 bytes"},
        {quote(folder.file("edts.m4a")) + " " + quote(folder.file("x.m4a")), 1,
         "this MP4 layout is not one the writer signs: expected a 'udta' atom at byte"},
        {quote(folder.file("v1.mp3")) + " " + quote(folder.file("x.mp3")), 1,
         "no ID3v2 tag to put the signature in (only an ID3v1 tag at the end) (result code 2)"},
        {quote(folder.file("gone.M4A")) + " " + quote(folder.file("x.m4a")), 1,
         "gone.M4A: No such file or directory"},
        {quote(m4a) + " " + quote(folder.file("no/such/x.m4a")), 1,
         "destination folder " + folder.file("no/such") + " does not exist"},
        {quote(m4a) + " " + quote(m4a), 1, "the destination must not be the source"},
        {quote(folder.file("song.ogg")) + " " + quote(folder.file("x.ogg")), 2,
         "only .m4a and .mp3 files can be signed"},
        {quote(m4a) + " " + quote(folder.file("x.m4a")) + " --flag 2", 2, "usage:"},
        {quote(m4a), 2, "usage:"},
    };
    for (const Case& c : cases) {
        // Redirections apply left to right: stderr goes to the captured pipe, then stdout is
        // discarded, so r.out holds only the error text.
        r = run(izel + " tag insert " + c.args + " 2>&1 >/dev/null");
        EXPECT_EQ(r.code, c.code) << c.args;
        EXPECT_NE(r.out.find(c.reason), std::string::npos) << c.args << "\n" << r.out;
        // The x.* names are shared by every case, so a leftover from one case would also fail the
        // ones after it.
        EXPECT_FALSE(fileExists(folder.file("x.m4a")) || fileExists(folder.file("x.mp3")) ||
                     fileExists(folder.file("x.ogg")))
            << c.args;
    }
    // A folder given as the source.
    std::filesystem::create_directory(folder.file("album.m4a"));
    r = run(izel + " tag insert " + quote(folder.file("album.m4a")) + " " +
            quote(folder.file("x.m4a")) + " 2>&1");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("is a folder, not a song file"), std::string::npos) << r.out;
    EXPECT_EQ(readBytes(m4a), m4aBefore);
    // A missing subcommand, or check with no file, is a usage error with exit 2.
    EXPECT_EQ(run(izel + " tag 2>/dev/null").code, 2);
    EXPECT_EQ(run(izel + " tag check 2>/dev/null").code, 2);
}
