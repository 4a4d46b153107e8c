#include "engine/file_naming.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <vector>

#include "engine/zelp_engine.h"
#include "platform/file_utils.h"
#include "platform/status.h"
#include "platform/text_utils.h"
#include "platform/trace_log.h"

namespace {

constexpr const char* kProductWord = "iZEL";

std::mutex& hookMutex() {
    static std::mutex mutex;
    return mutex;
}

std::function<void(const std::string&)>& hookSlot() {
    static std::function<void(const std::string&)> hook;
    return hook;
}

void runHook(const std::string& candidate) {
    std::function<void(const std::string&)> hook;
    {
        std::lock_guard<std::mutex> lock(hookMutex());
        hook = hookSlot();
    }
    if (hook)
        hook(candidate);
}

// A path's parts as the runtime's path splitter gives them: the folder with
// its trailing '/', the name before the last dot and the text after it (empty
// when the file name holds no dot).
struct PathParts {
    std::string folder;
    std::string base;
    std::string extension;
};

int splitPath(const std::string& path, PathParts& parts) {
    std::string fileName;
    if (fileSplitFullpath_Wide(path, parts.folder, fileName) != OKAY)
        return NOT_OKAY;
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string::npos) {
        parts.base = fileName;
        parts.extension.clear();
    } else {
        parts.base = fileName.substr(0, dot);
        parts.extension = fileName.substr(dot + 1);
    }
    return OKAY;
}

void reportMoveFailure(CSlout* slout, const std::string& from, const std::string& to, int error) {
    if (slout == nullptr)
        return;
    slout->ErrorW(1, "Unable to move file \"" + from + "\" to \"" + to + "\"");
    slout->ErrorW(2, std::strerror(error));
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Copies `from` into a file that this call creates at `to` (O_EXCL, so an
// existing file is never opened, let alone truncated), keeping the source's
// permission bits and times. On failure the partial copy is removed and
// `error` holds the errno; EEXIST means something was already at `to`.
bool copyExclusive(const std::string& from, const std::string& to, int& error) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        error = errno;
        return false;
    }
    struct stat info {};
    if (::fstat(in, &info) != 0) {
        error = errno;
        ::close(in);
        return false;
    }
    const int out =
        ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 07777);
    if (out < 0) {
        error = errno;
        ::close(in);
        return false;
    }
    bool ok = true;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        if (got == 0)
            break;
        if (!writeAll(out, buffer.data(), static_cast<std::size_t>(got))) {
            ok = false;
            break;
        }
    }
    if (ok) {
        const struct timespec times[2] = {info.st_atim, info.st_mtim};
        ok = ::futimens(out, times) == 0 && ::fsync(out) == 0;
    }
    if (!ok)
        error = errno;
    if (::close(out) != 0 && ok) {
        ok = false;
        error = errno;
    }
    ::close(in);
    if (!ok)
        ::unlink(to.c_str());
    return ok;
}

// Tries the candidate: OKAY when the file went there, NOT_OKAY with `taken`
// set when something is in the way, NOT_OKAY without it on any other failure.
int tryCandidate(ZelpEngine* engine, const std::string& source, const std::string& candidate,
                 int& taken) {
    taken = 0;
    int exists = 0;
    if (fileExists_Wide(candidate, exists) != OKAY)
        return NOT_OKAY;
    if (exists) {
        taken = 1;
        return NOT_OKAY;
    }
    runHook(candidate);
    // The check above and the move are two steps; another program may create
    // a file at the candidate in between. The move itself refuses to replace
    // it, and the caller goes on to the next number.
    return fileMoveNoReplace_Wide(source, candidate, taken, engine->traceWriter);
}

// Moves `source` to the first free name of the sequence `nameFor(1)`,
// `nameFor(2)`, ... (1 stands for the un-numbered first candidate).
template <typename NameFor>
int moveToFirstFreeName(ZelpEngine* engine, const std::string& source, NameFor nameFor,
                        std::string& newPath) {
    for (int n = 1;; ++n) {
        const std::string candidate = nameFor(n);
        int taken = 0;
        if (tryCandidate(engine, source, candidate, taken) == OKAY) {
            newPath = candidate;
            return OKAY;
        }
        if (!taken || n == INT_MAX)
            return NOT_OKAY;
    }
}

}  // namespace

