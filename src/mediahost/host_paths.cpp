#include "mediahost/host_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/file_utils.h"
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

std::string withSlash(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/' && folder[folder.size() - 2] == '/')
        folder.pop_back();
    if (!folder.empty() && folder.back() != '/')
        folder.push_back('/');
    return folder;
}

bool folderExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool makeFolders(const std::string& folder) {
    if (folder.empty())
        return false;
    int created = 0;
    fileCreateFolderPath_Wide(folder, created, nullptr);
    return folderExists(folder);
}

std::string safeFileName(const std::string& text, const std::string& fallback) {
    std::string out;
    out.reserve(text.size());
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

std::string fileStem(const std::string& path) {
    const size_t slash = path.rfind('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0)
        base.resize(dot);
    return base;
}

std::string fileExtension(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
        dot == (slash == std::string::npos ? 0 : slash + 1))
        return std::string();
    return path.substr(dot + 1);
}

std::string reserveUniqueFile(const std::string& folder, const std::string& stem,
                              const std::string& ext) {
    for (int n = 1; n < 10000; ++n) {
        std::string path = folder + stem;
        if (n > 1)
            path += " " + std::to_string(n);
        path += "." + ext;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST)
            return std::string();
    }
    return std::string();
}

}  // namespace mediahost
