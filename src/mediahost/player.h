#pragma once

#include "mediahost/internal.h"

// The host's player: the current track and the playlist it was reached
// through, playing or stopped, its position and the sound device. The
// position follows the sound device while a file plays aloud, else the clock
// (no device, a CD track, a file it cannot play). Every method runs with the
// host's lock held.

#include <cstdint>
#include <functional>
#include <memory>

#include "mediahost/api/itunes.h"
#include "mediahost/library_model.h"
#include "mediahost/sound_output.h"

class Clock;

namespace mediahost {

class Player final : public LibraryWatcher {
  public:
    // `findTrack` answers a track of the library by id (null when there is
    // none); `started` runs each time playing starts.
    using FindTrack = std::function<const TrackRec*(int32_t trackId)>;
    Player(Clock& clock, FindTrack findTrack, std::function<void()> started);

    int32_t trackId() const { return trackId_; }
    int32_t playlistId() const { return playlistId_; }
    // Both notice the end of the track, which stops the player.
    ITPlayerState state();
    int64_t positionMs();

    // Plays `trackId` (reached through `playlistId`) from its start.
    void playTrack(int32_t trackId, int32_t playlistId);
    // Plays on from where the player stands; with no current track, `first`
    // from its start. false when there is neither.
    bool play(const SelectionEntry& first);
    void pause();
    void stop();
    // S_OK, E_FAIL with no current track, E_INVALIDARG for a negative time.
    // A time past the end is the end (and the player stops there).
    HRESULT seek(int32_t seconds);
    void setVolume(int32_t volume);

    // The library changed under the player: the track went (the player
    // stops and forgets it), or the playlist it was reached through went or
    // no longer holds it (it stays current, reached through `library`).
    void trackRemoved(int32_t trackId) override;
    void entryRemoved(int32_t trackId, int32_t playlistId, int32_t library) override;
    void playlistRemoved(int32_t playlistId, int32_t library) override;
    // Stops and lets go of the sound device.
    void close();

  private:
    // No current track, stopped at 0.
    void forget();
    void start();
    void halt();
    bool playAloud();

    Clock& clock_;
    FindTrack findTrack_;
    std::function<void()> started_;
    ITPlayerState state_ = ITPlayerStateStopped;
    int32_t trackId_ = 0;
    int32_t playlistId_ = 0;
    int64_t positionMs_ = 0;  // position when last started or set
    uint64_t startedAtMs_ = 0;
    int32_t volume_ = 100;

    std::unique_ptr<SoundOutput> sound_;
    bool soundOpened_ = false;
    bool audible_ = false;
};

}  // namespace mediahost