void itunesZelpSetNamingMoveHook(std::function<void(const std::string&)> hook) {
    std::lock_guard<std::mutex> lock(hookMutex());
    hookSlot() = std::move(hook);
}

int fileMoveNoReplace_Wide(const std::string& from, const std::string& to, int& existed,
                           CSlout* slout) {
    existed = 0;
    // A plain rename would silently replace a file that appeared at `to`;
    // RENAME_NOREPLACE makes the check and the move one step.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return OKAY;
    int error = errno;
    if (error == EINVAL || error == ENOSYS || error == ENOTSUP) {
        // The file system does not know the flag: a hard link fails just the
        // same when the name is taken, and the old name is dropped after it.
        if (::link(from.c_str(), to.c_str()) == 0) {
            if (::unlink(from.c_str()) == 0)
                return OKAY;
            error = errno;
            ::unlink(to.c_str());
            reportMoveFailure(slout, from, to, error);
            return NOT_OKAY;
        }
        error = errno;
        if (error == EPERM || error == ENOTSUP || error == EOPNOTSUPP)
            error = EXDEV;  // no hard links here either: copy
    }
    if (error == EEXIST || error == ENOTEMPTY) {
        existed = 1;
        return NOT_OKAY;
    }
    if (error != EXDEV) {
        reportMoveFailure(slout, from, to, error);
        return NOT_OKAY;
    }
    // Another file system: copy into a file created exclusively at `to`, so a
    // file that is there is never overwritten, then drop the old one.
    if (!copyExclusive(from, to, error)) {
        if (error == EEXIST) {
            existed = 1;
            return NOT_OKAY;
        }
        reportMoveFailure(slout, from, to, error);
        return NOT_OKAY;
    }
    if (::unlink(from.c_str()) != 0) {
        // The copy is complete; the old file refused to go. Reported as a
        // failure, like every other move.
        reportMoveFailure(slout, from, to, errno);
        return NOT_OKAY;
    }
    return OKAY;
}

int itunesZelpMakeEnhancedName(ZelpEngine* engine, const std::string& currentPath,
                               const std::string& folder, const std::string& baseName,
                               std::string& newPath) {
    if (engine == nullptr)
        return NOT_OKAY;
    std::string extension;
    if (pstrCalcExtension_Wide(currentPath, extension) != OKAY)
        return NOT_OKAY;
    return moveToFirstFreeName(
        engine, currentPath,
        [&](int n) {
            std::string name = folder + baseName + " " + kProductWord;
            if (n > 1)
                name += " " + std::to_string(n);
            return name + "." + extension;
        },
        newPath);
}

int itunesZelpBackupOriginal(ZelpEngine* engine, const std::string& originalPath,
                             std::string& backupPath) {
    if (engine == nullptr)
        return NOT_OKAY;
    PathParts parts;
    if (splitPath(originalPath, parts) != OKAY)
        return NOT_OKAY;
    return moveToFirstFreeName(
        engine, originalPath,
        [&](int n) {
            std::string name = parts.folder + parts.base + "." + parts.extension + "b";
            if (n > 1)
                name += std::to_string(n);
            return name;
        },
        backupPath);
}

int itunesZelpRestoreBackupName(ZelpEngine* engine, const std::string& backupPath,
                                std::string& restoredPath) {
    if (engine == nullptr)
        return NOT_OKAY;
    PathParts parts;
    if (splitPath(backupPath, parts) != OKAY)
        return NOT_OKAY;
    const std::string upper = textToUpper(parts.extension);
    std::string extension;
    if (upper.find("MP3") != std::string::npos) {
        extension = "mp3";
    } else if (upper.find("M4A") != std::string::npos) {
        extension = "m4a";
    } else {
        return NOT_OKAY;
    }
    return moveToFirstFreeName(
        engine, backupPath,
        [&](int n) {
            std::string name = parts.folder + parts.base + "." + extension;
            if (n > 1)
                name += std::string(" ") + kProductWord + " " + std::to_string(n);
            return name;
        },
        restoredPath);
}
