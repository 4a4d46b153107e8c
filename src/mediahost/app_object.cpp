// The application object (IiTunes) and the host's own extras
// (IMediaHostControl).

#include <cstdlib>
#include <filesystem>

#include "mediahost/collection_object.h"
#include "mediahost/extra_sources.h"
#include "mediahost/host_core.h"
#include "mediahost/host_paths.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace mediahost {

void forgetHost(const std::shared_ptr<HostCore>& core);  // host.cpp

namespace {

using CorePtr = std::shared_ptr<HostCore>;

// get_Version joins these as "1.5"; CheckVersion accepts only major 1 with a minor from 0 to 5, so
// (1, 3) is compatible while (1, 6) and (2, 0) are not.
constexpr int32_t kVersionMajor = 1;
constexpr int32_t kVersionMinor = 5;

// Item factory for EncoderCollection: turns one of the collection's encoder names into an encoder
// object when the collection builds that item.
HRESULT encoderItem(const CorePtr& core, const std::string& name,
                    std::shared_ptr<IITEncoder>& encoder) {
    encoder = makeEncoderObject(core, name);
    return S_OK;
}

// Encoder names are listed once, in codec index order, when the collection is built by
// get_Encoders; encoders added to the codec later appear only in a newly fetched collection.
class EncoderCollection final
    : public CollectionObject<IITEncoderCollection, IITEncoder, std::string> {
  public:
    explicit EncoderCollection(CorePtr core)
        : CollectionObject(core, encoderNames(*core), encoderItem) {}

    // Looks the name up through makeEncoderObject rather than in the name list. An unknown name
    // gives a null encoder and S_FALSE, not an error. The false argument keeps the call from
    // taking the lock.
    HRESULT get_ItemByName(const std::string& name, std::shared_ptr<IITEncoder>& encoder) override {
        HostCore::Call call(*core_, kInterfaceName, "get_ItemByName", false);
        if (call.failed())
            return call.hr();
        encoder = makeEncoderObject(core_, name);
        return encoder ? S_OK : S_FALSE;
    }

  private:
    // Walks codec indices from 0 to encoderCount() - 1, so the list keeps the codec's order.
    static std::vector<std::string> encoderNames(HostCore& core) {
        std::vector<std::string> names;
        for (int i = 0; i < core.codec().encoderCount(); ++i)
            names.push_back(core.codec().encoderName(i));
        return names;
    }
};

// Item factory for SourceCollection: each source id from the collection's list becomes a source
// object.
HRESULT sourceItem(const CorePtr& core, const int32_t& sourceId,
                   std::shared_ptr<IITSource>& source) {
    source = makeSourceObject(core, sourceId);
    return S_OK;
}

using SourceCollection = CollectionObject<IITSourceCollection, IITSource, int32_t>;

// Reads the four ids of a track handed in by a caller (outside the lock).
HRESULT idsOf(const std::shared_ptr<IITTrack>& track, ITObjectIDs& ids) {
    // A null track yields E_POINTER; otherwise the track's own GetITObjectIDs result is passed
    // through unchanged.
    if (!track)
        return E_POINTER;
    return objectIdsOf(*track, ids);
}

// Implements the host's own control interface. AppObject::queryObject creates one on request. It
// keeps no state but the shared core, so any number of them act on the same library.
class ControlObject final : public IMediaHostControl {
  public:
    explicit ControlObject(CorePtr core) : core_(std::move(core)) {}

    // Works in two passes. First it reads every track's ids with no lock held, and the first
    // failure is returned before anything changes. Then, under the lock, each entry must still be
    // a track of its playlist, or ITUNES_E_OBJECTDELETED is returned and the old selection stays.
    // Only playlist and track ids are stored. An empty list stores an empty selection.
    HRESULT SetSelection(const std::vector<std::shared_ptr<IITTrack>>& tracks) override {
        std::vector<ITObjectIDs> entries;
        for (const auto& track : tracks) {
            ITObjectIDs ids{};
            const HRESULT hr = idsOf(track, ids);
            if (hr != S_OK)
                return hr;
            entries.push_back(ids);
        }
        // With no false argument the call takes the lock here, so the existence checks and the
        // store below see one consistent library.
        HostCore::Call call(*core_, kInterfaceName, "SetSelection");
        if (call.failed())
            return call.hr();
        std::vector<SelectionEntry> selection;
        for (const ITObjectIDs& e : entries) {
            if (core_->library().trackIn(e.playlistID, e.trackID, e.databaseID) == nullptr)
                return ITUNES_E_OBJECTDELETED;
            selection.push_back({e.playlistID, e.trackID});
        }
        // The library's yes/no answer is mapped to S_OK or E_FAIL.
        return core_->library().setSelection(std::move(selection)) ? S_OK : E_FAIL;
    }

