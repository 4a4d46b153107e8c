// The interface objects below the application: tracks, playlists, sources,
// collections, artwork, encoders and operation statuses. Each is a handle
// that names its part of the library by ids and looks it up at every call, so
// a handle to something deleted answers ITUNES_E_OBJECTDELETED.

#include <cstdio>
#include <fstream>
#include <iterator>

#include "mediahost/collection_object.h"
#include "mediahost/host_core.h"
#include "mediahost/host_paths.h"
#include "platform/files.h"

namespace mediahost {
namespace {

using CorePtr = std::shared_ptr<HostCore>;

// Maps a member pointer to its row in kTextFields by comparing member pointers; a member with no
// row gets the first row rather than a failure, so the caller always has a field to pass on.
const TextField& textField(std::string TrackInfo::*member) {
    for (const TextField& f : kTextFields)
        if (f.member == member)
            return f;
    return kTextFields[0];
}

// Finds the column name for an integer member in kIntFields the same way; a member missing from
// the table gets the "bpm" column.
const char* intColumn(int32_t TrackInfo::*member) {
    for (const IntField& f : kIntFields)
        if (f.member == member)
            return f.column;
    return "bpm";
}

// Runs `f` on the record `find` answers inside a call of the interface; a
// record that is gone answers ITUNES_E_OBJECTDELETED.
template <class Find, class F>
HRESULT withRecord(HostCore& core, const char* iface, const char* method, Find&& find, F&& f) {
    // The call is entered before the record is looked up, so a failed call answers with its own
    // result and `find` never runs. Only after that does a missing record turn into
    // ITUNES_E_OBJECTDELETED. Every handle below goes through this helper, which is why even a
    // getter of a cached id fails once its record is gone.
    HostCore::Call call(core, iface, method);
    if (call.failed())
        return call.hr();
    auto* record = find();
    if (record == nullptr)
        return ITUNES_E_OBJECTDELETED;
    return f(*record);
}

// Sniffs the format from the leading bytes alone, not from the file name. JPEG needs 3 bytes, PNG
// its 8-byte signature, and BMP "BM" plus at least 14 bytes, the size of a BMP file header.
// Anything shorter or different, including an empty string, is Unknown.
ITArtworkFormat imageFormat(const std::string& bytes) {
    const auto at = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() >= 3 && at(0) == 0xFF && at(1) == 0xD8 && at(2) == 0xFF)
        return ITArtworkFormatJPEG;
    if (bytes.size() >= 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0)
        return ITArtworkFormatPNG;
    if (bytes.size() >= 14 && bytes.compare(0, 2, "BM") == 0)
        return ITArtworkFormatBMP;
    return ITArtworkFormatUnknown;
}

// ---- Tracks -----------------------------------------------------------------------

class TrackObject final : public IITFileOrCDTrack {
  public:
    // Holds only the four ids. Every method looks the track up again through `with`, so the handle
    // never keeps a pointer into the library.
    TrackObject(CorePtr core, const ITObjectIDs& ids) : core_(std::move(core)), ids_(ids) {}

    // The ids are answered from the handle itself, but only while the track can still be found;
    // otherwise the caller gets ITUNES_E_OBJECTDELETED.
    HRESULT GetITObjectIDs(int32_t& s, int32_t& p, int32_t& t, int32_t& d) override {
        return with("IITTrack", "GetITObjectIDs", [&](TrackRec&) {
            s = ids_.sourceID;
            p = ids_.playlistID;
            t = ids_.trackID;
            d = ids_.databaseID;
            return S_OK;
        });
    }
    HRESULT get_SourceID(int32_t& v) override { return id("get_SourceID", ids_.sourceID, v); }
    HRESULT get_PlaylistID(int32_t& v) override { return id("get_PlaylistID", ids_.playlistID, v); }
    HRESULT get_TrackID(int32_t& v) override { return id("get_TrackID", ids_.trackID, v); }
    HRESULT get_TrackDatabaseID(int32_t& v) override {
        return id("get_TrackDatabaseID", ids_.databaseID, v);
    }

    // Deleting from the library playlist or the Music special playlist removes the track from the
    // library, and that failure reports the library's own failure result. Deleting from a plain
    // user playlist only drops it from that playlist. Loose tracks, smart playlists and folders
    // fail with E_FAIL.
    HRESULT Delete() override {
        return with("IITTrack", "Delete", [&](TrackRec& t) {
            PlaylistRec* p = core_->library().playlist(ids_.playlistID);
            if (t.loose || p == nullptr)
                return E_FAIL;
            if (p->kind == ITPlaylistKindLibrary || p->special == ITUserPlaylistSpecialKindMusic)
                return core_->library().removeTrack(t.id) ? S_OK : core_->library().failureResult();
            if (p->kind != ITPlaylistKindUser || p->smart || p->isFolder())
                return E_FAIL;
            return core_->library().removeFromPlaylist(*p, t.id) ? S_OK : E_FAIL;
        });
    }

