/*
 * Keeps the whole library in memory (lib_) and writes each change through LibraryStore, mostly
 * writing the file first and changing memory only when that write succeeds. Ids for sources,
 * playlists, tracks and artwork all come from one counter saved under the "next_id" meta key; 0
 * means no id was handed out. open() must run first: it loads lib_, repairs the counter, and
 * creates the Library source and its playlists in a new file. Loose tracks live only in memory and
 * skip every file write. Song-name searches over the library use a lazily rebuilt index of folded
 * names.
 */
#include "mediahost/media_library.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include "mediahost/host_paths.h"
#include "mediahost/smart_rule.h"
#include "platform/files.h"
#include "platform/text_fold.h"

namespace mediahost {
// watcher_ is held by reference, so the watcher must outlive this library.
MediaLibrary::MediaLibrary(std::shared_ptr<MediaCodec> codec, std::string dataFolder,
                           LibraryWatcher& watcher)
    : codec_(std::move(codec)), dataFolder_(std::move(dataFolder)), watcher_(watcher) {}

bool MediaLibrary::open(const std::string& path, std::string& error) {
    notes_.clear();
    if (!store_.open(path, lib_, error))
        return false;
    // Runs before create(), which hands out ids, so no new id can repeat one already in the file.
    repairIdCounter();
    // A librarySourceId of 0 after loading means the file holds no Library source, as in a new
    // file, so one is created.
    if (lib_.librarySourceId == 0 && !create()) {
        error = "Cannot write the library file " + store_.path() + ": " + store_.lastError();
        return false;
    }
    // A file that has a Library source but no library playlist is refused instead of rebuilt.
    if (lib_.libraryPlaylistId == 0) {
        error = "The library file " + store_.path() +
                " is damaged (no library playlist); the host will not start.";
        return false;
    }
    return true;
}

// Builds the Library source at position 0, then the Library playlist and the Music playlist
// (special kind Music, smart flag set) inside one transaction, so the file gets all three or none.
bool MediaLibrary::create() {
    LibraryStore::Transaction change(store_);
    SourceRec src;
    src.id = allocateId();
    if (src.id == 0)
        return false;
    src.kind = ITSourceKindLibrary;
    src.name = "Library";
    lib_.librarySourceId = src.id;
    lib_.sources.emplace(src.id, src);
    lib_.sourceOrder.push_back(src.id);
    // The insert result is only checked at the end; the playlists are still created, and any
    // failure leaves commit() uncalled, so every write is undone on disk.
    bool ok = store_.insertSource(src, 0);
    lib_.libraryPlaylistId = createPlaylist(src.id, "Library", ITPlaylistKindLibrary,
                                            ITUserPlaylistSpecialKindNone, false, "");
    lib_.musicPlaylistId = createPlaylist(src.id, "Music", ITPlaylistKindUser,
                                          ITUserPlaylistSpecialKindMusic, true, "");
    return ok && lib_.libraryPlaylistId != 0 && lib_.musicPlaylistId != 0 && change.commit();
}

void MediaLibrary::close() {
    // Saves the volume once more before closing; a failed write is ignored here.
    store_.setMeta("volume", lib_.volume);
    store_.close();
}

// ---- The model --------------------------------------------------------------

int32_t MediaLibrary::allocateId() {
    // The counter on disk moves first: an id whose counter write failed is
    // not handed out, since the next start would hand it out again.
    const int32_t id = lib_.nextId;
    // Computed in 64 bits so an id of INT32_MAX does not overflow. Example: nextId 41 writes 42 to
    // the file and then returns 41.
    if (!store_.setMeta("next_id", int64_t{id} + 1))
        return 0;
    lib_.nextId = id + 1;
    return id;
}

// A counter at or below an id already in the file (its write lost to a full
// disk or a crash) would hand that id out again: it is moved past the
// largest one, and the repair noted.
void MediaLibrary::repairIdCounter() {
    // Example: counter 50 with largest id 57 becomes 58; counter 57 with largest 57 also becomes
    // 58. A largest of -1 (unreadable) or 0 leaves any counter of 0 or more unchanged.
    const int64_t largest = store_.largestId();
    if (largest < lib_.nextId)
        return;
    const int32_t was = lib_.nextId;
    lib_.nextId = static_cast<int32_t>(largest + 1);
    std::string note = "The library's id counter (" + std::to_string(was) +
                       ") was not past its largest id (" + std::to_string(largest) +
                       "); it now starts at " + std::to_string(lib_.nextId);
    // The repaired counter is used in memory even when this write fails; the note then carries the
    // error.
    if (!store_.setMeta("next_id", lib_.nextId))
        note += " (not saved: " + store_.lastError() + ")";
    notes_.push_back(note + ".");
}

// Turns the store's last failure into a result code: a full disk gives STG_E_MEDIUMFULL, a denied
// or read-only file gives E_ACCESSDENIED, anything else E_FAIL.
HRESULT MediaLibrary::failureResult() const {
    switch (store_.lastFailure()) {
        case LibraryStore::Failure::DiskFull:
            return STG_E_MEDIUMFULL;
        case LibraryStore::Failure::Denied:
            return E_ACCESSDENIED;
        default:
            return E_FAIL;
    }
}

// Each lookup returns a pointer into its map, or null when the id is unknown; the pointer stays
// valid until that record is erased.
TrackRec* MediaLibrary::track(int32_t trackId) {
    const auto it = lib_.tracks.find(trackId);
    return it == lib_.tracks.end() ? nullptr : &it->second;
}

PlaylistRec* MediaLibrary::playlist(int32_t playlistId) {
    const auto it = lib_.playlists.find(playlistId);
    return it == lib_.playlists.end() ? nullptr : &it->second;
}

SourceRec* MediaLibrary::source(int32_t sourceId) {
    const auto it = lib_.sources.find(sourceId);
    return it == lib_.sources.end() ? nullptr : &it->second;
}

// Decides membership in this order: the track must share the playlist's source; a library playlist
// then holds everything; loose tracks and folders hold nothing else; the Music playlist holds
// every non-loose track; a smart playlist tests its rule; other playlists search their own list.
bool MediaLibrary::contains(const PlaylistRec& p, const TrackRec& t) const {
    if (t.sourceId != p.sourceId)
        return false;
    if (p.kind == ITPlaylistKindLibrary)
        return true;  // every track of the source, and a file played from outside it
    if (t.loose || p.isFolder())
        return false;
    if (p.special == ITUserPlaylistSpecialKindMusic)
        return true;
    if (p.smart)
        return smartRuleMatches(p.rule, t.info);
    return std::find(p.tracks.begin(), p.tracks.end(), t.id) != p.tracks.end();
}

// The dbId must match as well, so a handle holding an older dbId for a reused track id yields
// null.
TrackRec* MediaLibrary::trackIn(int32_t playlistId, int32_t trackId, int32_t dbId) {
    TrackRec* t = track(trackId);
    const PlaylistRec* p = playlist(playlistId);
    if (t == nullptr || p == nullptr || t->dbId != dbId || !contains(*p, *t))
        return nullptr;
    return t;
}

// Returns a copy. The main library playlist and the Music playlist both give libraryOrder, which
// holds no loose tracks; a smart playlist filters libraryOrder by its rule; a library playlist of
// another source falls through to its own list.
std::vector<int32_t> MediaLibrary::playlistTracks(const PlaylistRec& p) const {
    if (p.kind == ITPlaylistKindLibrary && p.sourceId == lib_.librarySourceId)
        return lib_.libraryOrder;
    if (p.isFolder())
        return {};
    if (p.special == ITUserPlaylistSpecialKindMusic)
        return lib_.libraryOrder;
    if (p.smart) {
        std::vector<int32_t> out;
        for (int32_t id : lib_.libraryOrder) {
            const auto it = lib_.tracks.find(id);
            if (it != lib_.tracks.end() && smartRuleMatches(p.rule, it->second.info))
                out.push_back(id);
        }
        return out;
    }
    return p.tracks;
}

// Only user playlists that are not folders are reported, in the order of the source's playlist
// list.
std::vector<int32_t> MediaLibrary::playlistsHolding(const TrackRec& t) const {
    std::vector<int32_t> out;
    const auto src = lib_.sources.find(t.sourceId);
    if (src == lib_.sources.end())
        return out;
    for (int32_t id : src->second.playlists) {
        const auto found = lib_.playlists.find(id);
        if (found == lib_.playlists.end())
            continue;
        const PlaylistRec& p = found->second;
        if (p.kind == ITPlaylistKindUser && !p.isFolder() && contains(p, t))
            out.push_back(id);
    }
    return out;
}

// Concatenates every folded name in libraryOrder, each followed by a NUL byte, with each name's
// start offset and track id in parallel vectors. Example: names "ab" and "c" give text "ab\0c\0",
// offsets [0, 3].
void MediaLibrary::rebuildSearchIndex() {
    searchText_.clear();
    searchOffsets_.clear();
    searchIds_.clear();
    searchOffsets_.reserve(lib_.libraryOrder.size());
    searchIds_.reserve(lib_.libraryOrder.size());
    for (int32_t id : lib_.libraryOrder) {
        const auto found = lib_.tracks.find(id);
        if (found == lib_.tracks.end())
            continue;
        const TrackRec& t = found->second;
        searchOffsets_.push_back(static_cast<uint32_t>(searchText_.size()));
        searchIds_.push_back(id);
        searchText_ += t.foldedName;
        // Since search() rejects needles holding a NUL, no match can span two names.
        searchText_.push_back('\0');
    }
    searchDirty_ = false;
}

std::vector<int32_t> MediaLibrary::search(const PlaylistRec& p, const std::string& text,
                                          ITPlaylistSearchField field) {
    const std::string needle = foldCase(text);
    std::vector<int32_t> out;
    // The index serves only song-name searches with a non-empty, NUL-free needle on the main
    // library playlist; every other search scans the playlist's tracks below.
    const bool indexed = p.kind == ITPlaylistKindLibrary && p.sourceId == lib_.librarySourceId &&
                         field == ITPlaylistSearchFieldSongNames && !needle.empty() &&
                         needle.find('\0') == std::string::npos;
    if (indexed) {
        if (searchDirty_)
            rebuildSearchIndex();
        const char* text = searchText_.data();
        const size_t size = searchText_.size();
        size_t pos = 0;
        for (;;) {
            const void* hit = pos < size
                                  ? ::memmem(text + pos, size - pos, needle.data(), needle.size())
                                  : nullptr;
            if (hit == nullptr)
                break;
            pos = static_cast<size_t>(static_cast<const char*>(hit) - text);
            // upper_bound finds the first name starting after the hit, so the one before holds it.
            // Example: offsets [0, 3] and a hit at 4 give index 1, the second track.
            const auto it = std::upper_bound(searchOffsets_.begin(), searchOffsets_.end(),
                                             static_cast<uint32_t>(pos));
            const size_t index = static_cast<size_t>(it - searchOffsets_.begin()) - 1;
            out.push_back(searchIds_[index]);
            // Moves on to the next name's start, so each track is listed at most once and the
            // results keep library order.
            pos =
                index + 1 < searchOffsets_.size() ? searchOffsets_[index + 1] : searchText_.size();
        }
        return out;
    }
    // An empty needle reaches this scan and matches every track, since finding an empty string
    // always succeeds.
    for (int32_t id : playlistTracks(p)) {
        const auto found = lib_.tracks.find(id);
        if (found == lib_.tracks.end())
            continue;
        const TrackRec& t = found->second;
        const auto has = [&](const std::string& value) {
            return foldCase(value).find(needle) != std::string::npos;
        };
        bool match = false;
        switch (field) {
            case ITPlaylistSearchFieldSongNames:
                match = t.foldedName.find(needle) != std::string::npos;
                break;
            case ITPlaylistSearchFieldArtists:
                match = has(t.info.artist);
                break;
            case ITPlaylistSearchFieldAlbums:
                match = has(t.info.album);
                break;
            case ITPlaylistSearchFieldComposers:
                match = has(t.info.composer);
                break;
            // Any other field matches when the needle is in any of the four fields.
            default:
                match = t.foldedName.find(needle) != std::string::npos || has(t.info.artist) ||
                        has(t.info.album) || has(t.info.composer);
                break;
        }
        if (match)
            out.push_back(id);
    }
    return out;
}

int32_t MediaLibrary::addTrack(int32_t sourceId, const TrackInfo& info,
                               const std::vector<ArtworkRec>& artwork) {
    // All ids are taken from the counter before the transaction; when a later step fails they stay
    // used and are not handed out again.
    TrackRec t;
    t.id = allocateId();
    t.dbId = allocateId();
    t.sourceId = sourceId;
    t.info = info;
    t.foldedName = foldCase(info.name);
    bool ok = t.id != 0 && t.dbId != 0;
    // Artwork ids are drawn only while every earlier id succeeded; after a failure the rest get 0.
    for (const ArtworkRec& a : artwork) {
        t.artwork.push_back(a);
        t.artwork.back().id = ok ? allocateId() : 0;
        ok = ok && t.artwork.back().id != 0;
    }
    // Never over another track: the record in memory and the row in the file
    // stay that track's.
    if (!ok || lib_.tracks.count(t.id) != 0)
        return 0;
    // The track row and its artwork rows are written in one transaction, so a failure leaves none
    // of them in the file.
    LibraryStore::Transaction change(store_);
    if (!change.begun())
        return 0;
    ok = store_.insertTrack(t);
    for (size_t i = 0; ok && i < t.artwork.size(); ++i)
        ok = store_.insertArtwork(t.id, static_cast<int>(i), t.artwork[i]);
    if (!ok)
        return 0;
    const int32_t id = t.id;
    // A library track joins libraryOrder, the location index (except URL tracks) and marks the
    // search index stale; a track of another source goes into that source's first playlist, whose
    // row is written in the same transaction.
    if (sourceId == lib_.librarySourceId) {
        lib_.tracks.emplace(id, std::move(t));
        lib_.libraryOrder.push_back(id);
        const TrackInfo& stored = lib_.tracks.at(id).info;
        if (!stored.location.empty() && stored.kind != ITTrackKindURL)
            lib_.byLocation.emplace(stored.location, id);
        markSearchDirty();
    } else {
        // An extra source keeps its tracks in its one playlist.
        lib_.tracks.emplace(id, std::move(t));
        const SourceRec* src = source(sourceId);
        PlaylistRec* list =
            src != nullptr && !src->playlists.empty() ? playlist(src->playlists.front()) : nullptr;
        ok = list != nullptr && addToPlaylist(*list, id);
    }
    // Without a commit the file is rolled back when the transaction ends, and forgetTrack drops
    // the record and its references from memory.
    if (!ok || !change.commit()) {
        forgetTrack(id);
        return 0;
    }
    changed(ITLibraryChangeTracksAdded, id);
    return id;
}

// Removes a track from memory only, with no file writes: from every playlist's tracks and
// positions (kept aligned by index), libraryOrder, the location index, the selection and the
// watcher, then erases the record itself.
void MediaLibrary::forgetTrack(int32_t trackId) {
    const TrackRec* t = track(trackId);
    if (t == nullptr)
        return;
    for (auto& entry : lib_.playlists) {
        PlaylistRec& p = entry.second;
        const auto it = std::find(p.tracks.begin(), p.tracks.end(), trackId);
        if (it != p.tracks.end()) {
            p.positions.erase(p.positions.begin() + (it - p.tracks.begin()));
            p.tracks.erase(it);
        }
    }
    const auto order = std::find(lib_.libraryOrder.begin(), lib_.libraryOrder.end(), trackId);
    if (order != lib_.libraryOrder.end())
        lib_.libraryOrder.erase(order);
    const auto loc = lib_.byLocation.find(t->info.location);
    // The location entry is dropped only when it maps to this track, so another track at the same
    // location keeps its entry.
    if (loc != lib_.byLocation.end() && loc->second == trackId)
        lib_.byLocation.erase(loc);
    std::erase_if(lib_.selection, [&](const SelectionEntry& e) { return e.trackId == trackId; });
    watcher_.trackRemoved(trackId);
    if (!t->loose)
        changed(ITLibraryChangeTracksRemoved, trackId);
    // Erased last, since t points into this map and is read on every step above.
    lib_.tracks.erase(trackId);
    markSearchDirty();
}

// Checks run in order and stop at the first failure, with a reason. The canonical path is kept
// even when a later check fails, so addImported can still spot a duplicate.
MediaLibrary::ImportProbe MediaLibrary::probeImport(const std::string& path) const {
    ImportProbe out;
    if (path.empty()) {
        out.reason = "empty path";
        return out;
    }
    out.canonical = canonicalPath(path);
    if (out.canonical.empty()) {
        out.reason = "no such file";
        return out;
    }
    if (files::isFolder(out.canonical)) {
        out.reason = "is a folder";
        return out;
    }
    // Songs come from regular files only: reading a FIFO or a device could
    // wait for ever or never end.
    if (!files::isFile(out.canonical)) {
        out.reason = "not a regular file";
        return out;
    }
    std::string why;
    // The file is read through the codec; a failure's text is wrapped into the reason.
    if (!readImportedSong(*codec_, out.canonical, out.song, why)) {
        out.reason = "not audio (" + why + ")";
        return out;
    }
    out.ok = true;
    return out;
}

// A file already in the library wins over any probe failure: its existing id comes back with
// S_FALSE. Otherwise a failed probe gives E_FAIL with its reason, and a failed write gives E_FAIL
// naming the store error.
HRESULT MediaLibrary::addImported(const ImportProbe& probe, int32_t& trackId, std::string& reason) {
    trackId = 0;
    if (!probe.canonical.empty()) {
        const auto existing = lib_.byLocation.find(probe.canonical);
        if (existing != lib_.byLocation.end()) {
            trackId = existing->second;
            reason = "already in the library";
            return S_FALSE;
        }
    }
    if (!probe.ok) {
        reason = probe.reason;
        return E_FAIL;
    }
    trackId = addTrack(lib_.librarySourceId, probe.song.info, probe.song.artwork);
    if (trackId == 0) {
        reason = "cannot write the library: " + store_.lastError();
        return E_FAIL;
    }
    return S_OK;
}

// Each setter writes the column first and changes memory only when that succeeds; loose tracks
// skip the write. Changing the name also refolds it and marks the search index stale.
bool MediaLibrary::setTrackText(TrackRec& t, const TextField& field, const std::string& value) {
    if (!t.loose && !store_.updateTrackText(t.id, field.column, value))
        return false;
    if (field.member == &TrackInfo::name) {
        t.foldedName = foldCase(value);
        markSearchDirty();
    }
    t.info.*field.member = value;
    trackChanged(t);
    return true;
}

bool MediaLibrary::setTrackInt(TrackRec& t, const char* column, int32_t TrackInfo::*member,
                               int32_t value) {
    if (!t.loose && !store_.updateTrackInt(t.id, column, value))
        return false;
    t.info.*member = value;
    trackChanged(t);
    return true;
}

bool MediaLibrary::setTrackCompilation(TrackRec& t, bool value) {
    // The flag is stored as 1 or 0.
    if (!t.loose && !store_.updateTrackInt(t.id, "compilation", value ? 1 : 0))
        return false;
    t.info.compilation = value;
    trackChanged(t);
    return true;
}

bool MediaLibrary::setTrackSize(TrackRec& t, int64_t size) {
    if (!t.loose && !store_.updateTrackInt(t.id, "size", size))
        return false;
    t.info.size = size;
    trackChanged(t);
    return true;
}

bool MediaLibrary::removeTrack(int32_t trackId) {
    TrackRec* t = track(trackId);
    if (t == nullptr)
        return false;
    // The row goes first; memory is cleared only when the delete succeeds, while a loose track is
    // simply forgotten.
    if (!t->loose && !store_.deleteTrack(trackId))
        return false;
    forgetTrack(trackId);
    return true;
}

// Answers false when the track is not in this playlist's own list, as for smart playlists.
bool MediaLibrary::removeFromPlaylist(PlaylistRec& p, int32_t trackId) {
    const auto it = std::find(p.tracks.begin(), p.tracks.end(), trackId);
    if (it == p.tracks.end())
        return false;
    if (!store_.deletePlaylistTrack(p.id, trackId))
        return false;
    const auto index = it - p.tracks.begin();
    p.tracks.erase(it);
    p.positions.erase(p.positions.begin() + index);
    const size_t before = lib_.selection.size();
    std::erase_if(lib_.selection, [&](const SelectionEntry& e) {
        return e.trackId == trackId && e.playlistId == p.id;
    });
    // The saved selection is rewritten only when entries were dropped; a failed write there does
    // not undo the removal.
    if (lib_.selection.size() != before)
        store_.replaceSelection(lib_.selection);
    watcher_.entryRemoved(trackId, p.id, lib_.libraryPlaylistId);
    changed(ITLibraryChangePlaylistTracks);
    return true;
}

bool MediaLibrary::addToPlaylist(PlaylistRec& p, int32_t trackId) {
    // A track already in the list counts as success and writes nothing.
    if (std::find(p.tracks.begin(), p.tracks.end(), trackId) != p.tracks.end())
        return true;
    // nextPosition only grows, so removals leave gaps. Example: with nextPosition 5 the row gets
    // position 5 and the counter becomes 6.
    const int64_t position = p.nextPosition;
    if (!store_.insertPlaylistTrack(p.id, position, trackId))
        return false;
    p.nextPosition = position + 1;
    p.tracks.push_back(trackId);
    p.positions.push_back(position);
    changed(ITLibraryChangePlaylistTracks);
    return true;
}

int32_t MediaLibrary::createPlaylist(int32_t sourceId, const std::string& name, ITPlaylistKind kind,
                                     ITUserPlaylistSpecialKind special, bool smart,
                                     const std::string& rule) {
    SourceRec* src = source(sourceId);
    if (src == nullptr)
        return 0;
    PlaylistRec p;
    p.id = allocateId();
    if (p.id == 0)
        return 0;
    p.sourceId = sourceId;
    p.name = name;
    p.kind = kind;
    p.special = special;
    p.smart = smart;
    p.rule = rule;
    // The new playlist's position is the source's playlist count, so it is written at the end of
    // that list.
    if (!store_.insertPlaylist(p, static_cast<int>(src->playlists.size())))
        return 0;
    src->playlists.push_back(p.id);
    const int32_t id = p.id;
    lib_.playlists.emplace(id, std::move(p));
    changed(ITLibraryChangePlaylists);
    return id;
}

bool MediaLibrary::deletePlaylist(int32_t playlistId) {
    PlaylistRec* p = playlist(playlistId);
    if (p == nullptr)
        return false;
    // Children are collected first because each recursive delete erases from lib_.playlists, which
    // this loop walks. A failing child stops the delete; children removed before it stay removed.
    std::vector<int32_t> children;
    for (const auto& entry : lib_.playlists)
        if (entry.second.parentId == playlistId)
            children.push_back(entry.first);
    for (int32_t child : children)
        if (!deletePlaylist(child))
            return false;
    if (!store_.deletePlaylist(playlistId))
        return false;
    SourceRec* src = source(p->sourceId);
    if (src != nullptr)
        std::erase(src->playlists, playlistId);
    const size_t before = lib_.selection.size();
    std::erase_if(lib_.selection,
                  [&](const SelectionEntry& e) { return e.playlistId == playlistId; });
    if (lib_.selection.size() != before)
        store_.replaceSelection(lib_.selection);
    watcher_.playlistRemoved(playlistId, lib_.libraryPlaylistId);
    lib_.playlists.erase(playlistId);
    changed(ITLibraryChangePlaylists);
    return true;
}

bool MediaLibrary::setParent(PlaylistRec& p, int32_t parentId) {
    const int32_t old = p.parentId;
    // The whole record is written, so the new parent is set in memory first and put back when the
    // write fails.
    p.parentId = parentId;
    if (!store_.updatePlaylist(p)) {
        p.parentId = old;
        return false;
    }
    changed(ITLibraryChangePlaylists);
    return true;
}

bool MediaLibrary::setSelection(std::vector<SelectionEntry> selection) {
    // The whole selection is replaced in the file before memory takes it.
    if (!store_.replaceSelection(selection))
        return false;
    lib_.selection = std::move(selection);
    return true;
}

int32_t MediaLibrary::attachSource(ITSourceKind kind, const std::string& name) {
    // The source row and its single playlist (CD kind for an audio CD, device kind otherwise) go
    // in one transaction.
    LibraryStore::Transaction change(store_);
    if (!change.begun())
        return 0;
    SourceRec src;
    src.id = allocateId();
    if (src.id == 0)
        return 0;
    src.kind = kind;
    src.name = name;
    if (!store_.insertSource(src, static_cast<int>(lib_.sourceOrder.size())))
        return 0;
    lib_.sources.emplace(src.id, src);
    lib_.sourceOrder.push_back(src.id);
    const int32_t playlistId = createPlaylist(
        src.id, name, kind == ITSourceKindAudioCD ? ITPlaylistKindCD : ITPlaylistKindDevice,
        ITUserPlaylistSpecialKindNone, false, "");
    // The source was pushed last, so pop_back removes exactly it from sourceOrder.
    if (playlistId == 0 || !change.commit()) {
        lib_.sources.erase(src.id);
        lib_.sourceOrder.pop_back();
        return 0;
    }
    changed(ITLibraryChangePlaylists);
    return src.id;
}

bool MediaLibrary::detachSource(int32_t sourceId) {
    SourceRec* src = source(sourceId);
    // The Library source can never be detached.
    if (src == nullptr || sourceId == lib_.librarySourceId)
        return false;
    if (src->kind == ITSourceKindAudioCD)
        forgetDiscFolder(sourceId);
    std::vector<int32_t> tracks;
    // Ids are gathered first because removeTrack erases from lib_.tracks; its results, like
    // deletePlaylist's, are ignored.
    for (const auto& entry : lib_.tracks)
        if (entry.second.sourceId == sourceId)
            tracks.push_back(entry.first);
    for (int32_t id : tracks)
        removeTrack(id);
    // Iterates over a copy because deletePlaylist erases from src->playlists.
    for (int32_t id : std::vector<int32_t>(src->playlists))
        deletePlaylist(id);
    if (!store_.deleteSource(sourceId))
        return false;
    std::erase(lib_.sourceOrder, sourceId);
    lib_.sources.erase(sourceId);
    changed(ITLibraryChangePlaylists);
    return true;
}

bool MediaLibrary::renamePlaylist(PlaylistRec& p, const std::string& name) {
    const std::string old = p.name;
    p.name = name;
    if (!store_.updatePlaylist(p)) {
        p.name = old;
        return false;
    }
    changed(ITLibraryChangePlaylists);
    return true;
}

int32_t MediaLibrary::addArtwork(TrackRec& t, ArtworkRec artwork) {
    artwork.id = allocateId();
    if (artwork.id == 0)
        return 0;
    // The artwork's position is the track's current artwork count, so it is added at the end; its
    // new id is returned, or 0.
    if (!t.loose && !store_.insertArtwork(t.id, static_cast<int>(t.artwork.size()), artwork))
        return 0;
    t.artwork.push_back(std::move(artwork));
    trackChanged(t);
    return t.artwork.back().id;
}

bool MediaLibrary::deleteArtwork(TrackRec& t, size_t index) {
    // index must be in range; it is not checked here.
    if (!t.loose && !store_.deleteArtwork(t.artwork[index].id))
        return false;
    t.artwork.erase(t.artwork.begin() + static_cast<long>(index));
    trackChanged(t);
    return true;
}

bool MediaLibrary::setVolume(int32_t volume) {
    // Memory takes the volume even when the write fails; close() writes it once more.
    lib_.volume = volume;
    return store_.setMeta("volume", volume);
}

// A loose track lives only in memory and uses two ids from the counter. It stays out of
// libraryOrder, the location index and the search index, so contains() places it only in its
// source's library playlist.
int32_t MediaLibrary::addLooseTrack(TrackInfo info) {
    TrackRec loose;
    loose.id = allocateId();
    loose.dbId = allocateId();
    if (loose.id == 0 || loose.dbId == 0)
        return 0;
    loose.sourceId = lib_.librarySourceId;
    loose.loose = true;
    loose.info = std::move(info);
    const int32_t id = loose.id;
    lib_.tracks.emplace(id, std::move(loose));
    return id;
}

void MediaLibrary::forgetLooseTrack(int32_t trackId) {
    const TrackRec* t = track(trackId);
    // Only a loose track is erased; no watcher or change notice is sent.
    if (t != nullptr && t->loose)
        lib_.tracks.erase(trackId);
}

}  // namespace mediahost
