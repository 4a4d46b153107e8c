/*
 * Tests the ID3 signing routines on files built byte by byte. TagsId3ReadHeader classifies a tag,
 * TagsMp3InsertZELTag writes a signed copy from in.mp3 to out.mp3, and TagsMp3CheckZELTag looks
 * for a signature. Each insert case spells out the exact expected file: a header with the grown
 * size, then the comment and identifier frames from expectedFrames. Any change of layout therefore
 * shows as a byte mismatch. Refusals are checked through the result code and by the destination
 * being absent or left as it was.
 */
#include "tags/id3_signature.h"

#include <gtest/gtest.h>

#include "platform/status.h"
#include "tags/tag_file_io.h"
#include "tags/tag_fixtures.h"

namespace {

const Bytes kUuid = {0x0e, 0x54, 0x59, 0xcf, 0xb1, 0xfd, 0x50, 0x31,
                     0xb4, 0xed, 0xc2, 0x0a, 0x63, 0xdf, 0x0a, 0xf9};
const std::string kMarker = "izel.example 1.0";

// The two frames spelled out from the published layouts.
Bytes expectedFrames(int version, unsigned char flags) {
    // The comment body: encoding byte, language, description, terminator, marker and four flag
    // bytes, 66 bytes in all with the 16-character marker.
    const Bytes comment =
        concat({Bytes{0}, bytesOf("eng"), bytesOf("ZEL UUID 0e5459cfb1fd5031b4edc20a63df0af9"),
                Bytes{0}, bytesOf(kMarker), Bytes{flags, 0, 0, 0}});
    const Bytes identifier = concat({bytesOf("http://www.izel.example"), Bytes{0}, kUuid});
    // With 6-byte v2.2 frame headers the pair is 6+66+6+40 = 118 bytes, with 10-byte headers 126;
    // the size fields written here must match those bodies.
    if (version <= 2)
        return concat({bytesOf("COM"), Bytes{0, 0, 66}, comment, bytesOf("UFI"), Bytes{0, 0, 40},
                       identifier});
    return concat({bytesOf("COMM"), be32(66), Bytes{0, 0}, comment, bytesOf("UFID"), be32(40),
                   Bytes{0, 0}, identifier});
}

struct Insertion {
    int status = -1;
    std::int32_t code = 0;
};

// Writes source to in.mp3 and signs it into out.mp3 in the same folder; the code is copied from
// the result record even when the call fails.
Insertion insert(const TempFolder& folder, const Bytes& source, int flag = 1) {
    writeBytes(folder.file("in.mp3"), source);
    Mp3InsertResult result;
    Insertion outcome;
    outcome.status =
        TagsMp3InsertZELTag(folder.file("in.mp3"), folder.file("out.mp3"), kMarker, flag, &result);
    outcome.code = result.resultCode;
    return outcome;
}

// Tag content of the given size: a few text frames, then zero padding.
Bytes tagContent(int version, std::uint32_t size) {
    Bytes content = concat({id3TextFrame(version, version == 2 ? "TT2" : "TIT2", "A song"),
                            id3TextFrame(version, version == 2 ? "TP1" : "TPE1", "A singer")});
    // resize pads with zeros but also cuts the frames when size is smaller, so a size of 0 gives
    // an empty body.
    content.resize(size, 0);
    return content;
}

struct CheckResult {
    int status = -1;
    int has = -1;
    int code = 0;
    Bytes flags;
};

CheckResult check(const std::string& path) {
    CheckResult r;
    // Seeded with 9 so the test sees which flag bytes the check wrote.
    unsigned char flags[4] = {9, 9, 9, 9};
    r.status = TagsMp3CheckZELTag(path, &r.has, &r.code, flags);
    r.flags.assign(flags, flags + 4);
    return r;
}

}  // namespace

