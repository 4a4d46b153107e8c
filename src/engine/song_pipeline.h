#pragma once

// One song of a run, from the library to a validated, signed, enhanced copy
// beside it: the host decodes it to WAV, the enhancement pass runs over the
// WAV, the host encodes and imports the result, the file moves next to the
// song under its final name, the new track takes the song's details and the
// signature and is checked, and the chosen action keeps, replaces or backs
// up the original.

#include <cstdint>
#include <functional>
#include <string>

#include "host/host_types.h"

struct SongDetails;
struct ZelpEngine;

// Processes the list entry at `index`: one attempt through the stages of
// song_stages.h. `wavPath`, `wavIds` and `enhancedIds` are the caller's, so
// that it can clean up a failed attempt. `done` is 1 only when the song was
// enhanced and recorded; `runEnded` is 1 when the enhanced track failed its
// checks: the run must end without retrying.
int itunesZelp_ProcessIndividualSong(ZelpEngine* engine, int32_t index, int operationNumber,
                                     SongDetails* details, std::string& wavPath, TrackIds& wavIds,
                                     TrackIds& enhancedIds, std::string& sourcePath, int& done,
                                     int& runEnded);

// The steps, each OKAY or NOT_OKAY.
int itunesZelpProcess_ConvertToWAVAndImport(ZelpEngine* engine, const TrackIds& sourceIds,
                                            TrackIds& wavIds);
int itunesZelpProcess_EnhanceSong(ZelpEngine* engine, const std::string& wavPath);
int itunesZelpProcess_ConvertAndImport(ZelpEngine* engine, const std::string& wavPath,
                                       int lengthSeconds, int conversionFormat,
                                       TrackIds& importedIds);
int itunesZelpProcess_MoveSongToFolder(
    ZelpEngine* engine, const TrackIds& importedIds, const std::string& baseName,
    const std::string& folder, std::string& newPath,
    const std::function<void(const std::string&)>& aboutToMove = {});