    // Both outputs are cleared first, so every early return leaves a null track and an empty
    // reason. The file is probed with no lock held. The lock is taken only by acquire() for
    // addImported.
    HRESULT ImportFile(const std::string& path, std::shared_ptr<IITTrack>& track,
                       std::string& reason) override {
        track.reset();
        reason.clear();
        HostCore::Call call(*core_, kInterfaceName, "ImportFile", false);
        if (call.failed())
            return call.hr();
        const MediaLibrary::ImportProbe probe = core_->library().probeImport(path);
        if (call.acquire() != S_OK)
            return call.hr();
        int32_t id = 0;
        const HRESULT hr = core_->library().addImported(probe, id, reason);
        // A nonzero id is turned into a track even when hr is not S_OK, so a caller can get a
        // track together with a non-success code and a reason.
        if (id != 0)
            track = libraryEntry(id);
        return hr;
    }

    // The new track always goes into the library source and is returned as seen through the
    // library playlist. An id of 0 from addTrack means nothing was added.
    HRESULT AddTrackInfo(const TrackInfo& info, std::shared_ptr<IITTrack>& track) override {
        track.reset();
        HostCore::Call call(*core_, kInterfaceName, "AddTrackInfo");
        if (call.failed())
            return call.hr();
        const int32_t id =
            core_->library().addTrack(core_->library().model().librarySourceId, info);
        if (id == 0)
            return E_FAIL;
        track = libraryEntry(id);
        return S_OK;
    }

    // The rule is validated under the lock before anything is created; a bad rule gives
    // E_INVALIDARG and no playlist. It differs from create() only by passing true and the rule
    // instead of false and an empty string.
    HRESULT CreateSmartPlaylist(const std::string& name, const std::string& rule,
                                std::shared_ptr<IITPlaylist>& playlist) override {
        playlist.reset();
        HostCore::Call call(*core_, kInterfaceName, "CreateSmartPlaylist");
        if (call.failed())
            return call.hr();
        if (!smartRuleValid(rule))
            return E_INVALIDARG;
        const int32_t id = core_->library().createPlaylist(
            core_->library().model().librarySourceId, name, ITPlaylistKindUser,
            ITUserPlaylistSpecialKindNone, true, rule);
        if (id == 0)
            return E_FAIL;
        playlist = makePlaylistObject(core_, *core_->library().playlist(id));
        return S_OK;
    }

    // Only iPod, audio CD and device kinds may be attached; every other kind is refused before the
    // library is touched.
    HRESULT AttachSource(ITSourceKind kind, const std::string& name,
                         std::shared_ptr<IITSource>& source) override {
        source.reset();
        HostCore::Call call(*core_, kInterfaceName, "AttachSource");
        if (call.failed())
            return call.hr();
        // A kind outside these three returns E_INVALIDARG.
        if (kind != ITSourceKindIPod && kind != ITSourceKindAudioCD && kind != ITSourceKindDevice)
            return E_INVALIDARG;
        const int32_t id = core_->library().attachSource(kind, name);
        if (id == 0)
            return E_FAIL;
        source = makeSourceObject(core_, id);
        return S_OK;
    }

    // Only the source id of the given object is used; the other three ids are read and ignored.
    // The ids are read before the lock, as in SetSelection. The library source itself can never be
    // detached.
    HRESULT DetachSource(const std::shared_ptr<IITSource>& source) override {
        if (!source)
            return E_POINTER;
        int32_t s = 0, p = 0, t = 0, d = 0;
        const HRESULT hr = source->GetITObjectIDs(s, p, t, d);
        if (hr != S_OK)
            return hr;
        HostCore::Call call(*core_, kInterfaceName, "DetachSource");
        if (call.failed())
            return call.hr();
        if (s == core_->library().model().librarySourceId)
            return E_INVALIDARG;
        return core_->library().detachSource(s) ? S_OK : E_FAIL;
    }