TEST(Id3Header, KindFromVersionOrTrailer) {
    struct Case {
        const char* name;
        Bytes file;
        int status;
        int hasTag;
        Id3TagKind kind;
        std::uint32_t size;
    };
    Bytes v1Only = fakeAudio(300);
    // Puts TAG at the start of the last 128 bytes, where an ID3v1 trailer sits.
    std::copy_n(bytesOf("TAG").begin(), 3, v1Only.end() - 128);
    // Expected kinds: 4 to 8 for versions 0 to 4; version 5 is still a tag (hasTag 2) but of kind
    // 1, as is no tag; 2 for a trailer only. In the 0x80 case the third size byte counts 128 and
    // the last adds 128, giving 256.
    const std::vector<Case> cases = {
        {"v2.0", concat({id3Header(0, 0, 300), Bytes(300, 0)}), OKAY, 2, 4, 300},
        {"v2.1", concat({id3Header(1, 0, 5), Bytes(300, 0)}), OKAY, 2, 5, 5},
        {"v2.2", concat({id3Header(2, 0, 0x3fff), Bytes(300, 0)}), OKAY, 2, 6, 0x3fff},
        {"v2.3", concat({id3Header(3, 0, 1048578), Bytes(300, 0)}), OKAY, 2, 7, 1048578},
        {"v2.4", concat({id3Header(4, 0, 1), Bytes(300, 0)}), OKAY, 2, 8, 1},
        {"v2.5", concat({id3Header(5, 0, 1), Bytes(300, 0)}), OKAY, 2, 1, 1},
        // A size byte with its top bit set is read as it stands, not masked.
        {"size byte 0x80", concat({bytesOf("ID3"), Bytes{3, 0, 0, 0, 0, 1, 0x80}, Bytes(300, 0)}),
         OKAY, 2, 7, 256},
        {"ID3v1 only", v1Only, OKAY, 1, 2, 0},
        {"no tag", fakeAudio(300), OKAY, 0, 1, 0},
        {"short, no tag", fakeAudio(127), NOT_OKAY, 0, 1, 0},
        {"header cut", bytesOf("ID3\x03"), NOT_OKAY, 0, 1, 0},
        {"empty", {}, NOT_OKAY, 0, 1, 0},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        writeBytes(folder.file("h.mp3"), c.file);
        TagsFile file = tagsOpenForReading(folder.file("h.mp3"));
        ASSERT_TRUE(file);
        Id3HeaderResult header;
        // A short or empty file fails with NOT_OKAY but still fills the result with hasTag 0 and
        // kind 1.
        EXPECT_EQ(TagsId3ReadHeader(file.get(), &header), c.status) << c.name;
        EXPECT_EQ(header.hasTag, c.hasTag) << c.name;
        EXPECT_EQ(header.kind, c.kind) << c.name;
        EXPECT_EQ(header.tagSize, c.size) << c.name;
        if (c.status == OKAY && c.hasTag == 2) {
            // After an ID3v2 header the file position is right behind its 10 bytes, where the tag
            // content starts.
            EXPECT_EQ(std::ftell(file.get()), 10) << c.name;
        }
    }
}

// Frames right behind the header, the old tag and the audio unchanged; v2.3
// with a 4096-byte tag becomes 4222 bytes.
TEST(Id3Insert, FramesGoInFrontOfTheOldTag) {
    struct Case {
        int version;
        std::uint32_t tagSize;
        std::uint32_t growth;
        int flag;
    };
    // Growth is 118 for versions 0 to 2 and 126 for 3 and 4; the last case signs with flag 0.
    const std::vector<Case> cases = {
        {0, 300, 118, 1},  {1, 300, 118, 1}, {2, 500, 118, 1},
        {3, 4096, 126, 1}, {4, 700, 126, 1}, {3, 200, 126, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.version));
        TempFolder folder;
        // Versions 0 to 2 get three-letter v2.2 frames.
        const Bytes content = tagContent(c.version == 4 ? 4 : (c.version == 3 ? 3 : 2), c.tagSize);
        const Bytes audio = fakeAudio(5000, c.version);
        const Bytes source = concat({id3Header(c.version, 0, c.tagSize), content, audio});
        const Insertion result = insert(folder, source, c.flag);
        ASSERT_EQ(result.status, OKAY);
        // The result code is the header kind, version plus 4.
        EXPECT_EQ(result.code, c.version + 4);
        const Bytes expected = concat({id3Header(c.version, 0, c.tagSize + c.growth),
                                       expectedFrames(c.version, c.flag ? 3 : 1), content, audio});
        EXPECT_EQ(readBytes(folder.file("out.mp3")), expected);
        // Signing reads the source and leaves it byte for byte as it was.
        EXPECT_EQ(readBytes(folder.file("in.mp3")), source);

        const CheckResult signedCheck = check(folder.file("out.mp3"));
        EXPECT_EQ(signedCheck.status, OKAY);
        EXPECT_EQ(signedCheck.has, 1);
        // Flag 1 stores flag byte 3 and flag 0 stores 1.
        EXPECT_EQ(signedCheck.flags, (Bytes{static_cast<unsigned char>(c.flag ? 3 : 1), 0, 0, 0}));
        // The unsigned source must report no signature.
        EXPECT_EQ(check(folder.file("in.mp3")).has, 0);
    }
}

