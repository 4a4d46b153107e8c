/*
 * Adds audio CDs and device folders to the library as sources of their own. insertDisc refuses a
 * second CD and attaches a source. It then writes one stub file per track into a folder of its own
 * under the data folder, and adds a track whose location is that stub. scanDeviceFolder collects
 * the readable songs of a folder tree in path order, and attachDevice adds them to a new iPod
 * source. Both adders are all or nothing: a failure detaches the new source again. readDiscStub
 * reads a stub back.
 */
#include "mediahost/extra_sources.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "mediahost/host_paths.h"
#include "mediahost/media_library.h"

namespace mediahost {
namespace {

// First line of every stub; readDiscStub rejects any file whose first line differs.
constexpr const char* kStubHeader = "iZEL audio CD track";

std::string twoDigits(int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

// Joined without a separator, so dataFolder must already end in one: source 7 gives dataFolder +
// "Discs/7/".
std::string discFolderOf(const std::string& dataFolder, int32_t sourceId) {
    return dataFolder + "Discs/" + std::to_string(sourceId) + "/";
}

TrackInfo cdTrackInfo(const CdDisc& disc, const CdTrack& t, const std::string& location) {
    TrackInfo info;
    info.kind = ITTrackKindCD;
    info.location = location;
    info.name = t.title;
    info.artist = t.performer.empty() ? disc.performer : t.performer;
    info.album = disc.title;
    info.trackNumber = t.number;
    info.trackCount = static_cast<int32_t>(disc.tracks.size());
    info.durationMs = t.durationMs;
    info.bitRate = 1411;
    info.sampleRate = 44100;
    info.channels = 2;
    // Raw CD audio takes 2352 bytes per sector, so 1000 sectors give 2,352,000 bytes.
    info.size = int64_t{t.sectors} * 2352;
    return info;
}

bool writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // False when the file cannot be opened or not every byte reached it.
    return static_cast<bool>(out.flush());
}

}  // namespace

std::string discStubText(const std::string& discSource, int trackNumber) {
    return std::string(kStubHeader) + "\nsource=" + discSource +
           "\ntrack=" + std::to_string(trackNumber) + "\n";
}

bool readDiscStub(const std::string& path, std::string& discSource, int& trackNumber) {
    std::ifstream in(path, std::ios::binary);
    std::string header, source, track;
    if (!std::getline(in, header) || header != kStubHeader || !std::getline(in, source) ||
        !std::getline(in, track) || source.rfind("source=", 0) != 0 ||
        track.rfind("track=", 0) != 0)
        return false;
    // The text after the 7-character "source=" prefix.
    discSource = source.substr(7);
    // atoi gives 0 for a line that is no number, which the range check below rejects.
    trackNumber = std::atoi(track.c_str() + 6);
    return trackNumber >= 1 && trackNumber <= 99 && !discSource.empty();
}

bool scanDeviceFolder(MediaCodec& codec, const std::string& folder,
                      std::vector<ImportedSong>& songs, std::string& why) {
    namespace fs = std::filesystem;
    songs.clear();
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        why = "no such folder: " + folder;
        return false;
    }
    std::vector<std::string> files;
    // Unreadable subfolders are skipped, but any other error ends the walk and fails the whole
    // scan.
    for (auto it = fs::recursive_directory_iterator(
             folder, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec))
            files.push_back(fs::weakly_canonical(it->path(), ec).string());
    if (ec) {
        why = "cannot read the folder " + folder + ": " + ec.message();
        return false;
    }
    // Sorted so that songs come in path order, whatever order the file system lists them in.
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        ImportedSong song;
        std::string skipped;
        // Files that are not readable audio are left out silently; their reason in skipped is
        // dropped.
        if (readImportedSong(codec, file, song, skipped))
            songs.push_back(std::move(song));
    }
    return true;
}

// ---- The library's side ------------------------------------------------------------

HRESULT MediaLibrary::insertDisc(const CdDisc& disc, int32_t& sourceId, std::string& reason) {
    sourceId = 0;
    // At most one audio CD source exists at a time.
    for (int32_t id : lib_.sourceOrder) {
        if (lib_.sources.at(id).kind == ITSourceKindAudioCD) {
            reason = "a disc is already inserted; eject it first";
            return E_FAIL;
        }
    }
    // An untitled disc shows as "Audio CD"; an id of 0 means the library could not be written.
    const int32_t id =
        attachSource(ITSourceKindAudioCD, disc.title.empty() ? "Audio CD" : disc.title);
    if (id == 0) {
        reason = "cannot write the library: " + store_.lastError();
        return E_FAIL;
    }
    const std::string folder = discFolderOf(dataFolder_, id);
    bool ok = makeFolders(folder);
    // Stops at the first stub that cannot be written or track that cannot be added, and then the
    // whole source is detached.
    for (size_t i = 0; ok && i < disc.tracks.size(); ++i) {
        const CdTrack& t = disc.tracks[i];
        // Track 3 is kept as "Track 03.cda".
        const std::string stub = folder + "Track " + twoDigits(t.number) + ".cda";
        ok = writeText(stub, discStubText(disc.source, t.number)) &&
             addTrack(id, cdTrackInfo(disc, t, stub)) != 0;
    }
    if (!ok) {
        reason = "cannot keep the disc's tracks in " + folder;
        detachSource(id);
        return E_FAIL;
    }
    sourceId = id;
    return S_OK;
}

HRESULT MediaLibrary::attachDevice(const std::string& name, const std::vector<ImportedSong>& songs,
                                   int32_t& sourceId, std::string& reason) {
    sourceId = 0;
    const int32_t id = attachSource(ITSourceKindIPod, name);
    if (id == 0) {
        reason = "cannot write the library: " + store_.lastError();
        return E_FAIL;
    }
    for (const ImportedSong& song : songs) {
        if (addTrack(id, song.info, song.artwork) == 0) {
            reason = "cannot write the library: " + store_.lastError();
            detachSource(id);
            return E_FAIL;
        }
    }
    sourceId = id;
    return S_OK;
}

void MediaLibrary::forgetDiscFolder(int32_t sourceId) {
    std::error_code ec;
    // The error_code overload reports failures instead of throwing; they are ignored here, and a
    // folder that is already gone removes nothing.
    std::filesystem::remove_all(discFolderOf(dataFolder_, sourceId), ec);
}

}  // namespace mediahost
