#pragma once

#include "mediahost/internal.h"

// The host's inside: the library under one lock, the store that keeps it,
// the event thread, the conversion worker and the player. The interface
// objects (objects.cpp, app_object.cpp) are thin handles that name a part of
// the library by its ids and call in here.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mediahost/api/host.h"
#include "mediahost/api/itunes.h"
#include "mediahost/audio_cd.h"
#include "mediahost/codec.h"
#include "mediahost/library_model.h"
#include "mediahost/library_store.h"
#include "mediahost/sound_output.h"
#include "mediahost/track_import.h"

class Clock;

namespace mediahost {

// Delivers events from the host's own thread, one Invoke per sink and event,
// in the order they were posted, never under the host's lock.
class EventThread {
  public:
    using Sinks = std::vector<std::shared_ptr<IEventSink>>;
    // `keepAlive` is held by the thread until it ends.
    void start(std::shared_ptr<void> keepAlive);
    // Delivers what is queued, then ends the thread; detaches it when called
    // from the event thread itself or when it is not done within `patience`.
    void stop(std::chrono::milliseconds patience);
    // `delivered` (may be null) runs on the event thread after the sinks.
    void post(Sinks sinks, int32_t dispid, EventArgs args,
              std::function<void()> delivered = nullptr);
    bool onEventThread() const;

  private:
    struct Event {
        Sinks sinks;
        int32_t dispid;
        EventArgs args;
        std::function<void()> delivered;
    };
    void run();
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Event> queue_;
    bool stopping_ = false;
    std::thread thread_;
    std::atomic<std::thread::id> threadId_{};
    std::atomic<bool> finished_{false};
};

// One conversion: what IITConvertOperationStatus shows. Guarded by its own
// mutex, so that polling it never waits for the host's lock.
struct ConvertOp {
    std::mutex mutex;
    bool inProgress = true;
    std::vector<int32_t> resultTracks;  // library track ids
    std::string trackName;
    int32_t progress = 0;
    int32_t maxProgress = 0;
    std::map<uint32_t, std::shared_ptr<IEventSink>> sinks;
    uint32_t nextCookie = 1;
    std::atomic<bool> stopRequested{false};
    // The job, fixed when it starts.
    std::string input;
    bool fromTrack = false;
    TrackInfo sourceInfo;
    std::string encoder;
    std::string extension;
    std::vector<ArtworkRec> sourceArtwork;  // copied to the new track
};

struct PlayerState {
    ITPlayerState state = ITPlayerStateStopped;
    int32_t trackId = 0;
    int32_t playlistId = 0;
    int64_t positionMs = 0;  // position when last started or set
    uint64_t startedAtMs = 0;
};

class HostCore : public std::enable_shared_from_this<HostCore> {
  public:
    // Brings a host up on the folders of `options` (already resolved).
    static HRESULT bringUp(const HostOptions& options, std::shared_ptr<HostCore>& core,
                           std::string& error);
    ~HostCore();

    // The entry of every interface method: counts the call and answers the
    // fault hook, a host that has quit, or a host too busy to take its lock.
    class Call {
      public:
        Call(HostCore& core, const char* interfaceName, const char* method, bool lock = true);
        // Takes the lock later, for a call that first does slow work outside
        // it: S_OK, busy, or the host has quit.
        HRESULT acquire();
        HRESULT hr() const { return hr_; }
        bool failed() const { return hr_ != S_OK; }
        void unlock() {
            if (lock_.owns_lock())
                lock_.unlock();
        }

      private:
        HostCore& core_;
        HRESULT hr_ = S_OK;
        std::unique_lock<std::mutex> lock_;
    };

    bool alive() const { return alive_.load(); }
    // Ends the host: "about to quit" to every sink (waiting for them), stops
    // the worker and the event thread, closes the library, frees the folder.
    void shutdown();

    // ---- Everything below runs with the lock held (inside a Call). ----
    Library lib;
    LibraryStore store;
    EventThread events;
    HostOptions options;
    std::shared_ptr<MediaCodec> codec;
    Clock* clock = nullptr;
    std::string currentEncoder = "AAC Encoder";
    std::map<uint32_t, std::shared_ptr<IEventSink>> appSinks;
    uint32_t nextCookie = 1;
    PlayerState player;
    std::shared_ptr<ConvertOp> runningConversion;
    // Why the last conversion made no track (empty when it made one).
    std::string lastConversionError;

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

