#include "mediahost/host_core.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <sstream>

#include "mediahost/encoder_prefs.h"
#include "mediahost/extra_sources.h"
#include "mediahost/ffmpeg_codec.h"
#include "mediahost/host_paths.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/text_fold.h"

namespace mediahost {
namespace {

// A call that cannot take the host's lock within this time answers busy.
constexpr auto kBusyAfter = std::chrono::milliseconds(2000);

std::string canonicalPath(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return std::string();
    std::string out(resolved);
    std::free(resolved);
    return out;
}

}  // namespace

// ---- Call -----------------------------------------------------------------------

HostCore::Call::Call(HostCore& core, const char* interfaceName, const char* method, bool lock)
    : core_(core) {
    hr_ = hostFaults().check(interfaceName, method);
    if (hr_ != S_OK)
        return;
    if (!core.alive()) {
        hr_ = RPC_E_DISCONNECTED;
        return;
    }
    if (lock)
        acquire();
}

HRESULT HostCore::Call::acquire() {
    if (hr_ != S_OK || lock_.owns_lock())
        return hr_;
    // A host that stays locked answers busy instead of blocking the caller.
    // (Polling try_lock rather than a timed lock: the timed lock's clock
    // wait is invisible to the thread sanitizer.)
    if (!core_.mutex_.try_lock()) {
        const auto deadline = std::chrono::steady_clock::now() + kBusyAfter;
        while (!core_.mutex_.try_lock()) {
            if (std::chrono::steady_clock::now() >= deadline) {
                hr_ = RPC_E_SERVERCALL_RETRYLATER;
                return hr_;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
    lock_ = std::unique_lock<std::mutex>(core_.mutex_, std::adopt_lock);
    if (!core_.alive()) {
        lock_.unlock();
        hr_ = RPC_E_DISCONNECTED;
    }
    return hr_;
}

// ---- Bring-up and shutdown ------------------------------------------------------

HRESULT HostCore::bringUp(const HostOptions& options, std::shared_ptr<HostCore>& out,
                          std::string& error) {
    out.reset();
    const HRESULT injected = hostFaults().checkCreation();
    if (injected != S_OK) {
        error = "The host could not be created (injected failure).";
        return injected;
    }
    std::shared_ptr<HostCore> core(new HostCore(options));
    HRESULT hr = core->checkInstalled(error);
    if (hr == S_OK)
        hr = core->lockDataFolder(error);
    if (hr == S_OK)
        hr = core->openLibrary(error);
    if (hr != S_OK)
        return hr;
    core->start();
    error.clear();
    out = core;
    return S_OK;
}

HostCore::HostCore(const HostOptions& hostOptions)
    : options(hostOptions),
      clock(hostOptions.clock != nullptr ? hostOptions.clock : &systemClock()),
      dataFolder(files::withSlash(hostOptions.dataFolder)),
      mediaFolder(dataFolder + "Media/") {
    player_ = std::make_unique<Player>(
        *clock, [this](int32_t id) -> const TrackRec* { return track(id); },
        [this] { events.postAppEvent(ITEventPlayerPlay); });
    if (options.codec) {
        codec = options.codec;
    } else {
        // The encoders' bit rates are read once, here: a host that runs does
        // not see later edits of the preferences file.
        const EncoderBitRates rates = readEncoderBitRates(options.prefsFolder);
        codec = makeFfmpegCodec(rates.aacKbps, rates.mp3Kbps);
    }
    // The current encoder is the first one the codec offers unless AAC exists.
    bool haveAac = false;
    for (int i = 0; i < codec->encoderCount(); ++i)
        haveAac = haveAac || codec->encoderName(i) == "AAC Encoder";
    if (!haveAac && codec->encoderCount() > 0)
        currentEncoder = codec->encoderName(0);
}

// The host is installed (its settings file exists) and not set as unavailable.
HRESULT HostCore::checkInstalled(std::string& error) const {
    const std::string settings = dataFolder + "host.conf";
    if (!files::isFolder(dataFolder) || !files::isFile(settings)) {
        error = "The media host is not installed (no " + settings + ").";
        return REGDB_E_CLASSNOTREG;
    }
    std::ifstream in(settings);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("available", 0) == 0 && line.find("no") != std::string::npos) {
            error = "The media host is set as unavailable (" + settings + ").";
            return CO_E_SERVER_EXEC_FAILURE;
        }
    }
    return S_OK;
}

// One host at a time on a library: the lock file is held while the host runs.
HRESULT HostCore::lockDataFolder(std::string& error) {
    const std::string lockPath = dataFolder + "library.lock";
    lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lockFd_ < 0 || ::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        if (lockFd_ >= 0)
            ::close(lockFd_);
        lockFd_ = -1;
        error = "The media host is not available: its library " + dataFolder +
                " is in use by another process.";
        return CO_E_SERVER_EXEC_FAILURE;
    }
    return S_OK;
}

// The media folder and the library file; a new library gets its source, the
// library playlist and "Music".
HRESULT HostCore::openLibrary(std::string& error) {
    if (!makeFolders(mediaFolder)) {
        error = "Cannot create the media folder " + mediaFolder + ".";
        return CO_E_SERVER_EXEC_FAILURE;
    }
    if (!store.open(dataFolder + "Library.sqlite", lib, error))
        return CO_E_SERVER_EXEC_FAILURE;
    if (lib.librarySourceId == 0 && !createLibrary()) {
        error = "Cannot write the library file " + store.path() + ": " + store.lastError();
        return CO_E_SERVER_EXEC_FAILURE;
    }
    if (lib.libraryPlaylistId == 0) {
        error = "The library file " + store.path() +
                " is damaged (no library playlist); the host will not start.";
        return CO_E_SERVER_EXEC_FAILURE;
    }
    player_->setVolume(lib.volume);
    return S_OK;
}

bool HostCore::createLibrary() {
    LibraryStore::Transaction change(store);
    SourceRec src;
    src.id = allocateId();
    src.kind = ITSourceKindLibrary;
    src.name = "Library";
    lib.librarySourceId = src.id;
    lib.sources.emplace(src.id, src);
    lib.sourceOrder.push_back(src.id);
    bool ok = store.insertSource(src, 0);
    lib.libraryPlaylistId = createPlaylist(src.id, "Library", ITPlaylistKindLibrary,
                                           ITUserPlaylistSpecialKindNone, false, "");
    lib.musicPlaylistId = createPlaylist(src.id, "Music", ITPlaylistKindUser,
                                         ITUserPlaylistSpecialKindMusic, true, "");
    return ok && lib.libraryPlaylistId != 0 && lib.musicPlaylistId != 0 && change.commit();
}

// The event thread and the conversion worker; from here the host answers.
void HostCore::start() {
    events.start(shared_from_this());
    conversions.start([this](const std::shared_ptr<ConvertOp>& op) { runConversion(op); });
    alive_.store(true);
}

HostCore::~HostCore() {
    conversions.join();
    events.stop(std::chrono::milliseconds(options.quitWaitMs));
    store.close();
    if (lockFd_ >= 0)
        ::close(lockFd_);
}

void HostCore::shutdown() {
    if (quitting_.exchange(true))
        return;
    EventDispatcher::Sinks sinks;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        sinks = events.appSinks();
    }
    if (events.onEventThread()) {
        // Quit from inside a sink: the event thread cannot wait for itself.
        for (const auto& sink : sinks)
            sink->Invoke(ITEventAboutToQuit, {});
    } else {
        auto delivered = std::make_shared<std::promise<void>>();
        std::future<void> done = delivered->get_future();
        events.post(std::move(sinks), ITEventAboutToQuit, {},
                    [delivered] { delivered->set_value(); });
        done.wait_for(std::chrono::milliseconds(options.quitWaitMs));
    }
    conversions.requestStop();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        conversions.stopRunning();
    }
    conversions.join();
    events.stop(std::chrono::milliseconds(options.quitWaitMs));
    {
        std::lock_guard<std::mutex> lock(mutex_);
        alive_.store(false);
        player_->close();
        // Sinks often hold the application object: let go of them.
        events.dropAppSinks();
        store.setMeta("volume", lib.volume);
        store.close();
    }
    if (lockFd_ >= 0) {
        ::close(lockFd_);
        lockFd_ = -1;
    }
}

