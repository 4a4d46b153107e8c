#pragma once

// Matching and playlists: finding library tracks that match a song, finding
// the library entry of a song's file, the playlist operations, and giving an
// enhanced track the playlist memberships of its original.

#include <string>
#include <vector>

#include "host/host_types.h"

struct ItunesSdkContext;  // the host context, opaque outside the bridge

// A match list starts with room for this many entries and grows by as many
// whenever it is full.
inline constexpr size_t ITUNES_SDK_FIND_RESULT_ARRAY_GROW_SIZE = 10;
// Appended to a playlist's name to name its companion playlist.
inline constexpr const char* ITUNES_SDK_COMPANION_PLAYLIST_SUFFIX = " - Enhanced";

using ItunesSdkMatchList = std::vector<ProcessListEntry>;
using ItunesSdkPlaylistList = std::vector<PlaylistIds>;

// Library tracks with a file whose name, artist, album and genre equal the
// given ones exactly. Only the first `count` entries of `matches` are filled.
int itunesSdkSearchMatchedTracks(ItunesSdkContext* context, int nameFirst, const std::string& name,
                                 const std::string& artist, const std::string& album,
                                 const std::string& genre, ItunesSdkMatchList& matches, int& count);
// The library track with the song's name and file.
int itunesSdkFindLibraryEntry(ItunesSdkContext* context, const TrackIds& ids, int& found,
                              TrackIds& libraryIds);
int itunesSdkPlaylistsGetAllPlaylistsContainingTheTrack(ItunesSdkContext* context,
                                                        const TrackIds& ids,
                                                        ItunesSdkPlaylistList& list, int& count);
// Every playlist of every source.
int itunesSdkPlaylistsGetAll(ItunesSdkContext* context, ItunesSdkPlaylistList& list, int& count);
int itunesSdkPlaylistsFindByName(ItunesSdkContext* context, const std::string& name, int& found,
                                 PlaylistIds& ids);
// The name, refused (NOT_OKAY) when it has `size` characters or more.
int itunesSdkPlaylistsGetName(ItunesSdkContext* context, const PlaylistIds& ids, std::string& name,
                              size_t size);
int itunesSdkPlaylistsCreate(ItunesSdkContext* context, const std::string& name, PlaylistIds& ids);
int itunesSdkPlaylistsIsSmart(ItunesSdkContext* context, const PlaylistIds& ids, int& flag);
int itunesSdkPlaylistsGetParent(ItunesSdkContext* context, const PlaylistIds& ids, int& hasParent,
                                PlaylistIds& parentIds);
int itunesSdkPlaylistsSetParent(ItunesSdkContext* context, const PlaylistIds& ids,
                                const PlaylistIds& parentIds);
// A smart playlist is left alone (OKAY).
int itunesSdkPlaylistsAddTrack(ItunesSdkContext* context, const PlaylistIds& playlistIds,
                               const TrackIds& trackIds);
// Which playlists an enhanced track joins: the source song's own, or their
// companion playlists (created beside them when missing).
enum class ItunesSdkMembership { SourcePlaylists, CompanionPlaylists };
// Smart playlists are skipped.
int itunesSdkPlaylistsCopyMembership(ItunesSdkContext* context, const TrackIds& sourceIds,
                                     const TrackIds& enhancedIds, ItunesSdkMembership membership);
