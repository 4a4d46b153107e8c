/*
 * Tests the MP4 signing routines on files built by Mp4Fixture and mp4Atom. TagsMp4InsertZELTag is
 * expected to add a 56-byte signature atom as the last child of moov.udta.meta. It pays for that
 * atom out of the top-level free atom, so the file size and mdat's offset stay put. Every other
 * layout is refused without touching the destination. TagsMp4CheckZELTag is tested on signed,
 * domain-only and damaged files, and on files built to cost time or memory, which run in a child
 * process under an address-space limit.
 */
#include "tags/mp4_signature.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "child_process.h"
#include "platform/status.h"
#include "tags/tag_file_io.h"
#include "tags/tag_fixtures.h"

namespace {

const Bytes kUuid = {0x0e, 0x54, 0x59, 0xcf, 0xb1, 0xfd, 0x50, 0x31,
                     0xb4, 0xed, 0xc2, 0x0a, 0x63, 0xdf, 0x0a, 0xf9};
const std::string kMarker = "izel.example 1.0";

// The signature atom spelled out field by field.
Bytes expectedSignature(unsigned char flags) {
    // Size 56: 8-byte header, 16 UUID bytes, ccmt, two 32-bit words, the 16-character marker and
    // four flag bytes (8+16+4+4+4+16+4).
    return concat({be32(56), bytesOf("uuid"), kUuid, bytesOf("ccmt"), be32(1), be32(0),
                   bytesOf(kMarker), Bytes{flags, 0, 0, 0}});
}

void patchSize(Bytes& file, const std::string& atomPath, std::uint32_t size) {
    const AtomPlace place = mp4Find(file, atomPath);
    // An atom that is not found fails the test; the ASSERT returns only from patchSize, so the
    // caller still goes on with its file.
    ASSERT_NE(place.size, 0u) << atomPath;
    const Bytes b = be32(size);
    // Only the 4-byte size field at the atom's start changes; the type and body stay.
    std::copy(b.begin(), b.end(), file.begin() + place.offset);
}

struct Insertion {
    int status = -1;
    std::int32_t code = 0;
};

Insertion insert(const TempFolder& folder, const Bytes& source, int flag = 1,
                 const std::string& marker = kMarker) {
    writeBytes(folder.file("in.m4a"), source);
    Insertion result;
    // marker defaults to kMarker; tests pass longer ones to probe the length limit.
    result.status = TagsMp4InsertZELTag(folder.file("in.m4a"), folder.file("out.m4a"), marker, flag,
                                        &result.code);
    return result;
}

Bytes slice(const Bytes& b, std::int64_t from, std::int64_t to) {
    // Half-open: bytes from through to minus one.
    return Bytes(b.begin() + from, b.begin() + to);
}

}  // namespace

TEST(Mp4FileType, KindFollowsBrands) {
    struct Case {
        const char* name;
        Bytes file;
        int status;
        Mp4FileKind kind;
    };
    const Bytes itunes = mp4Ftyp("M4A ", "mp42");
    // Expected kinds: 10 for M4A with mp42, 9 with mp41, 11 for a major brand mp42, 1 for anything
    // else that parses, and -1 with NOT_OKAY when ftyp is cut or missing.
    const std::vector<Case> cases = {
        {"M4A with mp42", itunes, OKAY, 10},
        {"M4A with mp41", mp4Ftyp("M4A ", "mp41"), OKAY, 9},
        {"major mp42", mp4Ftyp("mp42", "mp42"), OKAY, 11},
        {"major isom", mp4Ftyp("isom", "mp42"), OKAY, 1},
        {"M4A with isom", mp4Ftyp("M4A ", "isom"), OKAY, 1},
        {"first atom moov", mp4Atom("moov", Bytes(24, 0)), OKAY, 1},
        {"ftyp cut short", slice(itunes, 0, 20), NOT_OKAY, -1},
        {"empty file", {}, NOT_OKAY, -1},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        writeBytes(folder.file("f.m4a"), c.file);
        TagsFile file = tagsOpenForReading(folder.file("f.m4a"));
        ASSERT_TRUE(file);
        Mp4FileTypeRecord record;
        EXPECT_EQ(TagsMp4ReadFileType(file.get(), &record), c.status) << c.name;
        EXPECT_EQ(record.kind, c.kind) << c.name;
    }
    writeBytes(folder.file("f.m4a"), itunes);
    TagsFile file = tagsOpenForReading(folder.file("f.m4a"));
    Mp4FileTypeRecord record;
    ASSERT_EQ(TagsMp4ReadFileType(file.get(), &record), OKAY);
    // The major brand comes back without its trailing space.
    EXPECT_EQ(record.majorBrand, "M4A");
    EXPECT_EQ(record.secondBrand, "mp42");
    EXPECT_EQ(record.thirdBrand, "isom");
    // ftyp is 32 bytes, so moov starts at offset 32, which the later tests rely on.
    EXPECT_EQ(record.ftypSize, 32u);
    std::string type;
    std::uint32_t size = 0;
    ASSERT_EQ(TagsMp4ReadAtomHeader(file.get(), 0, &type, &size), NOT_OKAY);  // end of file
}