    HRESULT InsertDisc(const std::string& discSource, std::shared_ptr<IITSource>& disc,
                       std::string& reason) override {
        disc.reset();
        HostCore::Call call(*core_, kInterfaceName, "InsertDisc", false);
        if (call.failed())
            return call.hr();
        CdDisc contents;
        // A failed read returns E_FAIL with the reason filled in by cdReadDisc.
        if (!cdReadDisc(discSource, contents, reason))
            return E_FAIL;  // read before taking the lock: a drive can be slow
        if (call.acquire() != S_OK)
            return call.hr();
        int32_t id = 0;
        const HRESULT hr = core_->library().insertDisc(contents, id, reason);
        // The disc object is made only on S_OK; on any other result the caller keeps the null set
        // at the start and the reason from insertDisc.
        if (hr == S_OK)
            disc = makeSourceObject(core_, id);
        return hr;
    }

    // The folder is scanned with no lock held, and the lock is taken only for attachDevice. An
    // empty name falls back to the folder's last component, and then to "iPod".
    HRESULT AttachDevice(const std::string& folder, const std::string& name,
                         std::shared_ptr<IITSource>& device, std::string& reason) override {
        device.reset();
        HostCore::Call call(*core_, kInterfaceName, "AttachDevice", false);
        if (call.failed())
            return call.hr();
        std::vector<ImportedSong> songs;
        if (!scanDeviceFolder(core_->codec(), folder, songs, reason))
            return E_FAIL;
        if (call.acquire() != S_OK)
            return call.hr();
        std::string shown = name;
        if (shown.empty()) {
            // lexically_normal keeps a trailing separator. "/media/Player/" has no filename, so
            // its parent_path "/media/Player" gives "Player". "/media/Player" gives "Player"
            // directly. "/" gives an empty name, which becomes "iPod".
            std::filesystem::path path = std::filesystem::path(folder).lexically_normal();
            shown = (path.has_filename() ? path : path.parent_path()).filename().string();
        }
        int32_t id = 0;
        const HRESULT hr =
            core_->library().attachDevice(shown.empty() ? "iPod" : shown, songs, id, reason);
        if (hr == S_OK)
            device = makeSourceObject(core_, id);
        return hr;
    }

    // The source must still exist (else ITUNES_E_OBJECTDELETED), must not be the library source,
    // and must have at least one playlist (else E_INVALIDARG). The new track is addressed through
    // that source's first playlist.
    HRESULT AddSourceTrack(const std::shared_ptr<IITSource>& source, const TrackInfo& info,
                           std::shared_ptr<IITTrack>& track) override {
        track.reset();
        if (!source)
            return E_POINTER;
        int32_t s = 0, p = 0, t = 0, d = 0;
        const HRESULT hr = source->GetITObjectIDs(s, p, t, d);
        if (hr != S_OK)
            return hr;
        HostCore::Call call(*core_, kInterfaceName, "AddSourceTrack");
        if (call.failed())
            return call.hr();
        const SourceRec* src = core_->library().source(s);
        if (src == nullptr)
            return ITUNES_E_OBJECTDELETED;
        if (s == core_->library().model().librarySourceId || src->playlists.empty())
            return E_INVALIDARG;
        const int32_t playlistId = src->playlists.front();
        const int32_t id = core_->library().addTrack(s, info);
        if (id == 0)
            return E_FAIL;
        track = makeTrackObject(core_, {s, playlistId, id, core_->library().track(id)->dbId});
        return S_OK;
    }

