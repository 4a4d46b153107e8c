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

// Text and number details of TrackInfo with their column names.
struct TextField {
    const char* column;
    std::string TrackInfo::*member;
};
struct IntField {
    const char* column;
    int32_t TrackInfo::*member;
};

inline constexpr TextField kTextFields[] = {
    {"location", &TrackInfo::location},
    {"name", &TrackInfo::name},
    {"artist", &TrackInfo::artist},
    {"album", &TrackInfo::album},
    {"album_artist", &TrackInfo::albumArtist},
    {"composer", &TrackInfo::composer},
    {"genre", &TrackInfo::genre},
    {"grouping", &TrackInfo::grouping},
    {"comment", &TrackInfo::comment},
    {"lyrics", &TrackInfo::lyrics},
    {"category", &TrackInfo::category},
    {"description", &TrackInfo::description},
    {"long_description", &TrackInfo::longDescription},
    {"show", &TrackInfo::show},
    {"sort_name", &TrackInfo::sortName},
    {"sort_artist", &TrackInfo::sortArtist},
    {"sort_album", &TrackInfo::sortAlbum},
    {"sort_album_artist", &TrackInfo::sortAlbumArtist},
    {"sort_composer", &TrackInfo::sortComposer},
    {"sort_show", &TrackInfo::sortShow},
};

inline constexpr IntField kIntFields[] = {
    {"bpm", &TrackInfo::bpm},
    {"disc_count", &TrackInfo::discCount},
    {"disc_number", &TrackInfo::discNumber},
    {"rating", &TrackInfo::rating},
    {"track_count", &TrackInfo::trackCount},
    {"track_number", &TrackInfo::trackNumber},
    {"year", &TrackInfo::year},
    {"duration_ms", &TrackInfo::durationMs},
    {"bit_rate", &TrackInfo::bitRate},
    {"sample_rate", &TrackInfo::sampleRate},
    {"channels", &TrackInfo::channels},
};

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
