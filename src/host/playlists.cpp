/*
 * Implements matching and playlist work on top of the host's object calls: a song-name search of
 * the library playlist feeds both the exact-criteria match list and the lookup of a song's own
 * library entry by file path, while playlist helpers enumerate, name, create, nest and fill
 * playlists. Every public function returns OKAY or NOT_OKAY, and most clear their outputs first.
 * Host collections are indexed from 1. itunesSdkPlaylistsCopyMembership chains the others in
 * order: the playlists holding the source, the smart check, the companion lookup or creation with
 * its parent copied, then adding the enhanced track.
 */
#include "host/playlists.h"

#include "host/call_layer.h"
#include "host/tracks.h"
#include "platform/status.h"
#include "platform/text_utils.h"

namespace {

// Search text longer than this many characters is cut before the host search; later name
// comparisons still use the full, uncut name.
constexpr size_t kSearchTextMaxChars = 255;

#define SEARCH_TRACE "            itunesSdkSearchMatchedTracks: "
#define CONTAINING_TRACE "      itunesSdkPlaylistsGetAllPlaylistsContainingTheTrack: "

// The library tracks whose song name contains the text (null: none).
int searchLibrary(ItunesSdkContext* context, const std::string& name,
                  std::shared_ptr<IITTrackCollection>& results, int32_t& count) {
    // Cleared first so that every early return leaves null results and a zero count.
    results.reset();
    count = 0;
    const std::string text = textCountChars(name) > kSearchTextMaxChars
                                 ? textCutToChars(name, kSearchTextMaxChars)
                                 : name;
    std::shared_ptr<IITLibraryPlaylist> library;
    if (itunesSdk_IiTunes_get_LibraryPlaylist(context, library) != S_OK || !library)
        return NOT_OKAY;
    const HRESULT hr = itunesSdk_IITPlaylist_Search(context, library.get(), text,
                                                    ITPlaylistSearchFieldSongNames, results);
    // S_FALSE, or S_OK with no collection, means nothing matched: OKAY with null results, which
    // callers test instead of the count.
    if (hr == S_FALSE || (hr == S_OK && !results))
        return OKAY;
    if (hr != S_OK)
        return NOT_OKAY;
    return itunesSdk_IITTrackCollection_get_Count(context, results.get(), count) == S_OK ? OKAY
                                                                                         : NOT_OKAY;
}

// The ids must name a playlist the host can find. When it is not a user playlist (E_NOINTERFACE),
// this still answers OKAY with `user` left null, so each caller must check for null itself.
int userPlaylistByIds(ItunesSdkContext* context, const PlaylistIds& ids,
                      std::shared_ptr<IITUserPlaylist>& user) {
    user.reset();
    std::shared_ptr<IITPlaylist> playlist;
    if (itunesSdkGet_IITPlaylistByIDs(context, ids, playlist) != OKAY || !playlist)
        return NOT_OKAY;
    const HRESULT hr = itunesSdk_IITPlaylist_QueryInterface(context, playlist.get(), user);
    if (hr != S_OK && hr != E_NOINTERFACE)
        return NOT_OKAY;
    return OKAY;
}

int playlistName(ItunesSdkContext* context, const PlaylistIds& ids, std::string& name) {
    std::shared_ptr<IITPlaylist> playlist;
    if (itunesSdkGet_IITPlaylistByIDs(context, ids, playlist) != OKAY || !playlist ||
        itunesSdk_IITPlaylist_get_Name(context, playlist.get(), name) != S_OK)
        return NOT_OKAY;
    return OKAY;
}

}  // namespace