// ---- Library model --------------------------------------------------------------

int32_t HostCore::allocateId() {
    const int32_t id = lib.nextId++;
    store.setMeta("next_id", lib.nextId);
    return id;
}

TrackRec* HostCore::track(int32_t trackId) {
    const auto it = lib.tracks.find(trackId);
    return it == lib.tracks.end() ? nullptr : &it->second;
}

PlaylistRec* HostCore::playlist(int32_t playlistId) {
    const auto it = lib.playlists.find(playlistId);
    return it == lib.playlists.end() ? nullptr : &it->second;
}

SourceRec* HostCore::source(int32_t sourceId) {
    const auto it = lib.sources.find(sourceId);
    return it == lib.sources.end() ? nullptr : &it->second;
}

bool HostCore::contains(const PlaylistRec& p, const TrackRec& t) const {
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

TrackRec* HostCore::trackIn(int32_t playlistId, int32_t trackId, int32_t dbId) {
    TrackRec* t = track(trackId);
    const PlaylistRec* p = playlist(playlistId);
    if (t == nullptr || p == nullptr || t->dbId != dbId || !contains(*p, *t))
        return nullptr;
    return t;
}

std::vector<int32_t> HostCore::playlistTracks(const PlaylistRec& p) const {
    if (p.kind == ITPlaylistKindLibrary && p.sourceId == lib.librarySourceId)
        return lib.libraryOrder;
    if (p.isFolder())
        return {};
    if (p.special == ITUserPlaylistSpecialKindMusic)
        return lib.libraryOrder;
    if (p.smart) {
        std::vector<int32_t> out;
        for (int32_t id : lib.libraryOrder) {
            const auto it = lib.tracks.find(id);
            if (it != lib.tracks.end() && smartRuleMatches(p.rule, it->second.info))
                out.push_back(id);
        }
        return out;
    }
    return p.tracks;
}

std::vector<int32_t> HostCore::playlistsHolding(const TrackRec& t) const {
    std::vector<int32_t> out;
    const auto src = lib.sources.find(t.sourceId);
    if (src == lib.sources.end())
        return out;
    for (int32_t id : src->second.playlists) {
        const PlaylistRec& p = lib.playlists.at(id);
        if (p.kind == ITPlaylistKindUser && !p.isFolder() && contains(p, t))
            out.push_back(id);
    }
    return out;
}

void HostCore::rebuildSearchIndex() {
    searchText_.clear();
    searchOffsets_.clear();
    searchIds_.clear();
    searchOffsets_.reserve(lib.libraryOrder.size());
    searchIds_.reserve(lib.libraryOrder.size());
    for (int32_t id : lib.libraryOrder) {
        const TrackRec& t = lib.tracks.at(id);
        searchOffsets_.push_back(static_cast<uint32_t>(searchText_.size()));
        searchIds_.push_back(id);
        searchText_ += t.foldedName;
        searchText_.push_back('\0');
    }
    searchDirty_ = false;
}

std::vector<int32_t> HostCore::search(const PlaylistRec& p, const std::string& text,
                                      ITPlaylistSearchField field) {
    const std::string needle = foldCase(text);
    std::vector<int32_t> out;
    const bool indexed = p.kind == ITPlaylistKindLibrary && p.sourceId == lib.librarySourceId &&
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
            const auto it = std::upper_bound(searchOffsets_.begin(), searchOffsets_.end(),
                                             static_cast<uint32_t>(pos));
            const size_t index = static_cast<size_t>(it - searchOffsets_.begin()) - 1;
            out.push_back(searchIds_[index]);
            pos =
                index + 1 < searchOffsets_.size() ? searchOffsets_[index + 1] : searchText_.size();
        }
        return out;
    }
    for (int32_t id : playlistTracks(p)) {
        const TrackRec& t = lib.tracks.at(id);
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

int32_t HostCore::addTrack(int32_t sourceId, const TrackInfo& info,
                           const std::vector<ArtworkRec>& artwork) {
    TrackRec t;
    t.id = allocateId();
    t.dbId = allocateId();
    t.sourceId = sourceId;
    t.info = info;
    t.foldedName = foldCase(info.name);
    for (const ArtworkRec& a : artwork) {
        t.artwork.push_back(a);
        t.artwork.back().id = allocateId();
    }
    LibraryStore::Transaction change(store);
    if (!change.begun())
        return 0;
    bool ok = store.insertTrack(t);
    for (size_t i = 0; ok && i < t.artwork.size(); ++i)
        ok = store.insertArtwork(t.id, static_cast<int>(i), t.artwork[i]);
    const int32_t id = t.id;
    if (sourceId == lib.librarySourceId) {
        lib.tracks.emplace(id, std::move(t));
        lib.libraryOrder.push_back(id);
        const TrackInfo& stored = lib.tracks.at(id).info;
        if (!stored.location.empty() && stored.kind != ITTrackKindURL)
            lib.byLocation.emplace(stored.location, id);
        markSearchDirty();
    } else {
        // An extra source keeps its tracks in its one playlist.
        lib.tracks.emplace(id, std::move(t));
        SourceRec* src = source(sourceId);
        ok = ok && src != nullptr && !src->playlists.empty() &&
             addToPlaylist(lib.playlists.at(src->playlists.front()), id);
    }
    if (!ok || !change.commit()) {
        forgetTrack(id);
        return 0;
    }
    return id;
}

void HostCore::forgetTrack(int32_t trackId) {
    const TrackRec* t = track(trackId);
    if (t == nullptr)
        return;
    for (auto& entry : lib.playlists) {
        PlaylistRec& p = entry.second;
        const auto it = std::find(p.tracks.begin(), p.tracks.end(), trackId);
        if (it != p.tracks.end()) {
            p.positions.erase(p.positions.begin() + (it - p.tracks.begin()));
            p.tracks.erase(it);
        }
    }
    const auto order = std::find(lib.libraryOrder.begin(), lib.libraryOrder.end(), trackId);
    if (order != lib.libraryOrder.end())
        lib.libraryOrder.erase(order);
    const auto loc = lib.byLocation.find(t->info.location);
    if (loc != lib.byLocation.end() && loc->second == trackId)
        lib.byLocation.erase(loc);
    std::erase_if(lib.selection, [&](const SelectionEntry& e) { return e.trackId == trackId; });
    player_->trackRemoved(trackId);
    lib.tracks.erase(trackId);
    markSearchDirty();
}

HostCore::ImportProbe HostCore::probeImport(const std::string& path) const {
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
    std::string why;
    if (!readImportedSong(*codec, out.canonical, out.song, why)) {
        out.reason = "not audio (" + why + ")";
        return out;
    }
    out.ok = true;
    return out;
}

HRESULT HostCore::addImported(const ImportProbe& probe, int32_t& trackId, std::string& reason) {
    trackId = 0;
    if (!probe.canonical.empty()) {
        const auto existing = lib.byLocation.find(probe.canonical);
        if (existing != lib.byLocation.end()) {
            trackId = existing->second;
            reason = "already in the library";
            return S_FALSE;
        }
    }
    if (!probe.ok) {
        reason = probe.reason;
        return E_FAIL;
    }
    trackId = addTrack(lib.librarySourceId, probe.song.info, probe.song.artwork);
    if (trackId == 0) {
        reason = "cannot write the library: " + store.lastError();
        return E_FAIL;
    }
    return S_OK;
}

bool HostCore::setTrackText(TrackRec& t, const TextField& field, const std::string& value) {
    if (!t.loose && !store.updateTrackText(t.id, field.column, value))
        return false;
    if (field.member == &TrackInfo::name) {
        t.foldedName = foldCase(value);
        markSearchDirty();
    }
    t.info.*field.member = value;
    return true;
}

bool HostCore::setTrackInt(TrackRec& t, const char* column, int32_t TrackInfo::*member,
                           int32_t value) {
    if (!t.loose && !store.updateTrackInt(t.id, column, value))
        return false;
    t.info.*member = value;
    return true;
}

bool HostCore::setTrackCompilation(TrackRec& t, bool value) {
    if (!t.loose && !store.updateTrackInt(t.id, "compilation", value ? 1 : 0))
        return false;
    t.info.compilation = value;
    return true;
}

bool HostCore::removeTrack(int32_t trackId) {
    TrackRec* t = track(trackId);
    if (t == nullptr)
        return false;
    if (!t->loose && !store.deleteTrack(trackId))
        return false;
    forgetTrack(trackId);
    return true;
}

bool HostCore::removeFromPlaylist(PlaylistRec& p, int32_t trackId) {
    const auto it = std::find(p.tracks.begin(), p.tracks.end(), trackId);
    if (it == p.tracks.end())
        return false;
    if (!store.deletePlaylistTrack(p.id, trackId))
        return false;
    const auto index = it - p.tracks.begin();
    p.tracks.erase(it);
    p.positions.erase(p.positions.begin() + index);
    const size_t before = lib.selection.size();
    std::erase_if(lib.selection, [&](const SelectionEntry& e) {
        return e.trackId == trackId && e.playlistId == p.id;
    });
    if (lib.selection.size() != before)
        store.replaceSelection(lib.selection);
    player_->entryRemoved(trackId, p.id, lib.libraryPlaylistId);
    return true;
}

bool HostCore::addToPlaylist(PlaylistRec& p, int32_t trackId) {
    if (std::find(p.tracks.begin(), p.tracks.end(), trackId) != p.tracks.end())
        return true;
    const int64_t position = p.nextPosition;
    if (!store.insertPlaylistTrack(p.id, position, trackId))
        return false;
    p.nextPosition = position + 1;
    p.tracks.push_back(trackId);
    p.positions.push_back(position);
    return true;
}

int32_t HostCore::createPlaylist(int32_t sourceId, const std::string& name, ITPlaylistKind kind,
                                 ITUserPlaylistSpecialKind special, bool smart,
                                 const std::string& rule) {
    SourceRec* src = source(sourceId);
    if (src == nullptr)
        return 0;
    PlaylistRec p;
    p.id = allocateId();
    p.sourceId = sourceId;
    p.name = name;
    p.kind = kind;
    p.special = special;
    p.smart = smart;
    p.rule = rule;
    if (!store.insertPlaylist(p, static_cast<int>(src->playlists.size())))
        return 0;
    src->playlists.push_back(p.id);
    const int32_t id = p.id;
    lib.playlists.emplace(id, std::move(p));
    return id;
}

bool HostCore::deletePlaylist(int32_t playlistId) {
    PlaylistRec* p = playlist(playlistId);
    if (p == nullptr)
        return false;
    std::vector<int32_t> children;
    for (const auto& entry : lib.playlists)
        if (entry.second.parentId == playlistId)
            children.push_back(entry.first);
    for (int32_t child : children)
        if (!deletePlaylist(child))
            return false;
    if (!store.deletePlaylist(playlistId))
        return false;
    SourceRec* src = source(p->sourceId);
    if (src != nullptr)
        std::erase(src->playlists, playlistId);
    const size_t before = lib.selection.size();
    std::erase_if(lib.selection,
                  [&](const SelectionEntry& e) { return e.playlistId == playlistId; });
    if (lib.selection.size() != before)
        store.replaceSelection(lib.selection);
    player_->playlistRemoved(playlistId, lib.libraryPlaylistId);
    lib.playlists.erase(playlistId);
    return true;
}

bool HostCore::setParent(PlaylistRec& p, int32_t parentId) {
    const int32_t old = p.parentId;
    p.parentId = parentId;
    if (!store.updatePlaylist(p)) {
        p.parentId = old;
        return false;
    }
    return true;
}

bool HostCore::setSelection(std::vector<SelectionEntry> selection) {
    if (!store.replaceSelection(selection))
        return false;
    lib.selection = std::move(selection);
    return true;
}

int32_t HostCore::attachSource(ITSourceKind kind, const std::string& name) {
    LibraryStore::Transaction change(store);
    if (!change.begun())
        return 0;
    SourceRec src;
    src.id = allocateId();
    src.kind = kind;
    src.name = name;
    if (!store.insertSource(src, static_cast<int>(lib.sourceOrder.size())))
        return 0;
    lib.sources.emplace(src.id, src);
    lib.sourceOrder.push_back(src.id);
    const int32_t playlistId = createPlaylist(
        src.id, name, kind == ITSourceKindAudioCD ? ITPlaylistKindCD : ITPlaylistKindDevice,
        ITUserPlaylistSpecialKindNone, false, "");
    if (playlistId == 0 || !change.commit()) {
        lib.sources.erase(src.id);
        lib.sourceOrder.pop_back();
        return 0;
    }
    return src.id;
}

bool HostCore::detachSource(int32_t sourceId) {
    SourceRec* src = source(sourceId);
    if (src == nullptr || sourceId == lib.librarySourceId)
        return false;
    if (src->kind == ITSourceKindAudioCD)
        forgetDiscFolder(sourceId);
    std::vector<int32_t> tracks;
    for (const auto& entry : lib.tracks)
        if (entry.second.sourceId == sourceId)
            tracks.push_back(entry.first);
    for (int32_t id : tracks)
        removeTrack(id);
    for (int32_t id : std::vector<int32_t>(src->playlists))
        deletePlaylist(id);
    if (!store.deleteSource(sourceId))
        return false;
    std::erase(lib.sourceOrder, sourceId);
    lib.sources.erase(sourceId);
    return true;
}

// ---- Events ---------------------------------------------------------------------

void HostCore::postConversionEvent(const std::shared_ptr<ConvertOp>& op, int32_t dispid,
                                   EventArgs args) {
    EventDispatcher::Sinks sinks;
    {
        std::lock_guard<std::mutex> lock(op->mutex);
        for (const auto& entry : op->sinks)
            sinks.push_back(entry.second);
    }
    if (!sinks.empty())
        events.post(std::move(sinks), dispid, std::move(args));
}

// ---- Conversion -----------------------------------------------------------------

void HostCore::runConversion(const std::shared_ptr<ConvertOp>& op) {
    const auto stopped = [&] { return conversions.stopped(*op); };
    // A held conversion waits here, as a conversion that never finishes.
    while (hostFaults().conversionsHeld() && !stopped())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));

    const TrackInfo& src = op->sourceInfo;
    std::string output;
    std::string why;
    bool ok = false;
    if (hostFaults().takeConversionFailure()) {
        why = "injected failure";
    } else if (!stopped()) {
        const std::string folder = mediaFolder + safeFileName(src.artist, "Unknown Artist") + "/" +
                                   safeFileName(src.album, "Unknown Album") + "/";
        const std::string stem =
            safeFileName(src.name.empty() ? files::stem(op->input) : src.name, "Untitled");
        if (makeFolders(folder))
            output = reserveUniqueFile(folder, stem, op->extension);
        if (output.empty())
            why = "cannot create a file in " + folder;
        else
            ok = convertInto(op, output, why);
    }
    // The new file is read back as an import would read it: what the
    // encoder made, with the details it wrote.
    ImportedSong made;
    if (ok && !readImportedSong(*codec, output, made, why))
        ok = false;
    if (!ok && !output.empty())
        std::remove(output.c_str());

    {
        std::unique_lock<std::mutex> lock(mutex_);
        int32_t newTrack = 0;
        if (ok && alive_.load()) {
            TrackInfo info = made.info;
            std::vector<ArtworkRec> artwork = std::move(made.artwork);
            if (op->fromTrack) {
                // A player's new version keeps every detail of the song.
                info = src;
                artwork = op->sourceArtwork;
                info.kind = ITTrackKindFile;
                info.durationMs = made.info.durationMs;
                info.bitRate = made.info.bitRate;
                info.sampleRate = made.info.sampleRate;
                info.channels = made.info.channels;
                info.size = made.info.size;
            }
            info.location = canonicalPath(output);
            newTrack = addTrack(lib.librarySourceId, info, artwork);
            if (newTrack == 0) {
                why = "cannot write the library: " + store.lastError();
                std::remove(output.c_str());
            }
        } else if (ok) {
            std::remove(output.c_str());  // the host quit meanwhile
        }
        conversions.finished(op, newTrack != 0 ? std::string() : why.empty() ? "stopped" : why);
        std::lock_guard<std::mutex> opLock(op->mutex);
        if (newTrack != 0)
            op->resultTracks.push_back(newTrack);
        op->inProgress = false;
    }
    postConversionEvent(op, ITConvertOperationComplete, {});
    // Nothing more comes from this conversion; a sink that holds its status
    // object would otherwise keep both alive.
    std::lock_guard<std::mutex> lock(op->mutex);
    op->sinks.clear();
}

