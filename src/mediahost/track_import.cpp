/*
 * Turns a song file into a library entry. The codec probe supplies the basic tags and audio
 * figures, and a protected .m4p falls back to the length TagLib reads from its headers. TagLib's
 * tag details then replace any field they fill, artwork the host can show is kept, and an empty
 * name falls back to the file's stem. encodeDetailsOf works in the other direction, from an entry
 * to the details handed to an encoder.
 */
#include "mediahost/track_import.h"

#include <cctype>

#include "mediahost/host_paths.h"
#include "mediahost/tag_reader.h"
#include "platform/files.h"

namespace mediahost {
namespace {

// Maps tag_reader's artwork numbers onto the host's; any other number is unknown.
ITArtworkFormat artworkFormat(int format) {
    switch (format) {
        case ARTWORK_JPEG:
            return ITArtworkFormatJPEG;
        case ARTWORK_PNG:
            return ITArtworkFormatPNG;
        case ARTWORK_BMP:
            return ITArtworkFormatBMP;
        default:
            return ITArtworkFormatUnknown;
    }
}

// Empty texts and non-positive numbers never overwrite, so a probe value survives a tag that lacks
// it.
void setIfPresent(std::string& to, const std::string& from) {
    if (!from.empty())
        to = from;
}

void setIfPresent(int32_t& to, int from) {
    if (from > 0)
        to = from;
}

// A protected song: FFmpeg cannot decode its audio, but TagLib reads the
// length from its headers.
bool readProtectedSong(const std::string& path, TrackInfo& info, std::string& why) {
    TagAudio audio;
    if (!readTagAudio(path, audio)) {
        why = "not a song TagLib can read: " + path;
        return false;
    }
    info.durationMs = audio.durationMs;
    info.bitRate = audio.bitRate;
    info.sampleRate = audio.sampleRate;
    info.channels = audio.channels;
    // Size is 0 when the file's size cannot be read.
    info.size = files::fileSize(path).value_or(0);
    return true;
}

}  // namespace

bool isProtectedSong(const std::string& path) {
    std::string ext = files::extension(path);
    // Lower-cased first so "M4P" matches as well; only this one extension counts as protected.
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == "m4p";
}

void applyTagDetails(const TagDetails& tags, TrackInfo& info) {
    setIfPresent(info.name, tags.name);
    setIfPresent(info.artist, tags.artist);
    setIfPresent(info.album, tags.album);
    setIfPresent(info.albumArtist, tags.albumArtist);
    setIfPresent(info.composer, tags.composer);
    setIfPresent(info.genre, tags.genre);
    setIfPresent(info.grouping, tags.grouping);
    setIfPresent(info.comment, tags.comment);
    setIfPresent(info.lyrics, tags.lyrics);
    setIfPresent(info.sortName, tags.sortName);
    setIfPresent(info.sortArtist, tags.sortArtist);
    setIfPresent(info.sortAlbum, tags.sortAlbum);
    setIfPresent(info.sortAlbumArtist, tags.sortAlbumArtist);
    setIfPresent(info.sortComposer, tags.sortComposer);
    setIfPresent(info.sortShow, tags.sortShow);
    setIfPresent(info.show, tags.show);
    setIfPresent(info.description, tags.description);
    setIfPresent(info.category, tags.category);
    setIfPresent(info.year, tags.year);
    setIfPresent(info.trackNumber, tags.trackNumber);
    setIfPresent(info.trackCount, tags.trackCount);
    setIfPresent(info.discNumber, tags.discNumber);
    setIfPresent(info.discCount, tags.discCount);
    setIfPresent(info.bpm, tags.bpm);
    // A rating of -1 means none stored and leaves info's own; 0 is applied.
    if (tags.rating >= 0)
        info.rating = tags.rating;
    // Only turns compilation on, never off.
    info.compilation = info.compilation || tags.compilation;
}

bool readImportedSong(MediaCodec& codec, const std::string& path, ImportedSong& song,
                      std::string& why) {
    song = ImportedSong{};
    TrackInfo& info = song.info;
    info.kind = ITTrackKindFile;
    info.location = path;
    MediaProbe probe;
    // A failed probe fails the import unless the file is protected and TagLib reads its audio; why
    // then holds the reason from the last step that failed.
    if (codec.probe(path, probe, why)) {
        info.name = probe.name;
        info.artist = probe.artist;
        info.album = probe.album;
        info.genre = probe.genre;
        setAudioDetails(probe, info);
    } else if (!isProtectedSong(path) || !readProtectedSong(path, info, why)) {
        return false;
    }
    // Tags TagLib cannot read leave the codec's details; the file is still
    // audio.
    TagDetails tags;
    std::string tagWhy;
    // A tag failure goes into tagWhy, so it neither fails the import nor touches why.
    if (readTagDetails(path, tags, tagWhy)) {
        applyTagDetails(tags, info);
        // Unknown formats are dropped, so song.artwork holds only JPEG, PNG or BMP, in the order
        // the tag reader found them.
        for (TagArtwork& art : tags.artwork) {
            if (artworkFormat(art.format) == ITArtworkFormatUnknown)
                continue;  // bytes that are no picture the host can show
            ArtworkRec rec;
            rec.format = artworkFormat(art.format);
            rec.bytes = std::move(art.data);
            song.artwork.push_back(std::move(rec));
        }
    }
    if (info.name.empty())
        info.name = files::stem(path);
    // Cleared because a failed probe of a protected song may have left text in why.
    why.clear();
    return true;
}

void setAudioDetails(const MediaProbe& probe, TrackInfo& info) {
    info.durationMs = probe.durationMs;
    info.bitRate = probe.bitRate;
    info.sampleRate = probe.sampleRate;
    info.channels = probe.channels;
    info.size = probe.size;
}

EncodeDetails encodeDetailsOf(const TrackInfo& info) {
    EncodeDetails d;
    d.name = info.name;
    d.artist = info.artist;
    d.album = info.album;
    d.albumArtist = info.albumArtist;
    d.composer = info.composer;
    d.genre = info.genre;
    // A year of 0 or less becomes empty text rather than "0".
    d.year = info.year > 0 ? std::to_string(info.year) : std::string();
    d.trackNumber = info.trackNumber;
    d.trackCount = info.trackCount;
    d.discNumber = info.discNumber;
    d.discCount = info.discCount;
    return d;
}

}  // namespace mediahost