    // Reads the host's data folder without taking the lock.
    HRESULT get_DataFolder(std::string& folder) override {
        HostCore::Call call(*core_, kInterfaceName, "get_DataFolder", false);
        if (call.failed())
            return call.hr();
        folder = core_->dataFolder();
        return S_OK;
    }
    HRESULT get_MediaFolder(std::string& folder) override {
        HostCore::Call call(*core_, kInterfaceName, "get_MediaFolder", false);
        if (call.failed())
            return call.hr();
        folder = core_->mediaFolder();
        return S_OK;
    }
    // The track must still be in the playlist named by its ids; its info is copied out under the
    // lock.
    HRESULT GetTrackInfo(const std::shared_ptr<IITTrack>& track, TrackInfo& info) override {
        ITObjectIDs ids{};
        const HRESULT hr = idsOf(track, ids);
        if (hr != S_OK)
            return hr;
        HostCore::Call call(*core_, kInterfaceName, "GetTrackInfo");
        if (call.failed())
            return call.hr();
        const TrackRec* t = core_->library().trackIn(ids.playlistID, ids.trackID, ids.databaseID);
        if (t == nullptr)
            return ITUNES_E_OBJECTDELETED;
        info = t->info;
        return S_OK;
    }
    // Needs no lock, as it reads only the collection's own id list. A null collection, or one
    // trackCollectionEntries gives no list for, returns E_INVALIDARG with ids left empty.
    HRESULT GetCollectionIds(const std::shared_ptr<IITTrackCollection>& tracks,
                             std::vector<ITObjectIDs>& ids) override {
        ids.clear();
        HostCore::Call call(*core_, kInterfaceName, "GetCollectionIds", false);
        if (call.failed())
            return call.hr();
        const std::vector<ITObjectIDs>* entries =
            tracks ? trackCollectionEntries(*tracks) : nullptr;
        if (entries == nullptr)
            return E_INVALIDARG;
        ids = *entries;
        return S_OK;
    }
    // Gives the conversion service's last error text, read under the lock.
    HRESULT get_LastConversionError(std::string& reason) override {
        HostCore::Call call(*core_, kInterfaceName, "get_LastConversionError");
        if (call.failed())
            return call.hr();
        reason = core_->conversions().lastError();
        return S_OK;
    }

  protected:
    // The requested interface name is ignored: this object always hands back itself.
    HRESULT queryObject(const char*, std::shared_ptr<IUnknown>& object) override {
        HostCore::Call call(*core_, kInterfaceName, "QueryInterface", false);
        if (call.failed())
            return call.hr();
        object = shared_from_this();
        return S_OK;
    }

  private:
    // Addresses a track through the library source and library playlist. track(trackId) is
    // dereferenced, so callers pass only an id the library has just returned as nonzero.
    std::shared_ptr<IITTrack> libraryEntry(int32_t trackId) {
        return makeTrackObject(core_, {core_->library().model().librarySourceId,
                                       core_->library().model().libraryPlaylistId, trackId,
                                       core_->library().track(trackId)->dbId});
    }

    // Shared ownership of the core keeps it alive for as long as any control object exists.
    CorePtr core_;
};

// The root application object. Each method opens a HostCore::Call, returns its hr if the call
// failed, and otherwise works on the library, player, codec or event list through the shared core.
class AppObject final : public IiTunes {
  public:
    explicit AppObject(CorePtr core) : core_(std::move(core)) {}

    // The Call lives in its own block, so it has ended before shutdown() and forgetHost run.
    HRESULT Quit() override {
        {
            HostCore::Call call(*core_, kInterfaceName, "Quit", false);
            if (call.failed())
                return call.hr();
        }
        core_->shutdown();
        forgetHost(core_);
        return S_OK;
    }

    // A new encoder collection is built on every call.
    HRESULT get_Encoders(std::shared_ptr<IITEncoderCollection>& encoders) override {
        HostCore::Call call(*core_, kInterfaceName, "get_Encoders", false);
        if (call.failed())
            return call.hr();
        encoders = std::make_shared<EncoderCollection>(core_);
        return S_OK;
    }
    // E_FAIL when the stored current encoder name no longer yields an encoder object.
    HRESULT get_CurrentEncoder(std::shared_ptr<IITEncoder>& encoder) override {
        encoder.reset();
        HostCore::Call call(*core_, kInterfaceName, "get_CurrentEncoder");
        if (call.failed())
            return call.hr();
        encoder = makeEncoderObject(core_, core_->currentEncoder());
        return encoder ? S_OK : E_FAIL;
    }
    // The name is read from the caller's encoder before the lock. Any encoder object whose name
    // makeEncoderObject accepts is taken; an unknown name gives E_INVALIDARG and leaves the
    // current encoder unchanged.
    HRESULT put_CurrentEncoder(const std::shared_ptr<IITEncoder>& encoder) override {
        if (!encoder)
            return E_POINTER;
        std::string name;
        const HRESULT hr = encoder->get_Name(name);
        if (hr != S_OK)
            return hr;
        HostCore::Call call(*core_, kInterfaceName, "put_CurrentEncoder");
        if (call.failed())
            return call.hr();
        if (!makeEncoderObject(core_, name))
            return E_INVALIDARG;
        core_->setCurrentEncoder(name);
        return S_OK;
    }