    HRESULT AddArtworkFromFile(const std::string& path,
                               std::shared_ptr<IITArtwork>& artwork) override {
        // Reset first so that every failure path leaves the out-parameter empty.
        artwork.reset();
        return with("IITTrack", "AddArtworkFromFile", [&](TrackRec& t) {
            ArtworkRec a;
            std::string why;
            // Reading is capped at kArtworkFileMaxBytes. An unreadable, oversized or non-image
            // file is reported as an invalid argument, not as a failure.
            if (!files::readRegularFile(path, kArtworkFileMaxBytes, a.bytes, why))
                return E_INVALIDARG;
            a.format = imageFormat(a.bytes);
            if (a.format == ITArtworkFormatUnknown)
                return E_INVALIDARG;  // not an image
            // addArtwork answers 0 when nothing was stored. Only a stored picture signals a detail
            // change and gets a handle naming the track and the new picture id.
            const int32_t artworkId = core_->library().addArtwork(t, std::move(a));
            if (artworkId == 0)
                return E_FAIL;
            core_->detailsChanged(t.id);
            artwork = makeArtworkObject(core_, t.id, artworkId);
            return S_OK;
        });
    }

    HRESULT get_Kind(ITTrackKind& kind) override {
        return with("IITTrack", "get_Kind", [&](TrackRec& t) {
            kind = t.info.kind;
            return S_OK;
        });
    }
    HRESULT get_Playlist(std::shared_ptr<IITPlaylist>& playlist) override {
        playlist.reset();
        return with("IITTrack", "get_Playlist", [&](TrackRec&) {
            const PlaylistRec* p = core_->library().playlist(ids_.playlistID);
            if (p == nullptr)
                return ITUNES_E_OBJECTDELETED;
            playlist = makePlaylistObject(core_, *p);
            return S_OK;
        });
    }
    HRESULT get_Duration(int32_t& v) override {
        return with("IITTrack", "get_Duration", [&](TrackRec& t) {
            // Integer division truncates to whole seconds, e.g. 125999 ms gives 125.
            v = t.info.durationMs / 1000;
            return S_OK;
        });
    }
    HRESULT get_BitRate(int32_t& v) override {
        return getInt("get_BitRate", &TrackInfo::bitRate, v);
    }
    HRESULT get_SampleRate(int32_t& v) override {
        return getInt("get_SampleRate", &TrackInfo::sampleRate, v);
    }
    HRESULT get_Size(int32_t& v) override {
        return with("IITTrack", "get_Size", [&](TrackRec& t) {
            // Pending details are flushed before the size is read, as get_Location does before it
            // hands out the path.
            core_->flushDetails(t.id);
            // Clamped to fit the int32 result: a size of 3,000,000,000 bytes is reported as
            // 2147483647.
            v = t.info.size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(t.info.size);
            return S_OK;
        });
    }
    HRESULT get_Time(std::string& v) override {
        return with("IITTrack", "get_Time", [&](TrackRec& t) {
            v = timeText(t.info.durationMs);
            return S_OK;
        });
    }
    HRESULT get_Artwork(std::shared_ptr<IITArtworkCollection>& artwork) override;

// Expands to a get/put pair for one text member. IFACE is the interface name used for the call and
// for the file-or-CD check in putText.
#define IZEL_TRACK_TEXT(IFACE, NAME, MEMBER)                        \
    HRESULT get_##NAME(std::string& v) override {                   \
        return getText(IFACE, "get_" #NAME, &TrackInfo::MEMBER, v); \
    }                                                               \
    HRESULT put_##NAME(const std::string& v) override {             \
        return putText(IFACE, "put_" #NAME, &TrackInfo::MEMBER, v); \
    }
// Expands to a get/put pair for one integer member. LOW and HIGH bound what put accepts; get has
// no bounds.
#define IZEL_TRACK_INT(NAME, MEMBER, LOW, HIGH)                        \
    HRESULT get_##NAME(int32_t& v) override {                          \
        return getInt("get_" #NAME, &TrackInfo::MEMBER, v);            \
    }                                                                  \
    HRESULT put_##NAME(int32_t v) override {                           \
        return putInt("put_" #NAME, &TrackInfo::MEMBER, v, LOW, HIGH); \
    }

// Adapters for the library's detail lists. They drop the column argument, stringize the interface
// name and reorder the rest to fit the two macros above.
#define IZEL_TRACK_TEXT_DETAIL(column, member, I, Property) IZEL_TRACK_TEXT(#I, Property, member)
#define IZEL_TRACK_INT_DETAIL(column, member, Property, low, high) \
    IZEL_TRACK_INT(Property, member, low, high)
    // Every detail of the library's table (library_model.h).
    MEDIAHOST_TRACK_TEXTS(IZEL_TRACK_TEXT_DETAIL)
    MEDIAHOST_TRACK_NUMBERS(IZEL_TRACK_INT_DETAIL)
#undef IZEL_TRACK_TEXT_DETAIL
#undef IZEL_TRACK_INT_DETAIL

    HRESULT get_Compilation(VARIANT_BOOL& v) override {
        // Converts the stored bool to VARIANT_TRUE or VARIANT_FALSE.
        return with("IITTrack", "get_Compilation", [&](TrackRec& t) {
            v = t.info.compilation ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        });
    }
    // Any value other than VARIANT_FALSE counts as true.
    HRESULT put_Compilation(VARIANT_BOOL v) override {
        return with("IITTrack", "put_Compilation", [&](TrackRec& t) {
            const bool value = v != VARIANT_FALSE;
            // Compared before the store is made, so the comparison sees the old value.
            const bool differs = t.info.compilation != value;
            return changed(t, differs, core_->library().setTrackCompilation(t, value));
        });
    }

