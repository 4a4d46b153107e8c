/*
 * Keeps one current track, the playlist it came through, a playing or stopped state and a
 * position, and drives the sound device through playAloud(). While playing, the position comes
 * live from the device, or, when nothing is heard, from positionMs_ plus the clock time since
 * startedAtMs_. positionMs() is also where the end of a track is noticed and the player stopped,
 * so state(), play() and pause() call it first. start() and seek() while playing restart the
 * device from positionMs_, so that field must hold the wanted position before either runs.
 */
#include "mediahost/player.h"

#include <string>
#include <utility>

#include "platform/clock.h"

namespace mediahost {

Player::Player(Clock& clock, FindTrack findTrack, std::function<void()> started)
    : clock_(clock), findTrack_(std::move(findTrack)), started_(std::move(started)) {}

ITPlayerState Player::state() {
    positionMs();
    return state_;
}

int64_t Player::positionMs() {
    if (state_ != ITPlayerStatePlaying)
        return positionMs_;
    const TrackRec* t = findTrack_(trackId_);
    const int64_t duration = t != nullptr ? t->info.durationMs : 0;
    const bool ended = audible_ ? sound_->finished() : false;
    const int64_t position =
        audible_ ? sound_->positionMs()
                 : positionMs_ + static_cast<int64_t>(clock_.nowMs() - startedAtMs_);
    // The clock can end only a track whose duration is known. With 0 (unknown, or the track gone)
    // it plays on until stopped.
    if (ended || (!audible_ && duration > 0 && position >= duration)) {
        halt();
        state_ = ITPlayerStateStopped;
        positionMs_ = 0;
        return 0;
    }
    return position;
}

void Player::playTrack(int32_t trackId, int32_t playlistId) {
    forget();
    trackId_ = trackId;
    playlistId_ = playlistId;
    start();
}

bool Player::play(const SelectionEntry& first) {
    positionMs();
    if (state_ == ITPlayerStatePlaying)
        return true;
    // Resumes the current track from positionMs_ if the library still has it. Otherwise it falls
    // back to `first`, where trackId 0 means there is nothing to play.
    if (findTrack_(trackId_) == nullptr) {
        forget();
        if (first.trackId == 0)
            return false;
        trackId_ = first.trackId;
        playlistId_ = first.playlistId;
    }
    start();
    return true;
}

void Player::pause() {
    const int64_t position = positionMs();
    // The position is read before halt() clears audible_, because the device's position is lost
    // after that.
    halt();
    positionMs_ = position;
    state_ = ITPlayerStateStopped;
}

void Player::stop() {
    halt();
    state_ = ITPlayerStateStopped;
    positionMs_ = 0;
}

HRESULT Player::seek(int32_t seconds) {
    const TrackRec* t = findTrack_(trackId_);
    if (t == nullptr)
        return E_FAIL;
    if (seconds < 0)
        return E_INVALIDARG;
    int64_t ms = int64_t{seconds} * 1000;
    if (t->info.durationMs > 0 && ms > t->info.durationMs)
        ms = t->info.durationMs;
    positionMs_ = ms;
    // Rebases the clock so that a clock-timed position counts on from `ms`. With a duration of
    // 180000, seconds 200 clamps to 180000, and if the player is playing on the clock, the call
    // below stops it.
    startedAtMs_ = clock_.nowMs();
    if (state_ == ITPlayerStatePlaying)
        audible_ = playAloud();
    positionMs();  // at the very end: stops
    return S_OK;
}

void Player::setVolume(int32_t volume) {
    volume_ = volume;
    if (sound_)
        sound_->setVolume(volume);
}

void Player::trackRemoved(int32_t trackId) {
    if (trackId_ != trackId)
        return;
    halt();
    forget();
}

void Player::entryRemoved(int32_t trackId, int32_t playlistId, int32_t library) {
    if (trackId_ == trackId && playlistId_ == playlistId)
        playlistId_ = library;
}

void Player::playlistRemoved(int32_t playlistId, int32_t library) {
    if (playlistId_ == playlistId)
        playlistId_ = library;
}

void Player::close() {
    halt();
    sound_.reset();
}

void Player::forget() {
    state_ = ITPlayerStateStopped;
    trackId_ = playlistId_ = 0;
    positionMs_ = 0;
    startedAtMs_ = 0;
}

void Player::start() {
    startedAtMs_ = clock_.nowMs();
    state_ = ITPlayerStatePlaying;
    audible_ = playAloud();
    started_();
}

// Pausing or stopping: the caller sets the state and keeps the position.
void Player::halt() {
    if (sound_)
        sound_->stop();
    audible_ = false;
}

// Starts the current file on the sound device from the player's position;
// false (and the clock keeps the time) when it cannot be heard.
bool Player::playAloud() {
    const TrackRec* t = findTrack_(trackId_);
    if (t == nullptr || t->info.kind != ITTrackKindFile) {
        halt();
        return false;
    }
    // Only the first call tries to open the device. If that fails, sound_ stays null and every
    // later call answers false, so the clock keeps the time.
    if (!soundOpened_) {
        soundOpened_ = true;
        sound_ = openSoundOutput();
        if (sound_)
            sound_->setVolume(volume_);
    }
    std::string why;
    return sound_ && sound_->start(t->info.location, positionMs_, why);
}

}  // namespace mediahost