bool HostCore::convertInto(const std::shared_ptr<ConvertOp>& op, const std::string& output,
                           std::string& why) {
    const std::string name = op->sourceInfo.name;
    const MediaCodec::Progress progress = [&](int32_t done, int32_t maximum) {
        {
            std::lock_guard<std::mutex> lock(op->mutex);
            op->progress = done;
            op->maxProgress = maximum;
        }
        postConversionEvent(op, ITConvertOperationStatusChanged, {name, done, maximum});
        return !conversions.stopped(*op);
    };
    const EncodeDetails details = op->fromTrack ? encodeDetailsOf(op->sourceInfo) : EncodeDetails{};
    if (op->fromTrack && op->sourceInfo.kind == ITTrackKindCD)
        return ripInto(op, output, details, progress, why);
    return codec->convertWithDetails(op->input, output, op->encoder, details, progress, why);
}

bool HostCore::ripInto(const std::shared_ptr<ConvertOp>& op, const std::string& output,
                       const EncodeDetails& details, const MediaCodec::Progress& progress,
                       std::string& why) {
    std::string disc;
    int number = 0;
    if (!readDiscStub(op->input, disc, number)) {
        why = "the disc is no longer inserted: " + op->input;
        return false;
    }
    if (op->encoder == "WAV Encoder")
        return cdRipTrack(disc, number, output, progress, why);
    // Other encoders take the ripped audio from a WAV file beside the output.
    const std::string ripped = output + ".rip.wav";
    bool ok = cdRipTrack(disc, number, ripped, progress, why) &&
              codec->convertWithDetails(ripped, output, op->encoder, details, progress, why);
    std::remove(ripped.c_str());
    return ok;
}