    HRESULT get_Location(std::string& path) override {
        path.clear();
        return with("IITFileOrCDTrack", "get_Location", [&](TrackRec& t) {
            // Location is only answered for file and CD tracks; other kinds behave as if the
            // interface were absent.
            if (!fileOrCd(t))
                return E_NOINTERFACE;
            // Whoever asks is about to use the file: it gets the details.
            core_->flushDetails(t.id);
            path = t.info.location;
            // An empty location is still a success, but reported as S_FALSE with an empty string.
            return path.empty() ? S_FALSE : S_OK;
        });
    }
    HRESULT get_Playlists(std::shared_ptr<IITPlaylistCollection>& playlists) override {
        playlists.reset();
        return with("IITFileOrCDTrack", "get_Playlists", [&](TrackRec& t) {
            if (!fileOrCd(t))
                return E_NOINTERFACE;
            // Lists every playlist that holds this track, whichever playlist the handle came from.
            playlists = makePlaylistCollection(core_, core_->library().playlistsHolding(t));
            return S_OK;
        });
    }

#undef IZEL_TRACK_TEXT
#undef IZEL_TRACK_INT

  protected:
    // The one handle answers every interface name. Only the file-or-CD interface is refused, and
    // only for tracks of another kind.
    HRESULT queryObject(const char* name, std::shared_ptr<IUnknown>& object) override {
        object.reset();
        const std::string wanted = name;
        return with("IITTrack", "QueryInterface", [&](TrackRec& t) {
            if (wanted == IITFileOrCDTrack::kInterfaceName && !fileOrCd(t))
                return E_NOINTERFACE;
            object = shared_from_this();
            return S_OK;
        });
    }

  private:
    // The kinds that count as file-or-CD tracks for the location, playlist-list and file-or-CD
    // text members.
    static bool fileOrCd(const TrackRec& t) {
        return t.info.kind == ITTrackKindFile || t.info.kind == ITTrackKindCD;
    }

    // Looks the track up through all three ids every time, so the lookup can fail even when the
    // track id alone still exists elsewhere.
    template <class F>
    HRESULT with(const char* iface, const char* method, F&& f) {
        return withRecord(
            *core_, iface, method,
            [&] {
                return core_->library().trackIn(ids_.playlistID, ids_.trackID, ids_.databaseID);
            },
            f);
    }
    // A detail set in the library goes into the file too, when it differs.
    HRESULT changed(const TrackRec& t, bool differs, bool stored) {
        // A failed store is E_FAIL whether or not the value differed. A store of an unchanged
        // value succeeds without signalling a change, so the file is not rewritten for it.
        if (!stored)
            return E_FAIL;
        if (differs)
            core_->detailsChanged(t.id);
        return S_OK;
    }
    // Answers a cached id, but only through `with`, so a deleted track answers
    // ITUNES_E_OBJECTDELETED rather than a stale id.
    HRESULT id(const char* method, int32_t value, int32_t& out) {
        return with("IITTrack", method, [&](TrackRec&) {
            out = value;
            return S_OK;
        });
    }
    HRESULT getText(const char* iface, const char* method, std::string TrackInfo::*member,
                    std::string& out) {
        // Cleared first so a failed call leaves an empty string behind.
        out.clear();
        return with(iface, method, [&](TrackRec& t) {
            out = t.info.*member;
            return S_OK;
        });
    }
    HRESULT putText(const char* iface, const char* method, std::string TrackInfo::*member,
                    const std::string& value) {
        return with(iface, method, [&](TrackRec& t) {
            // The check runs only for members generated under the file-or-CD interface name;
            // members of the plain track interface can be set on any kind.
            if (std::string(iface) == IITFileOrCDTrack::kInterfaceName && !fileOrCd(t))
                return E_NOINTERFACE;
            const bool differs = t.info.*member != value;
            // textField maps the member pointer back to its table row, which tells the library
            // which detail to store.
            return changed(t, differs, core_->library().setTrackText(t, textField(member), value));
        });
    }
    HRESULT getInt(const char* method, int32_t TrackInfo::*member, int32_t& out) {
        return with("IITTrack", method, [&](TrackRec& t) {
            out = t.info.*member;
            return S_OK;
        });
    }
    HRESULT putInt(const char* method, int32_t TrackInfo::*member, int32_t value, int32_t low,
                   int32_t high) {
        // An out-of-range value is still routed through `with`, so a deleted track answers
        // ITUNES_E_OBJECTDELETED first. Only a live track answers E_INVALIDARG. For example, with
        // bounds 0 and 100, a value of 101 gives E_INVALIDARG.
        if (value < low || value > high)
            return with("IITTrack", method, [](TrackRec&) { return E_INVALIDARG; });
        return with("IITTrack", method, [&](TrackRec& t) {
            const bool differs = t.info.*member != value;
            return changed(t, differs,
                           core_->library().setTrackInt(t, intColumn(member), member, value));
        });
    }

    CorePtr core_;
    ITObjectIDs ids_;
};

// ---- Artwork ----------------------------------------------------------------------

class ArtworkObject final : public IITArtwork {
  public:
    // Names a picture by track id and picture id, not by its position in the track's list, so
    // deleting another picture does not change which one this handle means.
    ArtworkObject(CorePtr core, int32_t trackId, int32_t artworkId)
        : core_(std::move(core)), trackId_(trackId), artworkId_(artworkId) {}

