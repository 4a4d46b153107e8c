#include "tags/id3_signature.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"
#include "tags/big_endian.h"
#include "tags/signature.h"
#include "tags/tag_file_io.h"

namespace {

constexpr std::size_t kHeaderSize = 10;
constexpr unsigned char kFlagUnsync = 0x80;
constexpr unsigned char kFlagExtendedOrCompressed = 0x40;  // v2.2: compression
constexpr unsigned char kFlagFooter = 0x10;

// The four size bytes, 7 bits from each, most significant first. A byte with
// its top bit set has no place in a sync-safe number; the value is then read
// as the bytes stand and the answer is false.
bool readSyncSafe(const unsigned char* b, std::uint32_t* value) {
    *value = ((std::uint32_t{b[0]} * 128 + b[1]) * 128 + b[2]) * 128 + b[3];
    return ((b[0] | b[1] | b[2] | b[3]) & 0x80) == 0;
}

void putSyncSafe(std::uint32_t value, unsigned char* b) {
    b[0] = static_cast<unsigned char>((value >> 21) & 0x7f);
    b[1] = static_cast<unsigned char>((value >> 14) & 0x7f);
    b[2] = static_cast<unsigned char>((value >> 7) & 0x7f);
    b[3] = static_cast<unsigned char>(value & 0x7f);
}

void append(std::vector<unsigned char>& out, const void* data, std::size_t count) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    out.insert(out.end(), bytes, bytes + count);
}

void append(std::vector<unsigned char>& out, std::string_view text) {
    append(out, text.data(), text.size());
}

// The comment frame's content: encoding, language, description with its zero
// byte, the marker text and the marker flags.
std::vector<unsigned char> commentContent(const std::string& markerText, int flag) {
    std::vector<unsigned char> content;
    content.push_back(0);
    append(content, "eng");
    append(content, kTagsUuidDescription);
    content.push_back(0);
    append(content, markerText);
    unsigned char flags[4];
    tagsPutLittleEndian32(tagsMarkerFlags(flag), flags);
    append(content, flags, 4);
    return content;
}

std::vector<unsigned char> identifierContent() {
    std::vector<unsigned char> content;
    append(content, kTagsOwnerUrl);
    content.push_back(0);
    append(content, kTagsSignatureUuid, sizeof kTagsSignatureUuid);
    return content;
}

// The two signature frames in the layout of the tag's kind, written into a
// buffer sized for both.
std::vector<unsigned char> buildFrames(Id3TagKind kind, const std::string& markerText, int flag) {
    const std::vector<unsigned char> comment = commentContent(markerText, flag);
    const std::vector<unsigned char> identifier = identifierContent();
    const std::size_t headerSize = kind <= 6 ? 6 : 10;
    std::vector<unsigned char> frames(2 * headerSize + comment.size() + identifier.size(), 0);
    unsigned char* at = frames.data();
    auto addFrame = [&](const char* id22, const char* id23, const std::vector<unsigned char>& c) {
        const std::uint32_t size = static_cast<std::uint32_t>(c.size());
        unsigned char sizeBytes[4];
        if (kind <= 6) {
            std::memcpy(at, id22, 3);
            TagsPutBigEndian32(size, sizeBytes);
            std::memcpy(at + 3, sizeBytes + 1, 3);
        } else {
            std::memcpy(at, id23, 4);
            // ID3v2.4 frame sizes are sync-safe; below 128 both forms are the same bytes.
            if (kind == 8)
                putSyncSafe(size, sizeBytes);
            else
                TagsPutBigEndian32(size, sizeBytes);
            std::memcpy(at + 4, sizeBytes, 4);  // two zero flag bytes follow
        }
        std::memcpy(at + headerSize, c.data(), c.size());
        at += headerSize + c.size();
    };
    addFrame("COM", "COMM", comment);
    addFrame("UFI", "UFID", identifier);
    return frames;
}

