/*
 * Wraps the media host's calls, which return an HRESULT and fill an out-parameter, so that callers
 * get the value directly. Any failure becomes an empty list, a null pointer or an empty string
 * rather than an error. resultText turns a result code into the text shown to the person.
 */
#include "ui/hostwindow/host_access.h"

#include <cstdio>

namespace hostwindow {

std::vector<std::shared_ptr<IITSource>> sourcesOf(IiTunes& app) {
    std::shared_ptr<IITSourceCollection> sources;
    if (app.get_Sources(sources) != S_OK)
        return {};
    return itemsOf(sources);
}

std::vector<std::shared_ptr<IITPlaylist>> playlistsOf(IITSource& source) {
    std::shared_ptr<IITPlaylistCollection> playlists;
    if (source.get_Playlists(playlists) != S_OK)
        return {};
    return itemsOf(playlists);
}

std::shared_ptr<IITPlaylist> playlistByIds(IiTunes& app, const ITObjectIDs& ids) {
    // A playlist's ids carry no track, so the track and database parts are zeroed. Passing a
    // track's ids therefore finds the playlist the track was reached through.
    return objectByIdsAs<IITPlaylist>(app, ITObjectIDs{ids.sourceID, ids.playlistID, 0, 0});
}

std::shared_ptr<IITTrack> trackByIds(IiTunes& app, const ITObjectIDs& ids) {
    return objectByIdsAs<IITTrack>(app, ids);
}

std::shared_ptr<IITTrack> libraryEntryOf(IiTunes& app, const ITObjectIDs& trackIds) {
    std::shared_ptr<IITLibraryPlaylist> library;
    if (app.get_LibraryPlaylist(library) != S_OK || !library)
        return nullptr;
    // The track's own track and database ids are kept but placed under the library playlist's
    // source and playlist, so the same song is looked up as a library entry.
    const ITObjectIDs lib = objectIdsOf(*library);
    return trackByIds(
        app, ITObjectIDs{lib.sourceID, lib.playlistID, trackIds.trackID, trackIds.databaseID});
}

std::string locationOf(IITTrack& track) {
    std::shared_ptr<IITFileOrCDTrack> file;
    std::string location;
    // QueryInterface fails for tracks that are neither file nor CD tracks. That case, and a failed
    // get_Location, both give an empty string.
    if (track.QueryInterface(file) == S_OK && file->get_Location(location) == S_OK)
        return location;
    return std::string();
}

std::string resultText(HRESULT hr) {
    char code[16];
    // The value is printed as unsigned with %08x, so it always has eight hex digits; E_FAIL, for
    // example, gives "0x80004005", well within the 16-byte buffer.
    std::snprintf(code, sizeof code, "0x%08x", static_cast<uint32_t>(hr));
    const char* words = nullptr;
    if (hr == RPC_E_SERVERCALL_RETRYLATER)
        words = "the media host is busy";
    else if (hr == RPC_E_DISCONNECTED)
        words = "the media host has quit";
    else if (hr == ITUNES_E_OBJECTDELETED)
        words = "it was deleted";
    else if (hr == ITUNES_E_OBJECTLOCKED)
        words = "it is locked";
    else if (hr == ITUNES_E_CONVERSIONINPROGRESS)
        words = "a conversion is in progress";
    // Known codes read as the words followed by the code in parentheses; any other code is
    // returned as the hex text alone.
    return words ? std::string(words) + " (" + code + ")" : std::string(code);
}

}  // namespace hostwindow