    HRESULT get_Format(ITArtworkFormat& format) override {
        return with("get_Format", [&](TrackRec&, size_t i, ArtworkRec& a) {
            (void)i;
            format = a.format;
            return S_OK;
        });
    }
    HRESULT SaveArtworkToFile(const std::string& path) override {
        return with("SaveArtworkToFile", [&](TrackRec&, size_t, ArtworkRec& a) {
            // Creates or truncates `path`. The file is always closed, even after a short write.
            std::FILE* f = std::fopen(path.c_str(), "wb");
            if (f == nullptr)
                return E_FAIL;
            const bool ok = std::fwrite(a.bytes.data(), 1, a.bytes.size(), f) == a.bytes.size();
            const bool closed = std::fclose(f) == 0;
            // A short write or a failed close removes the partial file, so no truncated image is
            // left behind.
            if (!ok || !closed) {
                std::remove(path.c_str());
                return E_FAIL;
            }
            return S_OK;
        });
    }
    HRESULT Delete() override {
        return with("Delete", [&](TrackRec& t, size_t i, ArtworkRec&) {
            // Deletes by the position `with` just found for the picture id, so the position
            // matches the list as it is right now.
            if (!core_->library().deleteArtwork(t, i))
                return E_FAIL;
            core_->detailsChanged(t.id);
            return S_OK;
        });
    }

  protected:
    HRESULT queryObject(const char*, std::shared_ptr<IUnknown>& object) override {
        object.reset();
        return with("QueryInterface", [&](TrackRec&, size_t, ArtworkRec&) {
            object = shared_from_this();
            return S_OK;
        });
    }

  private:
    template <class F>
    HRESULT with(const char* method, F&& f) {
        // Looks the track up by id alone, then scans its pictures for artworkId_. A track that is
        // gone and a picture that is gone both answer ITUNES_E_OBJECTDELETED.
        return withRecord(
            *core_, "IITArtwork", method, [&] { return core_->library().track(trackId_); },
            [&](TrackRec& t) -> HRESULT {
                for (size_t i = 0; i < t.artwork.size(); ++i)
                    if (t.artwork[i].id == artworkId_)
                        return f(t, i, t.artwork[i]);
                return ITUNES_E_OBJECTDELETED;
            });
    }

    CorePtr core_;
    int32_t trackId_;
    int32_t artworkId_;
};

// ---- Playlists ----------------------------------------------------------------------

template <class Base>
class PlaylistImpl : public Base {
  public:
    // Shared body of the library and user playlist handles. The source id is kept from creation,
    // but the playlist is looked up by its id on every call.
    PlaylistImpl(CorePtr core, int32_t sourceId, int32_t playlistId)
        : core_(std::move(core)), sourceId_(sourceId), playlistId_(playlistId) {}

    HRESULT GetITObjectIDs(int32_t& s, int32_t& p, int32_t& t, int32_t& d) override {
        return with("IITPlaylist", "GetITObjectIDs", [&](PlaylistRec&) {
            s = sourceId_;
            p = playlistId_;
            // A playlist has no track or database id, so both are answered as 0.
            t = 0;
            d = 0;
            return S_OK;
        });
    }
    HRESULT get_SourceID(int32_t& v) override { return id("get_SourceID", sourceId_, v); }
    HRESULT get_PlaylistID(int32_t& v) override { return id("get_PlaylistID", playlistId_, v); }
    HRESULT get_TrackID(int32_t& v) override { return id("get_TrackID", 0, v); }
    HRESULT get_TrackDatabaseID(int32_t& v) override { return id("get_TrackDatabaseID", 0, v); }
    HRESULT get_Name(std::string& name) override {
        name.clear();
        return with("IITPlaylist", "get_Name", [&](PlaylistRec& p) {
            name = p.name;
            return S_OK;
        });
    }
    HRESULT put_Name(const std::string& name) override {
        return with("IITPlaylist", "put_Name", [&](PlaylistRec& p) {
            // Only user playlists that are not the Music special playlist can be renamed; Delete
            // applies the same rule.
            if (p.kind != ITPlaylistKindUser || p.special == ITUserPlaylistSpecialKindMusic)
                return E_FAIL;
            return core_->library().renamePlaylist(p, name) ? S_OK : E_FAIL;
        });
    }

    HRESULT AddFile(const std::string& path, std::shared_ptr<IITOperationStatus>& status) override {
        status.reset();
        // Entered with false and only acquired after the probe. The playlist is therefore looked
        // up again after acquire and not before, since it may be deleted while the probe runs.
        HostCore::Call call(*core_, "IITPlaylist", "AddFile", false);
        if (call.failed())
            return call.hr();
        const MediaLibrary::ImportProbe probe =
            core_->library().probeImport(path);  // slow part, unlocked
        if (call.acquire() != S_OK)
            return call.hr();
        PlaylistRec* p = core_->library().playlist(playlistId_);
        if (p == nullptr)
            return ITUNES_E_OBJECTDELETED;
        // Files can only be added to the library source, and only to the library playlist or an
        // ordinary user playlist; smart playlists and folders are refused.
        if (p->sourceId != core_->library().model().librarySourceId ||
            (p->kind != ITPlaylistKindLibrary && (p->smart || p->isFolder())))
            return E_FAIL;
        // The import finishes within this call, so the status object is created already finished.
        // Its track list is readable at once through get_Tracks.
        auto op = std::make_shared<ConvertOp>();
        op->inProgress = false;
        op->input = path;
        int32_t trackId = 0;
        std::string reason;
        const HRESULT hr = core_->library().addImported(probe, trackId, reason);
        // S_OK and S_FALSE both yield a track id. Any other result from addImported still returns
        // S_OK, with a status that lists no tracks.
        if (hr == S_OK || hr == S_FALSE) {
            // Only user playlists need the extra add; the library playlist gets the track through
            // the import itself.
            if (p->kind == ITPlaylistKindUser && !core_->library().addToPlaylist(*p, trackId))
                return E_FAIL;
            op->resultTracks.push_back(trackId);
        }
        status = makeConvertStatus(core_, op);
        return S_OK;
    }