    HRESULT get_LibraryPlaylist(std::shared_ptr<IITLibraryPlaylist>& playlist) override {
        playlist.reset();
        HostCore::Call call(*core_, kInterfaceName, "get_LibraryPlaylist");
        if (call.failed())
            return call.hr();
        // dynamic_pointer_cast gives null if the object made for the library playlist does not
        // implement IITLibraryPlaylist.
        playlist = std::dynamic_pointer_cast<IITLibraryPlaylist>(makePlaylistObject(
            core_, *core_->library().playlist(core_->library().model().libraryPlaylistId)));
        return S_OK;
    }
    HRESULT get_LibrarySource(std::shared_ptr<IITSource>& source) override {
        HostCore::Call call(*core_, kInterfaceName, "get_LibrarySource");
        if (call.failed())
            return call.hr();
        source = makeSourceObject(core_, core_->library().model().librarySourceId);
        return S_OK;
    }
    HRESULT get_Sources(std::shared_ptr<IITSourceCollection>& sources) override {
        HostCore::Call call(*core_, kInterfaceName, "get_Sources");
        if (call.failed())
            return call.hr();
        // The collection's items follow the model's sourceOrder, one source object per id.
        sources = std::make_shared<SourceCollection>(core_, core_->library().model().sourceOrder,
                                                     sourceItem);
        return S_OK;
    }
    // Stored selection entries are checked again under the lock. An entry is dropped if its
    // playlist or track is gone, or if the playlist no longer contains the track. The source id
    // comes from the playlist. If no entry survives, the result is S_FALSE with a null collection.
    HRESULT get_SelectedTracks(std::shared_ptr<IITTrackCollection>& tracks) override {
        tracks.reset();
        HostCore::Call call(*core_, kInterfaceName, "get_SelectedTracks");
        if (call.failed())
            return call.hr();
        std::vector<ITObjectIDs> entries;
        for (const SelectionEntry& e : core_->library().model().selection) {
            const PlaylistRec* p = core_->library().playlist(e.playlistId);
            const TrackRec* t = core_->library().track(e.trackId);
            if (p != nullptr && t != nullptr && core_->library().contains(*p, *t))
                entries.push_back({p->sourceId, p->id, t->id, t->dbId});
        }
        if (entries.empty())
            return S_FALSE;
        tracks = makeTrackCollection(core_, std::move(entries));
        return S_OK;
    }
    // Resolves in tiers, and returns S_FALSE with a null object at the first miss. For (3,0,0,0)
    // it returns source 3. For (3,7,0,0) it returns playlist 7, but only if that playlist belongs
    // to source 3. For (3,7,12,40) it returns the track only if trackIn(7,12,40) finds it.
    HRESULT GetITObjectByID(int32_t s, int32_t p, int32_t t, int32_t d,
                            std::shared_ptr<IITObject>& object) override {
        object.reset();
        HostCore::Call call(*core_, kInterfaceName, "GetITObjectByID");
        if (call.failed())
            return call.hr();
        const SourceRec* src = core_->library().source(s);
        if (src == nullptr)
            return S_FALSE;
        if (p == 0 && t == 0 && d == 0) {
            object = makeSourceObject(core_, s);
            return S_OK;
        }
        const PlaylistRec* pl = core_->library().playlist(p);
        if (pl == nullptr || pl->sourceId != s)
            return S_FALSE;
        if (t == 0 && d == 0) {
            object = makePlaylistObject(core_, *pl);
            return S_OK;
        }
        if (core_->library().trackIn(p, t, d) == nullptr)
            return S_FALSE;
        object = makeTrackObject(core_, {s, p, t, d});
        return S_OK;
    }
    // A plain user playlist in the library source.
    HRESULT CreatePlaylist(const std::string& name,
                           std::shared_ptr<IITPlaylist>& playlist) override {
        return create("CreatePlaylist", name, ITUserPlaylistSpecialKindNone, playlist);
    }
    // Same path as CreatePlaylist with the folder special kind.
    HRESULT CreateFolder(const std::string& name, std::shared_ptr<IITPlaylist>& folder) override {
        return create("CreateFolder", name, ITUserPlaylistSpecialKindFolder, folder);
    }

