#include "platform/file_move.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>
#include <vector>

#include "platform/status.h"
#include "platform/trace_log.h"

namespace {

// A temporary name is ".izel-<name>-<8 hex digits>"; the name part is cut so
// the whole stays within the usual 255-byte limit of a file name.
constexpr std::size_t kMaxNameBytes = 255;
constexpr std::size_t kTempNameExtraBytes = 6 + 1 + 8;
constexpr int kTempNameAttempts = 100;
constexpr std::size_t kCopyBlockBytes = 256 * 1024;

std::string errorText(int err) {
    return std::generic_category().message(err);
}

void report(CSlout* slout, const std::string& what, const std::string& why) {
    if (slout == nullptr)
        return;
    slout->ErrorW(1, what);
    slout->ErrorW(2, why);
}

std::string quoted(const std::string& path) {
    return "\"" + path + "\"";
}

// The folder part of a path including its '/', empty for a bare name.
std::string folderPart(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string namePart(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Cuts at most `maxBytes` bytes without splitting a UTF-8 sequence.
std::string cutBytes(const std::string& text, std::size_t maxBytes) {
    if (text.size() <= maxBytes)
        return text;
    std::size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

std::string randomSuffix() {
    thread_local std::mt19937 generator{std::random_device{}()};
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%08x", static_cast<unsigned>(generator()));
    return buffer;
}

// Creates an empty file with a fresh name beside `target`; its descriptor is
// open for writing. Returns 0 or an errno value.
int createTempBeside(const std::string& target, mode_t mode, std::string& tempPath, int& fd) {
    const std::string prefix = folderPart(target) + ".izel-" +
                               cutBytes(namePart(target), kMaxNameBytes - kTempNameExtraBytes) +
                               "-";
    for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
        std::string candidate = prefix + randomSuffix();
        fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            tempPath = std::move(candidate);
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

// Flushes a folder's entries (a rename in it) to disk. File systems that
// cannot flush a folder need not: only an I/O error counts.
int syncFolder(const std::string& path) {
    const std::string folder = folderPart(path);
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    int err = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return err == EIO ? EIO : 0;
}

// Flushes a file by path and, when `mode` is not -1, gives it those
// permission bits. Returns 0 or an errno value.
int syncFile(const std::string& path, int mode) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int err = 0;
    if (mode != -1 && ::fchmod(fd, static_cast<mode_t>(mode)) != 0)
        err = errno;
    if (err == 0 && ::fsync(fd) != 0)
        err = errno;
    ::close(fd);
    return err;
}

// The permission bits of an existing target, -1 when there is none.
int targetMode(const std::string& target) {
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return static_cast<int>(st.st_mode & 07777);
}

int writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

int copyContents(int in, int out) {
    std::vector<char> buffer(kCopyBlockBytes);
    for (;;) {
        ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return 0;
        if (int err = writeAll(out, buffer.data(), static_cast<std::size_t>(n)); err != 0)
            return err;
    }
}

// Removes a temporary file unless it was put in place.
class TempFile {
  public:
    explicit TempFile(std::string path) : path_(std::move(path)) {}
    ~TempFile() {
        if (!path_.empty())
            ::unlink(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return path_; }
    void release() { path_.clear(); }

  private:
    std::string path_;
};

// Renames a flushed file over the target and flushes the folder.
int renameInPlace(const std::string& from, const std::string& target) {
    if (::rename(from.c_str(), target.c_str()) != 0)
        return errno;
    return syncFolder(target);
}

int copyReplacing(const std::string& from, const std::string& to) {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    struct stat st {};
    int err = 0;
    if (::fstat(in, &st) != 0)
        err = errno;
    else if (S_ISDIR(st.st_mode))
        err = EISDIR;
    else if (!S_ISREG(st.st_mode))
        err = EINVAL;  // only regular files are copied
    std::string tempPath;
    int out = -1;
    if (err == 0)
        err = createTempBeside(to, 0600, tempPath, out);
    if (err != 0) {
        ::close(in);
        return err;
    }
    TempFile temp(tempPath);
    err = copyContents(in, out);
    ::close(in);
    if (err == 0 && ::fchmod(out, st.st_mode & 0777) != 0)
        err = errno;
    if (err == 0) {
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out, times);  // cosmetic: a failure does not spoil the copy
    }
    if (err == 0 && ::fsync(out) != 0)
        err = errno;
    if (::close(out) != 0 && err == 0)
        err = errno;
    if (err == 0)
        err = renameInPlace(temp.path(), to);
    if (err == 0)
        temp.release();
    return err;
}

// Copies `from` into a file this call creates at `to` (O_EXCL: a file that is
// there is never opened, let alone truncated), with the source's permission
// bits and times, flushed. Returns 0 or an errno value (EEXIST: `to` was
// taken); a partial copy is removed.
int copyExclusive(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    struct stat st {};
    int err = ::fstat(in, &st) == 0 ? 0 : errno;
    if (err == 0 && !S_ISREG(st.st_mode))
        err = EINVAL;  // only regular files are copied
    const int out =
        err == 0 ? ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777)
                 : -1;
    if (err == 0 && out < 0)
        err = errno;
    if (out < 0) {
        ::close(in);
        return err;
    }
    err = copyContents(in, out);
    ::close(in);
    if (err == 0) {
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out, times);  // cosmetic: a failure does not spoil the copy
        if (::fsync(out) != 0)
            err = errno;
    }
    if (::close(out) != 0 && err == 0)
        err = errno;
    if (err != 0)
        ::unlink(to.c_str());
    return err;
}

// Renames without replacing: 0, EEXIST when `to` is taken, or another errno.
// RENAME_NOREPLACE makes the check and the move one step; file systems that
// do not know the flag get a hard link, which refuses a taken name just the
// same, and the old name is dropped after it.
int renameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    int err = errno;
    if (err != EINVAL && err != ENOSYS && err != ENOTSUP)
        return err == ENOTEMPTY ? EEXIST : err;
    if (::link(from.c_str(), to.c_str()) != 0) {
        err = errno;
        // No hard links here either: the caller copies.
        return err == EPERM || err == ENOTSUP || err == EOPNOTSUPP ? EXDEV : err;
    }
    if (::unlink(from.c_str()) == 0)
        return 0;
    err = errno;
    ::unlink(to.c_str());
    return err;
}

}  // namespace

