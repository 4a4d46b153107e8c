#pragma once

// The processing decision: what pressing the enhance button would do with one
// song (the action code), whether a song carries the enhancement signature,
// and the search for an enhanced copy of a song that is already in the
// library. List building for a run and the selection analysis both decide
// through here.

#include <cstdint>
#include <string>

#include "host/host_types.h"

struct ZelpEngine;

// Action codes. 1 to 3 are processed; 4 and up are the reasons a song is
// left alone (also the reasons of the last not processed list).
enum ZelpAction : int32_t {
    // Enhance and keep the original (a new enhanced copy).
    ACTION_ENHANCE_KEEP = 1,
    // Enhance and replace the original.
    ACTION_ENHANCE_REPLACE = 2,
    // An enhanced copy made with other encoder settings exists: enhance again
    // and replace that copy.
    ACTION_REPLACE_ENHANCED_COPY = 3,
    // The song itself carries the signature.
    ACTION_ALREADY_ENHANCED = 4,
    // A protected file ("M4P").
    ACTION_PROTECTED = 5,
    ACTION_UNSUPPORTED_FORMAT = 6,
    // An enhanced copy exists, but the song's artist or album is empty.
    ACTION_COPY_WITHOUT_ARTIST_OR_ALBUM = 7,
    // An enhanced copy with the current encoder settings exists.
    ACTION_SAME_COPY_EXISTS = 8,
    ACTION_FILE_MISSING = 9,
    ACTION_ON_IPOD = 10,
    // Bit rate below 64 kbps or sample rate below 32000 Hz.
    ACTION_RATE_TOO_LOW = 11,
    // Sample rate of 48000 Hz or more.
    ACTION_RATE_TOO_HIGH = 12,
    // Given up after four attempts (set by the worker, never decided here).
    ACTION_GIVEN_UP = 13,
    ACTION_EMPTY_FILE = 14,
};

// The lowest accepted bit rate (kbps) and the accepted sample rates (Hz).
inline constexpr int kMinBitRateKbps = 64;
inline constexpr int kMinSampleRateHz = 32000;
inline constexpr int kTooHighSampleRateHz = 48000;
// With "Enhance other formats" on: the highest sample rate taken (decoded
// to 44.1 kHz by the host).
inline constexpr int kHighestOtherSampleRateHz = 96000;

// The formats a Linux library holds beside MP3 and AAC (upper-case
// extensions), taken with "Enhance other formats" on.
bool zelpIsOtherFormat(const std::string& extension);
// True for a song whose file is lossless: FLAC, WAV, AIFF, or Apple Lossless
// (an .m4a above the highest AAC bit rate). Replacing one always keeps a
// backup.
bool zelpIsLosslessSong(const std::string& extension, int bitRateKbps);
// Whether "Enhance other formats" would let a song refused for its format or
// its sample rate (action 6 or 12) be enhanced. NOT_OKAY when a host call
// fails.
int itunesZelpProcess_OtherFormatsWouldAllow(ZelpEngine* engine, const TrackIds& ids, int& allowed);

// True for the actions a run processes (1 to 3).
constexpr bool zelpActionIsProcessed(int32_t action) {
    return action >= ACTION_ENHANCE_KEEP && action <= ACTION_REPLACE_ENHANCED_COPY;
}
// True for the actions that leave a song alone and are counted as such by the
// selection analysis (4 to 12 and 14).
constexpr bool zelpActionIsNotProcessable(int32_t action) {
    return (action >= ACTION_ALREADY_ENHANCED && action <= ACTION_RATE_TOO_HIGH) ||
           action == ACTION_EMPTY_FILE;
}

// Decides the action for one song with the given settings (replace original
// 0 or 1, the append text, bit width 256 or 320, conversion format 1 MP3 or
// 2 AAC). matchedIds are the song's own for action 2, the older enhanced
// copy's for action 3 and all zero otherwise. NOT_OKAY when a host call fails
// or the signature status of a found library entry cannot be read.
int itunesZelpProcess_DetermineProcessingAction(ZelpEngine* engine, const TrackIds& ids,
                                                int replaceOriginal, const std::string& appendText,
                                                int bitWidth, int conversionFormat, int& action,
                                                TrackIds& matchedIds);

// Looks for an enhanced copy of a song in the library: tracks named like the
// song with the append text, with the default append text, or alone, with the
// song's artist, album and genre, other than the song itself, that carry the
// signature. found and matchedIds tell the last such track of the first
// search that had one; bothFlags is its both-flags value.
int itunesZelpProcess_DoesProcessedMatchExist(ZelpEngine* engine, const std::string& name,
                                              const std::string& artist, const std::string& album,
                                              const std::string& genre,
                                              const std::string& appendText, const TrackIds& ids,
                                              int& found, int& bothFlags, TrackIds& matchedIds);

// Whether the track's file carries the signature: "mp3" files are looked at
// in their ID3v2 tag, "m4a" files in their MP4 metadata, any other file has
// none. checked is 1 when the answer stands. NOT_OKAY (and checked 0) when
// the host cannot tell the track's path, the track has no file, or the file
// cannot be read.
int itunesZelpGetSongZelStatus(ZelpEngine* engine, const TrackIds& ids, int& hasSignature,
                               int& bothFlags, int& checked);
