/*
 * Helpers for the host's files: the platform's data and config folders, creating a folder path,
 * turning track text into a file name, resolving a path, checking that a file has content, and
 * building and claiming the path a converted file is written to. conversionFolder builds its names
 * with safeFileName, and reserveUniqueFile creates the file whose path it returns.
 */
#include "mediahost/host_paths.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/file_utils.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/status.h"

namespace mediahost {

std::string xdgDataHome() {
    std::string folder;
    return platformGetLocalAppDataFolder(folder) == OKAY ? folder : std::string();
}
std::string xdgConfigHome() {
    std::string folder;
    return platformGetRoamingAppDataFolder(folder) == OKAY ? folder : std::string();
}

bool makeFolders(const std::string& folder) {
    if (folder.empty())
        return false;
    int created = 0;
    // The result of the creation is not checked: success is judged by whether the folder exists
    // afterwards, so a folder that was already there also gives true.
    fileCreateFolderPath_Wide(folder, created, nullptr);
    return files::isFolder(folder);
}

std::string safeFileName(const std::string& text, const std::string& fallback) {
    std::string out;
    out.reserve(text.size());
    // Example: "..  My/Song. " becomes "My_Song" after the replacement here and the trimming
    // below.
    for (unsigned char c : text)
        out.push_back((c == '/' || c < 0x20 || c == 0x7f) ? '_' : static_cast<char>(c));
    size_t begin = 0;
    while (begin < out.size() && (out[begin] == '.' || out[begin] == ' '))
        ++begin;
    out.erase(0, begin);
    while (!out.empty() && (out.back() == ' ' || out.back() == '.'))
        out.pop_back();
    constexpr size_t kMaxBytes = 200;
    if (out.size() > kMaxBytes) {
        // A byte of the form 10xxxxxx continues a sequence, so the cut moves back to its lead byte
        // and drops the whole character; a three-byte character starting at byte 199 leaves a
        // 199-byte name.
        size_t cut = kMaxBytes;
        // Never cut inside a UTF-8 sequence.
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80)
            --cut;
        out.resize(cut);
        while (!out.empty() && (out.back() == ' ' || out.back() == '.'))
            out.pop_back();
    }
    return out.empty() ? fallback : out;
}

std::string canonicalPath(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return std::string();
    std::string out(resolved);
    std::free(resolved);
    return out;
}

bool isMediaFile(const std::string& path, std::string& why) {
    const std::optional<int64_t> size = files::fileSize(path);
    if (!size) {
        why = "no such file: " + path;
        return false;
    }
    if (*size == 0) {
        why = "empty file: " + path;
        return false;
    }
    return true;
}

std::string conversionFolder(const std::string& mediaFolder, const std::string& artist,
                             const std::string& album) {
    return mediaFolder + safeFileName(artist, "Unknown Artist") + "/" +
           safeFileName(album, "Unknown Album") + "/";
}

std::string reserveUniqueFile(const std::string& folder, const std::string& stem,
                              const std::string& ext) {
    for (int n = 1; n < 10000; ++n) {
        std::string path = folder + stem;
        if (n > 1)
            path += " " + std::to_string(n);
        path += "." + ext;
        // O_EXCL makes the check that the name is free and its creation one atomic step, so an
        // existing file is never opened; with "Song.mp3" taken, n = 2 tries "Song 2.mp3".
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        // Only a taken name moves on to the next number; any other error ends the search.
        if (errno != EEXIST)
            return std::string();
    }
    return std::string();
}

}  // namespace mediahost