TEST(Mp4Insert, SignsInsideMetaAndKeepsMediaInPlace) {
    TempFolder folder;
    Mp4Fixture fixture;
    const Bytes source = fixture.build();
    // Both flags, into the same destination; the second run replaces the first output.
    for (int flag : {1, 0}) {
        const Insertion result = insert(folder, source, flag);
        ASSERT_EQ(result.status, OKAY);
        ASSERT_EQ(result.code, kMp4Inserted);
        const Bytes out = readBytes(folder.file("out.m4a"));
        EXPECT_EQ(readBytes(folder.file("in.m4a")), source);
        // The signature takes space from free, so the file keeps its length.
        ASSERT_EQ(out.size(), source.size());
        EXPECT_EQ(mp4Tree(out),
                  "ftyp moov[mvhd trak[tkhd] udta[meta[hdlr ilst free uuid]]] free mdat");
        for (const char* parent : {"moov", "moov.udta", "moov.udta.meta"})
            EXPECT_EQ(mp4Find(out, parent).size, mp4Find(source, parent).size + 56) << parent;
        const AtomPlace oldFree = mp4Find(source, "free");
        const AtomPlace newFree = mp4Find(out, "free");
        // The top-level free shrinks by the same 56 and its body stays zero.
        EXPECT_EQ(newFree.size, oldFree.size - 56);
        EXPECT_TRUE(std::all_of(out.begin() + newFree.offset + 8,
                                out.begin() + newFree.offset + newFree.size,
                                [](unsigned char b) { return b == 0; }));
        const AtomPlace mdat = mp4Find(source, "mdat");
        // moov grows as much as free shrinks, so mdat keeps its offset and every byte behind it.
        EXPECT_EQ(mp4Find(out, "mdat").offset, mdat.offset);
        EXPECT_EQ(slice(out, mdat.offset, out.size()), slice(source, mdat.offset, source.size()));
        // Everything up to udta is unchanged but moov's size.
        const AtomPlace udta = mp4Find(source, "moov.udta");
        // Offset 36 skips ftyp's 32 bytes and moov's 4-byte size field, which does change.
        EXPECT_EQ(slice(out, 36, udta.offset), slice(source, 36, udta.offset));
        const AtomPlace uuid = mp4Find(out, "moov.udta.meta.uuid");
        // The new atom must equal expectedSignature byte for byte; flag 1 stores 3, flag 0 stores
        // 1.
        EXPECT_EQ(slice(out, uuid.offset, uuid.offset + uuid.size),
                  expectedSignature(flag ? 3 : 1));

        int has = -1;
        int code = 0;
        unsigned char flags[4] = {9, 9, 9, 9};
        ASSERT_EQ(TagsMp4CheckZELTag(folder.file("out.m4a"), &has, &code, flags), OKAY);
        EXPECT_EQ(has, 1);
        // The check reports the file kind as code: 10, as ReadFileType gives for M4A with mp42.
        EXPECT_EQ(code, 10);
        EXPECT_EQ(Bytes(flags, flags + 4),
                  (Bytes{static_cast<unsigned char>(flag ? 3 : 1), 0, 0, 0}));
        ASSERT_EQ(TagsMp4CheckZELTag(folder.file("in.m4a"), &has, &code, flags), OKAY);
        EXPECT_EQ(has, 0);
        // On an unsigned file the check zeroes all four flag bytes.
        EXPECT_EQ(Bytes(flags, flags + 4), Bytes(4, 0));
    }
}