    // Only one conversion may run at a time. A busy service gives ITUNES_E_CONVERSIONINPROGRESS,
    // and an empty path gives E_INVALIDARG. The output's name comes from the file's stem.
    HRESULT ConvertFile2(const std::string& path,
                         std::shared_ptr<IITConvertOperationStatus>& status) override {
        status.reset();
        HostCore::Call call(*core_, kInterfaceName, "ConvertFile2");
        if (call.failed())
            return call.hr();
        if (path.empty())
            return E_INVALIDARG;
        if (core_->conversions().busy())
            return ITUNES_E_CONVERSIONINPROGRESS;
        auto op = std::make_shared<ConvertOp>();
        op->input = path;
        op->fromTrack = false;
        op->sourceInfo.name = files::stem(path);
        return start(op, status);
    }
    // The ids are read before the Call, but a failed Call is reported ahead of an id failure. Only
    // file and CD tracks convert. Their info and artwork are copied into the job, so the worker
    // does not read the library.
    HRESULT ConvertTrack2(const std::shared_ptr<IITTrack>& track,
                          std::shared_ptr<IITConvertOperationStatus>& status) override {
        status.reset();
        ITObjectIDs ids{};
        const HRESULT hr = idsOf(track, ids);
        HostCore::Call call(*core_, kInterfaceName, "ConvertTrack2");
        if (call.failed())
            return call.hr();
        if (hr != S_OK)
            return hr;
        if (core_->conversions().busy())
            return ITUNES_E_CONVERSIONINPROGRESS;
        const TrackRec* t = core_->library().trackIn(ids.playlistID, ids.trackID, ids.databaseID);
        if (t == nullptr)
            return ITUNES_E_OBJECTDELETED;
        if (t->info.kind != ITTrackKindFile && t->info.kind != ITTrackKindCD)
            return E_INVALIDARG;
        auto op = std::make_shared<ConvertOp>();
        op->input = t->info.location;
        op->fromTrack = true;
        op->sourceInfo = t->info;
        op->sourceArtwork = t->artwork;
        return start(op, status);
    }

    HRESULT PlayFile(const std::string& path) override {
        HostCore::Call call(*core_, kInterfaceName, "PlayFile");
        if (call.failed())
            return call.hr();
        // The core's result is passed through as is.
        return core_->playFile(path);
    }
    HRESULT Play() override {
        HostCore::Call call(*core_, kInterfaceName, "Play");
        if (call.failed())
            return call.hr();
        return core_->play();
    }
    HRESULT Pause() override {
        HostCore::Call call(*core_, kInterfaceName, "Pause");
        if (call.failed())
            return call.hr();
        // Pause and Stop always report S_OK.
        core_->player().pause();
        return S_OK;
    }
    HRESULT Stop() override {
        HostCore::Call call(*core_, kInterfaceName, "Stop");
        if (call.failed())
            return call.hr();
        core_->player().stop();
        return S_OK;
    }
    HRESULT get_PlayerState(ITPlayerState& state) override {
        HostCore::Call call(*core_, kInterfaceName, "get_PlayerState");
        if (call.failed())
            return call.hr();
        state = core_->player().state();
        return S_OK;
    }
    HRESULT get_PlayerPosition(int32_t& seconds) override {
        HostCore::Call call(*core_, kInterfaceName, "get_PlayerPosition");
        if (call.failed())
            return call.hr();
        // Milliseconds are truncated to whole seconds: 125900 ms gives 125.
        seconds = static_cast<int32_t>(core_->player().positionMs() / 1000);
        return S_OK;
    }
    HRESULT put_PlayerPosition(int32_t seconds) override {
        HostCore::Call call(*core_, kInterfaceName, "put_PlayerPosition");
        if (call.failed())
            return call.hr();
        return core_->player().seek(seconds);
    }
    HRESULT get_SoundVolume(int32_t& volume) override {
        HostCore::Call call(*core_, kInterfaceName, "get_SoundVolume");
        if (call.failed())
            return call.hr();
        volume = core_->library().model().volume;
        return S_OK;
    }
    // The accepted range is 0 to 100 inclusive: -1 or 101 gives E_INVALIDARG. The value is set
    // through the core, not written into the model.
    HRESULT put_SoundVolume(int32_t volume) override {
        HostCore::Call call(*core_, kInterfaceName, "put_SoundVolume");
        if (call.failed())
            return call.hr();
        if (volume < 0 || volume > 100)
            return E_INVALIDARG;
        core_->setVolume(volume);
        return S_OK;
    }
    // Built from the player's own track and playlist ids. S_FALSE when either id no longer names a
    // library record.
    HRESULT get_CurrentTrack(std::shared_ptr<IITTrack>& track) override {
        track.reset();
        HostCore::Call call(*core_, kInterfaceName, "get_CurrentTrack");
        if (call.failed())
            return call.hr();
        const TrackRec* t = core_->library().track(core_->player().trackId());
        const PlaylistRec* p = core_->library().playlist(core_->player().playlistId());
        if (t == nullptr || p == nullptr)
            return S_FALSE;
        track = makeTrackObject(core_, {p->sourceId, p->id, t->id, t->dbId});
        return S_OK;
    }