// Where in the old tag content the new frames go, or kId3BadLayout when the
// tag cannot take them and stay valid. Frames go right behind the header,
// or behind an extended header that says nothing about the frames' content.
std::int32_t findInsertionPoint(const Id3HeaderResult& header,
                                const std::vector<unsigned char>& content,
                                std::uint32_t* insertAt) {
    *insertAt = 0;
    const bool flagged = (header.flags & kFlagExtendedOrCompressed) != 0;
    if (header.kind <= 6)
        return flagged ? kId3BadLayout : 0;  // a compressed tag's content is opaque
    if (!flagged)
        return 0;
    if (header.kind == 7) {
        // ID3v2.3: size (not counting itself) 6, or 10 with a CRC of the
        // frames; the extended header is itself unsynchronised in an
        // unsynchronised tag.
        if ((header.flags & kFlagUnsync) != 0 || content.size() < 10)
            return kId3BadLayout;
        std::uint32_t size = 0;
        TagsGetBigEndian32(content.data(), &size);
        if (size != 6 || (content[4] & 0x80) != 0)
            return kId3BadLayout;
        *insertAt = 10;
        return 0;
    }
    // ID3v2.4: sync-safe size of the whole extended header, one flag byte.
    // A CRC or restrictions would have to be recomputed or honoured.
    std::uint32_t extendedSize = 0;
    if (content.size() < 6 || !readSyncSafe(content.data(), &extendedSize) || content[4] != 1)
        return kId3BadLayout;
    const unsigned char extFlags = content[5];
    if ((extFlags & ~0x40) != 0)
        return kId3BadLayout;
    const std::uint32_t expected = (extFlags & 0x40) != 0 ? 7 : 6;
    if (extendedSize != expected || content.size() < expected || (expected == 7 && content[6] != 0))
        return kId3BadLayout;
    *insertAt = expected;
    return 0;
}

// One frame of the old tag: where it starts, its whole length with the
// frame header, and where its content starts.
struct Id3Frame {
    std::size_t at = 0;
    std::size_t length = 0;
    std::size_t contentAt = 0;
    std::string id;
    bool flagged = false;  // v2.3/v2.4 frame flags other than none
};

// Reads the frame header at `at`; false at the padding, at the end, or where
// a frame would run past the tag's content.
bool readFrame(Id3TagKind kind, const std::vector<unsigned char>& content, std::size_t at,
               Id3Frame* frame) {
    const std::size_t headerSize = kind <= 6 ? 6 : 10;
    if (at + headerSize > content.size() || content[at] == 0)
        return false;
    const unsigned char* b = content.data() + at;
    std::uint32_t size = 0;
    if (kind <= 6)
        size = (std::uint32_t{b[3]} << 16) | (std::uint32_t{b[4]} << 8) | b[5];
    else if (kind == 7)
        TagsGetBigEndian32(b + 4, &size);
    else if (!readSyncSafe(b + 4, &size))
        return false;
    if (size > content.size() - at - headerSize)
        return false;
    frame->at = at;
    frame->length = headerSize + size;
    frame->contentAt = at + headerSize;
    frame->id.assign(reinterpret_cast<const char*>(b), kind <= 6 ? 3 : 4);
    frame->flagged = kind > 6 && (b[8] != 0 || b[9] != 0);
    return true;
}

bool contentStartsWith(const std::vector<unsigned char>& content, std::size_t at, std::size_t end,
                       std::string_view text) {
    return end - at > text.size() &&
           std::memcmp(content.data() + at, text.data(), text.size()) == 0 &&
           content[at + text.size()] == 0;
}

// Our own comment (its description is the signature text) or identifier
// (its owner is our address) from an earlier signing.
bool isOurFrame(const std::vector<unsigned char>& content, const Id3Frame& frame) {
    const std::size_t end = frame.at + frame.length;
    if (frame.flagged)
        return false;
    if (frame.id == "COM" || frame.id == "COMM")
        return frame.contentAt + 4 <= end &&
               contentStartsWith(content, frame.contentAt + 4, end, kTagsUuidDescription);
    if (frame.id == "UFI" || frame.id == "UFID")
        return contentStartsWith(content, frame.contentAt, end, kTagsOwnerUrl);
    return false;
}

