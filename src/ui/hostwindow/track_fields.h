#pragma once

// What the track table shows of one song, read once from the host and kept
// by track id, and the display texts of its columns.

#include <QString>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "mediahost/api/itunes.h"

namespace hostwindow {

struct TrackFields {
    QString name, artist, album, genre, kind;
    int32_t durationMs = 0;
    int32_t bitRate = 0;     // kbps
    int32_t sampleRate = 0;  // Hz
    int32_t year = 0;
};

TrackFields trackFieldsOf(const TrackInfo& info);

// "MPEG audio file", "AAC audio file", "Audio CD track", ... from the kind of
// track and its file's extension.
QString kindText(ITTrackKind kind, const std::string& location, int32_t bitRateKbps = 0);
// "3:07", "1:02:03"; empty for no length.
QString durationText(int64_t durationMs);
// "128 kbps", "44.100 kHz"; empty for 0.
QString bitRateText(int32_t kbps);
QString sampleRateText(int32_t hz);

// Fields by track id. A track's details are the same through every playlist,
// so one entry serves all of them. Entries stay where they are while the
// cache lives (a node-based map), so rows may point at them.
class TrackCache {
  public:
    const TrackFields* find(int32_t trackId) const;
    const TrackFields& put(int32_t trackId, TrackFields fields);
    void clear() { fields_.clear(); }
    void forget(int32_t trackId) { fields_.erase(trackId); }
    size_t size() const { return fields_.size(); }

  private:
    std::unordered_map<int32_t, TrackFields> fields_;
};

}  // namespace hostwindow