    HRESULT Search(const std::string& text, ITPlaylistSearchField field,
                   std::shared_ptr<IITTrackCollection>& tracks) override {
        tracks.reset();
        return with("IITPlaylist", "Search", [&](PlaylistRec& p) {
            std::vector<int32_t> found = core_->library().search(p, text, field);
            // No match is reported as S_FALSE with no collection at all, not as an empty
            // collection.
            if (found.empty())
                return S_FALSE;
            tracks = makeTrackCollection(core_, entriesOf(*core_, p, found));
            return S_OK;
        });
    }
    HRESULT get_Tracks(std::shared_ptr<IITTrackCollection>& tracks) override {
        tracks.reset();
        return with("IITPlaylist", "get_Tracks", [&](PlaylistRec& p) {
            // The collection is built once from the playlist's current tracks. Tracks added later
            // are not in it.
            tracks = makeTrackCollection(core_,
                                         entriesOf(*core_, p, core_->library().playlistTracks(p)));
            return S_OK;
        });
    }
    HRESULT get_Kind(ITPlaylistKind& kind) override {
        return with("IITPlaylist", "get_Kind", [&](PlaylistRec& p) {
            kind = p.kind;
            return S_OK;
        });
    }
    HRESULT get_Source(std::shared_ptr<IITSource>& source) override {
        source.reset();
        return with("IITPlaylist", "get_Source", [&](PlaylistRec& p) {
            // The source handle is created without checking that the source still exists; its own
            // calls answer ITUNES_E_OBJECTDELETED if it does not.
            source = makeSourceObject(core_, p.sourceId);
            return S_OK;
        });
    }
    HRESULT Delete() override {
        return with("IITPlaylist", "Delete", [&](PlaylistRec& p) {
            if (p.kind != ITPlaylistKindUser || p.special == ITUserPlaylistSpecialKindMusic)
                return E_FAIL;
            return core_->library().deletePlaylist(p.id) ? S_OK : E_FAIL;
        });
    }

  protected:
    HRESULT queryObject(const char* name, std::shared_ptr<IUnknown>& object) override {
        object.reset();
        const std::string wanted = name;
        return with("IITPlaylist", "QueryInterface", [&](PlaylistRec& p) {
            // The user-playlist interface is refused for library playlists; every other name
            // answers with this same object.
            if (wanted == IITUserPlaylist::kInterfaceName && p.kind != ITPlaylistKindUser)
                return E_NOINTERFACE;
            // `this->` is required because shared_from_this comes from the dependent base `Base`.
            object = this->shared_from_this();
            return S_OK;
        });
    }

    template <class F>
    HRESULT with(const char* iface, const char* method, F&& f) {
        return withRecord(
            *core_, iface, method, [&] { return core_->library().playlist(playlistId_); }, f);
    }
    // Like TrackObject::id, the value is cached but only answered while the playlist exists.
    HRESULT id(const char* method, int32_t value, int32_t& out) {
        return with("IITPlaylist", method, [&](PlaylistRec&) {
            out = value;
            return S_OK;
        });
    }

    CorePtr core_;
    int32_t sourceId_;
    int32_t playlistId_;
};

// Adds nothing to the shared body; makePlaylistObject chooses it for playlists of the library
// kind.
class LibraryPlaylistObject final : public PlaylistImpl<IITLibraryPlaylist> {
  public:
    using PlaylistImpl::PlaylistImpl;
};

class UserPlaylistObject final : public PlaylistImpl<IITUserPlaylist> {
  public:
    using PlaylistImpl::PlaylistImpl;