// Takes the signature frames of an earlier signing out of the old tag, so
// that a file signed again carries one comment and one identifier with our
// owner, as ID3v2 allows only one identifier per owner. Everything else in
// the tag stays as it was. The walk stops at the padding or at the first
// frame it cannot read; an unsynchronised tag is left whole, since its bytes
// are not the frames as they stand.
void removeEarlierSignature(const Id3HeaderResult& header, std::vector<unsigned char>& content,
                            std::size_t from) {
    if ((header.flags & kFlagUnsync) != 0)
        return;
    const auto kind = static_cast<Id3TagKind>(header.kind);
    std::size_t at = from;
    Id3Frame frame;
    while (readFrame(kind, content, at, &frame)) {
        if (isOurFrame(content, frame)) {
            content.erase(content.begin() + static_cast<std::ptrdiff_t>(frame.at),
                          content.begin() + static_cast<std::ptrdiff_t>(frame.at + frame.length));
            continue;
        }
        at += frame.length;
    }
}

bool writeHeader(TagsOutputFile& out, const char* id, const Id3HeaderResult& header,
                 std::uint32_t tagSize) {
    unsigned char bytes[kHeaderSize];
    std::memcpy(bytes, id, 3);
    bytes[3] = header.version;
    bytes[4] = header.revision;
    bytes[5] = header.flags;
    putSyncSafe(tagSize, bytes + 6);
    return out.write(bytes, sizeof bytes);
}

}  // namespace

int TagsId3ReadHeader(std::FILE* file, Id3HeaderResult* header) {
    if (file == nullptr || header == nullptr)
        return NOT_OKAY;
    *header = Id3HeaderResult{};
    unsigned char id[3];
    if (!tagsSeek(file, 0) || !tagsReadExact(file, id, sizeof id))
        return NOT_OKAY;
    if (std::memcmp(id, "ID3", 3) == 0) {
        unsigned char rest[7];
        if (!tagsReadExact(file, rest, sizeof rest))
            return NOT_OKAY;
        header->hasTag = 2;
        header->version = rest[0];
        header->revision = rest[1];
        header->flags = rest[2];
        header->sizeValid = readSyncSafe(rest + 3, &header->tagSize);
        header->kind = header->version <= 4 ? 4 + header->version : 1;
        return OKAY;
    }
    const std::int64_t size = tagsFileSize(file);
    if (size < 128 || !tagsSeek(file, size - 128) || !tagsReadExact(file, id, sizeof id))
        return NOT_OKAY;
    if (std::memcmp(id, "TAG", 3) == 0) {
        header->hasTag = 1;
        header->kind = 2;
    }
    return OKAY;
}