TEST(Mp4Insert, EdgesThatStillSign) {
    TempFolder folder;
    {
        // The free atom left behind is a bare 8-byte header.
        Mp4Fixture fixture;
        // Worked: 64 - 56 leaves 8, exactly one header; 60 in the refusal cases would leave 4 and
        // is refused.
        fixture.topFreeSize = 56 + 8;
        const Bytes source = fixture.build();
        ASSERT_EQ(insert(folder, source).code, kMp4Inserted);
        const Bytes out = readBytes(folder.file("out.m4a"));
        EXPECT_EQ(out.size(), source.size());
        EXPECT_EQ(mp4Find(out, "free").size, 8u);
    }
    {
        // Bytes behind mdat are kept, so the media and the file size stay.
        Mp4Fixture fixture;
        const Bytes source = concat({fixture.build(), mp4Atom("free", Bytes(40, 0x11))});
        ASSERT_EQ(insert(folder, source).code, kMp4Inserted);
        const Bytes out = readBytes(folder.file("out.m4a"));
        ASSERT_EQ(out.size(), source.size());
        // 48 is the appended free's 8-byte header plus its 40 bytes.
        EXPECT_EQ(slice(out, out.size() - 48, out.size()),
                  slice(source, source.size() - 48, source.size()));
    }
    {
        // The longest marker text; one character more is refused.
        Mp4Fixture fixture;
        const Insertion longest = insert(folder, fixture.build(), 1, std::string(256, 'm'));
        ASSERT_EQ(longest.code, kMp4Inserted);
        // A 256-character marker gives 40 + 256 = 296 bytes.
        EXPECT_EQ(mp4Find(readBytes(folder.file("out.m4a")), "moov.udta.meta.uuid").size, 296u);
        // Removed so the refused insert below can be seen to create no file.
        std::remove(folder.file("out.m4a").c_str());
        const Insertion tooLong = insert(folder, fixture.build(), 1, std::string(257, 'm'));
        EXPECT_EQ(tooLong.status, OKAY);
        EXPECT_EQ(tooLong.code, kMp4MarkerTooLong);
        EXPECT_FALSE(fileExists(folder.file("out.m4a")));
    }
}