// ---- Player ---------------------------------------------------------------------

HRESULT HostCore::playFile(const std::string& path) {
    const std::string canonical = canonicalPath(path);
    if (canonical.empty())
        return E_INVALIDARG;
    int32_t trackId = 0;
    const auto known = lib.byLocation.find(canonical);
    if (known != lib.byLocation.end()) {
        trackId = known->second;
    } else {
        MediaProbe probe;
        std::string why;
        if (!codec->probe(canonical, probe, why))
            return E_FAIL;
        // A file from outside the library plays as a track of its own
        // that is never stored.
        TrackRec loose;
        loose.id = allocateId();
        loose.dbId = allocateId();
        loose.sourceId = lib.librarySourceId;
        loose.loose = true;
        loose.info.location = canonical;
        loose.info.name = probe.name.empty() ? files::stem(canonical) : probe.name;
        loose.info.durationMs = probe.durationMs;
        loose.info.bitRate = probe.bitRate;
        loose.info.sampleRate = probe.sampleRate;
        loose.info.channels = probe.channels;
        loose.info.size = probe.size;
        trackId = loose.id;
        lib.tracks.emplace(trackId, std::move(loose));
    }
    // The loose track played before goes away.
    const TrackRec* previous = track(player_->trackId());
    if (previous != nullptr && previous->loose && previous->id != trackId)
        lib.tracks.erase(previous->id);
    player_->playTrack(trackId, lib.libraryPlaylistId);
    return S_OK;
}