// With nameFirst 0, a track whose host name differs from `name` is skipped before its file path
// and match criteria are fetched. With any other value the name is checked only through the match
// criteria, at the cost of those calls for every search hit.
int itunesSdkSearchMatchedTracks(ItunesSdkContext* context, int nameFirst, const std::string& name,
                                 const std::string& artist, const std::string& album,
                                 const std::string& genre, ItunesSdkMatchList& matches,
                                 int& count) {
    count = 0;
    matches.clear();
    if (context == nullptr)
        return NOT_OKAY;
    std::shared_ptr<IITTrackCollection> results;
    int32_t resultCount = 0;
    if (searchLibrary(context, name, results, resultCount) != OKAY)
        return NOT_OKAY;
    if (!results)
        return OKAY;
    // Starts with 10 default entries; entries from `count` onward stay default. Example: after 10
    // matches, the 11th grows the list to 20 before it is stored.
    matches.assign(ITUNES_SDK_FIND_RESULT_ARRAY_GROW_SIZE, ProcessListEntry{});
    for (int32_t i = 1; i <= resultCount; ++i) {
        std::shared_ptr<IITTrack> track;
        TrackIds ids;
        std::string trackName;
        // A failure on any single hit aborts the whole search with NOT_OKAY, leaving the matches
        // stored so far and their count.
        if (itunesSdk_IITTrackCollection_get_Item(context, results.get(), i, track) != S_OK ||
            !track || itunesSdkTrackIds(context, track.get(), ids) != S_OK ||
            itunesSdk_IITTrack_get_Name(context, track.get(), trackName) != S_OK)
            return NOT_OKAY;
        if (nameFirst == 0 && trackName != name)
            continue;
        std::string path;
        int hasFile = 0;
        if (itunesSdkGetFullpathFromIDs(context, ids, path, hasFile) != OKAY)
            return NOT_OKAY;
        // Library entries without a file on disk are never matches.
        if (hasFile == 0)
            continue;
        itunesSdkTrace(context,
                       SEARCH_TRACE "Calling itunesSdkGetSongMatchCriteria(%i, %i, %i, %i)",
                       ids.sourceId, ids.playlistId, ids.trackId, ids.databaseId);
        std::string n, ar, al, g, extension;
        int bitRate = 0;
        if (itunesSdkGetSongMatchCriteria(context, ids, n, ar, al, g, extension, bitRate) != OKAY)
            return NOT_OKAY;
        // Exact, case-sensitive comparison of all four fields; one difference drops the track.
        if (n != name || ar != artist || al != album || g != genre)
            continue;
        if (static_cast<size_t>(count) == matches.size()) {
            itunesSdkTrace(context,
                           "            itunesSdkFindMatchedTracks: ReAllocate "
                           "ITUNES_SDK_FIND_RESULT_ARRAY_GROW_SIZE elements at a time");
            matches.resize(matches.size() + ITUNES_SDK_FIND_RESULT_ARRAY_GROW_SIZE);
        }
        matches[static_cast<size_t>(count)].ids = ids;
        ++count;
    }
    return OKAY;
}

// Reads the song's name and path, requiring a file, then searches the library by that name and
// returns the first hit with the same name whose path equals the song's. That hit may be the
// song's own entry. When none matches, the answer is OKAY with found 0 and libraryIds untouched.
int itunesSdkFindLibraryEntry(ItunesSdkContext* context, const TrackIds& ids, int& found,
                              TrackIds& libraryIds) {
    found = 0;
    std::string name, path;
    int hasFile = 0;
    if (withTrack(context, ids, AbsentTrack::Fails,
                  [&](IITTrack* song) {
                      return itunesSdk_IITTrack_get_Name(context, song, name) == S_OK ? OKAY
                                                                                      : NOT_OKAY;
                  }) != OKAY ||
        itunesSdkGetFullpathFromIDs(context, ids, path, hasFile) != OKAY || hasFile == 0)
        return NOT_OKAY;
    std::shared_ptr<IITTrackCollection> results;
    int32_t resultCount = 0;
    if (searchLibrary(context, name, results, resultCount) != OKAY)
        return NOT_OKAY;
    // A null collection (no hits) skips the loop and ends with found 0.
    for (int32_t i = 1; results && i <= resultCount; ++i) {
        std::shared_ptr<IITTrack> track;
        TrackIds candidate;
        std::string candidateName;
        if (itunesSdk_IITTrackCollection_get_Item(context, results.get(), i, track) != S_OK ||
            !track || itunesSdkTrackIds(context, track.get(), candidate) != S_OK ||
            itunesSdk_IITTrack_get_Name(context, track.get(), candidateName) != S_OK)
            return NOT_OKAY;
        if (candidateName != name)
            continue;
        std::string candidatePath;
        int candidateHasFile = 0;
        // Unlike the match search, a same-named hit without a file ends the lookup with NOT_OKAY
        // instead of being skipped.
        if (itunesSdkGetFullpathFromIDs(context, candidate, candidatePath, candidateHasFile) !=
                OKAY ||
            candidateHasFile == 0)
            return NOT_OKAY;
        if (candidatePath == path) {
            libraryIds = candidate;
            found = 1;
            return OKAY;
        }
    }
    return OKAY;
}

