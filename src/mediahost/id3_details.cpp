// The ID3v2 tag rebuilt with a track's details. TagLib renders the frames
// the host writes; the frames it does not write are copied as they stand, so
// that tags of other programs (an identifier frame, a comment with a
// description of its own) keep every byte.

#include "mediahost/id3_details.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/popularimeterframe.h>
#include <taglib/textidentificationframe.h>
#include <taglib/unsynchronizedlyricsframe.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace mediahost {
namespace {

constexpr uint32_t kHeaderBytes = 10;
constexpr uint32_t kPadding = 2048;

// Frames whose content is the host's: a file's own copies of them are
// replaced. Comments count only without a description (see isHostComment).
constexpr std::array<const char*, 26> kHostFrames = {
    "TIT2", "TPE1", "TALB", "TPE2", "TCOM", "TCON", "TIT1", "GRP1", "TYER",
    "TDRC", "TDAT", "TIME", "TRDA", "TRCK", "TPOS", "TBPM", "TCMP", "TSOT",
    "TSOP", "TSOA", "TSO2", "TSOC", "USLT", "APIC", "POPM", "COMM"};

// v2.3 has no sort frames for title, artist and album; players write them
// anyway. TagLib leaves them out of a v2.3 tag, so they are rendered under a
// stand-in name and renamed in the rendered bytes.
struct StandIn {
    const char* real;
    const char* standIn;
};
constexpr std::array<StandIn, 3> kSortStandIns = {
    {{"TSOT", "ZSOT"}, {"TSOP", "ZSOP"}, {"TSOA", "ZSOA"}}};

uint32_t syncSafe(const unsigned char* p) {
    return (uint32_t{p[0]} << 21) | (uint32_t{p[1]} << 14) | (uint32_t{p[2]} << 7) | p[3];
}

uint32_t bigEndian(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

void putSyncSafe(uint32_t value, std::string& out) {
    for (int shift = 21; shift >= 0; shift -= 7)
        out.push_back(static_cast<char>((value >> shift) & 0x7f));
}

bool isFrameIdChar(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// A comment frame without a description is the track's comment; one with a
// description belongs to whoever wrote it.
bool isHostComment(const unsigned char* body, uint32_t size) {
    if (size < 4)
        return true;
    const unsigned char encoding = body[0];
    const unsigned char* d = body + 4;
    const uint32_t left = size - 4;
    if (encoding == 0 || encoding == 3)
        return left == 0 || d[0] == 0;
    if (left < 2)
        return true;
    if (d[0] == 0 && d[1] == 0)
        return true;
    const bool bom = (d[0] == 0xff && d[1] == 0xfe) || (d[0] == 0xfe && d[1] == 0xff);
    return bom && (left < 4 || (d[2] == 0 && d[3] == 0));
}

bool isHostFrame(const std::string& id, const unsigned char* body, uint32_t size) {
    if (id == "COMM")
        return isHostComment(body, size);
    return std::find_if(kHostFrames.begin(), kHostFrames.end(),
                        [&](const char* f) { return id == f; }) != kHostFrames.end();
}

// The frames of the old tag that the host does not write, as they stand.
bool keptFrames(const std::string& head, std::string& kept, int& version, std::string& why) {
    const auto* p = reinterpret_cast<const unsigned char*>(head.data());
    version = p[3];
    const unsigned char flags = p[5];
    if (version != 3 && version != 4) {
        why = "an ID3v2." + std::to_string(version) + " tag is not rewritten";
        return false;
    }
    if ((flags & 0x80) != 0 || (flags & 0x40) != 0 || (flags & 0x10) != 0) {
        why =
            "an ID3v2 tag with unsynchronisation, an extended header or a footer is not "
            "rewritten";
        return false;
    }
    const uint32_t end = kHeaderBytes + syncSafe(p + 6);
    uint32_t at = kHeaderBytes;
    while (at + kHeaderBytes <= end && p[at] != 0) {
        for (int i = 0; i < 4; ++i)
            if (!isFrameIdChar(p[at + i])) {
                why = "a frame of the ID3v2 tag does not parse at byte " + std::to_string(at);
                return false;
            }
        const bool safe =
            std::all_of(p + at + 4, p + at + 8, [](unsigned char c) { return c < 0x80; });
        if (version == 4 && !safe) {
            why = "a frame size of the ID3v2.4 tag is not sync-safe at byte " + std::to_string(at);
            return false;
        }
        const uint32_t size = version == 4 ? syncSafe(p + at + 4) : bigEndian(p + at + 4);
        if (size > end - at - kHeaderBytes) {
            why = "a frame runs past the end of the ID3v2 tag at byte " + std::to_string(at);
            return false;
        }
        const std::string id = head.substr(at, 4);
        if (!isHostFrame(id, p + at + kHeaderBytes, size))
            kept.append(head, at, kHeaderBytes + size);
        at += kHeaderBytes + size;
    }
    return true;
}

TagLib::String text(const std::string& s) {
    return TagLib::String(s, TagLib::String::UTF8);
}

void addText(TagLib::ID3v2::Tag& tag, const char* id, const std::string& value) {
    if (value.empty())
        return;
    auto* frame = new TagLib::ID3v2::TextIdentificationFrame(id, TagLib::String::Latin1);
    frame->setText(text(value));
    tag.addFrame(frame);
}

std::string pair(int number, int count) {
    if (number <= 0 && count <= 0)
        return {};
    std::string s = std::to_string(std::max(number, 0));
    if (count > 0)
        s += "/" + std::to_string(count);
    return s;
}

// POPM's 0 to 255 for the host's 0 to 100, at the values players use for
// one to five stars.
int popularimeter(int rating) {
    constexpr std::array<int, 6> kStars = {0, 1, 64, 128, 196, 255};
    return kStars[static_cast<size_t>(std::clamp((rating + 10) / 20, 0, 5))];
}

const char* mimeType(ITArtworkFormat format) {
    switch (format) {
        case ITArtworkFormatJPEG:
            return "image/jpeg";
        case ITArtworkFormatPNG:
            return "image/png";
        case ITArtworkFormatBMP:
            return "image/bmp";
        default:
            return "image/";
    }
}

void addPictures(TagLib::ID3v2::Tag& tag, const std::vector<ArtworkRec>& artwork) {
    for (size_t i = 0; i < artwork.size(); ++i) {
        auto* frame = new TagLib::ID3v2::AttachedPictureFrame;
        frame->setTextEncoding(TagLib::String::Latin1);
        frame->setMimeType(mimeType(artwork[i].format));
        frame->setType(i == 0 ? TagLib::ID3v2::AttachedPictureFrame::FrontCover
                              : TagLib::ID3v2::AttachedPictureFrame::Other);
        // Descriptions must differ between pictures of a tag.
        frame->setDescription(i == 0 ? TagLib::String() : text("Picture " + std::to_string(i + 1)));
        frame->setPicture(TagLib::ByteVector(artwork[i].bytes.data(),
                                             static_cast<unsigned>(artwork[i].bytes.size())));
        tag.addFrame(frame);
    }
}

void addDetails(TagLib::ID3v2::Tag& tag, const TrackInfo& info, int version) {
    auto sortId = [&](const StandIn& s) { return version == 3 ? s.standIn : s.real; };
    addText(tag, "TIT2", info.name);
    addText(tag, "TPE1", info.artist);
    addText(tag, "TALB", info.album);
    addText(tag, "TPE2", info.albumArtist);
    addText(tag, "TCOM", info.composer);
    addText(tag, "TCON", info.genre);
    addText(tag, "TIT1", info.grouping);
    addText(tag, "TDRC", info.year > 0 ? std::to_string(info.year) : std::string());
    addText(tag, "TRCK", pair(info.trackNumber, info.trackCount));
    addText(tag, "TPOS", pair(info.discNumber, info.discCount));
    addText(tag, "TBPM", info.bpm > 0 ? std::to_string(info.bpm) : std::string());
    addText(tag, "TCMP", info.compilation ? "1" : "");
    addText(tag, sortId(kSortStandIns[0]), info.sortName);
    addText(tag, sortId(kSortStandIns[1]), info.sortArtist);
    addText(tag, sortId(kSortStandIns[2]), info.sortAlbum);
    addText(tag, "TSO2", info.sortAlbumArtist);
    addText(tag, "TSOC", info.sortComposer);
    if (!info.comment.empty()) {
        auto* frame = new TagLib::ID3v2::CommentsFrame(TagLib::String::Latin1);
        frame->setLanguage("eng");
        frame->setText(text(info.comment));
        tag.addFrame(frame);
    }
    if (!info.lyrics.empty()) {
        auto* frame = new TagLib::ID3v2::UnsynchronizedLyricsFrame(TagLib::String::Latin1);
        frame->setLanguage("eng");
        frame->setText(text(info.lyrics));
        tag.addFrame(frame);
    }
    if (info.rating > 0) {
        auto* frame = new TagLib::ID3v2::PopularimeterFrame;
        frame->setRating(popularimeter(info.rating));
        tag.addFrame(frame);
    }
}

// The frames TagLib renders for the details, without header and padding,
// with the sort frames' stand-in names replaced.
std::string renderedFrames(TagLib::ID3v2::Tag& tag, int version) {
    const TagLib::ByteVector rendered =
        tag.render(version == 3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4);
    const auto* p = reinterpret_cast<const unsigned char*>(rendered.data());
    std::string frames;
    if (rendered.size() < kHeaderBytes)
        return frames;
    const uint32_t end = std::min<uint32_t>(rendered.size(), kHeaderBytes + syncSafe(p + 6));
    uint32_t at = kHeaderBytes;
    while (at + kHeaderBytes <= end && p[at] != 0) {
        const uint32_t size = version == 4 ? syncSafe(p + at + 4) : bigEndian(p + at + 4);
        std::string frame(rendered.data() + at, std::min(kHeaderBytes + size, end - at));
        for (const StandIn& s : kSortStandIns)
            if (frame.compare(0, 4, s.standIn) == 0)
                frame.replace(0, 4, s.real);
        frames += frame;
        at += kHeaderBytes + size;
    }
    return frames;
}

std::string detailFrames(const TrackInfo& info, const std::vector<ArtworkRec>& artwork,
                         int version) {
    TagLib::ID3v2::Tag tag;
    addDetails(tag, info, version);
    addPictures(tag, artwork);
    return renderedFrames(tag, version);
}

}  // namespace

int64_t id3TagBytes(const std::string& head) {
    if (head.size() < kHeaderBytes)
        return -1;
    if (head.compare(0, 3, "ID3") != 0)
        return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(head.data());
    const bool footer = p[3] == 4 && (p[5] & 0x10) != 0;
    return int64_t{kHeaderBytes} + syncSafe(p + 6) + (footer ? kHeaderBytes : 0);
}

bool rebuildId3Tag(const std::string& head, const TrackInfo& info,
                   const std::vector<ArtworkRec>& artwork, Id3Rebuild& out, std::string& why) {
    out = Id3Rebuild{};
    const int64_t oldBytes = id3TagBytes(head);
    if (oldBytes < 0 || oldBytes > static_cast<int64_t>(head.size())) {
        why = "the ID3v2 tag runs past the end of the file";
        return false;
    }
    int version = 3;  // a new tag is v2.3, which every player reads
    std::string kept;
    if (oldBytes > 0 && !keptFrames(head, kept, version, why))
        return false;
    std::string frames = kept + detailFrames(info, artwork, version);
    if (frames.size() > kMaxId3DetailsBytes) {
        frames = kept + detailFrames(info, {}, version);
        out.picturesLeftOut = true;
    }
    if (frames.size() > kMaxId3DetailsBytes) {
        why =
            "the details take the ID3v2 tag past " + std::to_string(kMaxId3DetailsBytes) + " bytes";
        return false;
    }
    // The old tag's room is kept when the new frames fit into it (so the
    // audio does not move), else the frames get fresh padding.
    const uint64_t oldContent = oldBytes > 0 ? static_cast<uint64_t>(oldBytes) - kHeaderBytes : 0;
    uint64_t content = frames.size() + kPadding;
    if (oldContent >= frames.size() && oldContent <= kMaxId3DetailsBytes)
        content = oldContent;
    content = std::min<uint64_t>(content, std::max<uint64_t>(frames.size(), kMaxId3DetailsBytes));
    out.tag = "ID3";
    out.tag.push_back(static_cast<char>(version));
    out.tag.push_back('\0');
    out.tag.push_back('\0');
    putSyncSafe(static_cast<uint32_t>(content), out.tag);
    out.tag += frames;
    out.tag.append(content - frames.size(), '\0');
    out.oldTagBytes = static_cast<uint32_t>(oldBytes);
    return true;
}

}  // namespace mediahost
