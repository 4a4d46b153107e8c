// Writing a track's details into its file: one complete new file beside the
// old one, renamed over it (platform/file_move.h).

#include "mediahost/details_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/opusfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

#include "mediahost/id3_details.h"
#include "platform/file_move.h"
#include "platform/files.h"
#include "platform/status.h"
#include "platform/trace_log.h"

namespace mediahost {
namespace {

enum class Container { kId3, kMp4, kFlac, kVorbis, kOpus, kNone, kProtected };

Container containerOf(const std::string& path) {
    std::string ext = files::extension(path);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == "mp3")
        return Container::kId3;
    if (ext == "m4a" || ext == "m4b" || ext == "mp4" || ext == "aac")
        return Container::kMp4;
    if (ext == "m4p")
        return Container::kProtected;
    if (ext == "flac")
        return Container::kFlac;
    if (ext == "ogg" || ext == "oga")
        return Container::kVorbis;
    if (ext == "opus")
        return Container::kOpus;
    return Container::kNone;
}

// Keeps the replacing function's report as the reason.
class ReasonKeeper : public CSlout {
  public:
    int ErrorW(int, const std::string& text) override {
        reason += reason.empty() ? text : " " + text;
        return OKAY;
    }
    int Error(int level, const std::string& text) override { return ErrorW(level, text); }
    std::string reason;
};

std::string systemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

bool readHead(std::FILE* in, size_t bytes, std::string& head) {
    head.resize(bytes);
    const size_t got = std::fread(head.data(), 1, bytes, in);
    head.resize(got);
    return got == bytes;
}

bool copyRest(std::FILE* in, std::FILE* out) {
    std::vector<char> buffer(1 << 16);
    size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0)
        if (std::fwrite(buffer.data(), 1, n, out) != n)
            return false;
    return std::ferror(in) == 0;
}

// The MP3's new file: the rebuilt tag, then every byte after the old tag.
bool writeId3Copy(const std::string& path, const std::string& temp, const TrackInfo& info,
                  const std::vector<ArtworkRec>& artwork, std::string& why, std::string& note) {
    files::File in = files::open(path, "rb");
    if (!in) {
        why = systemError("cannot read " + path);
        return false;
    }
    std::string head;
    readHead(in.get(), 10, head);
    const int64_t tagBytes = id3TagBytes(head);
    if (tagBytes > 10) {
        std::string rest;
        readHead(in.get(), static_cast<size_t>(tagBytes - 10), rest);
        head += rest;
    }
    Id3Rebuild rebuilt;
    if (!rebuildId3Tag(head, info, artwork, rebuilt, why))
        return false;
    if (rebuilt.picturesLeftOut)
        note = "the pictures are not written: they would take the tag past " +
               std::to_string(kMaxId3DetailsBytes) + " bytes";
    files::File out = files::open(temp, "wb");
    if (!out || std::fseek(in.get(), rebuilt.oldTagBytes, SEEK_SET) != 0) {
        why = systemError("cannot write " + temp);
        return false;
    }
    if (std::fwrite(rebuilt.tag.data(), 1, rebuilt.tag.size(), out.get()) != rebuilt.tag.size() ||
        !copyRest(in.get(), out.get()) || std::fclose(out.release()) != 0) {
        why = systemError("cannot write " + temp);
        return false;
    }
    return true;
}

bool copyFile(const std::string& from, const std::string& to, std::string& why) {
    files::File in = files::open(from, "rb");
    files::File out = files::open(to, "wb");
    if (!in || !out || !copyRest(in.get(), out.get()) || std::fclose(out.release()) != 0) {
        why = systemError("cannot copy " + from);
        return false;
    }
    return true;
}

TagLib::String text(const std::string& s) {
    return TagLib::String(s, TagLib::String::UTF8);
}

void setMp4Text(TagLib::MP4::Tag& tag, const char* key, const std::string& value) {
    if (value.empty())
        tag.removeItem(key);
    else
        tag.setItem(key, TagLib::StringList(text(value)));
}

void setMp4Pair(TagLib::MP4::Tag& tag, const char* key, int number, int count) {
    if (number <= 0 && count <= 0)
        tag.removeItem(key);
    else
        tag.setItem(key, TagLib::MP4::Item(std::max(number, 0), std::max(count, 0)));
}