namespace {

int insertFrames(const std::string& sourcePath, const std::string& destinationPath,
                 const std::string& markerText, int flag, Mp3InsertResult* result) {
    TagsFile source = tagsOpenForReading(sourcePath);
    if (!source)
        return NOT_OKAY;
    Id3HeaderResult header;
    if (TagsId3ReadHeader(source.get(), &header) != OKAY)
        return NOT_OKAY;
    result->resultCode = header.kind;
    if (header.kind < 4)
        return OKAY;  // nothing to put the frames into
    if (!header.sizeValid) {
        result->resultCode = kId3BadLayout;  // where the tag ends is unknown
        return OKAY;
    }
    if (header.tagSize > kId3MaxTagSize) {
        result->resultCode = kId3TagTooLarge;
        return OKAY;
    }

    const bool hasFooter = header.kind == 8 && (header.flags & kFlagFooter) != 0;
    const std::int64_t tagEnd = static_cast<std::int64_t>(kHeaderSize) + header.tagSize;
    if (tagsFileSize(source.get()) < tagEnd) {
        result->resultCode = kId3IoFailure;  // the tag runs past the end of the file
        return NOT_OKAY;
    }
    std::vector<unsigned char> content(header.tagSize);
    if (!tagsReadExact(source.get(), content.data(), content.size())) {
        result->resultCode = kId3IoFailure;
        return NOT_OKAY;
    }

    std::uint32_t insertAt = 0;
    if (findInsertionPoint(header, content, &insertAt) != 0) {
        result->resultCode = kId3BadLayout;
        return OKAY;
    }
    unsigned char footer[kHeaderSize];
    std::uint32_t footerSize = 0;
    if (hasFooter && (!tagsReadExact(source.get(), footer, sizeof footer) ||
                      std::memcmp(footer, "3DI", 3) != 0 || footer[3] != header.version ||
                      !readSyncSafe(footer + 6, &footerSize) || footerSize != header.tagSize)) {
        result->resultCode = kId3BadLayout;  // a footer announced but not there
        return OKAY;
    }
    removeEarlierSignature(header, content, insertAt);
    const std::vector<unsigned char> frames = buildFrames(header.kind, markerText, flag);
    // An unsynchronised tag may only take frames that need no unsynchronisation.
    if ((header.flags & kFlagUnsync) != 0 &&
        std::find(frames.begin(), frames.end(), 0xff) != frames.end()) {
        result->resultCode = kId3BadLayout;
        return OKAY;
    }
    const std::uint32_t newSize = static_cast<std::uint32_t>(content.size() + frames.size());

    const bool written = tagsWriteReplacing(destinationPath, [&](TagsOutputFile& out) {
        return writeHeader(out, "ID3", header, newSize) && out.write(content.data(), insertAt) &&
               out.write(frames.data(), frames.size()) &&
               out.write(content.data() + insertAt, content.size() - insertAt) &&
               (!hasFooter || writeHeader(out, "3DI", header, newSize)) &&
               out.copyRest(source.get());
    });
    if (!written) {
        result->resultCode = kId3IoFailure;
        return NOT_OKAY;
    }
    result->resultCode = header.kind;
    return OKAY;
}

int checkTag(const std::string& path, int* hasSignature, int* resultCode,
             unsigned char markerFlags[4]) {
    TagsFile file = tagsOpenForReading(path);
    if (!file)
        return NOT_OKAY;
    Id3HeaderResult header;
    if (TagsId3ReadHeader(file.get(), &header) != OKAY)
        return NOT_OKAY;
    *resultCode = header.kind;
    if (header.kind <= 2)
        return OKAY;
    if (!header.sizeValid) {
        *resultCode = kId3BadLayout;  // not a tag we can read: not enhanced
        return OKAY;
    }
    if (header.tagSize > kId3MaxTagSize) {
        *resultCode = kId3TagTooLarge;
        return OKAY;
    }
    if (tagsFileSize(file.get()) < static_cast<std::int64_t>(kHeaderSize) + header.tagSize)
        return NOT_OKAY;  // a short read of the tag
    std::vector<unsigned char> content(header.tagSize);
    if (!tagsReadExact(file.get(), content.data(), content.size()))
        return NOT_OKAY;

    const auto* domain = reinterpret_cast<const unsigned char*>(kTagsDomain.data());
    const auto* marker = reinterpret_cast<const unsigned char*>(kTagsMarkerText.data());
    if (tagsFindBytes(content.data(), content.size(), domain, kTagsDomain.size()) >= 0) {
        *hasSignature = 1;
        const std::ptrdiff_t at =
            tagsFindBytes(content.data(), content.size(), marker, kTagsMarkerText.size());
        if (at >= 0) {
            const std::size_t flagsAt = static_cast<std::size_t>(at) + kTagsMarkerText.size();
            if (flagsAt + 4 <= content.size())
                std::memcpy(markerFlags, content.data() + flagsAt, 4);
        }
        return OKAY;
    }
    if (tagsFindBytes(content.data(), content.size(), kTagsSignatureUuid,
                      sizeof kTagsSignatureUuid) >= 0)
        *hasSignature = 1;
    return OKAY;
}

}  // namespace

int TagsMp3InsertZELTag(const std::string& sourcePath, const std::string& destinationPath,
                        const std::string& markerText, int flag, Mp3InsertResult* result) {
    if (result == nullptr)
        return NOT_OKAY;
    result->resultCode = kId3IoFailure;
    if (sourcePath.empty() || destinationPath.empty() || markerText.empty())
        return NOT_OKAY;
    if (markerText.size() > kTagsMaxMarkerLength) {
        result->resultCode = kId3MarkerTooLong;
        return OKAY;
    }
    try {
        return insertFrames(sourcePath, destinationPath, markerText, flag, result);
    } catch (const std::exception&) {
        result->resultCode = kId3IoFailure;  // out of memory: nothing was signed
        return NOT_OKAY;
    }
}

int TagsMp3CheckZELTag(const std::string& path, int* hasSignature, int* resultCode,
                       unsigned char markerFlags[4]) {
    return tagsGuardedCheck(path, hasSignature, resultCode, markerFlags, kId3IoFailure,
                            [&] { return checkTag(path, hasSignature, resultCode, markerFlags); });
}
