/*
 * Decides which action code an enhance run would take for one library song. It asks the host for
 * the track's file, format and rates, reads the file's signature through the tag checker, and
 * searches the library for an earlier enhanced copy. itunesZelpProcess_DetermineProcessingAction
 * runs its checks in a fixed order and returns at the first that applies, so a song on an iPod is
 * reported as such even when its file is missing. The copy search calls itunesZelpGetSongZelStatus
 * on each candidate, and that function shares readZelStatus with the decision itself. The local
 * trace helper writes nothing while the engine's trace writer is null.
 */
#include "engine/process_decision.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/settings.h"
#include "engine/zelp_engine.h"
#include "host/playlists.h"
#include "host/tracks.h"
#include "platform/file_utils.h"
#include "platform/status.h"
#include "platform/trace_log.h"
#include "tags/tags_check.h"

namespace {

// The formats the decision has always taken.
bool isMainFormat(const std::string& extension) {
    // Compared exactly, so the host's extension must be upper-case: "mp3" is not a main format.
    return extension == "MP3" || extension == "M4A" || extension == "CDA";
}

// Trace lines are at most 2048 characters.
constexpr size_t kTraceLineBytes = 2048 * 4;

// A trace line, written only when the trace log is on.
void trace(ZelpEngine* engine, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Formats into a buffer of 2048 * 4 bytes; vsnprintf cuts a longer line short and still ends it
// with a null.
void trace(ZelpEngine* engine, const char* format, ...) {
    if (engine->traceOn == nullptr)
        return;
    std::vector<char> line(kTraceLineBytes);
    va_list args;
    va_start(args, format);
    std::vsnprintf(line.data(), line.size(), format, args);
    va_end(args);
    engine->traceOn->MessageW(1, line.data());
}

// How reading a track's signature status went.
enum class StatusOutcome {
    Read,
    // The host could not be asked (a failing host call).
    HostFailed,
    // The track has no file, or its file could not be read.
    NotRead,
};

// Splits failures in two so the caller can tell a failing host call (HostFailed) from an absent or
// unreadable file (NotRead). All three outputs start at zero, so NotRead leaves checked 0 and no
// failure ever reports a signature.
StatusOutcome readZelStatus(ZelpEngine* engine, const TrackIds& ids, int& hasSignature,
                            int& bothFlags, int& checked) {
    hasSignature = 0;
    bothFlags = 0;
    checked = 0;
    std::string path;
    int found = 0;
    if (itunesSdkGetFullpathFromIDs(engine->host, ids, path, found) != OKAY) {
        trace(engine,
              "            itunesZelpGetSongZelStatus: itunesSdkGetFullpathFromIDs() fails");
        return StatusOutcome::HostFailed;
    }
    if (found == 0)
        return StatusOutcome::NotRead;
    const std::string extension = tagsLowerExtension(path);
    if (extension != "mp3" && extension != "m4a") {
        // Only MP3 and MP4 files are ever signed.
        checked = 1;
        // For example, a FLAC track comes back Read with hasSignature 0 and checked 1, so the
        // decision goes on to its format checks.
        return StatusOutcome::Read;
    }
    int has = 0;
    int both = 0;
    int done = 0;
    if (TagsCheckZELTag(path, &has, &both, &done) != OKAY) {
        trace(engine, "            itunesZelpGetSongZelStatus: TagsCheckZELTag(%s) fails",
              path.c_str());
        return StatusOutcome::NotRead;
    }
    hasSignature = has;
    bothFlags = both;
    checked = 1;
    return StatusOutcome::Read;
}

// The extension the chosen encoder gives its files.
std::string targetExtension(int conversionFormat) {
    if (conversionFormat == CONVERSION_FORMAT_MP3)
        return "MP3";
    if (conversionFormat == CONVERSION_FORMAT_AAC)
        return "M4A";
    // Any other conversion format gives an empty target, so ACTION_SAME_COPY_EXISTS can then be
    // reached only by a copy whose extension is empty.
    return {};
}

}  // namespace

int itunesZelpGetSongZelStatus(ZelpEngine* engine, const TrackIds& ids, int& hasSignature,
                               int& bothFlags, int& checked) {
    hasSignature = 0;
    bothFlags = 0;
    checked = 0;
    // The outputs are zeroed before the null check, so a caller sees zeros with every NOT_OKAY.
    if (engine == nullptr || engine->host == nullptr)
        return NOT_OKAY;
    // HostFailed and NotRead both become NOT_OKAY here; only the decision itself tells them apart.
    return readZelStatus(engine, ids, hasSignature, bothFlags, checked) == StatusOutcome::Read
               ? OKAY
               : NOT_OKAY;
}

bool zelpIsOtherFormat(const std::string& extension) {
    // Matched exactly against upper-case names; "flac" or "Flac" gives false.
    static const char* const kOther[] = {"FLAC", "OGG", "OGA", "OPUS", "WAV", "AIF", "AIFF"};
    for (const char* other : kOther)
        if (extension == other)
            return true;
    return false;
}

bool zelpIsLosslessSong(const std::string& extension, int bitRateKbps) {
    // AAC stops at 320 kbps: an .m4a above it holds Apple Lossless.
    constexpr int kHighestAacKbps = 320;
    // For example, an M4A at 1000 kbps is lossless, while one at 320 kbps is not; MP3, OGG and
    // OPUS are never lossless.
    return extension == "FLAC" || extension == "WAV" || extension == "AIF" || extension == "AIFF" ||
           (extension == "M4A" && bitRateKbps > kHighestAacKbps);
}

int itunesZelpProcess_OtherFormatsWouldAllow(ZelpEngine* engine, const TrackIds& ids,
                                             int& allowed) {
    allowed = 0;
    if (engine == nullptr || engine->host == nullptr)
        return NOT_OKAY;
    std::string name, artist, album, genre, extension;
    int bitRate = 0, sampleRate = 0;
    if (itunesSdkGetSongMatchCriteria(engine->host, ids, name, artist, album, genre, extension,
                                      bitRate) != OKAY ||
        itunesSdkGetSongFormat(engine->host, ids, bitRate, sampleRate) != OKAY)
        return NOT_OKAY;
    const bool format = isMainFormat(extension) || zelpIsOtherFormat(extension);
    // The same window the decision uses with the setting on: for example, 128 kbps at 88200 Hz
    // passes, while 192000 Hz does not.
    const bool rate = bitRate >= kMinBitRateKbps && sampleRate >= kMinSampleRateHz &&
                      sampleRate <= kHighestOtherSampleRateHz;
    // True only for songs the decision refuses with the setting off (action 6 or 12). A FLAC at
    // 44100 Hz gives allowed 1; an MP3 at 44100 Hz gives 0 because it is already enhanced without
    // the setting.
    const bool refusedToday = !isMainFormat(extension) || sampleRate >= kTooHighSampleRateHz;
    allowed = format && rate && refusedToday ? 1 : 0;
    return OKAY;
}

int itunesZelpProcess_DoesProcessedMatchExist(ZelpEngine* engine, const std::string& name,
                                              const std::string& artist, const std::string& album,
                                              const std::string& genre,
                                              const std::string& appendText, const TrackIds& ids,
                                              int& found, int& bothFlags, TrackIds& matchedIds) {
    found = 0;
    bothFlags = 0;
    matchedIds = TrackIds{};
    if (engine == nullptr || engine->host == nullptr)
        return NOT_OKAY;
    // The name with the current append text, with the default one (which
    // starts with a blank of its own), and the bare name.
    const std::string searchNames[] = {
        name + " " + appendText,
        name + " " + kDefaultAppendingTrackNameString,
        name,
    };
    // found is checked before each search, so looser names are tried only when the earlier ones
    // turned up no signed copy. A hit under the current append text means the bare name is never
    // searched.
    for (const std::string& searchName : searchNames) {
        if (found != 0)
            break;
        trace(engine,
              "         itunesZelpProcess_DoesProcessedMatchExist: Calling "
              "itunesSdkSearchMatchedTracks(%s, %s, %s, %s)",
              searchName.c_str(), artist.c_str(), album.c_str(), genre.c_str());
        ItunesSdkMatchList matches;
        int count = 0;
        if (itunesSdkSearchMatchedTracks(engine->host, 0, searchName, artist, album, genre, matches,
                                         count) != OKAY)
            return NOT_OKAY;
        for (int i = 0; i < count; ++i) {
            const TrackIds& candidate = matches[static_cast<size_t>(i)].ids;
            // Skips the song itself, which the bare-name search, with the song's own artist, album
            // and genre, can return.
            if (candidate == ids)
                continue;
            trace(engine,
                  "         itunesZelpProcess_DoesProcessedMatchExist: Calling "
                  "itunesZelpGetSongZelStatus(%i, %i, %i, %i)",
                  candidate.sourceId, candidate.playlistId, candidate.trackId,
                  candidate.databaseId);
            int has = 0;
            int both = 0;
            int checked = 0;
            // A result whose file is gone or cannot be read is not known to
            // be a copy: it is passed over rather than failing the decision
            // (and with it every run that holds the song).
            if (itunesZelpGetSongZelStatus(engine, candidate, has, both, checked) != OKAY) {
                trace(engine,
                      "         itunesZelpProcess_DoesProcessedMatchExist: (%i, %i, %i, %i) is "
                      "not a copy: its file cannot be read",
                      candidate.sourceId, candidate.playlistId, candidate.trackId,
                      candidate.databaseId);
                continue;
            }
            if (has != 0 && checked != 0) {
                // Every result is looked at: the last enhanced one wins.
                found = 1;
                bothFlags = both;
                matchedIds = candidate;
            }
        }
    }
    return OKAY;
}

int itunesZelpProcess_DetermineProcessingAction(ZelpEngine* engine, const TrackIds& ids,
                                                int replaceOriginal, const std::string& appendText,
                                                int bitWidth, int conversionFormat, int& action,
                                                TrackIds& matchedIds) {
    action = 0;
    matchedIds = TrackIds{};
    if (engine == nullptr || engine->host == nullptr)
        return NOT_OKAY;
    ItunesSdkContext* host = engine->host;
    const std::string target = targetExtension(conversionFormat);

    int onIPod = 0;
    // The iPod test comes ahead of every file check, so an iPod track gets action 10 even with no
    // file.
    if (itunesSdkIsTrackOnIPod(host, ids, onIPod) != OKAY)
        return NOT_OKAY;
    if (onIPod != 0) {
        action = ACTION_ON_IPOD;
        return OKAY;
    }

    std::string path;
    int found = 0;
    if (itunesSdkGetFullpathFromIDs(host, ids, path, found) != OKAY)
        return NOT_OKAY;
    int exists = 0;
    // exists starts at 0, so a track without a path, or one whose existence check leaves it unset,
    // is reported as missing.
    if (found != 0)
        fileExists_Wide(path, exists);
    if (exists == 0) {
        // No file named, or the named file is gone from the disk.
        action = ACTION_FILE_MISSING;
        return OKAY;
    }
    std::int64_t size = 0;
    // size starts at 0, so a size that is not read counts as an empty file (action 14).
    fileGetSize_Wide(path, size);
    if (size == 0) {
        action = ACTION_EMPTY_FILE;
        return OKAY;
    }

    trace(engine,
          "         itunesZelpProcess_DetermineProcessingAction: Calling "
          "itunesSdkGetSongMatchCriteria(%i, %i, %i, %i)",
          ids.sourceId, ids.playlistId, ids.trackId, ids.databaseId);
    std::string name, artist, album, genre, extension;
    int songBitRate = 0;
    if (itunesSdkGetSongMatchCriteria(host, ids, name, artist, album, genre, extension,
                                      songBitRate) != OKAY)
        return NOT_OKAY;

    // The action used when no enhanced copy turns up; any replaceOriginal other than 1 keeps the
    // original.
    int provisional = ACTION_ENHANCE_KEEP;
    if (replaceOriginal == 1)
        provisional = ACTION_ENHANCE_REPLACE;

    int has = 0;
    int both = 0;
    int checked = 0;
    // A song whose file cannot be read for its signature is left alone as if
    // enhanced; only a failing host call fails the decision.
    if (readZelStatus(engine, ids, has, both, checked) == StatusOutcome::HostFailed)
        return NOT_OKAY;
    if (has != 0 || checked == 0) {
        action = ACTION_ALREADY_ENHANCED;
        return OKAY;
    }

    // Checked before format support, so an M4P song gets 5 rather than 6.
    if (extension == "M4P") {
        action = ACTION_PROTECTED;
        return OKAY;
    }
    int otherFormats = 0;
    // otherFormats starts at 0, so the setting counts as off unless this call sets it.
    itunesZelpSettingsGetEnhanceOtherFormats(engine, otherFormats);
    // With the setting off a FLAC gives 6; with it on, FLAC passes, but an extension such as "WMA"
    // still gives 6.
    if (!isMainFormat(extension) && !(otherFormats != 0 && zelpIsOtherFormat(extension))) {
        action = ACTION_UNSUPPORTED_FORMAT;
        return OKAY;
    }

    int bitRate = 0;
    int sampleRate = 0;
    if (itunesSdkGetSongFormat(host, ids, bitRate, sampleRate) != OKAY)
        return NOT_OKAY;
    // For example, 48 kbps at 44100 Hz, or 128 kbps at 22050 Hz, gives action 11.
    if (bitRate < kMinBitRateKbps || sampleRate < kMinSampleRateHz) {
        action = ACTION_RATE_TOO_LOW;
        return OKAY;
    }
    // With the setting off, 48000 Hz gives 12. With it on, 48000 to 96000 Hz passes and 192000 Hz
    // still gives 12.
    if (sampleRate >= kTooHighSampleRateHz &&
        !(otherFormats != 0 && sampleRate <= kHighestOtherSampleRateHz)) {
        action = ACTION_RATE_TOO_HIGH;
        return OKAY;
    }

    int copyFound = 0;
    int copyBoth = 0;
    TrackIds copyIds;
    if (itunesZelpProcess_DoesProcessedMatchExist(engine, name, artist, album, genre, appendText,
                                                  ids, copyFound, copyBoth, copyIds) != OKAY)
        return NOT_OKAY;
    if (copyFound == 0) {
        action = provisional;
        // matchedIds carries the song's own ids only for a replacement; for keep they stay all
        // zero.
        if (provisional == ACTION_ENHANCE_REPLACE)
            matchedIds = ids;
        return OKAY;
    }

    std::string copyName, copyArtist, copyAlbum, copyGenre, copyExtension;
    int copyBitRate = 0;
    if (itunesSdkGetSongMatchCriteria(host, copyIds, copyName, copyArtist, copyAlbum, copyGenre,
                                      copyExtension, copyBitRate) != OKAY)
        return NOT_OKAY;
    // Checked only after a copy is found, so a song with an empty artist and no copy still gets
    // action 1 or 2.
    if (artist.empty() || album.empty()) {
        action = ACTION_COPY_WITHOUT_ARTIST_OR_ALBUM;
        return OKAY;
    }
    // A copy at the bit width or at half of it counts as made with the
    // current settings.
    if ((copyBitRate == bitWidth || copyBitRate == bitWidth / 2) && copyExtension == target) {
        action = ACTION_SAME_COPY_EXISTS;
        return OKAY;
    }
    action = ACTION_REPLACE_ENHANCED_COPY;
    // The older copy's ids go back so the run replaces that copy rather than the song.
    matchedIds = copyIds;
    return OKAY;
}