TagLib::MP4::CoverArt::Format coverFormat(ITArtworkFormat format) {
    switch (format) {
        case ITArtworkFormatPNG:
            return TagLib::MP4::CoverArt::PNG;
        case ITArtworkFormatBMP:
            return TagLib::MP4::CoverArt::BMP;
        default:
            return TagLib::MP4::CoverArt::JPEG;
    }
}

TagLib::ByteVector bytesOf(const std::string& s) {
    return TagLib::ByteVector(s.data(), static_cast<unsigned>(s.size()));
}

// The iTunes items of an MP4 file; TagLib keeps the items and atoms it does
// not know, and uses the free atom beside the item list as room.
bool writeMp4(const std::string& temp, const TrackInfo& info,
              const std::vector<ArtworkRec>& artwork, std::string& why) {
    TagLib::MP4::File file(temp.c_str(), false);
    TagLib::MP4::Tag* tag = file.isValid() ? file.tag() : nullptr;
    if (tag == nullptr) {
        why = "not an MP4 file TagLib can write";
        return false;
    }
    setMp4Text(*tag, "\251nam", info.name);
    setMp4Text(*tag, "\251ART", info.artist);
    setMp4Text(*tag, "\251alb", info.album);
    setMp4Text(*tag, "aART", info.albumArtist);
    setMp4Text(*tag, "\251wrt", info.composer);
    setMp4Text(*tag, "\251gen", info.genre);
    tag->removeItem("gnre");  // the numeric genre would stand beside the text
    setMp4Text(*tag, "\251grp", info.grouping);
    setMp4Text(*tag, "\251cmt", info.comment);
    setMp4Text(*tag, "\251lyr", info.lyrics);
    setMp4Text(*tag, "\251day", info.year > 0 ? std::to_string(info.year) : std::string());
    setMp4Text(*tag, "sonm", info.sortName);
    setMp4Text(*tag, "soar", info.sortArtist);
    setMp4Text(*tag, "soal", info.sortAlbum);
    setMp4Text(*tag, "soaa", info.sortAlbumArtist);
    setMp4Text(*tag, "soco", info.sortComposer);
    setMp4Text(*tag, "rate", info.rating > 0 ? std::to_string(info.rating) : std::string());
    setMp4Pair(*tag, "trkn", info.trackNumber, info.trackCount);
    setMp4Pair(*tag, "disk", info.discNumber, info.discCount);
    if (info.bpm > 0)
        tag->setItem("tmpo", TagLib::MP4::Item(info.bpm));
    else
        tag->removeItem("tmpo");
    if (info.compilation)
        tag->setItem("cpil", TagLib::MP4::Item(true));
    else
        tag->removeItem("cpil");
    TagLib::MP4::CoverArtList covers;
    for (const ArtworkRec& art : artwork)
        covers.append(TagLib::MP4::CoverArt(coverFormat(art.format), bytesOf(art.bytes)));
    if (covers.isEmpty())
        tag->removeItem("covr");
    else
        tag->setItem("covr", covers);
    if (!file.save()) {
        why = "TagLib could not save the MP4 items";
        return false;
    }
    return true;
}

void setVorbisDetails(TagLib::Ogg::XiphComment& tag, const TrackInfo& info) {
    auto set = [&](const char* key, const std::string& value) {
        if (value.empty())
            tag.removeFields(key);
        else
            tag.addField(key, text(value), true);
    };
    auto number = [](int n) { return n > 0 ? std::to_string(n) : std::string(); };
    set("TITLE", info.name);
    set("ARTIST", info.artist);
    set("ALBUM", info.album);
    set("ALBUMARTIST", info.albumArtist);
    set("COMPOSER", info.composer);
    set("GENRE", info.genre);
    set("GROUPING", info.grouping);
    set("COMMENT", info.comment);
    set("DESCRIPTION", std::string());
    set("LYRICS", info.lyrics);
    set("DATE", number(info.year));
    set("TRACKNUMBER", number(info.trackNumber));
    set("TRACKTOTAL", number(info.trackCount));
    set("DISCNUMBER", number(info.discNumber));
    set("DISCTOTAL", number(info.discCount));
    set("BPM", number(info.bpm));
    set("COMPILATION", info.compilation ? "1" : "");
    set("TITLESORT", info.sortName);
    set("ARTISTSORT", info.sortArtist);
    set("ALBUMSORT", info.sortAlbum);
    set("ALBUMARTISTSORT", info.sortAlbumArtist);
    set("COMPOSERSORT", info.sortComposer);
}