    HRESULT get_Version(std::string& version) override {
        HostCore::Call call(*core_, kInterfaceName, "get_Version", false);
        if (call.failed())
            return call.hr();
        version = std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor);
        return S_OK;
    }
    HRESULT CheckVersion(int32_t major, int32_t minor, VARIANT_BOOL& compatible) override {
        HostCore::Call call(*core_, kInterfaceName, "CheckVersion", false);
        if (call.failed())
            return call.hr();
        compatible = (major == kVersionMajor && minor >= 0 && minor <= kVersionMinor)
                         ? VARIANT_TRUE
                         : VARIANT_FALSE;
        return S_OK;
    }

    // The cookie is zeroed first, so any failure leaves it 0. A null sink is refused only after
    // the call succeeds.
    HRESULT Advise(const std::shared_ptr<IEventSink>& sink, uint32_t& cookie) override {
        cookie = 0;
        HostCore::Call call(*core_, kInterfaceName, "Advise");
        if (call.failed())
            return call.hr();
        if (!sink)
            return E_POINTER;
        cookie = core_->events().advise(sink);
        return S_OK;
    }
    HRESULT Unadvise(uint32_t cookie) override {
        HostCore::Call call(*core_, kInterfaceName, "Unadvise");
        if (call.failed())
            return call.hr();
        // An unknown or already removed cookie gives E_INVALIDARG.
        return core_->events().unadvise(cookie) ? S_OK : E_INVALIDARG;
    }

  protected:
    // The IMediaHostControl name yields a new ControlObject on each request, sharing this core.
    // Any other name yields this app object itself. name must not be null, since it is turned into
    // a std::string.
    HRESULT queryObject(const char* name, std::shared_ptr<IUnknown>& object) override {
        object.reset();
        HostCore::Call call(*core_, kInterfaceName, "QueryInterface", false);
        if (call.failed())
            return call.hr();
        if (std::string(name) == IMediaHostControl::kInterfaceName)
            object = std::make_shared<ControlObject>(core_);
        else
            object = shared_from_this();
        return S_OK;
    }

  private:
    // Shared by CreatePlaylist and CreateFolder. Both make a non-smart user playlist in the
    // library source with an empty rule; an id of 0 gives E_FAIL.
    HRESULT create(const char* method, const std::string& name, ITUserPlaylistSpecialKind special,
                   std::shared_ptr<IITPlaylist>& playlist) {
        playlist.reset();
        HostCore::Call call(*core_, kInterfaceName, method);
        if (call.failed())
            return call.hr();
        const int32_t id = core_->library().createPlaylist(
            core_->library().model().librarySourceId, name, ITPlaylistKindUser, special, false, "");
        if (id == 0)
            return E_FAIL;
        playlist = makePlaylistObject(core_, *core_->library().playlist(id));
        return S_OK;
    }

    // With the lock held: fixes the encoder and hands the job to the worker.
    HRESULT start(const std::shared_ptr<ConvertOp>& op,
                  std::shared_ptr<IITConvertOperationStatus>& status) {
        // The encoder name is fixed when the job is submitted, so a later put_CurrentEncoder does
        // not change a queued job. The extension is copied from the codec entry with that name; if
        // none matches, the job keeps the extension it already had.
        op->encoder = core_->currentEncoder();
        for (int i = 0; i < core_->codec().encoderCount(); ++i)
            if (core_->codec().encoderName(i) == op->encoder)
                op->extension = core_->codec().encoderExtension(i);
        core_->conversions().submit(op);
        // The status object wraps the same job that was just submitted, so it follows that job's
        // progress.
        status = makeConvertStatus(core_, op);
        return S_OK;
    }

    CorePtr core_;
};

}  // namespace

// Each call makes a new application object; all of them share the given core.
std::shared_ptr<IiTunes> makeAppObject(const CorePtr& core) {
    return std::make_shared<AppObject>(core);
}

}  // namespace mediahost