namespace {

// The playlists holding a track the host gave.
int playlistsContaining(ItunesSdkContext* context, IITTrack* track, ItunesSdkPlaylistList& list,
                        int& count) {
    // Playlist membership is read through the file-or-CD track interface; a track the host does
    // not offer it for fails here.
    std::shared_ptr<IITFileOrCDTrack> fileTrack;
    if (itunesSdk_IITTrack_QueryInterface(context, track, fileTrack) != S_OK) {
        itunesSdkTrace(context, CONTAINING_TRACE "itunesSdk_IITTrack_QueryInterface() failed");
        return NOT_OKAY;
    }
    if (!fileTrack) {
        itunesSdkTrace(context, CONTAINING_TRACE "IFileOrCDTrack is NULL");
        return NOT_OKAY;
    }
    std::shared_ptr<IITPlaylistCollection> playlists;
    int32_t n = 0;
    if (itunesSdk_IITFileOrCDTrack_get_Playlists(context, fileTrack.get(), playlists) != S_OK ||
        !playlists ||
        itunesSdk_IITPlaylistCollection_get_Count(context, playlists.get(), n) != S_OK) {
        itunesSdkTrace(context,
                       CONTAINING_TRACE "itunesSdk_IITFileOrCDTrack_get_Playlists() failed");
        return NOT_OKAY;
    }
    // Filled in a local list and moved out only after every item succeeded, so on failure the
    // caller's list stays as cleared.
    ItunesSdkPlaylistList filled(static_cast<size_t>(n > 0 ? n : 0));
    for (int32_t i = 1; i <= n; ++i) {
        std::shared_ptr<IITPlaylist> playlist;
        if (itunesSdk_IITPlaylistCollection_get_Item(context, playlists.get(), i, playlist) !=
                S_OK ||
            !playlist ||
            itunesSdkPlaylistIds(context, playlist.get(), filled[static_cast<size_t>(i - 1)]) !=
                S_OK)
            return NOT_OKAY;
    }
    list = std::move(filled);
    count = n;
    return OKAY;
}

}  // namespace

// Outputs are cleared before the track is looked up by its ids through withTrack in its Fails
// mode. The trace prefix is passed along, and the playlist work itself is done by
// playlistsContaining.
int itunesSdkPlaylistsGetAllPlaylistsContainingTheTrack(ItunesSdkContext* context,
                                                        const TrackIds& ids,
                                                        ItunesSdkPlaylistList& list, int& count) {
    list.clear();
    count = 0;
    return withTrack(
        context, ids, AbsentTrack::Fails,
        [&](IITTrack* track) { return playlistsContaining(context, track, list, count); },
        CONTAINING_TRACE);
}

// The list holds playlists in source order, then in each source's playlist order. One failing
// source or playlist gives NOT_OKAY with an empty list.
int itunesSdkPlaylistsGetAll(ItunesSdkContext* context, ItunesSdkPlaylistList& list, int& count) {
    list.clear();
    count = 0;
    if (context == nullptr)
        return NOT_OKAY;
    std::shared_ptr<IITSourceCollection> sources;
    int32_t sourceCount = 0;
    if (itunesSdk_IiTunes_get_Sources(context, sources) != S_OK || !sources ||
        itunesSdk_IITSourceCollection_get_Count(context, sources.get(), sourceCount) != S_OK)
        return NOT_OKAY;
    ItunesSdkPlaylistList all;
    for (int32_t s = 1; s <= sourceCount; ++s) {
        std::shared_ptr<IITSource> source;
        std::shared_ptr<IITPlaylistCollection> playlists;
        int32_t n = 0;
        if (itunesSdk_IITSourceCollection_get_Item(context, sources.get(), s, source) != S_OK ||
            !source ||
            itunesSdk_IITSource_get_Playlists(context, source.get(), playlists) != S_OK ||
            !playlists ||
            itunesSdk_IITPlaylistCollection_get_Count(context, playlists.get(), n) != S_OK)
            return NOT_OKAY;
        for (int32_t p = 1; p <= n; ++p) {
            std::shared_ptr<IITPlaylist> playlist;
            PlaylistIds ids;
            if (itunesSdk_IITPlaylistCollection_get_Item(context, playlists.get(), p, playlist) !=
                    S_OK ||
                !playlist || itunesSdkPlaylistIds(context, playlist.get(), ids) != S_OK)
                return NOT_OKAY;
            all.push_back(ids);
        }
    }
    list = std::move(all);
    count = static_cast<int>(list.size());
    return OKAY;
}