// Signing a signed file again: the earlier pair is taken out wherever it sits
// in the tag (ID3v2 allows one identifier frame per owner), and nothing else
// of the tag changes. A comment or identifier of someone else stays.
TEST(Id3Insert, SigningAgainKeepsOnePair) {
    for (int version : {2, 3, 4}) {
        SCOPED_TRACE("version " + std::to_string(version));
        TempFolder folder;
        const Bytes others = tagContent(version, 0);
        const Bytes foreignComment =
            version == 2 ? Bytes{} : id3TextFrame(version, "COMM", "someone else's note");
        // The old pair carries flags 3 and the new one is signed with flag 0, so the stored byte
        // shows which pair survived.
        const Bytes oldPair = expectedFrames(version, 3);
        // The old pair behind the other frames, as a tag editor may have moved it.
        Bytes content = concat({others, foreignComment, oldPair});
        // 200 bytes of padding; the expected tag keeps them behind the remaining frames.
        content.resize(content.size() + 200, 0);
        const Bytes audio = fakeAudio(3000, 7);
        const Bytes source =
            concat({id3Header(version, 0, static_cast<std::uint32_t>(content.size())), content,
                    audio});
        ASSERT_EQ(insert(folder, source, 0).status, OKAY);

        Bytes rest = concat({others, foreignComment});
        rest.resize(rest.size() + 200, 0);
        const Bytes newPair = expectedFrames(version, 1);
        // Expected: the new pair first, the other frames in their old order, the old pair gone and
        // the padding kept, with the size recomputed from those parts.
        const Bytes expected = concat(
            {id3Header(version, 0, static_cast<std::uint32_t>(newPair.size() + rest.size())),
             newPair, rest, audio});
        EXPECT_EQ(readBytes(folder.file("out.mp3")), expected);
        EXPECT_EQ(check(folder.file("out.mp3")).flags, (Bytes{1, 0, 0, 0}));
    }
}

