/*
 * Plays one version of a processed entry in the host's player so the user can compare original and
 * enhanced, and keeps a record of what it started. play loads the chosen file, carrying the
 * position over when the other version of the same entry is playing. stop and check act only while
 * the player still holds the recorded file, and check stops playback a second before the end. Each
 * call reads the player state afresh through the host.
 */
#include "ui/dialogs/compare_player.h"

#include <string>

#include "engine/process_results.h"
#include "engine/zelp_engine.h"
#include "host/tracks.h"
#include "platform/status.h"

namespace {

// Playback stops this long before the end of the file.
constexpr int kStopBeforeEndMs = 1000;

struct PlayerView {
    bool playing = false;
    bool hasTrack = false;
    std::string location;
    int lengthMs = 0;
};

int readPlayer(ZelpEngine* engine, PlayerView& view) {
    int playing = 0, hasTrack = 0;
    if (itunesSdkPlayerIsPlaying(engine->host, playing) != OKAY ||
        itunesSdkPlayerGetCurrentTrack(engine->host, hasTrack, view.location, view.lengthMs) !=
            OKAY)
        return NOT_OKAY;
    view.playing = playing != 0;
    view.hasTrack = hasTrack != 0;
    return OKAY;
}

bool isOurs(const ComparePlayback& record, const PlayerView& view) {
    // A cleared record never matches, so after stop the player is left alone.
    return !record.path.empty() && view.hasTrack && view.location == record.path;
}

// The two files of entry `index`: the chosen version's and the other's.
int versionPaths(ZelpEngine* engine, int32_t index, int32_t version, std::string& chosen,
                 std::string& other) {
    std::string original, enhanced;
    if (itunesZelp_LastProcessedGetFullpaths(engine, index, original, enhanced) != OKAY ||
        enhanced.empty())
        return NOT_OKAY;
    // With no original path, both versions resolve to the enhanced file.
    if (original.empty())
        original = enhanced;
    chosen = version == COMPARE_ORIGINAL ? original : enhanced;
    other = version == COMPARE_ORIGINAL ? enhanced : original;
    return OKAY;
}

}  // namespace

int ComparePlayer::play(int32_t index, int32_t version) {
    ZelpEngine* engine = engine_;
    if (engine == nullptr || engine->host == nullptr ||
        (version != COMPARE_ORIGINAL && version != COMPARE_ENHANCED))
        return NOT_OKAY;
    std::string chosen, other;
    PlayerView view;
    if (versionPaths(engine, index, version, chosen, other) != OKAY ||
        readPlayer(engine, view) != OKAY)
        return NOT_OKAY;
    // Switching versions keeps the playing position; anything else starts
    // from the beginning.
    const bool switching = view.playing && view.hasTrack && view.location == other;
    // positionMs stays 0 when not switching, so SetPosition starts the file from its beginning.
    int positionMs = 0;
    if (switching && itunesSdkPlayerGetPosition(engine->host, positionMs) != OKAY)
        return NOT_OKAY;
    if (itunesSdkPlayerLoadFile(engine->host, chosen) != OKAY ||
        itunesSdkPlayerSetPosition(engine->host, positionMs) != OKAY ||
        itunesSdkPlayerPlay(engine->host) != OKAY)
        return NOT_OKAY;
    // The length is read back after playback starts, so the recorded duration is that of the file
    // just loaded.
    PlayerView started;
    if (readPlayer(engine, started) != OKAY)
        return NOT_OKAY;
    record_ = {chosen, started.lengthMs, index, version};
    return OKAY;
}

int ComparePlayer::stop() {
    ZelpEngine* engine = engine_;
    if (engine == nullptr || engine->host == nullptr)
        return NOT_OKAY;
    PlayerView view;
    if (readPlayer(engine, view) != OKAY)
        return NOT_OKAY;
    if (isOurs(record_, view) && itunesSdkPlayerStop(engine->host) != OKAY)
        return NOT_OKAY;
    // The record is cleared even when another file was playing, so later checks do nothing.
    record_.path.clear();
    return OKAY;
}

int ComparePlayer::check() {
    ZelpEngine* engine = engine_;
    if (engine == nullptr || engine->host == nullptr)
        return NOT_OKAY;
    if (record_.path.empty())
        return OKAY;
    PlayerView view;
    int positionMs = 0;
    if (readPlayer(engine, view) != OKAY)
        return NOT_OKAY;
    if (!isOurs(record_, view))
        return OKAY;
    if (itunesSdkPlayerGetPosition(engine->host, positionMs) != OKAY)
        return NOT_OKAY;
    // Example: a 180000 ms file is stopped once the position reaches 179000 ms; this happens only
    // when check is called again as playback runs.
    if (positionMs >= record_.durationMs - kStopBeforeEndMs)
        return itunesSdkPlayerStop(engine->host);
    return OKAY;
}

int ComparePlayer::isPlaying(int32_t& version, int32_t& index) const {
    ZelpEngine* engine = engine_;
    version = 0;
    index = 0;
    if (engine == nullptr || engine->host == nullptr)
        return NOT_OKAY;
    PlayerView view;
    if (readPlayer(engine, view) != OKAY)
        return NOT_OKAY;
    // The recorded index is reported even when nothing of ours is playing; version stays 0 then.
    index = record_.index;
    if (view.playing && isOurs(record_, view))
        version = record_.version;
    return OKAY;
}