// Takes the first playlist in itunesSdkPlaylistsGetAll order whose name equals `name` exactly.
// Every candidate is fetched again by its ids to read its name, so each call walks all playlists.
// When none matches, `ids` is left unchanged.
int itunesSdkPlaylistsFindByName(ItunesSdkContext* context, const std::string& name, int& found,
                                 PlaylistIds& ids) {
    found = 0;
    ItunesSdkPlaylistList all;
    int count = 0;
    if (itunesSdkPlaylistsGetAll(context, all, count) != OKAY)
        return NOT_OKAY;
    for (int i = 0; i < count; ++i) {
        std::string candidate;
        if (playlistName(context, all[static_cast<size_t>(i)], candidate) != OKAY)
            return NOT_OKAY;
        if (candidate == name) {
            ids = all[static_cast<size_t>(i)];
            found = 1;
            break;
        }
    }
    return OKAY;
}

// Example: with size 256, names of up to 255 characters are returned and a 256-character name
// gives NOT_OKAY; `name` changes only on success.
int itunesSdkPlaylistsGetName(ItunesSdkContext* context, const PlaylistIds& ids, std::string& name,
                              size_t size) {
    std::string value;
    if (context == nullptr || playlistName(context, ids, value) != OKAY ||
        textCountChars(value) >= size)
        return NOT_OKAY;
    name = value;
    return OKAY;
}

int itunesSdkPlaylistsCreate(ItunesSdkContext* context, const std::string& name, PlaylistIds& ids) {
    if (context == nullptr)
        return NOT_OKAY;
    std::shared_ptr<IITPlaylist> playlist;
    if (itunesSdk_IiTunes_CreatePlaylist(context, name, playlist) != S_OK || !playlist ||
        itunesSdkPlaylistIds(context, playlist.get(), ids) != S_OK) {
        itunesSdkTrace(context,
                       "      itunesSdkPlaylistsCreate: itunesSdk_IiTunes_CreatePlaylist() failed");
        return NOT_OKAY;
    }
    return OKAY;
}

// A playlist that is not a user playlist gives NOT_OKAY, because userPlaylistByIds leaves `user`
// null for it.
int itunesSdkPlaylistsIsSmart(ItunesSdkContext* context, const PlaylistIds& ids, int& flag) {
    flag = 0;
    if (context == nullptr)
        return NOT_OKAY;
    std::shared_ptr<IITUserPlaylist> user;
    VARIANT_BOOL smart = VARIANT_FALSE;
    if (userPlaylistByIds(context, ids, user) != OKAY || !user ||
        itunesSdk_IITUserPlaylist_get_Smart(context, user.get(), smart) != S_OK)
        return NOT_OKAY;
    flag = smart == VARIANT_TRUE ? 1 : 0;
    return OKAY;
}

// S_FALSE, or S_OK without a parent, means a top-level playlist: OKAY with hasParent 0. Otherwise
// the parent's ids are read straight from the parent object in the struct's order.
int itunesSdkPlaylistsGetParent(ItunesSdkContext* context, const PlaylistIds& ids, int& hasParent,
                                PlaylistIds& parentIds) {
    hasParent = 0;
    if (context == nullptr)
        return NOT_OKAY;
    std::shared_ptr<IITUserPlaylist> user;
    if (userPlaylistByIds(context, ids, user) != OKAY || !user)
        return NOT_OKAY;
    std::shared_ptr<IITUserPlaylist> parent;
    const HRESULT hr = itunesSdk_IITUserPlaylist_get_Parent(context, user.get(), parent);
    if (hr == S_FALSE || (hr == S_OK && !parent))
        return OKAY;
    if (hr != S_OK) {
        itunesSdkTrace(context,
                       "      itunesSdkPlaylistsGetParent: itunesSdk_IITUserPlaylist_get_Parent() "
                       "failed");
        return NOT_OKAY;
    }
    PlaylistIds found;
    if (itunesSdk_IITUserPlaylist_GetITObjectIDs(context, parent.get(), found.sourceId,
                                                 found.playlistId, found.trackId,
                                                 found.databaseId) != S_OK)
        return NOT_OKAY;
    parentIds = found;
    hasParent = 1;
    return OKAY;
}

// Both the playlist and its new parent must resolve to user playlists; a null one is traced and
// refused before the host is asked.
int itunesSdkPlaylistsSetParent(ItunesSdkContext* context, const PlaylistIds& ids,
                                const PlaylistIds& parentIds) {
    if (context == nullptr)
        return NOT_OKAY;
    std::shared_ptr<IITUserPlaylist> user, parent;
    if (userPlaylistByIds(context, ids, user) != OKAY || !user) {
        itunesSdkTrace(context, "      itunesSdkPlaylistsSetParent: iUserPlaylist is NULL");
        return NOT_OKAY;
    }
    if (userPlaylistByIds(context, parentIds, parent) != OKAY || !parent) {
        itunesSdkTrace(context, "      itunesSdkPlaylistsSetParent: iParentUserPlaylist is NULL");
        return NOT_OKAY;
    }
    return itunesSdk_IITUserPlaylist_put_Parent(context, user.get(), parent) == S_OK ? OKAY
                                                                                     : NOT_OKAY;
}

