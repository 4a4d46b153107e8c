#include "tags/mp4_signature.h"

#include <sys/types.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <exception>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/status.h"
#include "tags/big_endian.h"
#include "tags/signature.h"
#include "tags/tag_file_io.h"

namespace {

constexpr std::uint32_t kFtypSize = 32;
constexpr std::uint32_t kHeaderSize = 8;

std::vector<unsigned char> buildSignatureAtom(const std::string& markerText, int flag) {
    const std::uint32_t size = 40 + static_cast<std::uint32_t>(markerText.size());
    std::vector<unsigned char> atom(size);
    unsigned char* p = atom.data();
    TagsPutBigEndian32(size, p);
    std::memcpy(p + 4, "uuid", 4);
    std::memcpy(p + 8, kTagsSignatureUuid, 16);
    std::memcpy(p + 24, "ccmt", 4);
    TagsPutBigEndian32(1, p + 28);
    TagsPutBigEndian32(0, p + 32);
    std::memcpy(p + 36, markerText.data(), markerText.size());
    tagsPutLittleEndian32(tagsMarkerFlags(flag), p + 36 + markerText.size());
    return atom;
}

// One atom found by the walk: where it starts and how long it is.
struct AtomSpan {
    std::int64_t start = 0;
    std::uint32_t size = 0;
    std::string type;  // as read, also when it was not the one expected
    std::int64_t end() const { return start + size; }
};

// Outcome of reading one expected atom header.
enum class Step { kOk, kUnreadable, kWrongType, kBadSize };

// Reads the header at `position` and checks its type and that its 32-bit size
// stays inside [position, parentEnd). Sizes 0 (to the end of the file) and 1
// (64-bit size follows) are not handled and count as a bad size.
Step readExpected(std::FILE* file, std::int64_t position, std::int64_t parentEnd,
                  const char* expectedType, AtomSpan* span) {
    std::string type;
    std::uint32_t size = 0;
    if (!tagsSeek(file, position) || TagsMp4ReadAtomHeader(file, 0, &type, &size) != OKAY)
        return Step::kUnreadable;
    span->start = position;
    span->size = size;
    span->type = type;
    if (type != expectedType)
        return Step::kWrongType;
    if (size < kHeaderSize || position + size > parentEnd)
        return Step::kBadSize;
    return Step::kOk;
}

// Offsets of the atoms the writer touches, in the one layout it signs:
// ftyp(32) moov{mvhd trak udta{meta{hdlr ilst free}}} free mdat [anything].
struct Mp4Layout {
    AtomSpan moov, udta, meta, topFree, mdat;
    std::int64_t fileSize = 0;
    std::string problem;  // where the walk left the signable layout, in words
};

std::string printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string printed(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// Words for a failed step: which atom was expected where, and what was there.
std::string describeStep(Step step, const char* expected, const char* parent,
                         const AtomSpan& span) {
    const long long at = static_cast<long long>(span.start);
    switch (step) {
    case Step::kUnreadable:
        return printed("no '%s' atom can be read at byte %lld (inside %s)", expected, at, parent);
    case Step::kWrongType:
        return printed("expected a '%s' atom at byte %lld (inside %s), found '%s'", expected, at,
                       parent, span.type.c_str());
    case Step::kBadSize:
        if (span.size < kHeaderSize)
            return printed("the '%s' atom at byte %lld has size %u (64-bit and open-ended sizes "
                           "are not signed)",
                           expected, at, span.size);
        return printed("the '%s' atom at byte %lld (size %u) runs past the end of %s", expected, at,
                       span.size, parent);
    case Step::kOk:
        break;
    }
    return {};
}

std::string notLastChild(const char* child, const char* parent) {
    return printed("'%s' is not the last atom inside '%s', where the signature must go", child,
                   parent);
}

// Walks the source before anything is written. Answers the result code (10 when
// the file can be signed) and whether a failure is NOT_OKAY.
std::int32_t planLayout(std::FILE* file, std::uint32_t signatureSize, Mp4Layout* layout,
                        bool* hardFailure) {
    *hardFailure = false;
    const std::int64_t fileSize = tagsFileSize(file);
    if (fileSize < 0) {
        *hardFailure = true;
        return kMp4IoFailure;
    }
    layout->fileSize = fileSize;

    // Reads the next expected atom; on failure notes why and answers false.
    // An unreadable header is a hard failure, a wrong type or size an
    // unsignable layout.
    Step step = Step::kOk;
    auto expect = [&](std::int64_t position, std::int64_t parentEnd, const char* type,
                      const char* parent, AtomSpan* span) {
        step = readExpected(file, position, parentEnd, type, span);
        if (step == Step::kOk)
            return true;
        layout->problem = describeStep(step, type, parent, *span);
        return false;
    };
    auto fail = [&]() {
        if (step == Step::kUnreadable)
            *hardFailure = true;
        return kMp4BadLayout;
    };
    auto refuse = [&](std::string problem) {
        layout->problem = std::move(problem);
        return kMp4BadLayout;
    };

    if (!expect(kFtypSize, fileSize, "moov", "the file", &layout->moov))
        return fail();
    const std::int64_t moovEnd = layout->moov.end();
    if (std::uint64_t{layout->moov.size} + signatureSize > UINT32_MAX)
        return refuse("'moov' would grow past a 32-bit size");

    AtomSpan mvhd, trak, hdlr, ilst, metaFree;
    if (!expect(layout->moov.start + kHeaderSize, moovEnd, "mvhd", "moov", &mvhd) ||
        !expect(mvhd.end(), moovEnd, "trak", "moov", &trak) ||
        !expect(trak.end(), moovEnd, "udta", "moov", &layout->udta))
        return fail();
    // The signature becomes the last child of meta, udta and moov, so each of
    // them must end where its parent ends.
    if (layout->udta.end() != moovEnd)
        return refuse(notLastChild("udta", "moov"));
    const std::int64_t udtaEnd = layout->udta.end();
    if (!expect(layout->udta.start + kHeaderSize, udtaEnd, "meta", "udta", &layout->meta))
        return fail();
    if (layout->meta.end() != udtaEnd)
        return refuse(notLastChild("meta", "udta"));
    if (layout->meta.size < kHeaderSize + 4)
        return refuse("'meta' is too short to hold its version and flags");
    const std::int64_t metaEnd = layout->meta.end();
    // meta is a full atom: 4 bytes of version and flags come before its children.
    if (!expect(layout->meta.start + kHeaderSize + 4, metaEnd, "hdlr", "meta", &hdlr) ||
        !expect(hdlr.end(), metaEnd, "ilst", "meta", &ilst))
        return fail();
    if (!expect(ilst.end(), metaEnd, "free", "meta", &metaFree)) {
        if (step == Step::kBadSize && metaFree.size == 0) {
            *hardFailure = true;
            return kMp4FreeTooSmall;
        }
        return fail();
    }
    if (metaFree.end() != metaEnd)
        return refuse(notLastChild("free", "meta"));

    const bool topFreeRead = expect(moovEnd, fileSize, "free", "the file", &layout->topFree);
    if (step == Step::kUnreadable || step == Step::kWrongType)
        return fail();
    // The top-level free pays for the signature and must remain a whole atom.
    if (layout->topFree.size < std::uint64_t{signatureSize} + kHeaderSize) {
        *hardFailure = true;
        layout->problem = printed("the 'free' atom behind 'moov' has %u bytes; the signature "
                                  "needs %u",
                                  layout->topFree.size, signatureSize + kHeaderSize);
        return kMp4FreeTooSmall;
    }
    if (!topFreeRead)
        return kMp4BadLayout;

    if (!expect(layout->topFree.end(), fileSize, "mdat", "the file", &layout->mdat)) {
        if (step == Step::kBadSize && layout->mdat.size >= kHeaderSize)
            return kMp4MediaShort;  // runs past the end of the file
        return fail();
    }
    layout->problem.clear();
    return kMp4Inserted;
}

bool writeHeader(TagsOutputFile& out, std::uint32_t size, const char* type) {
    unsigned char header[8];
    TagsPutBigEndian32(size, header);
    std::memcpy(header + 4, type, 4);
    return out.write(header, sizeof header);
}

// Copies source bytes [from, to) to the output.
bool copyRange(TagsOutputFile& out, std::FILE* in, std::int64_t from, std::int64_t to) {
    return tagsSeek(in, from) && out.copyFrom(in, static_cast<std::uint64_t>(to - from));
}

bool writeSignedCopy(std::FILE* in, TagsOutputFile& out, const Mp4Layout& layout,
                     const std::vector<unsigned char>& signature) {
    const std::uint32_t grow = static_cast<std::uint32_t>(signature.size());
    const std::uint32_t newFreeSize = layout.topFree.size - grow;
    return copyRange(out, in, 0, kFtypSize) && writeHeader(out, layout.moov.size + grow, "moov") &&
           copyRange(out, in, layout.moov.start + kHeaderSize, layout.udta.start) &&
           writeHeader(out, layout.udta.size + grow, "udta") &&
           writeHeader(out, layout.meta.size + grow, "meta") &&
           copyRange(out, in, layout.meta.start + kHeaderSize, layout.meta.end()) &&
           out.write(signature.data(), signature.size()) && writeHeader(out, newFreeSize, "free") &&
           out.writeZeros(newFreeSize - kHeaderSize) && tagsSeek(in, layout.mdat.start) &&
           out.copyRest(in);
}

// A real file has at most a padding atom or two in front of moov; the walk
// over them stops after this many, so a file of nothing but tiny free atoms
// costs no more than a normal one.
constexpr int kMaxLeadingFree = 16;
// Children of meta looked at: hdlr, ilst, free and the signature, with room
// for what other tools add.
constexpr int kMaxMetaChildren = 64;
// Bytes read at a time when searching an atom's content for the domain text.
constexpr std::size_t kSearchBlock = 64 * 1024;
// The signature atom's header, UUID and the fixed fields up to the marker text.
constexpr std::uint32_t kSignatureFixedSize = 40;

// Whether bytes [from, to) of the file hold `needle`, read in blocks through
// `buffer`, so memory stays the same whatever the atom claims to hold.
bool rangeContains(std::FILE* file, std::int64_t from, std::int64_t to, std::string_view needle,
                   std::vector<unsigned char>& buffer) {
    const std::size_t keep = needle.size() - 1;  // a match may straddle two blocks
    const auto* pattern = reinterpret_cast<const unsigned char*>(needle.data());
    if (!tagsSeek(file, from))
        return false;
    std::size_t held = 0;
    for (std::int64_t position = from; position < to;) {
        const std::size_t block = static_cast<std::size_t>(
            std::min<std::int64_t>(to - position, static_cast<std::int64_t>(kSearchBlock)));
        if (!tagsReadExact(file, buffer.data() + held, block))
            return false;
        held += block;
        position += static_cast<std::int64_t>(block);
        if (tagsFindBytes(buffer.data(), held, pattern, needle.size()) >= 0)
            return true;
        const std::size_t tail = std::min(held, keep);
        std::memmove(buffer.data(), buffer.data() + held - tail, tail);
        held = tail;
    }
    return false;
}

// What the walk over meta's children found.
struct MetaFindings {
    bool signature = false;
    bool domain = false;
    std::int32_t resultCode = 10;
    unsigned char flags[4] = {0, 0, 0, 0};
};

// A uuid child whose UUID is the signature's: its size must leave room for
// the fixed fields and a marker text of at most 256 characters, and the atom
// must end inside meta; then its last 4 bytes are the marker flags.
void readSignatureAtom(std::FILE* file, const AtomSpan& atom, std::int64_t metaEnd,
                       MetaFindings* found) {
    found->signature = true;
    if (std::int64_t{atom.size} - kSignatureFixedSize > std::int64_t{kTagsMaxMarkerLength})
        found->resultCode = kMp4MarkerTooLong;
    else if (atom.size < kSignatureFixedSize || atom.end() > metaEnd)
        found->resultCode = kMp4BadLayout;  // the flags would lie outside the atom
    else if (!tagsSeek(file, atom.end() - 4) || !tagsReadExact(file, found->flags, 4))
        found->resultCode = kMp4MetaShort;
}

bool isSignatureAtom(std::FILE* file, const AtomSpan& atom, const std::string& type) {
    unsigned char uuid[sizeof kTagsSignatureUuid];
    return type == "uuid" && tagsSeek(file, atom.start + kHeaderSize) &&
           tagsReadExact(file, uuid, sizeof uuid) &&
           std::memcmp(uuid, kTagsSignatureUuid, sizeof uuid) == 0;
}

// Walks meta's children by their headers, from the first one (behind meta's
// version and flags) to the first that does not fit. Only the headers, the
// signature atom and the content of children other than padding are read.
void findInMeta(std::FILE* file, const AtomSpan& meta, std::vector<unsigned char>& buffer,
                MetaFindings* found) {
    std::int64_t position = meta.start + kHeaderSize + 4;
    for (int n = 0; n < kMaxMetaChildren && position + kHeaderSize <= meta.end(); ++n) {
        std::string type;
        AtomSpan child;
        child.start = position;
        if (!tagsSeek(file, position) || TagsMp4ReadAtomHeader(file, 0, &type, &child.size) != OKAY)
            return;
        if (isSignatureAtom(file, child, type)) {
            readSignatureAtom(file, child, meta.end(), found);
            return;
        }
        if (child.size < kHeaderSize || child.end() > meta.end())
            return;
        if (!found->domain && type != "free" &&
            rangeContains(file, child.start + kHeaderSize, child.end(), kTagsDomain, buffer))
            found->domain = true;
        position = child.end();
    }
}

// Finds meta along moov (behind at most a few free atoms), mvhd, trak, udta.
// Answers a result code: 10 with `meta` set, or why the layout is not ours.
std::int32_t findMeta(std::FILE* file, AtomSpan* meta) {
    const std::int64_t fileSize = tagsFileSize(file);
    AtomSpan span;
    std::int64_t position = kFtypSize;
    int leadingFree = 0;
    while (readExpected(file, position, fileSize, "free", &span) == Step::kOk) {
        if (++leadingFree > kMaxLeadingFree)
            return kMp4BadLayout;
        position = span.end();
    }
    // Only the headers on the way matter here: an atom that claims more than
    // the file holds simply leaves the next header unreadable.
    for (const char* type : {"moov", "mvhd", "trak", "udta", "meta"}) {
        const Step step = readExpected(file, position, fileSize, type, &span);
        if (step != Step::kOk && !(step == Step::kBadSize && span.size >= kHeaderSize))
            return kMp4BadLayout;
        // Containers are entered, leaves skipped.
        const bool container = std::strcmp(type, "mvhd") != 0 && std::strcmp(type, "trak") != 0;
        position = container ? span.start + kHeaderSize : span.end();
    }
    *meta = span;
    if (span.end() > fileSize || span.size < kHeaderSize + 4)
        return kMp4MetaShort;
    return kMp4Inserted;
}

int checkFile(const std::string& path, int* hasSignature, int* resultCode,
              unsigned char markerFlags[4]) {
    TagsFile file = tagsOpenForReading(path);
    if (!file)
        return NOT_OKAY;
    Mp4FileTypeRecord fileType;
    if (TagsMp4ReadFileType(file.get(), &fileType) != OKAY) {
        *resultCode = fileType.kind;
        return NOT_OKAY;
    }
    *resultCode = fileType.kind;
    if (fileType.kind != 10)
        return OKAY;
    if (fileType.ftypSize != kFtypSize) {
        *resultCode = kMp4BadLayout;
        return OKAY;
    }
    AtomSpan meta;
    const std::int32_t located = findMeta(file.get(), &meta);
    if (located != kMp4Inserted) {
        *resultCode = located;
        return OKAY;
    }
    std::vector<unsigned char> buffer(kSearchBlock + kTagsDomain.size());
    MetaFindings found;
    found.resultCode = fileType.kind;
    findInMeta(file.get(), meta, buffer, &found);
    *resultCode = found.resultCode;
    *hasSignature = found.signature || found.domain ? 1 : 0;
    if (found.signature)
        std::memcpy(markerFlags, found.flags, 4);
    return OKAY;
}

}  // namespace

int TagsMp4ReadFileType(std::FILE* file, Mp4FileTypeRecord* record) {
    if (file == nullptr || record == nullptr)
        return NOT_OKAY;
    *record = Mp4FileTypeRecord{};
    std::string type;
    std::uint32_t size = 0;
    if (!tagsSeek(file, 0) || TagsMp4ReadAtomHeader(file, 0, &type, &size) != OKAY) {
        record->kind = -1;
        return NOT_OKAY;
    }
    if (type != "ftyp")
        return OKAY;  // kind 1
    record->ftypSize = size;
    unsigned char content[kFtypSize - kHeaderSize];
    if (!tagsReadExact(file, content, sizeof content)) {
        record->kind = -1;
        return NOT_OKAY;
    }
    record->majorBrand.assign(reinterpret_cast<const char*>(content), 3);
    record->secondBrand.assign(reinterpret_cast<const char*>(content + 12), 4);
    record->thirdBrand.assign(reinterpret_cast<const char*>(content + 16), 4);
    if (record->majorBrand == "M4A" && record->secondBrand == "mp41")
        record->kind = 9;
    else if (record->majorBrand == "M4A" && record->secondBrand == "mp42")
        record->kind = 10;
    else if (record->majorBrand == "mp4")
        record->kind = 11;
    return OKAY;
}

int TagsMp4ReadAtomHeader(std::FILE* file, std::uint32_t skip, std::string* type,
                          std::uint32_t* size) {
    if (file == nullptr || type == nullptr || size == nullptr)
        return NOT_OKAY;
    if (skip != 0 && fseeko(file, static_cast<off_t>(skip), SEEK_CUR) != 0)
        return NOT_OKAY;
    unsigned char header[8];
    if (!tagsReadExact(file, header, sizeof header))
        return NOT_OKAY;
    TagsGetBigEndian32(header, size);
    type->assign(reinterpret_cast<const char*>(header + 4), 4);
    return OKAY;
}

namespace {

int insertSignature(const std::string& sourcePath, const std::string& destinationPath,
                    const std::string& markerText, int flag, std::int32_t* resultCode) {
    TagsFile source = tagsOpenForReading(sourcePath);
    if (!source)
        return NOT_OKAY;
    const std::vector<unsigned char> signature = buildSignatureAtom(markerText, flag);

    Mp4FileTypeRecord fileType;
    if (TagsMp4ReadFileType(source.get(), &fileType) != OKAY) {
        *resultCode = fileType.kind;
        return NOT_OKAY;
    }
    *resultCode = fileType.kind;
    if (fileType.kind != 10) {
        *resultCode = kMp4WrongFileType;
        return OKAY;
    }
    if (fileType.ftypSize != kFtypSize) {
        *resultCode = kMp4BadLayout;
        return OKAY;
    }

    // The whole layout is checked before the destination is created, so a
    // refused file never leaves a half-written copy behind.
    Mp4Layout layout;
    bool hardFailure = false;
    const std::int32_t planned = planLayout(
        source.get(), static_cast<std::uint32_t>(signature.size()), &layout, &hardFailure);
    if (planned != kMp4Inserted) {
        *resultCode = planned;
        return hardFailure ? NOT_OKAY : OKAY;
    }

    if (!tagsWriteReplacing(destinationPath, [&](TagsOutputFile& out) {
            return writeSignedCopy(source.get(), out, layout, signature);
        })) {
        *resultCode = kMp4IoFailure;
        return NOT_OKAY;
    }
    *resultCode = kMp4Inserted;
    return OKAY;
}

}  // namespace

int TagsMp4InsertZELTag(const std::string& sourcePath, const std::string& destinationPath,
                        const std::string& markerText, int flag, std::int32_t* resultCode) {
    if (resultCode == nullptr)
        return NOT_OKAY;
    *resultCode = kMp4IoFailure;
    if (sourcePath.empty() || destinationPath.empty() || markerText.empty())
        return NOT_OKAY;
    if (markerText.size() > kTagsMaxMarkerLength) {
        *resultCode = kMp4MarkerTooLong;
        return OKAY;
    }
    try {
        return insertSignature(sourcePath, destinationPath, markerText, flag, resultCode);
    } catch (const std::exception&) {
        *resultCode = kMp4IoFailure;  // out of memory: nothing was signed
        return NOT_OKAY;
    }
}

int TagsMp4CheckZELTag(const std::string& path, int* hasSignature, int* resultCode,
                       unsigned char markerFlags[4]) {
    return tagsGuardedCheck(path, hasSignature, resultCode, markerFlags, kMp4IoFailure,
                            [&] { return checkFile(path, hasSignature, resultCode, markerFlags); });
}

std::string TagsMp4LayoutProblem(const std::string& path) {
    TagsFile source = tagsOpenForReading(path);
    if (!source)
        return {};
    Mp4FileTypeRecord fileType;
    if (TagsMp4ReadFileType(source.get(), &fileType) != OKAY || fileType.kind != 10)
        return {};
    if (fileType.ftypSize != kFtypSize)
        return printed("the 'ftyp' atom has %u bytes; the writer signs only a 32-byte one",
                       fileType.ftypSize);
    Mp4Layout layout;
    bool hardFailure = false;
    const std::uint32_t signatureSize =
        static_cast<std::uint32_t>(buildSignatureAtom(std::string(kTagsMarkerText), 1).size());
    planLayout(source.get(), signatureSize, &layout, &hardFailure);
    return layout.problem;
}