TagLib::FLAC::Picture* flacPicture(const ArtworkRec& art, bool first) {
    auto* pic = new TagLib::FLAC::Picture;
    pic->setType(first ? TagLib::FLAC::Picture::FrontCover : TagLib::FLAC::Picture::Other);
    pic->setMimeType(art.format == ITArtworkFormatPNG   ? "image/png"
                     : art.format == ITArtworkFormatBMP ? "image/bmp"
                                                        : "image/jpeg");
    pic->setData(bytesOf(art.bytes));
    return pic;
}

void removePictures(TagLib::FLAC::File& file) {
    file.removePictures();
}

void removePictures(TagLib::Ogg::XiphComment& comment) {
    comment.removeAllPictures();
}

template <class Owner>
void setPictures(Owner& owner, const std::vector<ArtworkRec>& artwork) {
    removePictures(owner);
    for (size_t i = 0; i < artwork.size(); ++i)
        owner.addPicture(flacPicture(artwork[i], i == 0));
}

// Vorbis comments with their pictures (FLAC's picture blocks, the picture
// field of Ogg files).
bool writeVorbis(Container kind, const std::string& temp, const TrackInfo& info,
                 const std::vector<ArtworkRec>& artwork, std::string& why) {
    bool saved = false;
    if (kind == Container::kFlac) {
        TagLib::FLAC::File file(temp.c_str(), false);
        if (file.isValid()) {
            setVorbisDetails(*file.xiphComment(true), info);
            setPictures(file, artwork);
            saved = file.save();
        }
    } else if (kind == Container::kVorbis) {
        TagLib::Ogg::Vorbis::File file(temp.c_str(), false);
        if (file.isValid()) {
            setVorbisDetails(*file.tag(), info);
            setPictures(*file.tag(), artwork);
            saved = file.save();
        }
    } else {
        TagLib::Ogg::Opus::File file(temp.c_str(), false);
        if (file.isValid()) {
            setVorbisDetails(*file.tag(), info);
            setPictures(*file.tag(), artwork);
            saved = file.save();
        }
    }
    if (!saved)
        why = "TagLib could not save the Vorbis comments";
    return saved;
}

struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified {};
    bool operator==(const FileStamp& o) const {
        return device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

bool stampOf(const std::string& path, FileStamp& stamp) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    stamp = FileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
    return true;
}

}  // namespace

DetailsWriteResult writeTrackDetails(const std::string& path, const TrackInfo& info,
                                     const std::vector<ArtworkRec>& artwork) {
    DetailsWriteResult result;
    const Container kind = containerOf(path);
    if (kind == Container::kNone) {
        result.outcome = DetailsWrite::kNotTagged;
        return result;
    }
    if (kind == Container::kProtected) {
        result.why = "a protected file is not written: " + path;
        return result;
    }
    FileStamp before;
    if (!stampOf(path, before)) {
        result.why = "not a regular file: " + path;
        return result;
    }
    if (::access(path.c_str(), W_OK) != 0) {
        result.why = systemError("the file cannot be written: " + path);
        return result;
    }
    std::string why, note;
    auto writer = [&](const std::string& temp) {
        bool ok = false;
        if (kind == Container::kId3)
            ok = writeId3Copy(path, temp, info, artwork, why, note);
        else if (copyFile(path, temp, why))
            ok = kind == Container::kMp4 ? writeMp4(temp, info, artwork, why)
                                         : writeVorbis(kind, temp, info, artwork, why);
        // Another program that changed the file meanwhile keeps its change.
        FileStamp now;
        if (ok && (!stampOf(path, now) || !(now == before))) {
            why = "the file changed while its details were written: " + path;
            ok = false;
        }
        return ok ? OKAY : NOT_OKAY;
    };
    ReasonKeeper keeper;
    if (fileReplace_Wide(path, writer, &keeper) != OKAY) {
        result.why = why.empty() ? keeper.reason : why + " (" + path + ")";
        return result;
    }
    result.outcome = DetailsWrite::kWritten;
    result.why = note;
    result.size = files::fileSize(path).value_or(0);
    return result;
}

}  // namespace mediahost