HRESULT HostCore::play() {
    SelectionEntry first;
    if (!lib.selection.empty())
        first = lib.selection.front();
    else if (!lib.libraryOrder.empty())
        first = {lib.libraryPlaylistId, lib.libraryOrder.front()};
    return player_->play(first) ? S_OK : S_FALSE;
}

void HostCore::setVolume(int32_t volume) {
    lib.volume = volume;
    player_->setVolume(volume);
    store.setMeta("volume", volume);
}

// ---- Helpers --------------------------------------------------------------------

std::string timeText(int32_t durationMs) {
    const int32_t total = durationMs / 1000;
    char text[32];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%d:%02d:%02d", total / 3600, total / 60 % 60, total % 60);
    else
        std::snprintf(text, sizeof text, "%d:%02d", total / 60, total % 60);
    return text;
}

namespace {

struct Rule {
    std::string field;
    bool contains = false;
    std::string value;  // folded
};

bool parseRule(const std::string& rule, Rule& out) {
    const size_t space = rule.find(' ');
    if (space == std::string::npos)
        return false;
    out.field = foldCase(rule.substr(0, space));
    const std::string rest = rule.substr(space + 1);
    if (rest.rfind("is ", 0) == 0) {
        out.contains = false;
        out.value = foldCase(rest.substr(3));
    } else if (rest.rfind("contains ", 0) == 0) {
        out.contains = true;
        out.value = foldCase(rest.substr(9));
    } else {
        return false;
    }
    static const char* fields[] = {"name",  "artist",   "album",   "albumartist", "composer",
                                   "genre", "grouping", "comment", "year"};
    return std::find_if(std::begin(fields), std::end(fields),
                        [&](const char* f) { return out.field == f; }) != std::end(fields);
}

std::string ruleField(const Rule& r, const TrackInfo& info) {
    if (r.field == "name")
        return info.name;
    if (r.field == "artist")
        return info.artist;
    if (r.field == "album")
        return info.album;
    if (r.field == "albumartist")
        return info.albumArtist;
    if (r.field == "composer")
        return info.composer;
    if (r.field == "genre")
        return info.genre;
    if (r.field == "grouping")
        return info.grouping;
    if (r.field == "comment")
        return info.comment;
    return std::to_string(info.year);
}

}  // namespace

bool smartRuleValid(const std::string& rule) {
    Rule r;
    return parseRule(rule, r);
}

bool smartRuleMatches(const std::string& rule, const TrackInfo& info) {
    if (rule.empty())
        return true;
    Rule r;
    if (!parseRule(rule, r))
        return false;
    const std::string value = foldCase(ruleField(r, info));
    return r.contains ? value.find(r.value) != std::string::npos : value == r.value;
}

std::vector<EntryIds> entriesOf(HostCore& core, const PlaylistRec& p,
                                const std::vector<int32_t>& trackIds) {
    std::vector<EntryIds> out;
    out.reserve(trackIds.size());
    for (int32_t id : trackIds) {
        const TrackRec* t = core.track(id);
        if (t != nullptr)
            out.push_back({p.sourceId, p.id, id, t->dbId});
    }
    return out;
}

}  // namespace mediahost