    // Conversion: starts `op` on the worker (the caller checked that none runs).
    void startConversion(const std::shared_ptr<ConvertOp>& op);
    void postConversionEvent(const std::shared_ptr<ConvertOp>& op, int32_t dispid, EventArgs args);
    void postAppEvent(int32_t dispid);

    // Player. The position follows the sound device while a file plays
    // aloud, else the clock (no device, a CD track, a file it cannot play).
    int64_t playerPositionMs();  // also stops the player at the end of the track
    void playerStart();
    // Pausing or stopping: the state is set by the caller, which keeps the
    // position.
    void playerHalt();
    void playerSeek(int64_t positionMs);
    void playerSetVolume(int32_t volume);

    std::string dataFolder;
    std::string mediaFolder;

  private:
    HostCore() = default;
    void workerLoop();
    void runConversion(const std::shared_ptr<ConvertOp>& op);
    void markSearchDirty() { searchDirty_ = true; }
    void forgetDiscFolder(int32_t sourceId);
    // Rips a CD track (its location is the disc's track file) with the
    // codec's encoder.
    bool ripInto(const std::shared_ptr<ConvertOp>& op, const std::string& output,
                 const EncodeDetails& details, const MediaCodec::Progress& progress,
                 std::string& why);
    // Takes the track out of the library in memory only.
    void forgetTrack(int32_t trackId);
    bool conversionStopped(const ConvertOp& op);
    bool convertInto(const std::shared_ptr<ConvertOp>& op, const std::string& output,
                     std::string& why);
    void rebuildSearchIndex();

    bool playAloud();

    std::unique_ptr<SoundOutput> sound_;
    bool soundOpened_ = false;
    bool audible_ = false;

    std::mutex mutex_;
    std::atomic<bool> alive_{false};
    std::atomic<bool> quitting_{false};
    int lockFd_ = -1;

    std::thread worker_;
    std::mutex workerMutex_;
    std::condition_variable workerWake_;
    std::deque<std::shared_ptr<ConvertOp>> workerQueue_;
    bool workerStop_ = false;

    bool searchDirty_ = true;
    std::string searchText_;
    std::vector<uint32_t> searchOffsets_;
    std::vector<int32_t> searchIds_;

    friend class Call;
};

// Handles made by objects.cpp and app_object.cpp.
std::shared_ptr<IITPlaylist> makePlaylistObject(const std::shared_ptr<HostCore>& core,
                                                const PlaylistRec& playlist);
std::shared_ptr<IITSource> makeSourceObject(const std::shared_ptr<HostCore>& core,
                                            int32_t sourceId);
// The four ids of a track entry, fixed when a collection is handed out.
struct EntryIds {
    int32_t sourceId, playlistId, trackId, dbId;
};
std::shared_ptr<IITTrack> makeTrackObject(const std::shared_ptr<HostCore>& core,
                                          const EntryIds& ids);
std::shared_ptr<IITTrackCollection> makeTrackCollection(const std::shared_ptr<HostCore>& core,
                                                        std::vector<EntryIds> entries);
// The entries of a collection made by makeTrackCollection; null for another.
const std::vector<EntryIds>* trackCollectionEntries(IITTrackCollection& collection);
// Entries of `trackIds` reached through playlist `p`.
std::vector<EntryIds> entriesOf(HostCore& core, const PlaylistRec& p,
                                const std::vector<int32_t>& trackIds);
std::shared_ptr<IITPlaylistCollection> makePlaylistCollection(const std::shared_ptr<HostCore>& core,
                                                              std::vector<int32_t> playlistIds);
std::shared_ptr<IITEncoder> makeEncoderObject(const std::shared_ptr<HostCore>& core,
                                              const std::string& name);
std::shared_ptr<IITArtwork> makeArtworkObject(const std::shared_ptr<HostCore>& core,
                                              int32_t trackId, int32_t artworkId);
std::shared_ptr<IITConvertOperationStatus> makeConvertStatus(const std::shared_ptr<HostCore>& core,
                                                             const std::shared_ptr<ConvertOp>& op);
std::shared_ptr<IiTunes> makeAppObject(const std::shared_ptr<HostCore>& core);
// The track's "m:ss" text.
std::string timeText(int32_t durationMs);
// Smart rule: parses "FIELD is VALUE" / "FIELD contains VALUE".
bool smartRuleValid(const std::string& rule);
bool smartRuleMatches(const std::string& rule, const TrackInfo& info);

}  // namespace mediahost
