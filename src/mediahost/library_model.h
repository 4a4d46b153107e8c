#pragma once

#include "mediahost/internal.h"

// The host's library in memory: sources, playlists, tracks and their artwork.
// Plain records; MediaLibrary changes them (under the host's lock) and
// LibraryStore keeps them on disk.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "mediahost/api/itunes.h"

namespace mediahost {

struct ArtworkRec {
    int32_t id = 0;
    ITArtworkFormat format = ITArtworkFormatUnknown;
    std::string bytes;
};

struct TrackRec {
    int32_t id = 0;
    int32_t dbId = 0;
    int32_t sourceId = 0;
    TrackInfo info;
    std::string foldedName;
    std::vector<ArtworkRec> artwork;
    bool loose = false;  // played from a file outside the library; never stored
};

struct PlaylistRec {
    int32_t id = 0;
    int32_t sourceId = 0;
    std::string name;
    ITPlaylistKind kind = ITPlaylistKindUser;
    ITUserPlaylistSpecialKind special = ITUserPlaylistSpecialKindNone;
    bool smart = false;
    std::string rule;  // smart playlists: "FIELD is VALUE" / "FIELD contains VALUE"
    int32_t parentId = 0;
    // Ordinary playlists: the tracks in order with their stored positions.
    std::vector<int32_t> tracks;
    std::vector<int64_t> positions;
    int64_t nextPosition = 1;
    bool isFolder() const { return special == ITUserPlaylistSpecialKindFolder; }
};

struct SourceRec {
    int32_t id = 0;
    ITSourceKind kind = ITSourceKindLibrary;
    std::string name;
    std::vector<int32_t> playlists;  // in order; the library's first is its library playlist
};

struct SelectionEntry {
    int32_t playlistId = 0;
    int32_t trackId = 0;
};

// A track's details, once each: the library file's column, the TrackInfo
// member and, where the track's interface reads and writes it, the
// interface and property. Adding a detail is one line here (and its
// property in the interface).
// X(column, member, interface, property): the texts.
#define MEDIAHOST_TRACK_TEXTS(X)                                               \
    X("name", name, IITTrack, Name)                                            \
    X("artist", artist, IITTrack, Artist)                                      \
    X("album", album, IITTrack, Album)                                         \
    X("album_artist", albumArtist, IITFileOrCDTrack, AlbumArtist)              \
    X("composer", composer, IITTrack, Composer)                                \
    X("genre", genre, IITTrack, Genre)                                         \
    X("grouping", grouping, IITTrack, Grouping)                                \
    X("comment", comment, IITTrack, Comment)                                   \
    X("lyrics", lyrics, IITFileOrCDTrack, Lyrics)                              \
    X("category", category, IITFileOrCDTrack, Category)                        \
    X("description", description, IITFileOrCDTrack, Description)               \
    X("long_description", longDescription, IITFileOrCDTrack, LongDescription)  \
    X("show", show, IITFileOrCDTrack, Show)                                    \
    X("sort_name", sortName, IITFileOrCDTrack, SortName)                       \
    X("sort_artist", sortArtist, IITFileOrCDTrack, SortArtist)                 \
    X("sort_album", sortAlbum, IITFileOrCDTrack, SortAlbum)                    \
    X("sort_album_artist", sortAlbumArtist, IITFileOrCDTrack, SortAlbumArtist) \
    X("sort_composer", sortComposer, IITFileOrCDTrack, SortComposer)           \
    X("sort_show", sortShow, IITFileOrCDTrack, SortShow)
// X(column, member, property, lowest, highest): the numbers a caller sets.
#define MEDIAHOST_TRACK_NUMBERS(X)                        \
    X("bpm", bpm, BPM, 0, 65535)                          \
    X("disc_count", discCount, DiscCount, 0, 65535)       \
    X("disc_number", discNumber, DiscNumber, 0, 65535)    \
    X("rating", rating, Rating, 0, 100)                   \
    X("track_count", trackCount, TrackCount, 0, 65535)    \
    X("track_number", trackNumber, TrackNumber, 0, 65535) \
    X("year", year, Year, 0, 9999)
// X(column, member): the numbers of the file itself (read-only, or read
// as another unit: the duration in seconds).
#define MEDIAHOST_TRACK_FILE_NUMBERS(X) \
    X("duration_ms", durationMs)        \
    X("bit_rate", bitRate)              \
    X("sample_rate", sampleRate)        \
    X("channels", channels)

// Text and number details of TrackInfo with their column names.
struct TextField {
    const char* column;
    std::string TrackInfo::*member;
};
struct IntField {
    const char* column;
    int32_t TrackInfo::*member;
};

#define MEDIAHOST_TEXT_FIELD(column, member, ...) {column, &TrackInfo::member},
#define MEDIAHOST_INT_FIELD(column, member, ...) {column, &TrackInfo::member},
// The location is a text of the file, not a detail a caller sets.
inline constexpr TextField kTextFields[] = {{"location", &TrackInfo::location},
                                            MEDIAHOST_TRACK_TEXTS(MEDIAHOST_TEXT_FIELD)};
inline constexpr IntField kIntFields[] = {MEDIAHOST_TRACK_NUMBERS(MEDIAHOST_INT_FIELD)
                                              MEDIAHOST_TRACK_FILE_NUMBERS(MEDIAHOST_INT_FIELD)};
#undef MEDIAHOST_TEXT_FIELD
#undef MEDIAHOST_INT_FIELD

struct Library {
    int32_t nextId = 100;
    int32_t librarySourceId = 0;
    int32_t libraryPlaylistId = 0;
    int32_t musicPlaylistId = 0;
    int32_t volume = 100;
    std::vector<int32_t> sourceOrder;
    std::unordered_map<int32_t, SourceRec> sources;
    std::unordered_map<int32_t, PlaylistRec> playlists;
    std::unordered_map<int32_t, TrackRec> tracks;
    // Library tracks in library order (by id).
    std::vector<int32_t> libraryOrder;
    // Location -> library track, for import and PlayFile.
    std::unordered_map<std::string, int32_t> byLocation;
    std::vector<SelectionEntry> selection;
};

// Hears of what leaves the library (the player, which may hold it).
class LibraryWatcher {
  public:
    virtual ~LibraryWatcher() = default;
    // The track is gone.
    virtual void trackRemoved(int32_t trackId) = 0;
    // The playlist no longer holds the track; `library` is the library
    // playlist, which still does.
    virtual void entryRemoved(int32_t trackId, int32_t playlistId, int32_t library) = 0;
    // The playlist is gone.
    virtual void playlistRemoved(int32_t playlistId, int32_t library) = 0;
};

}  // namespace mediahost