    HRESULT AddTrack(const std::shared_ptr<IITTrack>& track,
                     std::shared_ptr<IITTrack>& added) override {
        added.reset();
        // A null track still goes through `with`, so a deleted playlist answers
        // ITUNES_E_OBJECTDELETED before E_POINTER is reported.
        if (!track)
            return with("IITUserPlaylist", "AddTrack", [](PlaylistRec&) { return E_POINTER; });
        int32_t s = 0, p = 0, t = 0, d = 0;
        // The track's ids are read before this playlist's call begins, so its own call is not
        // nested inside this one. Its failure, such as ITUNES_E_OBJECTDELETED, is passed through
        // unchanged.
        const HRESULT hr = track->GetITObjectIDs(s, p, t, d);
        if (hr != S_OK)
            return hr;
        return with("IITUserPlaylist", "AddTrack", [&](PlaylistRec& pl) {
            if (pl.kind != ITPlaylistKindUser || pl.smart || pl.isFolder())
                return E_FAIL;
            // The track is looked up through the ids of the playlist it came from.
            const TrackRec* tr = core_->library().trackIn(p, t, d);
            if (tr == nullptr)
                return ITUNES_E_OBJECTDELETED;
            // Loose tracks and tracks of another source cannot be added to this playlist.
            if (tr->loose || tr->sourceId != pl.sourceId)
                return E_INVALIDARG;
            if (!core_->library().addToPlaylist(pl, t))
                return E_FAIL;
            // The returned handle names this playlist, so it stands for the new entry and not for
            // the track passed in.
            added = makeTrackObject(core_, {pl.sourceId, pl.id, t, d});
            return S_OK;
        });
    }
    HRESULT get_Smart(VARIANT_BOOL& smart) override {
        return with("IITUserPlaylist", "get_Smart", [&](PlaylistRec& p) {
            smart = p.smart ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        });
    }
    HRESULT get_SpecialKind(ITUserPlaylistSpecialKind& kind) override {
        return with("IITUserPlaylist", "get_SpecialKind", [&](PlaylistRec& p) {
            kind = p.special;
            return S_OK;
        });
    }
    HRESULT get_Parent(std::shared_ptr<IITUserPlaylist>& parent) override {
        parent.reset();
        return with("IITUserPlaylist", "get_Parent", [&](PlaylistRec& p) {
            const PlaylistRec* folder = core_->library().playlist(p.parentId);
            // A playlist at the top level, or one whose folder is gone, answers S_FALSE with no
            // parent.
            if (p.parentId == 0 || folder == nullptr)
                return S_FALSE;
            parent = std::make_shared<UserPlaylistObject>(core_, folder->sourceId, folder->id);
            return S_OK;
        });
    }
    HRESULT put_Parent(const std::shared_ptr<IITUserPlaylist>& parent) override {
        // A null parent leaves folderId at 0, which moves the playlist to the top level.
        int32_t s = 0, folderId = 0, t = 0, d = 0;
        if (parent) {
            const HRESULT hr = parent->GetITObjectIDs(s, folderId, t, d);
            if (hr != S_OK)
                return hr;
        }
        return with("IITUserPlaylist", "put_Parent", [&](PlaylistRec& p) {
            if (p.kind != ITPlaylistKindUser || p.special == ITUserPlaylistSpecialKindMusic)
                return E_FAIL;
            // The target must exist, be a folder and belong to the same source.
            if (folderId != 0) {
                const PlaylistRec* folder = core_->library().playlist(folderId);
                if (folder == nullptr)
                    return ITUNES_E_OBJECTDELETED;
                if (!folder->isFolder() || folder->sourceId != p.sourceId)
                    return E_INVALIDARG;
                // Not into itself or into one of its own folders.
                for (const PlaylistRec* up = folder; up != nullptr;
                     up = up->parentId != 0 ? core_->library().playlist(up->parentId) : nullptr)
                    if (up->id == p.id)
                        return E_INVALIDARG;
            }
            // Reached with folderId 0 or with a folder that passed every check above.
            return core_->library().setParent(p, folderId) ? S_OK : E_FAIL;
        });
    }
};

// ---- Sources ------------------------------------------------------------------------

class SourceObject final : public IITSource {
  public:
    // Holds only the source id; the source is looked up by that id on every call.
    SourceObject(CorePtr core, int32_t sourceId) : core_(std::move(core)), sourceId_(sourceId) {}

    HRESULT GetITObjectIDs(int32_t& s, int32_t& p, int32_t& t, int32_t& d) override {
        return with("GetITObjectIDs", [&](SourceRec&) {
            s = sourceId_;
            p = t = d = 0;
            return S_OK;
        });
    }
    HRESULT get_Name(std::string& name) override {
        name.clear();
        return with("get_Name", [&](SourceRec& src) {
            name = src.name;
            return S_OK;
        });
    }
    // Source names cannot be changed: a live source answers E_FAIL and a deleted one
    // ITUNES_E_OBJECTDELETED.
    HRESULT put_Name(const std::string&) override {
        return with("put_Name", [](SourceRec&) { return E_FAIL; });
    }
    HRESULT get_SourceID(int32_t& v) override { return id("get_SourceID", sourceId_, v); }
    HRESULT get_PlaylistID(int32_t& v) override { return id("get_PlaylistID", 0, v); }
    HRESULT get_TrackID(int32_t& v) override { return id("get_TrackID", 0, v); }
    HRESULT get_TrackDatabaseID(int32_t& v) override { return id("get_TrackDatabaseID", 0, v); }
    HRESULT get_Kind(ITSourceKind& kind) override {
        return with("get_Kind", [&](SourceRec& src) {
            kind = src.kind;
            return S_OK;
        });
    }
    HRESULT get_Playlists(std::shared_ptr<IITPlaylistCollection>& playlists) override {
        playlists.reset();
        return with("get_Playlists", [&](SourceRec& src) {
            // Built from the source's playlist ids as they are at this moment.
            playlists = makePlaylistCollection(core_, src.playlists);
            return S_OK;
        });
    }

  protected:
    HRESULT queryObject(const char*, std::shared_ptr<IUnknown>& object) override {
        object.reset();
        return with("QueryInterface", [&](SourceRec&) {
            object = shared_from_this();
            return S_OK;
        });
    }

  private:
    template <class F>
    HRESULT with(const char* method, F&& f) {
        return withRecord(
            *core_, "IITSource", method, [&] { return core_->library().source(sourceId_); }, f);
    }
    HRESULT id(const char* method, int32_t value, int32_t& out) {
        return with(method, [&](SourceRec&) {
            out = value;
            return S_OK;
        });
    }