// Every file outside the one signable layout is refused and no destination
// appears: an earlier file at the destination stays as it was.
TEST(Mp4Insert, RefusesOtherLayoutsWithoutWriting) {
    struct Case {
        const char* name;
        std::function<Bytes()> make;
        int status;
        std::int32_t code;
    };
    // Builds a case from the default fixture with one field changed.
    auto with = [](std::function<void(Mp4Fixture&)> change) {
        return [change] {
            Mp4Fixture fixture;
            change(fixture);
            return fixture.build();
        };
    };
    auto patched = [](const char* path,
                      std::function<std::uint32_t(std::uint32_t, std::size_t)> size) {
        return [path, size] {
            Bytes file = Mp4Fixture().build();
            patchSize(file, path, size(mp4Find(file, path).size, file.size()));
            return file;
        };
    };
    const Bytes chapters = mp4Atom("chpl", Bytes(20, 0));
    // Codes as the tests expect: -3 for other brands; -5 when a free atom is sized 0 or the top
    // free cannot give up 56 bytes and still hold an 8-byte header; -8 when mdat runs past the
    // file end; -1 for other layouts. A size of 1 announces a 64-bit size and 0 an atom running to
    // the file end; both are refused.
    const std::vector<Case> cases = {
        {"brand mp41", with([](Mp4Fixture& f) { f.ftyp = mp4Ftyp("M4A ", "mp41"); }), OKAY, -3},
        {"major mp42", with([](Mp4Fixture& f) { f.ftyp = mp4Ftyp("mp42", "mp42"); }), OKAY, -3},
        {"ftyp of 28 bytes", with([](Mp4Fixture& f) {
             // 28 bytes: 8-byte header, major brand, a zero minor version and 12 bytes of
             // compatible brands, 4 fewer than the 32-byte ftyp that signs.
             f.ftyp = mp4Atom("ftyp", concat({bytesOf("M4A "), be32(0), bytesOf("M4A mp42isom")}));
         }),
         OKAY, -1},
        {"top free only the signature's size", with([](Mp4Fixture& f) { f.topFreeSize = 56; }),
         NOT_OKAY, -5},
        {"top free would keep 4 bytes", with([](Mp4Fixture& f) { f.topFreeSize = 60; }), NOT_OKAY,
         -5},
        {"top free of size 0", with([](Mp4Fixture& f) { f.topFreeSize = 0; }), NOT_OKAY, -5},
        {"meta free of size 0", with([](Mp4Fixture& f) { f.metaFreeSize = 0; }), NOT_OKAY, -5},
        {"no top free", with([](Mp4Fixture& f) { f.withTopFree = false; }), OKAY, -1},
        {"free before ilst", with([](Mp4Fixture& f) { f.freeBeforeIlst = true; }), OKAY, -1},
        {"a second free in meta",
         with([](Mp4Fixture& f) { f.metaTail = mp4Atom("free", Bytes(100, 0)); }), OKAY, -1},
        {"chapters behind meta", with([&](Mp4Fixture& f) { f.udtaTail = chapters; }), OKAY, -1},
        {"atom behind udta", with([&](Mp4Fixture& f) { f.moovTail = chapters; }), OKAY, -1},
        {"two tracks", with([](Mp4Fixture& f) {
             f.trak = concat({f.trak, f.trak});
         }),
         OKAY, -1},
        {"64-bit mdat", patched("mdat", [](std::uint32_t, std::size_t) { return 1u; }), OKAY, -1},
        {"mdat to end of file", patched("mdat", [](std::uint32_t, std::size_t) { return 0u; }),
         OKAY, -1},
        {"mdat past end of file",
         patched("mdat", [](std::uint32_t s, std::size_t) { return s + 100; }), OKAY, -8},
        {"64-bit moov", patched("moov", [](std::uint32_t, std::size_t) { return 1u; }), OKAY, -1},
        {"moov past end of file",
         patched("moov",
                 [](std::uint32_t, std::size_t n) { return static_cast<std::uint32_t>(n); }),
         OKAY, -1},
        {"trak past moov",
         patched("moov.trak", [](std::uint32_t s, std::size_t) { return s + 500; }), OKAY, -1},
        {"mvhd below a header", patched("moov.mvhd", [](std::uint32_t, std::size_t) { return 4u; }),
         OKAY, -1},
        {"meta past udta",
         patched("moov.udta.meta", [](std::uint32_t s, std::size_t) { return s + 8; }), OKAY, -1},
        {"cut behind moov",
         [] {
             Bytes file = Mp4Fixture().build();
             const AtomPlace moov = mp4Find(file, "moov");
             // Keeps 4 bytes behind moov, half of the next atom's 8-byte header.
             file.resize(moov.offset + moov.size + 4);
             return file;
         },
         NOT_OKAY, -1},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        // Written first so each refusal can be seen to leave the destination untouched.
        writeBytes(folder.file("out.m4a"), bytesOf("earlier"));
        const Bytes source = c.make();
        const Insertion result = insert(folder, source);
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_EQ(result.code, c.code) << c.name;
        EXPECT_EQ(readBytes(folder.file("out.m4a")), bytesOf("earlier")) << c.name;
        EXPECT_EQ(readBytes(folder.file("in.m4a")), source) << c.name;
        EXPECT_EQ(folder.entries().size(), 2u) << c.name << ": a temporary file was left";
    }
}

TEST(Mp4Insert, MissingInputsFail) {
    TempFolder folder;
    std::int32_t code = 0;
    // An empty source path and a missing source both give -2.
    EXPECT_EQ(TagsMp4InsertZELTag("", folder.file("o.m4a"), kMarker, 1, &code), NOT_OKAY);
    EXPECT_EQ(code, -2);
    EXPECT_EQ(TagsMp4InsertZELTag(folder.file("none.m4a"), folder.file("o.m4a"), kMarker, 1, &code),
              NOT_OKAY);
    EXPECT_EQ(code, -2);
    writeBytes(folder.file("in.m4a"), Mp4Fixture().build());
    // An empty marker is refused; only the status is checked here.
    EXPECT_EQ(TagsMp4InsertZELTag(folder.file("in.m4a"), folder.file("o.m4a"), "", 1, &code),
              NOT_OKAY);
    EXPECT_EQ(
        TagsMp4InsertZELTag(folder.file("in.m4a"), folder.file("no/such/o.m4a"), kMarker, 1, &code),
        NOT_OKAY);
    EXPECT_EQ(code, -2);
    // Only in.m4a remains: none of the calls made o.m4a.
    EXPECT_EQ(folder.entries().size(), 1u);
}

