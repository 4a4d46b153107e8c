/*
 * Answers the engine's questions about tracks in the host library and drives the host's player,
 * all through the host call layer. Tracks are named by TrackIds: each query looks the track up,
 * checks where a path matters that it is a file or CD track, and reports through out-parameters
 * plus OKAY or NOT_OKAY. A separate found or flag output tells "nothing there" apart from a
 * failure. Song lists are built by walking host collections with 1-based indices into a pre-sized
 * list whose filled entries are counted, so callers read count entries, not list.size(). The
 * library walk shares enumerationBusy and enumerationStop on the context with
 * itunesSdkStopGetMainLibrarySongs, which uses them to end the walk early; player calls convert
 * between the host's whole seconds and milliseconds.
 */
#include "host/tracks.h"

#include "host/call_layer.h"
#include "host/track_objects.h"
#include "platform/clock.h"
#include "platform/status.h"
#include "platform/text_utils.h"

namespace {

// Stop waits up to kStopSteps × kStopStepMs = 100 × 100 ms, about ten seconds, for a running
// enumeration to clear its busy flag.
constexpr uint32_t kStopStepMs = 100;
constexpr int kStopSteps = 100;

// File and CD tracks are the ones that can have a file location; the lookups and lists below that
// need a path drop other kinds through itunesSdkIsFileTrack.
bool isFileKind(ITTrackKind kind) {
    return kind == ITTrackKindFile || kind == ITTrackKindCD;
}

// Clears the enumeration busy flag however the enumeration ends.
struct BusyScope {
    // Built only after the null check in itunesSdkGetMainLibrarySongs, so every later return
    // there, including the NOT_OKAY when application() is empty, resets the flag that
    // itunesSdkStopGetMainLibrarySongs polls.
    explicit BusyScope(ItunesSdkContext* c) : context(c) { context->enumerationBusy = 1; }
    ~BusyScope() { context->enumerationBusy = 0; }
    ItunesSdkContext* context;
};

// The extension of a file path, upper case; false when the file name has
// none (only a dot in the file name counts: "/a.b/song" has none).
bool upperExtension(const std::string& path, std::string& extension) {
    // Example: "/music/a.b/song.mp3" has its last dot after the last slash and yields "MP3";
    // "/music/a.b/song" has its last dot before the last slash, so it answers false and leaves
    // extension untouched.
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (path.empty() || dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    extension = textToUpper(path.substr(dot + 1));
    return true;
}

}  // namespace

int itunesSdkGetFullpathFromIDs(ItunesSdkContext* context, const TrackIds& ids, std::string& path,
                                int& found) {
    // found is cleared first so every early return reports no path; path is cleared only on the
    // S_FALSE answer and is otherwise written only on success.
    found = 0;
    if (context == nullptr)
        return NOT_OKAY;
    std::shared_ptr<IITObject> object;
    const ITObjectIDs host = itunesSdkObjectIds(ids);
    const HRESULT hr = itunesSdk_IiTunes_GetITObjectByID(context, host.sourceID, host.playlistID,
                                                         host.trackID, host.databaseID, object);
    // S_FALSE from the lookup means no object has these ids; that is not an error, so OKAY with
    // found = 0.
    if (hr == S_FALSE) {
        path.clear();
        return OKAY;
    }
    if (hr != S_OK || !object) {
        itunesSdkTrace(context,
                       "                  itunesSdkGetFullpathFromIDs: GetITObjectByID(%i, %i, %i, "
                       "%i) returns %ld",
                       ids.sourceId, ids.playlistId, ids.trackId, ids.databaseId,
                       static_cast<long>(hr));
        return NOT_OKAY;
    }
    std::shared_ptr<IITTrack> track;
    if (itunesSdk_IITObject_QueryInterface(context, object.get(), track) != S_OK || !track) {
        itunesSdkTrace(
            context,
            "                  itunesSdkGetFullpathFromIDs: QueryInterface(IID_IITTrack) "
            "failed");
        return NOT_OKAY;
    }
    int isFile = 0;
    if (itunesSdkIsFileTrack(context, track.get(), isFile) != OKAY)
        return NOT_OKAY;
    // Another kind of track has no file location to give: OKAY with found still 0.
    if (isFile == 0)
        return OKAY;
    std::string name;
    // The name is read only for the trace below; a failure to read it is ignored.
    itunesSdk_IITTrack_get_Name(context, track.get(), name);
    std::shared_ptr<IITFileOrCDTrack> fileTrack;
    if (itunesSdk_IITTrack_QueryInterface(context, track.get(), fileTrack) != S_OK || !fileTrack) {
        itunesSdkTrace(context,
                       "                  itunesSdkGetFullpathFromIDs: "
                       "QueryInterface(IID_IITFileOrCDTrack) failed");
        return NOT_OKAY;
    }
    std::string location;
    const HRESULT located =
        itunesSdk_IITFileOrCDTrack_get_Location(context, fileTrack.get(), location);
    // S_FALSE from get_Location leaves found at 0, which itunesSdkGetMainLibrarySongs traces as a
    // missing file and skips.
    if (located == S_FALSE)
        return OKAY;
    if (located != S_OK) {
        itunesSdkTrace(context,
                       "                  itunesSdkGetFullpathFromIDs: get_Location() failed");
        return NOT_OKAY;
    }
    path = location;
    itunesSdkTrace(context,
                   "                  itunesSdkGetFullpathFromIDs: Track Name: %s Path: %s",
                   name.c_str(), path.c_str());
    found = 1;
    return OKAY;
}

int itunesSdkGetSongFileExtension(ItunesSdkContext* context, const TrackIds& ids,
                                  std::string& extension, int& found) {
    found = 0;
    if (context == nullptr)
        return NOT_OKAY;
    std::string path;
    int pathFound = 0;
    if (itunesSdkGetFullpathFromIDs(context, ids, path, pathFound) != OKAY)
        return NOT_OKAY;
    if (pathFound == 0)
        return OKAY;
    // Unlike the library walk, which skips such a path, a path without an extension is an error
    // here, and itunesSdkGetSongMatchCriteria fails with it.
    if (!upperExtension(path, extension)) {
        itunesSdkTrace(context,
                       "                  itunesSdkGetSongFileExtension: no extension in %s",
                       path.c_str());
        return NOT_OKAY;
    }
    found = 1;
    return OKAY;
}

int itunesSdkIsFileTrack(ItunesSdkContext* context, IITTrack* track, int& flag) {
    // flag is 0 on every failure, so a caller that ignores the result treats the track as not a
    // file.
    flag = 0;
    if (context == nullptr || track == nullptr)
        return NOT_OKAY;
    ITTrackKind kind = ITTrackKindUnknown;
    if (itunesSdk_IITTrack_get_Kind(context, track, kind) != S_OK)
        return NOT_OKAY;
    flag = isFileKind(kind) ? 1 : 0;
    return OKAY;
}

int itunesSdkGetMainLibrarySongs(ItunesSdkContext* context, ItunesSdkSongList& list, int& count) {
    count = 0;
    list.clear();
    if (context == nullptr)
        return NOT_OKAY;
    // The stop request is reset before the busy flag is raised, so a stop left over from an
    // earlier enumeration cannot end this one at once.
    context->enumerationStop = 0;
    BusyScope busy(context);
    if (!context->application())
        return NOT_OKAY;
    std::shared_ptr<IITLibraryPlaylist> library;
    std::shared_ptr<IITTrackCollection> tracks;
    // A library or track collection the host does not give is treated as an empty library: OKAY
    // with count 0.
    if (itunesSdk_IiTunes_get_LibraryPlaylist(context, library) != S_OK || !library ||
        itunesSdk_IITLibraryPlaylist_get_Tracks(context, library.get(), tracks) != S_OK || !tracks)
        return OKAY;
    int32_t n = 0;
    if (itunesSdk_IITTrackCollection_get_Count(context, tracks.get(), n) != S_OK)
        return NOT_OKAY;
    // The list is sized for every track up front but only the first count entries are filled.
    // Example: 10 tracks of which 3 are not file tracks give a list of 10 with count 7 and three
    // default entries at the end.
    list.assign(static_cast<size_t>(n > 0 ? n : 0), ProcessListEntry{});
    // The stop flag is checked before each item, so a stop ends the walk between tracks and still
    // answers OKAY with the tracks gathered so far.
    for (int32_t i = 1; i <= n && context->enumerationStop.load() == 0; ++i) {
        std::shared_ptr<IITTrack> track;
        if (itunesSdk_IITTrackCollection_get_Item(context, tracks.get(), i, track) != S_OK ||
            !track) {
            itunesSdkTrace(context,
                           "               itunesSdkGetMainLibrarySongs: get_Item(%i) failed", i);
            return NOT_OKAY;
        }
        int isFile = 0;
        if (itunesSdkIsFileTrack(context, track.get(), isFile) != OKAY)
            return NOT_OKAY;
        if (isFile == 0)
            continue;
        TrackIds ids;
        // The ids are read back from the track and then used to look the same track up again by id
        // for its path.
        if (itunesSdkTrackIds(context, track.get(), ids) != S_OK)
            return NOT_OKAY;
        std::string path, extension;
        int found = 0;
        if (itunesSdkGetFullpathFromIDs(context, ids, path, found) != OKAY)
            return NOT_OKAY;
        // A file track with no location reported is skipped rather than failing the whole library.
        if (found == 0) {
            itunesSdkTrace(context, "               itunesSdkGetMainLibrarySongs: File is missing");
            continue;
        }
        // Such a file cannot be processed; the rest of the library still can.
        if (!upperExtension(path, extension)) {
            itunesSdkTrace(context,
                           "               itunesSdkGetMainLibrarySongs: No extension, skipped: %s",
                           path.c_str());
            continue;
        }
        list[static_cast<size_t>(count)].ids = ids;
        ++count;
        itunesSdkTrace(context, "               itunesSdkGetMainLibrarySongs: Song added to array");
    }
    return OKAY;
}

int itunesSdkStopGetMainLibrarySongs(ItunesSdkContext* context) {
    if (context == nullptr)
        return NOT_OKAY;
    // With no enumeration running this answers OKAY at once and does not set the stop flag.
    if (context->enumerationBusy.load() == 0)
        return OKAY;
    context->enumerationStop = 1;
    // Polls the busy flag on the context's clock; OKAY is answered even when the enumeration is
    // still busy after the last step.
    for (int step = 0; step < kStopSteps && context->enumerationBusy.load() != 0; ++step)
        itunesSdkClock(context).sleepMs(kStopStepMs);
    return OKAY;
}

int itunesSdkGetCurrentTrackIds(ItunesSdkContext* context, int& found, TrackIds& ids) {
    found = 0;
    if (context == nullptr)
        return NOT_OKAY;
    std::shared_ptr<IITTrack> track;
    const HRESULT hr = itunesSdk_IiTunes_get_CurrentTrack(context, track);
    // S_FALSE means the host has no current track; found stays 0.
    if (hr == S_FALSE)
        return OKAY;
    if (hr != S_OK || !track)
        return NOT_OKAY;
    int isFile = 0;
    if (itunesSdkIsFileTrack(context, track.get(), isFile) != OKAY)
        return NOT_OKAY;
    if (isFile == 0)
        return OKAY;
    // Read into a local so ids is changed only when found becomes 1.
    TrackIds current;
    if (itunesSdkTrackIds(context, track.get(), current) != S_OK)
        return NOT_OKAY;
    ids = current;
    found = 1;
    return OKAY;
}

int itunesSdkGetSelectedSongs(ItunesSdkContext* context, ItunesSdkSongList& list, int& count) {
    count = 0;
    list.clear();
    if (context == nullptr || !context->application())
        return NOT_OKAY;
    std::shared_ptr<IITTrackCollection> tracks;
    const HRESULT hr = itunesSdk_IiTunes_get_SelectedTracks(context, tracks);
    // S_FALSE, nothing selected, is not an error and falls through to the current-track fallback.
    if (hr != S_OK && hr != S_FALSE)
        return NOT_OKAY;
    int32_t n = 0;
    if (hr == S_OK && tracks &&
        itunesSdk_IITTrackCollection_get_Count(context, tracks.get(), n) != S_OK)
        return NOT_OKAY;
    // With nothing selected the current file track, if any, becomes the single entry; a failing or
    // absent current track is not reported, and the answer is still OKAY with count 0.
    if (hr == S_FALSE || !tracks || n <= 0) {
        int found = 0;
        TrackIds ids;
        if (itunesSdkGetCurrentTrackIds(context, found, ids) == OKAY && found != 0) {
            list.assign(1, ProcessListEntry{});
            list[0].ids = ids;
            count = 1;
        }
        return OKAY;
    }
    // As in the library walk, skipped non-file tracks leave default entries past count at the end
    // of the list.
    list.assign(static_cast<size_t>(n), ProcessListEntry{});
    for (int32_t i = 1; i <= n; ++i) {
        std::shared_ptr<IITTrack> track;
        if (itunesSdk_IITTrackCollection_get_Item(context, tracks.get(), i, track) != S_OK ||
            !track)
            return NOT_OKAY;
        int isFile = 0;
        if (itunesSdkIsFileTrack(context, track.get(), isFile) != OKAY)
            return NOT_OKAY;
        if (isFile == 0)
            continue;
        // The ids are written straight into the next free entry, which the increment of count then
        // claims.
        if (itunesSdkTrackIds(context, track.get(), list[static_cast<size_t>(count)].ids) != S_OK)
            return NOT_OKAY;
        ++count;
    }
    return OKAY;
}

namespace {

// What a source visitor wants next: Next goes on to the following source, Stop ends the walk with
// OKAY, Fail ends it with NOT_OKAY.
enum class SourceVisit { Next, Stop, Fail };

// Walks the host's sources in order and hands every source of the given kind
// to `visit`; any failing host call, or a visit that fails, answers NOT_OKAY.
template <typename Visit>
int forEachSourceOfKind(ItunesSdkContext* context, int sourceKind, Visit visit) {
    std::shared_ptr<IITSourceCollection> sources;
    int32_t sourceCount = 0;
    if (itunesSdk_IiTunes_get_Sources(context, sources) != S_OK || !sources ||
        itunesSdk_IITSourceCollection_get_Count(context, sources.get(), sourceCount) != S_OK)
        return NOT_OKAY;
    for (int32_t s = 1; s <= sourceCount; ++s) {
        std::shared_ptr<IITSource> source;
        ITSourceKind kind = ITSourceKindUnknown;
        // Every source's kind is read, so a source that cannot be read fails the walk even when it
        // is not of the wanted kind.
        if (itunesSdk_IITSourceCollection_get_Item(context, sources.get(), s, source) != S_OK ||
            !source || itunesSdk_IITSource_get_Kind(context, source.get(), kind) != S_OK)
            return NOT_OKAY;
        if (kind != sourceKind)
            continue;
        const SourceVisit next = visit(source);
        if (next == SourceVisit::Fail)
            return NOT_OKAY;
        if (next == SourceVisit::Stop)
            break;
    }
    return OKAY;
}

}  // namespace

int itunesSdkGetSourceSongs(ItunesSdkContext* context, int sourceKind, ItunesSdkSongList& list,
                            int& count) {
    count = 0;
    list.clear();
    if (context == nullptr)
        return NOT_OKAY;
    return forEachSourceOfKind(context, sourceKind, [&](const std::shared_ptr<IITSource>& source) {
        std::shared_ptr<IITPlaylistCollection> playlists;
        int32_t playlistCount = 0;
        if (itunesSdk_IITSource_get_Playlists(context, source.get(), playlists) != S_OK ||
            !playlists ||
            itunesSdk_IITPlaylistCollection_get_Count(context, playlists.get(), playlistCount) !=
                S_OK)
            return SourceVisit::Fail;
        for (int32_t p = 1; p <= playlistCount; ++p) {
            std::shared_ptr<IITPlaylist> playlist;
            if (itunesSdk_IITPlaylistCollection_get_Item(context, playlists.get(), p, playlist) !=
                    S_OK ||
                !playlist)
                return SourceVisit::Fail;
            // In the library only the playlist named exactly "Music" is taken; for other source
            // kinds every playlist is, and a track in several taken playlists is listed once for
            // each.
            if (sourceKind == ITSourceKindLibrary) {
                std::string name;
                if (itunesSdk_IITPlaylist_get_Name(context, playlist.get(), name) != S_OK)
                    return SourceVisit::Fail;
                if (name != "Music")
                    continue;
            }
            std::shared_ptr<IITTrackCollection> tracks;
            int32_t trackCount = 0;
            if (itunesSdk_IITPlaylist_get_Tracks(context, playlist.get(), tracks) != S_OK ||
                !tracks ||
                itunesSdk_IITTrackCollection_get_Count(context, tracks.get(), trackCount) != S_OK)
                return SourceVisit::Fail;
            // The list grows by each playlist's track count: playlists of 3 and 2 tracks end with
            // size 5 and count 5. On a failure the list keeps its full size while count gives how
            // many entries were filled.
            list.resize(list.size() + static_cast<size_t>(trackCount > 0 ? trackCount : 0));
            // Unlike the other lists, tracks here are not checked for being file tracks.
            for (int32_t t = 1; t <= trackCount; ++t) {
                std::shared_ptr<IITTrack> track;
                if (itunesSdk_IITTrackCollection_get_Item(context, tracks.get(), t, track) !=
                        S_OK ||
                    !track ||
                    itunesSdkTrackIds(context, track.get(), list[static_cast<size_t>(count)].ids) !=
                        S_OK)
                    return SourceVisit::Fail;
                ++count;
            }
        }
        return SourceVisit::Next;
    });
}

int itunesSdkIsTrackOnIPod(ItunesSdkContext* context, const TrackIds& ids, int& flag) {
    flag = 0;
    return withTrack(context, ids, AbsentTrack::Fails, [&](IITTrack* track) {
        int32_t trackSource = 0;
        if (itunesSdk_IITTrack_get_SourceID(context, track, trackSource) != S_OK)
            return NOT_OKAY;
        // Only the first iPod counts.
        return forEachSourceOfKind(
            context, ITSourceKindIPod, [&](const std::shared_ptr<IITSource>& source) {
                int32_t iPodSource = 0;
                if (itunesSdk_IITSource_get_SourceID(context, source.get(), iPodSource) != S_OK)
                    return SourceVisit::Fail;
                // The track is on the iPod when its source id equals that source's id; with no
                // iPod source nothing is visited and flag stays 0 with OKAY.
                flag = iPodSource == trackSource ? 1 : 0;
                return SourceVisit::Stop;
            });
    });
}

int itunesSdkGetSongLength(ItunesSdkContext* context, const TrackIds& ids, int& seconds) {
    seconds = 0;
    return withTrack(context, ids, AbsentTrack::Fails, [&](IITTrack* track) {
        int32_t duration = 0;
        if (itunesSdk_IITTrack_get_Duration(context, track, duration) != S_OK)
            return NOT_OKAY;
        // The host's duration is passed on unchanged, in whole seconds.
        seconds = duration;
        return OKAY;
    });
}

int itunesSdkGetSongBasicInfo(ItunesSdkContext* context, const TrackIds& ids, std::string& name,
                              std::string& artist, std::string& album) {
    // The outputs are emptied before the lookup; a failure part way through can still leave the
    // texts read before it.
    name.clear();
    artist.clear();
    album.clear();
    return withTrack(context, ids, AbsentTrack::IsOkay, [&](IITTrack* track) {
        if (itunesSdk_IITTrack_get_Name(context, track, name) != S_OK ||
            itunesSdk_IITTrack_get_Artist(context, track, artist) != S_OK ||
            itunesSdk_IITTrack_get_Album(context, track, album) != S_OK)
            return NOT_OKAY;
        return OKAY;
    });
}

int itunesSdkGetSongMatchCriteria(ItunesSdkContext* context, const TrackIds& ids, std::string& name,
                                  std::string& artist, std::string& album, std::string& genre,
                                  std::string& extension, int& bitRate) {
    name.clear();
    artist.clear();
    album.clear();
    genre.clear();
    extension.clear();
    bitRate = 0;
    // The extension comes from a second lookup by ids; a track without a file location or without
    // an extension fails the whole call, and bitRate is set only once every read has succeeded.
    return withTrack(context, ids, AbsentTrack::IsOkay, [&](IITTrack* track) {
        int32_t kbps = 0;
        int found = 0;
        if (itunesSdk_IITTrack_get_Name(context, track, name) != S_OK ||
            itunesSdk_IITTrack_get_Artist(context, track, artist) != S_OK ||
            itunesSdk_IITTrack_get_Album(context, track, album) != S_OK ||
            itunesSdk_IITTrack_get_Genre(context, track, genre) != S_OK ||
            itunesSdk_IITTrack_get_BitRate(context, track, kbps) != S_OK ||
            itunesSdkGetSongFileExtension(context, ids, extension, found) != OKAY || found == 0)
            return NOT_OKAY;
        bitRate = kbps;
        return OKAY;
    });
}

int itunesSdkGetSongFormat(ItunesSdkContext* context, const TrackIds& ids, int& bitRate,
                           int& sampleRate) {
    bitRate = 0;
    sampleRate = 0;
    // Both values are written only after both reads succeed, so a failure leaves 0 and 0.
    return withTrack(context, ids, AbsentTrack::IsOkay, [&](IITTrack* track) {
        int32_t kbps = 0, hz = 0;
        if (itunesSdk_IITTrack_get_BitRate(context, track, kbps) != S_OK ||
            itunesSdk_IITTrack_get_SampleRate(context, track, hz) != S_OK)
            return NOT_OKAY;
        bitRate = kbps;
        sampleRate = hz;
        return OKAY;
    });
}

int itunesSdkGetSongName(ItunesSdkContext* context, const TrackIds& ids, std::string& name,
                         size_t size) {
    // An absent track has the empty name.
    return withTrack(context, ids, AbsentTrack::ReachesBody, [&](IITTrack* track) {
        // track may be null here, which is why it is tested before use; then the empty value is
        // taken. size bounds the character count: with size 512 a 511-character name is accepted
        // and a 512-character one refused with name unchanged.
        std::string value;
        if (track && itunesSdk_IITTrack_get_Name(context, track, value) != S_OK)
            return NOT_OKAY;
        if (textCountChars(value) >= size)
            return NOT_OKAY;
        name = value;
        return OKAY;
    });
}

int itunesSdkUtils_GetTrackNameAndPath(ItunesSdkContext* context, IITTrack* track,
                                       std::string& name, std::string& location) {
    name.clear();
    location.clear();
    if (context == nullptr || track == nullptr)
        return NOT_OKAY;
    if (itunesSdk_IITTrack_get_Name(context, track, name) != S_OK)
        return NOT_OKAY;
    std::shared_ptr<IITFileOrCDTrack> fileTrack;
    // E_NOINTERFACE means the track is not a file or CD track; it is answered OKAY with the
    // location left empty.
    const HRESULT queried = itunesSdk_IITTrack_QueryInterface(context, track, fileTrack);
    if (queried == E_NOINTERFACE)
        return OKAY;  // a stream: no location
    if (queried != S_OK || !fileTrack)
        return NOT_OKAY;
    const HRESULT hr = itunesSdk_IITFileOrCDTrack_get_Location(context, fileTrack.get(), location);
    // S_FALSE from get_Location is also accepted, as a track without a location.
    return hr == S_OK || hr == S_FALSE ? OKAY : NOT_OKAY;
}

// ---- Player -----------------------------------------------------------------

int itunesSdkPlayerLoadFile(ItunesSdkContext* context, const std::string& path) {
    // PlayFile followed at once by Stop loads the file into the player without leaving it playing;
    // failure of either call answers NOT_OKAY.
    if (context == nullptr || itunesSdk_IiTunes_PlayFile(context, path) != S_OK ||
        itunesSdk_IiTunes_Stop(context) != S_OK)
        return NOT_OKAY;
    return OKAY;
}

int itunesSdkPlayerPlay(ItunesSdkContext* context) {
    return context != nullptr && itunesSdk_IiTunes_Play(context) == S_OK ? OKAY : NOT_OKAY;
}

int itunesSdkPlayerPause(ItunesSdkContext* context) {
    return context != nullptr && itunesSdk_IiTunes_Pause(context) == S_OK ? OKAY : NOT_OKAY;
}

int itunesSdkPlayerStop(ItunesSdkContext* context) {
    // Stop is done as a pause plus a move to position 0, so the current track stays loaded at its
    // start.
    if (context == nullptr || itunesSdk_IiTunes_Pause(context) != S_OK ||
        itunesSdk_IiTunes_put_PlayerPosition(context, 0) != S_OK)
        return NOT_OKAY;
    return OKAY;
}

int itunesSdkPlayerRewind(ItunesSdkContext* context) {
    return context != nullptr && itunesSdk_IiTunes_put_PlayerPosition(context, 0) == S_OK
               ? OKAY
               : NOT_OKAY;
}

int itunesSdkPlayerSetVolume(ItunesSdkContext* context, int volume) {
    // The range 0..100 is checked here; the host is not called for a value outside it.
    if (context == nullptr || volume < 0 || volume > 100)
        return NOT_OKAY;
    return itunesSdk_IiTunes_put_SoundVolume(context, volume) == S_OK ? OKAY : NOT_OKAY;
}

int itunesSdkPlayerGetVolume(ItunesSdkContext* context, int& volume) {
    int32_t v = 0;
    if (context == nullptr || itunesSdk_IiTunes_get_SoundVolume(context, v) != S_OK)
        return NOT_OKAY;
    volume = v;
    return OKAY;
}

int itunesSdkPlayerGetPosition(ItunesSdkContext* context, int& milliseconds) {
    int32_t seconds = 0;
    if (context == nullptr || itunesSdk_IiTunes_get_PlayerPosition(context, seconds) != S_OK)
        return NOT_OKAY;
    // The host gives whole seconds, so the position is only second-accurate: 75 s becomes 75000
    // ms.
    milliseconds = seconds * 1000;
    return OKAY;
}

int itunesSdkPlayerSetPosition(ItunesSdkContext* context, int milliseconds) {
    if (context == nullptr)
        return NOT_OKAY;
    std::shared_ptr<IITTrack> track;
    const HRESULT hr = itunesSdk_IiTunes_get_CurrentTrack(context, track);
    // With no current track there is nothing to move, and that is not an error.
    if (hr == S_FALSE || (hr == S_OK && !track))
        return OKAY;
    if (hr != S_OK)
        return NOT_OKAY;
    // Integer division truncates: 1999 ms seeks to second 1.
    return itunesSdk_IiTunes_put_PlayerPosition(context, milliseconds / 1000) == S_OK ? OKAY
                                                                                      : NOT_OKAY;
}

int itunesSdkPlayerIsPlaying(ItunesSdkContext* context, int& playing) {
    playing = 0;
    ITPlayerState state = ITPlayerStateStopped;
    if (context == nullptr || itunesSdk_IiTunes_get_PlayerState(context, state) != S_OK)
        return NOT_OKAY;
    // Only the playing state counts; every other state answers 0.
    playing = state == ITPlayerStatePlaying ? 1 : 0;
    return OKAY;
}

int itunesSdkPlayerGetCurrentTrack(ItunesSdkContext* context, int& hasTrack, std::string& location,
                                   int& lengthMs) {
    hasTrack = 0;
    location.clear();
    lengthMs = 0;
    if (context == nullptr)
        return NOT_OKAY;
    std::shared_ptr<IITTrack> track;
    const HRESULT hr = itunesSdk_IiTunes_get_CurrentTrack(context, track);
    if (hr == S_FALSE || (hr == S_OK && !track))
        return OKAY;
    if (hr != S_OK)
        return NOT_OKAY;
    std::string name;
    int32_t seconds = 0;
    // A track that is not a file or CD track still counts as current, with an empty location.
    if (itunesSdkUtils_GetTrackNameAndPath(context, track.get(), name, location) != OKAY ||
        itunesSdk_IITTrack_get_Duration(context, track.get(), seconds) != S_OK)
        return NOT_OKAY;
    // Like the position, the length is the host's whole seconds times 1000.
    lengthMs = seconds * 1000;
    hasTrack = 1;
    return OKAY;
}
