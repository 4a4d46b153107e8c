#pragma once

// Track identity and library enumeration: what the host knows about a track
// named by its TrackIds, the song lists of a processing run (whole library,
// selection, a source such as an audio CD), the current track and the player
// controls of the playback comparison. A track the host no longer has is not
// an error: lookups answer OKAY with found clear or empty outputs.

#include <memory>
#include <string>
#include <vector>

#include "host/host_types.h"

struct ItunesSdkContext;  // the host context, opaque outside the bridge

// Song lists hold one zero-filled entry per track examined; `count` tells
// how many of them (from the front) were filled.
using ItunesSdkSongList = std::vector<ProcessListEntry>;

int itunesSdkGetFullpathFromIDs(ItunesSdkContext* context, const TrackIds& ids, std::string& path,
                                int& found);
// Upper case, without the dot ("M4A").
int itunesSdkGetSongFileExtension(ItunesSdkContext* context, const TrackIds& ids,
                                  std::string& extension, int& found);
int itunesSdkGetMainLibrarySongs(ItunesSdkContext* context, ItunesSdkSongList& list, int& count);
// Asks a running library enumeration to stop and waits (up to 10 s) for it.
int itunesSdkStopGetMainLibrarySongs(ItunesSdkContext* context);
// The selected songs, or the current track when nothing is selected.
int itunesSdkGetSelectedSongs(ItunesSdkContext* context, ItunesSdkSongList& list, int& count);
// Every track of every source of that kind (library: its "Music" playlist).
int itunesSdkGetSourceSongs(ItunesSdkContext* context, int sourceKind, ItunesSdkSongList& list,
                            int& count);
int itunesSdkGetCurrentTrackIds(ItunesSdkContext* context, int& found, TrackIds& ids);
int itunesSdkIsTrackOnIPod(ItunesSdkContext* context, const TrackIds& ids, int& flag);
int itunesSdkGetSongLength(ItunesSdkContext* context, const TrackIds& ids, int& seconds);
int itunesSdkGetSongBasicInfo(ItunesSdkContext* context, const TrackIds& ids, std::string& name,
                              std::string& artist, std::string& album);
int itunesSdkGetSongMatchCriteria(ItunesSdkContext* context, const TrackIds& ids, std::string& name,
                                  std::string& artist, std::string& album, std::string& genre,
                                  std::string& extension, int& bitRate);
int itunesSdkGetSongFormat(ItunesSdkContext* context, const TrackIds& ids, int& bitRate,
                           int& sampleRate);
// The name, refused (NOT_OKAY) when it has `size` characters or more.
int itunesSdkGetSongName(ItunesSdkContext* context, const TrackIds& ids, std::string& name,
                         size_t size);

// Player controls.
int itunesSdkPlayerLoadFile(ItunesSdkContext* context, const std::string& path);
int itunesSdkPlayerPlay(ItunesSdkContext* context);
int itunesSdkPlayerPause(ItunesSdkContext* context);
int itunesSdkPlayerStop(ItunesSdkContext* context);
int itunesSdkPlayerRewind(ItunesSdkContext* context);
// 0 to 100; anything else answers NOT_OKAY without calling the host.
int itunesSdkPlayerSetVolume(ItunesSdkContext* context, int volume);
int itunesSdkPlayerGetVolume(ItunesSdkContext* context, int& volume);
int itunesSdkPlayerGetPosition(ItunesSdkContext* context, int& milliseconds);
int itunesSdkPlayerSetPosition(ItunesSdkContext* context, int milliseconds);
int itunesSdkPlayerIsPlaying(ItunesSdkContext* context, int& playing);
int itunesSdkPlayerGetCurrentTrack(ItunesSdkContext* context, int& hasTrack, std::string& location,
                                   int& lengthMs);
