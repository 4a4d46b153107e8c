#pragma once

#include "mediahost/internal.h"

// The host's inside: its one lock, which every interface call takes
// (HostCore::Call), and its parts, each with a job and state of its own: the
// library (model and file), the player, the events and the conversions.
// Bringing the host up and ending it run their steps in order. The interface
// objects (objects.cpp, app_object.cpp) are thin handles that name a part of
// the library by its ids and call the parts' methods.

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
#include "mediahost/conversion_queue.h"
#include "mediahost/details_queue.h"
#include "mediahost/event_dispatcher.h"
#include "mediahost/library_model.h"
#include "mediahost/media_library.h"
#include "mediahost/player.h"
#include "mediahost/smart_rule.h"
#include "mediahost/track_import.h"

class Clock;

namespace mediahost {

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
    MediaLibrary& library() { return *library_; }
    EventDispatcher& events() { return events_; }
    ConversionQueue& conversions() { return conversions_; }
    MediaCodec& codec() { return *codec_; }
    const std::shared_ptr<MediaCodec>& sharedCodec() const { return codec_; }
    const std::string& currentEncoder() const { return currentEncoder_; }
    void setCurrentEncoder(const std::string& name) { currentEncoder_ = name; }

    void postConversionEvent(const std::shared_ptr<ConvertOp>& op, int32_t dispid, EventArgs args);

    Player& player() { return *player_; }
    // Plays a file: its library track, or a track of its own that is never
    // stored (and goes when another one plays). E_INVALIDARG for no such
    // file, E_FAIL for a file the codec cannot read.
    HRESULT playFile(const std::string& path);
    // Plays on; with no current track the first selected one, else the
    // library's first. S_FALSE when there is nothing to play.
    HRESULT play();
    // The player's volume (0..100), kept in the library.
    void setVolume(int32_t volume);

    // A track's details changed: they go into its file once the changes
    // stop (details_queue.h). flushDetails writes them now when pending, for
    // a caller about to use the file.
    void detailsChanged(int32_t trackId) { details_.changed(trackId); }
    void flushDetails(int32_t trackId) { details_.flush(trackId); }

    const std::string& dataFolder() const { return dataFolder_; }
    const std::string& mediaFolder() const { return mediaFolder_; }

  private:
    explicit HostCore(const HostOptions& options);
    // The steps of bringing a host up, in this order.
    HRESULT checkInstalled(std::string& error) const;
    HRESULT lockDataFolder(std::string& error);
    HRESULT openLibrary(std::string& error);
    void traceRepair(const std::string& note) const;
    void start();

    void runConversion(const std::shared_ptr<ConvertOp>& op);
    // Rips a CD track (its location is the disc's track file) with the
    // codec's encoder.
    bool ripInto(const std::shared_ptr<ConvertOp>& op, const std::string& output,
                 const EncodeDetails& details, const MediaCodec::Progress& progress,
                 std::string& why);
    bool convertInto(const std::shared_ptr<ConvertOp>& op, const std::string& output,
                     std::string& why);
    // Writes the track's details into its file; a file that cannot take
    // them keeps the library's change, and the reason goes to the host's log.
    void writeDetails(int32_t trackId);
    void logLine(const std::string& line);

    HostOptions options_;
    Clock* clock_ = nullptr;
    std::string dataFolder_;
    std::string mediaFolder_;
    std::shared_ptr<MediaCodec> codec_;
    std::string currentEncoder_ = "AAC Encoder";
    EventDispatcher events_;
    ConversionQueue conversions_;
    std::unique_ptr<Player> player_;
    std::unique_ptr<MediaLibrary> library_;

    std::mutex mutex_;
    DetailsQueue details_{mutex_, std::chrono::milliseconds(250)};
    std::atomic<bool> alive_{false};
    std::atomic<bool> quitting_{false};
    int lockFd_ = -1;

    friend class Call;
};

// Handles made by objects.cpp and app_object.cpp.
std::shared_ptr<IITPlaylist> makePlaylistObject(const std::shared_ptr<HostCore>& core,
                                                const PlaylistRec& playlist);
std::shared_ptr<IITSource> makeSourceObject(const std::shared_ptr<HostCore>& core,
                                            int32_t sourceId);
// Track objects and collections name each entry by its four ids, fixed when
// the collection is handed out.
std::shared_ptr<IITTrack> makeTrackObject(const std::shared_ptr<HostCore>& core,
                                          const ITObjectIDs& ids);
std::shared_ptr<IITTrackCollection> makeTrackCollection(const std::shared_ptr<HostCore>& core,
                                                        std::vector<ITObjectIDs> entries);
// The entries of a collection made by makeTrackCollection; null for another.
const std::vector<ITObjectIDs>* trackCollectionEntries(IITTrackCollection& collection);
// Entries of `trackIds` reached through playlist `p`.
std::vector<ITObjectIDs> entriesOf(HostCore& core, const PlaylistRec& p,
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

}  // namespace mediahost
