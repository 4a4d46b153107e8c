/*
 * Turns a host TrackInfo into the TrackFields the track table keeps, and formats those fields as
 * column text. Kind text comes from the track kind, the file extension and the bit rate. Time is
 * shown as m:ss or h:mm:ss, rates with their units, and zero or negative values as empty text.
 * TrackCache keeps one TrackFields per track id in an unordered_map. find and put hand out
 * addresses into that map, and callers may hold them until the entry is forgotten or the cache is
 * cleared.
 */
#include "ui/hostwindow/track_fields.h"

#include <QFileInfo>
#include <array>
#include <utility>

namespace hostwindow {

TrackFields trackFieldsOf(const TrackInfo& info) {
    TrackFields f;
    f.name = QString::fromStdString(info.name);
    f.artist = QString::fromStdString(info.artist);
    f.album = QString::fromStdString(info.album);
    f.genre = QString::fromStdString(info.genre);
    // Kind depends on location and bit rate, so it is worked out here once rather than each time a
    // cell is painted.
    f.kind = kindText(info.kind, info.location, info.bitRate);
    f.durationMs = info.durationMs;
    f.bitRate = info.bitRate;
    f.sampleRate = info.sampleRate;
    f.year = info.year;
    return f;
}

QString kindText(ITTrackKind kind, const std::string& location, int32_t bitRateKbps) {
    if (kind == ITTrackKindURL)
        return QStringLiteral("Internet audio stream");
    if (kind == ITTrackKindCD)
        return QStringLiteral("Audio CD track");
    // suffix() is the text after the last dot, lowered: "/music/a.Song.M4A" gives "m4a". A
    // location with no dot gives an empty extension, which ends in "Audio file".
    const QString extension = QFileInfo(QString::fromStdString(location)).suffix().toLower();
    // AAC stops at 320 kbps: an MP4 file above it holds Apple Lossless.
    constexpr int32_t kHighestAacKbps = 320;
    // For example, an m4a at 256 kbps falls through to the table ("AAC audio file"), while one at
    // 900 kbps stops here.
    if ((extension == QLatin1String("m4a") || extension == QLatin1String("mp4")) &&
        bitRateKbps > kHighestAacKbps)
        return QStringLiteral("Apple Lossless audio file");
    static const std::array<std::pair<const char*, const char*>, 12> kKinds = {{
        {"mp3", "MPEG audio file"},
        {"m4a", "AAC audio file"},
        {"mp4", "AAC audio file"},
        {"aac", "AAC audio file"},
        {"m4p", "Protected AAC audio file"},
        {"wav", "WAV audio file"},
        {"aif", "AIFF audio file"},
        {"aiff", "AIFF audio file"},
        {"flac", "FLAC audio file"},
        {"ogg", "Ogg Vorbis audio file"},
        {"oga", "Ogg Vorbis audio file"},
        {"opus", "Opus audio file"},
    }};
    // Linear scan over twelve entries; m4a and mp4 reach it only at 320 kbps or below.
    for (const auto& [suffix, text] : kKinds)
        if (extension == QLatin1String(suffix))
            return QString::fromLatin1(text);
    if (extension.isEmpty())
        return QStringLiteral("Audio file");
    // An unlisted extension such as "wma" gives "WMA audio file".
    return extension.toUpper() + QStringLiteral(" audio file");
}

QString durationText(int64_t durationMs) {
    if (durationMs <= 0)
        return QString();
    // Integer division drops the milliseconds. 3723999 ms is 3723 s, so h=1, m=2, s=3 and the text
    // is "1:02:03". 187000 ms gives "3:07", with minutes unpadded when there are no hours.
    const int64_t seconds = durationMs / 1000;
    const int64_t h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    if (h > 0)
        return QStringLiteral("%1:%2:%3")
            .arg(h)
            .arg(m, 2, 10, QLatin1Char('0'))
            .arg(s, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
}

QString bitRateText(int32_t kbps) {
    return kbps > 0 ? QStringLiteral("%1 kbps").arg(kbps) : QString();
}

QString sampleRateText(int32_t hz) {
    // Three decimals always: 44100 gives "44.100 kHz" and 48000 gives "48.000 kHz".
    return hz > 0 ? QStringLiteral("%1 kHz").arg(hz / 1000.0, 0, 'f', 3) : QString();
}

const TrackFields* TrackCache::find(int32_t trackId) const {
    const auto it = fields_.find(trackId);
    return it == fields_.end() ? nullptr : &it->second;
}

const TrackFields& TrackCache::put(int32_t trackId, TrackFields fields) {
    // insert_or_assign overwrites an existing entry in place, so rows already pointing at it stay
    // valid and see the new fields.
    return fields_.insert_or_assign(trackId, std::move(fields)).first->second;
}

}  // namespace hostwindow
