#pragma once

// The last steps of a song's enhancement: giving the enhanced track the
// original's details, artwork and the signature in its file; the checks it
// must pass before the original is touched; and removing what a failed
// attempt left behind.

#include <cstdint>
#include <string>

#include "host/host_types.h"

struct SongDetails;
struct ZelpEngine;

// The text appended to the enhanced track's comment: five blanks, then
// "ZEL Enhanced - " and the web domain.
std::string itunesZelpCommentSuffix();

// Copies the captured details onto the enhanced track, appends the comment
// suffix, adds the saved artwork (when its file is large enough to be an
// image of its kind) and writes the signature into the track's file.
int itunesZelp_ProcessChangeFinalTrackDetails(ZelpEngine* engine, const TrackIds& enhancedIds,
                                              SongDetails* details, int conversionFormat,
                                              int signatureFlag);

// Writes the signature into a copy of the track's file in the work folder
// and puts the copy in place of the file (format 1 MP3, 2 AAC). A failed
// insertion raises issue 8 (MP3) or 9 (AAC) with the path; the file is only
// replaced when the copy was written.
int itunesZelpProcess_TagSongWithIZELSignature(ZelpEngine* engine, const TrackIds& enhancedIds,
                                               int conversionFormat, int signatureFlag);

// The nine checks of an enhanced track against its source. OKAY with
// `passed` 1 when all hold, OKAY with `passed` 0 at the first that does not,
// NOT_OKAY when the host or the signature check cannot answer.
int itunesZelp_ProcessValidateEnhancedSong(ZelpEngine* engine, const TrackIds& sourceIds,
                                           const TrackIds& enhancedIds, int conversionFormat,
                                           int bitWidth, int appendFlag,
                                           const std::string& appendText, int& passed);

// Removes the track from the library and its file from the disk; a track
// that is no longer there is no failure.
int itunesZelpProcess_RemoveSongFromItunesAndDisk(ZelpEngine* engine, const TrackIds& ids);

// After a failed attempt: removes the WAV track and the enhanced track (when
// their ids are set) and the WAV file. Never touches the original song.
int itunesZelp_ProcessCleanUp(ZelpEngine* engine, const TrackIds& wavIds,
                              const TrackIds& enhancedIds, const std::string* wavPath);