    CorePtr core_;
    int32_t sourceId_;
};

// ---- Collections --------------------------------------------------------------------

HRESULT trackItem(const CorePtr& core, const ITObjectIDs& entry, std::shared_ptr<IITTrack>& track) {
    // Does no lookup and always succeeds. A deleted track only shows up when the returned handle
    // is used.
    track = makeTrackObject(core, entry);
    return S_OK;
}

HRESULT playlistItem(const CorePtr& core, const int32_t& playlistId,
                     std::shared_ptr<IITPlaylist>& playlist) {
    // Unlike tracks, a playlist is looked up when its item is fetched, and a missing one answers
    // ITUNES_E_OBJECTDELETED.
    const PlaylistRec* p = core->library().playlist(playlistId);
    if (p == nullptr)
        return ITUNES_E_OBJECTDELETED;
    playlist = makePlaylistObject(core, *p);
    return S_OK;
}

using TrackCollection = CollectionObject<IITTrackCollection, IITTrack, ITObjectIDs>;

class PlaylistCollection final
    : public CollectionObject<IITPlaylistCollection, IITPlaylist, int32_t> {
  public:
    PlaylistCollection(CorePtr core, std::vector<int32_t> ids)
        : CollectionObject(std::move(core), std::move(ids), playlistItem, true) {}

    // Goes through the ids in collection order and returns the first playlist whose name matches
    // exactly, case included. Deleted playlists are skipped, and no match answers S_FALSE.
    HRESULT get_ItemByName(const std::string& name,
                           std::shared_ptr<IITPlaylist>& playlist) override {
        playlist.reset();
        HostCore::Call call(*core_, kInterfaceName, "get_ItemByName");
        if (call.failed())
            return call.hr();
        for (int32_t id : entries_) {
            const PlaylistRec* p = core_->library().playlist(id);
            if (p != nullptr && p->name == name) {
                playlist = makePlaylistObject(core_, *p);
                return S_OK;
            }
        }
        return S_FALSE;
    }
};

// The artwork of one track: its track id and the picture's id.
struct ArtworkEntry {
    // Both ids are needed, because ArtworkObject finds the picture through its track.
    int32_t trackId, artworkId;
};

HRESULT artworkItem(const CorePtr& core, const ArtworkEntry& entry,
                    std::shared_ptr<IITArtwork>& artwork) {
    // Like trackItem, makes the handle without checking that the picture still exists.
    artwork = makeArtworkObject(core, entry.trackId, entry.artworkId);
    return S_OK;
}

using ArtworkCollection = CollectionObject<IITArtworkCollection, IITArtwork, ArtworkEntry>;

// ---- Encoders -----------------------------------------------------------------------

class EncoderObject final : public IITEncoder {
  public:
    // Name and format are copied when the handle is made. Its methods never consult the codec
    // again and never answer ITUNES_E_OBJECTDELETED.
    EncoderObject(CorePtr core, std::string name, std::string format)
        : core_(std::move(core)), name_(std::move(name)), format_(std::move(format)) {}
    HRESULT get_Name(std::string& name) override {
        HostCore::Call call(*core_, "IITEncoder", "get_Name", false);
        if (call.failed())
            return call.hr();
        name = name_;
        return S_OK;
    }
    HRESULT get_Format(std::string& format) override {
        HostCore::Call call(*core_, "IITEncoder", "get_Format", false);
        if (call.failed())
            return call.hr();
        format = format_;
        return S_OK;
    }
    // Plain accessor that enters no call, for code in the host rather than for the interface.
    const std::string& name() const { return name_; }

  protected:
    HRESULT queryObject(const char*, std::shared_ptr<IUnknown>& object) override {
        HostCore::Call call(*core_, "IITEncoder", "QueryInterface", false);
        if (call.failed())
            return call.hr();
        object = shared_from_this();
        return S_OK;
    }

  private:
    CorePtr core_;
    std::string name_;
    std::string format_;
};

// ---- Operation status ---------------------------------------------------------------

class ConvertStatusObject final : public IITConvertOperationStatus {
  public:
    // The op is shared with whatever runs the conversion. Its fields are read under op_->mutex,
    // while stopRequested is an atomic written without the lock.
    ConvertStatusObject(CorePtr core, std::shared_ptr<ConvertOp> op)
        : core_(std::move(core)), op_(std::move(op)) {}