TEST(Mp4Check, FindsSignatureOrDomainAndSurvivesBrokenAtoms) {
    TempFolder folder;
    Mp4Fixture fixture;
    ASSERT_EQ(insert(folder, fixture.build()).code, kMp4Inserted);
    const Bytes signedFile = readBytes(folder.file("out.m4a"));
    const AtomPlace uuid = mp4Find(signedFile, "moov.udta.meta.uuid");

    struct Case {
        const char* name;
        Bytes file;
        int status;
        int has;
        int code;
        unsigned char flag0;
    };
    Mp4Fixture domainOnly;
    // An ilst whose only item carries the domain text, with no signature atom: the check should
    // report has 1 with flags 0.
    domainOnly.ilst = mp4Atom("ilst", mp4TextItem("\xa9"
                                                  "cmt",
                                                  "     ZEL Enhanced - izel.example"));
    Bytes freeFirst = signedFile;
    const Bytes pad = mp4Atom("free", Bytes(8, 0));
    // Inserts a 16-byte free atom at offset 32, between ftyp and moov.
    freeFirst.insert(freeFirst.begin() + 32, pad.begin(), pad.end());
    Bytes uuidPastMeta = signedFile;
    // A size of 200 runs past meta's end: has stays 1 but code is -1.
    std::copy_n(be32(200).begin(), 4, uuidPastMeta.begin() + uuid.offset);
    Bytes uuidTooLong = signedFile;
    // 340 = 40 + 300, a marker longer than the 256 the signer allows; the expected code is -4.
    std::copy_n(be32(40 + 300).begin(), 4, uuidTooLong.begin() + uuid.offset);
    // Cut 20 bytes into the signature atom, so meta runs past the file end.
    Bytes metaCut = slice(signedFile, 0, uuid.offset + 20);
    Mp4Fixture wrongBrand;
    wrongBrand.ftyp = mp4Ftyp("M4A ", "mp41");
    Mp4Fixture moreTracks;
    moreTracks.trak = concat({moreTracks.trak, moreTracks.trak});

    const std::vector<Case> cases = {
        {"signed", signedFile, OKAY, 1, 10, 3},
        {"domain text only", domainOnly.build(), OKAY, 1, 10, 0},
        {"free before moov", freeFirst, OKAY, 1, 10, 3},
        {"signature atom past meta", uuidPastMeta, OKAY, 1, -1, 0},
        {"signature atom too long", uuidTooLong, OKAY, 1, -4, 0},
        {"meta cut short", metaCut, OKAY, 0, -7, 0},
        {"brand mp41", wrongBrand.build(), OKAY, 0, 9, 0},
        {"two tracks", moreTracks.build(), OKAY, 0, -1, 0},
        {"empty file", {}, NOT_OKAY, 0, -1, 0},
    };
    for (const Case& c : cases) {
        writeBytes(folder.file("c.m4a"), c.file);
        int has = -1;
        int code = 0;
        unsigned char flags[4] = {9, 9, 9, 9};
        EXPECT_EQ(TagsMp4CheckZELTag(folder.file("c.m4a"), &has, &code, flags), c.status) << c.name;
        EXPECT_EQ(has, c.has) << c.name;
        EXPECT_EQ(code, c.code) << c.name;
        EXPECT_EQ(flags[0], c.flag0) << c.name;
    }
    int has = -1;
    int code = 0;
    unsigned char flags[4];
    EXPECT_EQ(TagsMp4CheckZELTag(folder.file("missing.m4a"), &has, &code, flags), NOT_OKAY);
    // A directory where a file is expected gives NOT_OKAY.
    EXPECT_EQ(TagsMp4CheckZELTag(folder.path(), &has, &code, flags), NOT_OKAY);
}