int fileMoveNoReplace_Wide(const std::string& from, const std::string& to, int& existed,
                           CSlout* slout) {
    existed = 0;
    int err = renameNoReplace(from, to);
    if (err == EXDEV) {
        // Another file system: copy into a new file at `to`, then drop the
        // old one. Should the old one refuse to go, the copy is complete and
        // the failure is reported like any other.
        err = copyExclusive(from, to);
        if (err == 0 && ::unlink(from.c_str()) != 0)
            err = errno;
    }
    if (err == 0)
        return OKAY;
    if (err == EEXIST) {
        existed = 1;
        return NOT_OKAY;
    }
    report(slout, "Unable to move file " + quoted(from) + " to " + quoted(to), errorText(err));
    return NOT_OKAY;
}

int fileCopyReplacing(const std::string& from, const std::string& to, std::string& text) {
    int err = copyReplacing(from, to);
    if (err == 0)
        return OKAY;
    text = errorText(err);
    return NOT_OKAY;
}

int fileMove_Wide(const std::string& from, const std::string& to, CSlout* slout) {
    const std::string what = "Unable to move file " + quoted(from) + " to " + quoted(to);
    if (::rename(from.c_str(), to.c_str()) == 0)
        return OKAY;
    int err = errno;
    if (err == EXDEV) {
        struct stat st {};
        if (::lstat(from.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            report(slout, what, errorText(EXDEV));
            return NOT_OKAY;
        }
        err = copyReplacing(from, to);
        if (err == 0 && ::unlink(from.c_str()) != 0)
            err = errno;
    }
    if (err == 0)
        return OKAY;
    report(slout, what, errorText(err));
    return NOT_OKAY;
}

int fileReplace_Wide(const std::string& target, const FileWriter& writer, CSlout* slout) {
    const std::string what = "Unable to replace file " + quoted(target);
    const int mode = targetMode(target);
    std::string tempPath;
    int fd = -1;
    int err = createTempBeside(target, 0666, tempPath, fd);
    if (err != 0) {
        report(slout, what, errorText(err));
        return NOT_OKAY;
    }
    ::close(fd);
    TempFile temp(tempPath);
    if (writer(temp.path()) != OKAY)
        return NOT_OKAY;
    err = syncFile(temp.path(), mode);
    if (err == 0)
        err = renameInPlace(temp.path(), target);
    if (err != 0) {
        report(slout, what, errorText(err));
        return NOT_OKAY;
    }
    temp.release();
    return OKAY;
}

int fileCommitReplace_Wide(const std::string& completedPath, const std::string& target,
                           CSlout* slout) {
    const std::string what = "Unable to replace file " + quoted(target);
    int err = syncFile(completedPath, targetMode(target));
    if (err == 0) {
        err = renameInPlace(completedPath, target);
        if (err == EXDEV) {
            err = copyReplacing(completedPath, target);
            if (err == 0 && ::unlink(completedPath.c_str()) != 0)
                err = errno;
        }
    }
    if (err == 0)
        return OKAY;
    report(slout, what, errorText(err));
    return NOT_OKAY;
}
