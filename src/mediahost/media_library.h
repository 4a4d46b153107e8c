#pragma once

#include "mediahost/internal.h"

// The host's library: the model in memory and the file that keeps it, changed
// together through the methods below (the one writer of the library file),
// with the search index over the song names. Every method runs with the
// host's lock held; only probeImport may run without it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mediahost/api/itunes.h"
#include "mediahost/audio_cd.h"
#include "mediahost/codec.h"
#include "mediahost/library_model.h"
#include "mediahost/library_store.h"
#include "mediahost/track_import.h"

namespace mediahost {

class MediaLibrary {
  public:
    // `codec` reads imported files; disc folders live in `dataFolder`;
    // `watcher` hears of tracks and playlists that go.
    MediaLibrary(std::shared_ptr<MediaCodec> codec, std::string dataFolder,
                 LibraryWatcher& watcher);

    // Opens (creating when missing) and loads the library file; a new
    // library gets its source, the library playlist and "Music". false with
    // `error` naming the file.
    bool open(const std::string& path, std::string& error);
    // Keeps the volume and closes the file.
    void close();
    const Library& model() const { return lib_; }
    // Hears of every stored change (ITLibraryChange bits, the track's id or
    // 0), called with the host's lock held; a track of the player's own,
    // never stored, is no change of the library.
    using ChangeListener = std::function<void(int32_t kinds, int32_t trackId)>;
    void setChangeListener(ChangeListener listener) { changed_ = std::move(listener); }
    const std::string& lastError() const { return store_.lastError(); }
    // The result a failed change answers: STG_E_MEDIUMFULL or
    // E_ACCESSDENIED when trying again cannot help, else E_FAIL.
    HRESULT failureResult() const;

    // What opening the library repaired, one line each (empty when nothing).
    const std::vector<std::string>& notes() const { return notes_; }

    // A new id, never one handed out before: 0 when the counter cannot be
    // written.
    int32_t allocateId();
    TrackRec* track(int32_t trackId);
    PlaylistRec* playlist(int32_t playlistId);
    SourceRec* source(int32_t sourceId);
    // The track when it is (still) reached through that playlist.
    TrackRec* trackIn(int32_t playlistId, int32_t trackId, int32_t dbId);
    bool contains(const PlaylistRec& p, const TrackRec& t) const;
    // The tracks of a playlist in order (computed for smart playlists).
    std::vector<int32_t> playlistTracks(const PlaylistRec& p) const;
    // The user playlists (not folders) of the track's source that hold it.
    std::vector<int32_t> playlistsHolding(const TrackRec& t) const;
    // Library tracks of `playlist` whose field contains `text` (folded).
    std::vector<int32_t> search(const PlaylistRec& p, const std::string& text,
                                ITPlaylistSearchField field);

    // Importing a file: the probe reads the file without the lock; adding
    // takes it. S_OK new, S_FALSE already in the library, E_FAIL with
    // `reason`.
    struct ImportProbe {
        std::string canonical;
        ImportedSong song;
        bool ok = false;
        std::string reason;
    };
    ImportProbe probeImport(const std::string& path) const;
    HRESULT addImported(const ImportProbe& probe, int32_t& trackId, std::string& reason);
    // Adds a track with its pictures in one transaction: 0 and nothing
    // added when the store refuses any of it.
    int32_t addTrack(int32_t sourceId, const TrackInfo& info,
                     const std::vector<ArtworkRec>& artwork = {});
    bool setTrackText(TrackRec& t, const TextField& field, const std::string& value);
    bool setTrackInt(TrackRec& t, const char* column, int32_t TrackInfo::*member, int32_t value);
    bool setTrackCompilation(TrackRec& t, bool value);
    // The file's size after the host rewrote its tags.
    bool setTrackSize(TrackRec& t, int64_t size);
    // Removes the track from the library and from every playlist.
    bool removeTrack(int32_t trackId);
    bool removeFromPlaylist(PlaylistRec& p, int32_t trackId);
    bool addToPlaylist(PlaylistRec& p, int32_t trackId);
    int32_t createPlaylist(int32_t sourceId, const std::string& name, ITPlaylistKind kind,
                           ITUserPlaylistSpecialKind special, bool smart, const std::string& rule);
    bool deletePlaylist(int32_t playlistId);
    bool setParent(PlaylistRec& p, int32_t parentId);
    bool setSelection(std::vector<SelectionEntry> selection);
    int32_t attachSource(ITSourceKind kind, const std::string& name);
    // Removes an attached source with its playlist and tracks (and a disc's
    // folder of track files).
    bool detachSource(int32_t sourceId);
    // An audio CD (one at a time) or an iPod, read beforehand without the
    // lock: S_OK with the new source, E_FAIL with `reason`, nothing added.
    HRESULT insertDisc(const CdDisc& disc, int32_t& sourceId, std::string& reason);
    HRESULT attachDevice(const std::string& name, const std::vector<ImportedSong>& songs,
                         int32_t& sourceId, std::string& reason);

    bool renamePlaylist(PlaylistRec& p, const std::string& name);
    // Adds a picture to the track (kept in the file unless the track is a
    // loose one): its id, or 0 when it cannot be written.
    int32_t addArtwork(TrackRec& t, ArtworkRec artwork);
    bool deleteArtwork(TrackRec& t, size_t index);
    bool setVolume(int32_t volume);
    // A file played from outside the library: a track of its own, never
    // stored. Answers its id (0 when no id can be had).
    int32_t addLooseTrack(TrackInfo info);
    void forgetLooseTrack(int32_t trackId);

  private:
    bool create();
    void repairIdCounter();
    void markSearchDirty() { searchDirty_ = true; }
    void forgetDiscFolder(int32_t sourceId);
    // Takes the track out of the library in memory only.
    void forgetTrack(int32_t trackId);
    void rebuildSearchIndex();
    void changed(int32_t kinds, int32_t trackId = 0) const {
        if (changed_)
            changed_(kinds, trackId);
    }
    void trackChanged(const TrackRec& t) const {
        if (!t.loose)
            changed(ITLibraryChangeTracksChanged, t.id);
    }

    std::shared_ptr<MediaCodec> codec_;
    std::string dataFolder_;
    LibraryWatcher& watcher_;
    ChangeListener changed_;
    Library lib_;
    LibraryStore store_;

    std::vector<std::string> notes_;
    bool searchDirty_ = true;
    std::string searchText_;
    std::vector<uint32_t> searchOffsets_;
    std::vector<int32_t> searchIds_;
};

}  // namespace mediahost