// Checks in this order: user playlist, smart flag, then track. A smart playlist therefore answers
// OKAY even when the track ids would not resolve.
int itunesSdkPlaylistsAddTrack(ItunesSdkContext* context, const PlaylistIds& playlistIds,
                               const TrackIds& trackIds) {
    if (context == nullptr)
        return NOT_OKAY;
    std::shared_ptr<IITUserPlaylist> user;
    if (userPlaylistByIds(context, playlistIds, user) != OKAY) {
        itunesSdkTrace(context,
                       "      itunesSdkPlaylistsAddTrack: itunesSdkGet_IITPlaylistByIDs() failed");
        return NOT_OKAY;
    }
    if (!user) {
        itunesSdkTrace(context, "      itunesSdkPlaylistsAddTrack: iUserPlaylist is NULL");
        return NOT_OKAY;
    }
    VARIANT_BOOL smart = VARIANT_FALSE;
    if (itunesSdk_IITUserPlaylist_get_Smart(context, user.get(), smart) != S_OK)
        return NOT_OKAY;
    if (smart == VARIANT_TRUE)
        return OKAY;
    std::shared_ptr<IITTrack> track;
    if (itunesSdkGet_ITrackByIDs(context, trackIds, track) != OKAY || !track)
        return NOT_OKAY;
    std::shared_ptr<IITTrack> added;
    // The track the host returns as added is not used; only the call's result counts.
    if (itunesSdk_IITUserPlaylist_AddTrack(context, user.get(), track, added) != S_OK) {
        itunesSdkTrace(
            context,
            "      itunesSdkPlaylistsAddTrack: itunesSdk_IITUserPlaylist_AddTrack() failed");
        return NOT_OKAY;
    }
    return OKAY;
}

// Example: a source in "Road", nested under "Trips", with CompanionPlaylists, looks for "Road -
// Enhanced". If that is missing, it is created and put under "Trips", and then the enhanced track
// is added to it. A failure partway leaves the earlier additions and creations in place.
int itunesSdkPlaylistsCopyMembership(ItunesSdkContext* context, const TrackIds& sourceIds,
                                     const TrackIds& enhancedIds, ItunesSdkMembership membership) {
    if (context == nullptr)
        return NOT_OKAY;
    ItunesSdkPlaylistList playlists;
    int count = 0;
    if (itunesSdkPlaylistsGetAllPlaylistsContainingTheTrack(context, sourceIds, playlists, count) !=
        OKAY)
        return NOT_OKAY;
    for (int i = 0; i < count; ++i) {
        const PlaylistIds& playlist = playlists[static_cast<size_t>(i)];
        int smart = 0;
        if (itunesSdkPlaylistsIsSmart(context, playlist, smart) != OKAY)
            return NOT_OKAY;
        if (smart != 0)
            continue;
        // With SourcePlaylists, the enhanced track joins the very playlist that holds the source.
        PlaylistIds target = playlist;
        if (membership == ItunesSdkMembership::CompanionPlaylists) {
            std::string name;
            if (playlistName(context, playlist, name) != OKAY)
                return NOT_OKAY;
            const std::string companion = name + ITUNES_SDK_COMPANION_PLAYLIST_SUFFIX;
            int found = 0;
            // The companion is searched across all playlists by name. An existing one is used
            // wherever it sits, and its parent is not changed.
            if (itunesSdkPlaylistsFindByName(context, companion, found, target) != OKAY)
                return NOT_OKAY;
            // Only a newly created companion is nested; a top-level original leaves it at the top
            // level.
            if (found == 0) {
                if (itunesSdkPlaylistsCreate(context, companion, target) != OKAY)
                    return NOT_OKAY;
                int hasParent = 0;
                PlaylistIds parent;
                if (itunesSdkPlaylistsGetParent(context, playlist, hasParent, parent) != OKAY ||
                    (hasParent != 0 &&
                     itunesSdkPlaylistsSetParent(context, target, parent) != OKAY))
                    return NOT_OKAY;
            }
        }
        if (itunesSdkPlaylistsAddTrack(context, target, enhancedIds) != OKAY)
            return NOT_OKAY;
    }
    return OKAY;
}
