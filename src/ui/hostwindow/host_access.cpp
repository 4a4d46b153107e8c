#include "ui/hostwindow/host_access.h"

#include <cstdio>

namespace hostwindow {

ObjectIds idsOf(IITObject& object) {
    ObjectIds ids;
    if (object.GetITObjectIDs(ids.source, ids.playlist, ids.track, ids.database) != S_OK)
        return ObjectIds{};
    return ids;
}

std::vector<std::shared_ptr<IITTrack>> tracksOf(const std::shared_ptr<IITTrackCollection>& tracks) {
    std::vector<std::shared_ptr<IITTrack>> out;
    int32_t count = 0;
    if (!tracks || tracks->get_Count(count) != S_OK)
        return out;
    out.reserve(static_cast<size_t>(count));
    for (int32_t i = 1; i <= count; ++i) {
        std::shared_ptr<IITTrack> track;
        if (tracks->get_Item(i, track) == S_OK && track)
            out.push_back(std::move(track));
    }
    return out;
}

std::vector<std::shared_ptr<IITSource>> sourcesOf(IiTunes& app) {
    std::vector<std::shared_ptr<IITSource>> out;
    std::shared_ptr<IITSourceCollection> sources;
    int32_t count = 0;
    if (app.get_Sources(sources) != S_OK || !sources || sources->get_Count(count) != S_OK)
        return out;
    for (int32_t i = 1; i <= count; ++i) {
        std::shared_ptr<IITSource> source;
        if (sources->get_Item(i, source) == S_OK && source)
            out.push_back(std::move(source));
    }
    return out;
}

std::vector<std::shared_ptr<IITPlaylist>> playlistsOf(IITSource& source) {
    std::vector<std::shared_ptr<IITPlaylist>> out;
    std::shared_ptr<IITPlaylistCollection> playlists;
    int32_t count = 0;
    if (source.get_Playlists(playlists) != S_OK || !playlists ||
        playlists->get_Count(count) != S_OK)
        return out;
    for (int32_t i = 1; i <= count; ++i) {
        std::shared_ptr<IITPlaylist> playlist;
        if (playlists->get_Item(i, playlist) == S_OK && playlist)
            out.push_back(std::move(playlist));
    }
    return out;
}

namespace {

template <class T>
std::shared_ptr<T> objectByIds(IiTunes& app, const ObjectIds& ids) {
    std::shared_ptr<IITObject> object;
    std::shared_ptr<T> wanted;
    if (app.GetITObjectByID(ids.source, ids.playlist, ids.track, ids.database, object) != S_OK ||
        !object || object->QueryInterface(wanted) != S_OK)
        return nullptr;
    return wanted;
}

}  // namespace

std::shared_ptr<IITPlaylist> playlistByIds(IiTunes& app, const ObjectIds& ids) {
    return objectByIds<IITPlaylist>(app, ObjectIds{ids.source, ids.playlist, 0, 0});
}

std::shared_ptr<IITTrack> trackByIds(IiTunes& app, const ObjectIds& ids) {
    return objectByIds<IITTrack>(app, ids);
}

std::shared_ptr<IITTrack> libraryEntryOf(IiTunes& app, const ObjectIds& trackIds) {
    std::shared_ptr<IITLibraryPlaylist> library;
    if (app.get_LibraryPlaylist(library) != S_OK || !library)
        return nullptr;
    const ObjectIds lib = idsOf(*library);
    return trackByIds(app, ObjectIds{lib.source, lib.playlist, trackIds.track, trackIds.database});
}

std::string locationOf(IITTrack& track) {
    std::shared_ptr<IITFileOrCDTrack> file;
    std::string location;
    if (track.QueryInterface(file) == S_OK && file->get_Location(location) == S_OK)
        return location;
    return std::string();
}

std::string resultText(HRESULT hr) {
    char code[16];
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
    return words ? std::string(words) + " (" + code + ")" : std::string(code);
}

}  // namespace hostwindow