// Files made to cost a check time or memory. The check walks meta's children
// by their headers and reads the signature atom alone, so a tag that claims
// gigabytes (a sparse file: free on disk) is answered within a small memory
// limit, and the walk to moov stops after a few padding atoms.
TEST(Mp4Check, HostileFilesCostLittle) {
    TempFolder folder;
    Mp4Fixture fixture;
    ASSERT_EQ(insert(folder, fixture.build()).code, kMp4Inserted);
    const Bytes signedFile = readBytes(folder.file("out.m4a"));
    auto behindFreeAtoms = [&](int count) {
        Bytes file = signedFile;
        Bytes pads;
        for (int i = 0; i < count; ++i) {
            // Each empty free atom is a bare 8-byte header.
            const Bytes pad = mp4Atom("free", {});
            pads.insert(pads.end(), pad.begin(), pad.end());
        }
        // Inserted right after the 32-byte ftyp, so the walk to moov passes all of them.
        file.insert(file.begin() + 32, pads.begin(), pads.end());
        return file;
    };
    // ftyp moov{mvhd trak udta{meta{hdlr ilst <children>}}}, meta claiming
    // 3.75 GiB; the file is cut to that length, the rest is a hole.
    constexpr std::uint32_t kMetaSize = 0xF0000000u;
    auto sparse = [&](const Bytes& children) {
        // The 4 zero bytes after meta's header are its version and flags; hdlr and the given
        // children follow.
        const Bytes metaStart = concat({be32(kMetaSize), bytesOf("meta"), Bytes(4, 0),
                                        mp4Atom("hdlr", Bytes(25, 0)), children});
        const std::uint32_t udtaSize = kMetaSize + 8;
        // udta holds only meta, so it is 8 bytes bigger; moov adds its header, mvhd and trak.
        const std::uint32_t moovSize =
            udtaSize + 8 + static_cast<std::uint32_t>(fixture.mvhd.size() + fixture.trak.size());
        return concat({fixture.ftyp, be32(moovSize), bytesOf("moov"), fixture.mvhd, fixture.trak,
                       be32(udtaSize), bytesOf("udta"), metaStart});
    };
    // ftyp 32, moov header 8, mvhd, trak, udta header 8 and meta's full size: the byte where meta
    // claims to end.
    const std::int64_t sparseLength = 32 + 8 + static_cast<std::int64_t>(fixture.mvhd.size()) +
                                      static_cast<std::int64_t>(fixture.trak.size()) + 8 +
                                      kMetaSize;
    const Bytes ilst = mp4Atom("ilst", mp4TextItem("\xa9"
                                                   "cmt",
                                                   "     ZEL Enhanced - izel.example"));
    // A header only: its claimed body lies in the hole and ends 200 bytes short of meta's end.
    const Bytes hugeFree = concat({be32(kMetaSize - 200), bytesOf("free")});

    struct Case {
        const char* name;
        Bytes file;
        std::int64_t length;  // 0: as written
        int status;
        int has;
        int code;
    };
    // Three padding atoms still reach moov; a hundred thousand make the check give up with has 0
    // and -1 rather than walk them all. With the hole right behind hdlr, kind 10 is still reported
    // but nothing is found.
    const std::vector<Case> cases = {
        {"three free atoms before moov", behindFreeAtoms(3), 0, OKAY, 1, 10},
        {"a hundred thousand free atoms before moov", behindFreeAtoms(100000), 0, OKAY, 0, -1},
        {"sparse meta, a hole behind ilst", sparse(ilst), sparseLength, OKAY, 1, 10},
        {"sparse meta, hole right behind hdlr", sparse({}), sparseLength, OKAY, 0, 10},
        {"sparse meta, a huge free child", sparse(concat({ilst, hugeFree})), sparseLength, OKAY, 1,
         10},
    };
    for (const Case& c : cases) {
        const std::string path = folder.file("hostile.m4a");
        writeBytes(path, c.file);
        if (c.length > 0) {
            // truncate extends the file to sparseLength, leaving a hole that takes no disk space
            // and reads as zeros.
            ASSERT_EQ(truncate(path.c_str(), c.length), 0) << c.name;
        }
        const ChildOutcome outcome =
            runLimited(RLIMIT_AS, addressSpaceWithRoom(64 << 20), [&](std::array<int, 3>& out) {
                unsigned char flags[4];
                out[0] = TagsMp4CheckZELTag(path, &out[1], &out[2], flags);
            });
        // exited is false when the child died instead of sending back its three numbers.
        ASSERT_TRUE(outcome.exited) << c.name;
        EXPECT_EQ(outcome.values, (std::array<int, 3>{c.status, c.has, c.code})) << c.name;
    }
}
