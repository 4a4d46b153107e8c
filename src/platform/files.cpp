/*
 * Answers file-system questions through stat, reads whole regular files with limits, and splits
 * path strings without touching the disk. The query helpers share one stat wrapper, and a path
 * that cannot be stat'ed counts as absent. The reader opens without blocking, checks kind and size
 * with fstat, then reads in 64 KiB chunks. The string helpers only look at the text after the last
 * '/'. The opener hands back a stream that closes itself.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace files {
namespace {

bool statOf(const std::string& path, struct stat& st) {
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

bool exists(const std::string& path) {
    struct stat st {};
    return statOf(path, st);
}

bool isFile(const std::string& path) {
    struct stat st {};
    return statOf(path, st) && S_ISREG(st.st_mode);
}

bool isFolder(const std::string& path) {
    struct stat st {};
    return statOf(path, st) && S_ISDIR(st.st_mode);
}

bool readRegularFile(const std::string& path, std::size_t maxBytes, std::string& bytes,
                     std::string& why) {
    bytes.clear();
    // Opened without waiting: a FIFO with no writer would block an open
    // for reading; it is refused after the fstat below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok) {
        why = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        why = "not a regular file";
        ok = false;
    } else if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        why = "larger than " + std::to_string(maxBytes) + " bytes";
        ok = false;
    }
    // Read up to one byte past the limit: a file that grew meanwhile is
    // refused too.
    char buffer[65536];
    // The loop runs only when every check passed: an interrupted read is retried, and a zero-byte
    // read ends it.
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            why = std::strerror(errno);
            ok = false;
        } else if (n == 0) {
            break;
        } else if (bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
            why = "larger than " + std::to_string(maxBytes) + " bytes";
            ok = false;
        } else {
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    // Any failure empties bytes, so a caller never sees part of a file.
    if (!ok)
        bytes.clear();
    return ok;
}

std::optional<std::int64_t> fileSize(const std::string& path) {
    struct stat st {};
    if (!statOf(path, st) || !S_ISREG(st.st_mode))
        return std::nullopt;
    return static_cast<std::int64_t>(st.st_size);
}

std::string withSlash(std::string folder) {
    // Repeated trailing slashes are dropped until one is left, then one is added when there is
    // none: "a///" gives "a/", "a" gives "a/", "/" stays "/", and "" stays empty.
    while (folder.size() > 1 && folder.back() == '/' && folder[folder.size() - 2] == '/')
        folder.pop_back();
    if (!folder.empty() && folder.back() != '/')
        folder.push_back('/');
    return folder;
}

std::string stem(const std::string& path) {
    const size_t slash = path.rfind('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = base.rfind('.');
    // A dot at position 0 is kept, so ".hidden" stays whole, and only the last extension goes:
    // "a.tar.gz" gives "a.tar".
    if (dot != std::string::npos && dot > 0)
        base.resize(dot);
    return base;
}

std::string extension(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // A dot counts only after the name's first character: "/a.b/c" has its dot at 2 and its name
    // starting at 5, so it gives empty; ".hidden" gives empty; "Song.wav" gives "wav".
    if (dot == std::string::npos || dot <= nameStart)
        return std::string();
    return path.substr(dot + 1);
}

File open(const std::string& path, const char* mode) {
    return File(std::fopen(path.c_str(), mode));
}

}  // namespace files