    HRESULT get_InProgress(VARIANT_BOOL& inProgress) override {
        HostCore::Call call(*core_, "IITOperationStatus", "get_InProgress", false);
        if (call.failed())
            return call.hr();
        std::lock_guard<std::mutex> lock(op_->mutex);
        inProgress = op_->inProgress ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT get_Tracks(std::shared_ptr<IITTrackCollection>& tracks) override {
        tracks.reset();
        HostCore::Call call(*core_, "IITOperationStatus", "get_Tracks");
        if (call.failed())
            return call.hr();
        std::vector<int32_t> ids;
        {
            std::lock_guard<std::mutex> lock(op_->mutex);
            // Tracks are only reported once the conversion is done; while it runs the collection
            // comes back empty.
            if (!op_->inProgress)
                ids = op_->resultTracks;
        }
        // The entries are made in the context of the library playlist, whichever playlist the
        // files were added to.
        const PlaylistRec* library =
            core_->library().playlist(core_->library().model().libraryPlaylistId);
        tracks = makeTrackCollection(core_, entriesOf(*core_, *library, ids));
        return S_OK;
    }
    HRESULT GetConversionStatus(std::string& trackName, int32_t& progress,
                                int32_t& maxProgress) override {
        HostCore::Call call(*core_, "IITConvertOperationStatus", "GetConversionStatus", false);
        if (call.failed())
            return call.hr();
        std::lock_guard<std::mutex> lock(op_->mutex);
        trackName = op_->sourceInfo.name;
        progress = op_->progress;
        maxProgress = op_->maxProgress;
        return S_OK;
    }
    HRESULT StopConversion() override {
        HostCore::Call call(*core_, "IITConvertOperationStatus", "StopConversion", false);
        if (call.failed())
            return call.hr();
        // Only sets the request flag. The conversion stops whenever whoever runs it checks the
        // flag, and InProgress stays true until then.
        op_->stopRequested.store(true);
        return S_OK;
    }
    HRESULT Advise(const std::shared_ptr<IEventSink>& sink, uint32_t& cookie) override {
        cookie = 0;
        HostCore::Call call(*core_, "IITConvertOperationStatus", "Advise", false);
        if (call.failed())
            return call.hr();
        if (!sink)
            return E_POINTER;
        std::lock_guard<std::mutex> lock(op_->mutex);
        // A cookie is issued even for a finished conversion, which registers no sink, so that
        // Unadvise of it still succeeds.
        cookie = op_->nextCookie++;
        if (op_->inProgress)  // a finished conversion sends nothing more
            op_->sinks.emplace(cookie, sink);
        return S_OK;
    }
    HRESULT Unadvise(uint32_t cookie) override {
        HostCore::Call call(*core_, "IITConvertOperationStatus", "Unadvise", false);
        if (call.failed())
            return call.hr();
        std::lock_guard<std::mutex> lock(op_->mutex);
        // Only 0 and cookies never issued are rejected. For example, with nextCookie at 4, cookies
        // 1 to 3 answer S_OK even when they were never registered or were already removed.
        if (cookie == 0 || cookie >= op_->nextCookie)
            return E_INVALIDARG;
        op_->sinks.erase(cookie);
        return S_OK;
    }

  protected:
    HRESULT queryObject(const char*, std::shared_ptr<IUnknown>& object) override {
        HostCore::Call call(*core_, "IITOperationStatus", "QueryInterface", false);
        if (call.failed())
            return call.hr();
        object = shared_from_this();
        return S_OK;
    }

  private:
    CorePtr core_;
    std::shared_ptr<ConvertOp> op_;
};

}  // namespace

HRESULT TrackObject::get_Artwork(std::shared_ptr<IITArtworkCollection>& artwork) {
    artwork.reset();
    // A snapshot of the track's pictures at this call. Pictures added later are missing, and
    // deleted ones answer ITUNES_E_OBJECTDELETED when used.
    return with("IITTrack", "get_Artwork", [&](TrackRec& t) {
        std::vector<ArtworkEntry> entries;
        for (const ArtworkRec& a : t.artwork)
            entries.push_back({t.id, a.id});
        artwork = std::make_shared<ArtworkCollection>(core_, std::move(entries), artworkItem);
        return S_OK;
    });
}

std::shared_ptr<IITTrack> makeTrackObject(const CorePtr& core, const ITObjectIDs& ids) {
    return std::make_shared<TrackObject>(core, ids);
}

std::shared_ptr<IITPlaylist> makePlaylistObject(const CorePtr& core, const PlaylistRec& p) {
    // Only the library kind gets the library handle; every other kind, folders included, gets the
    // user-playlist handle.
    if (p.kind == ITPlaylistKindLibrary)
        return std::make_shared<LibraryPlaylistObject>(core, p.sourceId, p.id);
    return std::make_shared<UserPlaylistObject>(core, p.sourceId, p.id);
}

std::shared_ptr<IITSource> makeSourceObject(const CorePtr& core, int32_t sourceId) {
    return std::make_shared<SourceObject>(core, sourceId);
}

const std::vector<ITObjectIDs>* trackCollectionEntries(IITTrackCollection& collection) {
    // Only collections made by makeTrackCollection expose their entries; any other implementation
    // of the interface yields nullptr.
    const auto* own = dynamic_cast<const TrackCollection*>(&collection);
    return own == nullptr ? nullptr : &own->entries();
}

std::shared_ptr<IITTrackCollection> makeTrackCollection(const CorePtr& core,
                                                        std::vector<ITObjectIDs> entries) {
    return std::make_shared<TrackCollection>(core, std::move(entries), trackItem);
}

std::shared_ptr<IITPlaylistCollection> makePlaylistCollection(const CorePtr& core,
                                                              std::vector<int32_t> ids) {
    return std::make_shared<PlaylistCollection>(core, std::move(ids));
}

std::shared_ptr<IITEncoder> makeEncoderObject(const CorePtr& core, const std::string& name) {
    // Linear search by exact name; the first encoder with that name wins. An unknown name yields
    // nullptr, not an error code.
    for (int i = 0; i < core->codec().encoderCount(); ++i)
        if (core->codec().encoderName(i) == name)
            return std::make_shared<EncoderObject>(core, name, core->codec().encoderFormat(i));
    return nullptr;
}

std::shared_ptr<IITArtwork> makeArtworkObject(const CorePtr& core, int32_t trackId,
                                              int32_t artworkId) {
    return std::make_shared<ArtworkObject>(core, trackId, artworkId);
}

std::shared_ptr<IITConvertOperationStatus> makeConvertStatus(const CorePtr& core,
                                                             const std::shared_ptr<ConvertOp>& op) {
    return std::make_shared<ConvertStatusObject>(core, op);
}

}  // namespace mediahost