// Header flags: extended headers without CRC or restrictions take the frames
// behind them, a v2.4 footer is rewritten with the new size, unsynchronised
// tags take the frames as they are; compressed v2.2 tags and extended headers
// that would need recomputing or do not parse are refused.
TEST(Id3Insert, HeaderFlagsDecideWhereOrWhether) {
    struct Case {
        const char* name;
        int version;
        unsigned char flags;
        Bytes extended;  // extended header at the start of the tag content
        bool footer;     // a footer is really present
        std::int32_t code;
    };
    // Code -1 marks a refusal; accepted cases give version plus 4.
    const std::vector<Case> cases = {
        {"v2.2 plain", 2, 0x00, {}, false, 6},
        {"v2.2 unsynchronised", 2, 0x80, {}, false, 6},
        {"v2.2 compressed", 2, 0x40, {}, false, -1},
        {"v2.3 unsynchronised", 3, 0x80, {}, false, 7},
        {"v2.3 extended header", 3, 0x40, concat({be32(6), Bytes{0, 0}, be32(100)}), false, 7},
        {"v2.3 extended header with CRC", 3, 0x40,
         concat({be32(10), Bytes{0x80, 0}, be32(100), be32(0x12345678)}), false, -1},
        {"v2.3 unsynchronised extended header", 3, 0xc0, concat({be32(6), Bytes{0, 0}, be32(100)}),
         false, -1},
        {"v2.3 extended flag but a frame there", 3, 0x40, {}, false, -1},
        {"v2.4 extended header", 4, 0x40, Bytes{0, 0, 0, 6, 1, 0}, false, 8},
        {"v2.4 extended header of an update", 4, 0x40, Bytes{0, 0, 0, 7, 1, 0x40, 0}, false, 8},
        {"v2.4 extended header with CRC", 4, 0x40,
         Bytes{0, 0, 0, 12, 1, 0x20, 0x05, 0x0f, 0x47, 0x0f, 0x54}, false, -1},
        {"v2.4 extended header with restrictions", 4, 0x40, Bytes{0, 0, 0, 8, 1, 0x10, 1, 0x44},
         false, -1},
        {"v2.4 extended flag but a frame there", 4, 0x40, {}, false, -1},
        {"v2.4 unsynchronised", 4, 0x80, {}, false, 8},
        {"v2.4 footer", 4, 0x10, {}, true, 8},
        {"v2.4 footer and extended header", 4, 0x50, Bytes{0, 0, 0, 6, 1, 0}, true, 8},
        {"v2.4 footer announced but absent", 4, 0x10, {}, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        // Footer tags carry no padding.
        const Bytes frames = id3TextFrame(c.version, c.version == 2 ? "TT2" : "TIT2", "A song");
        const Bytes content = concat({c.extended, frames, c.footer ? Bytes{} : Bytes(64, 0)});
        const std::uint32_t size = static_cast<std::uint32_t>(content.size());
        Bytes footer;
        if (c.footer)
            footer = concat({bytesOf("3DI"), Bytes{4, 0, c.flags}, syncSafe(size)});
        const Bytes audio = fakeAudio(3000, 3);
        const Bytes source = concat({id3Header(c.version, c.flags, size), content, footer, audio});
        // Placed beforehand so a refusal can be seen to leave the destination as it was.
        writeBytes(folder.file("out.mp3"), bytesOf("earlier"));
        const Insertion result = insert(folder, source);
        // A refusal still returns OKAY; only the code tells.
        EXPECT_EQ(result.status, OKAY);
        ASSERT_EQ(result.code, c.code);
        // in.mp3 and out.mp3 only: no temporary file is left.
        EXPECT_EQ(folder.entries().size(), 2u);
        const Bytes out = readBytes(folder.file("out.mp3"));
        if (c.code < 0) {
            EXPECT_EQ(out, bytesOf("earlier"));
            continue;
        }
        // The tag size counts neither header nor footer, so the footer's size grows by the same
        // 118 or 126.
        const std::uint32_t newSize = size + (c.version == 2 ? 118 : 126);
        const Bytes newFooter =
            c.footer ? concat({bytesOf("3DI"), Bytes{4, 0, c.flags}, syncSafe(newSize)}) : Bytes{};
        // The frames go between the extended header and the rest of the content, so the extended
        // header is split off here.
        const Bytes rest(content.begin() + static_cast<std::ptrdiff_t>(c.extended.size()),
                         content.end());
        EXPECT_EQ(out, concat({id3Header(c.version, c.flags, newSize), c.extended,
                               expectedFrames(c.version, 3), rest, newFooter, audio}));
    }
}

TEST(Id3Insert, FilesItCannotSignAreLeftAlone) {
    struct Case {
        const char* name;
        Bytes file;
        int status;
        std::int32_t code;
    };
    Bytes v1Only = fakeAudio(2000);
    std::copy_n(bytesOf("TAG").begin(), 3, v1Only.end() - 128);
    // None of these gives an output; the status is NOT_OKAY only where reading runs past the file
    // end.
    const std::vector<Case> cases = {
        {"ID3v1 only", v1Only, OKAY, 2},
        {"no tag", fakeAudio(2000), OKAY, 1},
        {"version 5", concat({id3Header(5, 0, 20), tagContent(4, 20), fakeAudio(500)}), OKAY, 1},
        {"over the size limit", concat({id3Header(3, 0, 1048579), fakeAudio(500)}), OKAY, -6},
        {"tag past the end of the file", concat({id3Header(3, 0, 900), tagContent(3, 400)}),
         NOT_OKAY, -2},
        {"size bytes not sync-safe",
         concat({bytesOf("ID3"), Bytes{3, 0, 0, 0, 0, 0, 0x90}, tagContent(3, 16), fakeAudio(500)}),
         OKAY, -1},
        {"too short to look for a trailer", fakeAudio(100), NOT_OKAY, -2},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const Insertion result = insert(folder, c.file);
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_EQ(result.code, c.code) << c.name;
        // No out.mp3 may appear and no other file may be left beside in.mp3.
        EXPECT_FALSE(fileExists(folder.file("out.mp3"))) << c.name;
        EXPECT_EQ(folder.entries().size(), 1u) << c.name;
    }
}

TEST(Id3Insert, LargestTagIsStillSigned) {
    TempFolder folder;
    // 1048578 is the largest tag size accepted; 1048579 is refused with -6 in the cases above. The
    // output grows by exactly the 126-byte pair.
    const Bytes source = concat({id3Header(3, 0, 1048578), tagContent(3, 1048578), fakeAudio(100)});
    const Insertion result = insert(folder, source);
    EXPECT_EQ(result.status, OKAY);
    EXPECT_EQ(result.code, 7);
    EXPECT_EQ(readBytes(folder.file("out.mp3")).size(), source.size() + 126);
}

TEST(Id3Check, DomainMarkerOrUuidAnywhereInTheTag) {
    struct Case {
        const char* name;
        Bytes file;
        int status;
        int has;
        int code;
        unsigned char flag0;
    };
    const Bytes audio = fakeAudio(400);
    // Wraps frames in a header whose size is exactly theirs, with no padding, so a marker can sit
    // at the very end of the tag.
    auto tagOf = [&](int version, const Bytes& frames) {
        return concat(
            {id3Header(version, 0, static_cast<std::uint32_t>(frames.size())), frames, audio});
    };
    Bytes v1Only = fakeAudio(400);
    std::copy_n(bytesOf("TAG").begin(), 3, v1Only.end() - 128);
    // Flags are read only when four bytes follow the marker inside the tag; otherwise flag0 stays
    // 0, as in the case with no room. A tag running past the file end fails yet still reports kind
    // 7.
    const std::vector<Case> cases = {
        {"domain in a comment",
         tagOf(3, concat({id3TextFrame(3, "COMM", "eng x izel.example"), Bytes(30, 0)})), OKAY, 1,
         7, 0},
        {"domain at the very end", tagOf(4, id3TextFrame(4, "COMM", "ZEL Enhanced - izel.example")),
         OKAY, 1, 8, 0},
        {"marker with no room for flags", tagOf(3, id3TextFrame(3, "TXXX", "izel.example 1.0\x03")),
         OKAY, 1, 7, 0},
        {"marker and flags",
         tagOf(3, concat({id3TextFrame(3, "TXXX", "izel.example 1.0\x03"), Bytes(8, 0)})), OKAY, 1,
         7, 3},
        {"UUID only",
         tagOf(3, concat({bytesOf("UFID"), be32(20), Bytes{0, 0}, bytesOf("x"), Bytes{0}, kUuid,
                          Bytes{1, 2}})),
         OKAY, 1, 7, 0},
        {"v2.2 plain", tagOf(2, concat({tagContent(2, 100)})), OKAY, 0, 6, 0},
        {"over the size limit", concat({id3Header(4, 0, 1048579), audio}), OKAY, 0, -6, 0},
        {"ID3v1 only", v1Only, OKAY, 0, 2, 0},
        {"tag past the end", concat({id3Header(3, 0, 5000), audio}), NOT_OKAY, 0, 7, 0},
        {"size bytes not sync-safe, domain inside",
         concat({bytesOf("ID3"), Bytes{3, 0, 0, 0, 0, 0, 0xa0},
                 id3TextFrame(3, "COMM", "eng x izel.example"), audio}),
         OKAY, 0, -1, 0},
        {"empty", {}, NOT_OKAY, 0, -2, 0},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        // One file is reused; each case overwrites it.
        writeBytes(folder.file("c.mp3"), c.file);
        const CheckResult r = check(folder.file("c.mp3"));
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.has, c.has) << c.name;
        EXPECT_EQ(r.code, c.code) << c.name;
        EXPECT_EQ(r.flags[0], c.flag0) << c.name;
    }
    // A file that does not exist gives NOT_OKAY.
    EXPECT_EQ(check(folder.file("missing.mp3")).status, NOT_OKAY);
}
