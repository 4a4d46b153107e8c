#include "tags/tag_file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

TagsFile tagsOpenForReading(const std::string& path) {
    // Opened without blocking and kept only when it is a regular file, so a
    // named pipe or a device under a song's name cannot stall the caller.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return TagsFile();
    struct stat info;
    const int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 ||
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return TagsFile();
    }
    TagsFile file(fdopen(fd, "rb"));
    if (!file)
        ::close(fd);
    return file;
}

std::int64_t tagsFileSize(std::FILE* file) {
    struct stat info;
    if (file == nullptr || fstat(fileno(file), &info) != 0)
        return -1;
    return static_cast<std::int64_t>(info.st_size);
}

bool tagsSeek(std::FILE* file, std::int64_t offset) {
    return offset >= 0 && fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

bool tagsReadExact(std::FILE* file, void* buffer, std::size_t count) {
    return count == 0 || std::fread(buffer, 1, count, file) == count;
}

TagsOutputFile::~TagsOutputFile() {
    close();
}

bool TagsOutputFile::open(const std::string& path) {
    close();
    failed_ = false;
    file_ = std::fopen(path.c_str(), "wb");
    return file_ != nullptr;
}

bool TagsOutputFile::write(const void* data, std::size_t count) {
    if (file_ == nullptr || failed_)
        return false;
    if (count != 0 && std::fwrite(data, 1, count, file_) != count)
        failed_ = true;
    return !failed_;
}

bool TagsOutputFile::writeZeros(std::uint64_t count) {
    static const unsigned char zeros[4096] = {};
    while (count > 0) {
        std::size_t block = static_cast<std::size_t>(std::min<std::uint64_t>(count, sizeof zeros));
        if (!write(zeros, block))
            return false;
        count -= block;
    }
    return true;
}

bool TagsOutputFile::copyFrom(std::FILE* in, std::uint64_t count) {
    std::uint64_t copied = 0;
    if (copy(in, count, &copied) && copied == count)
        return true;
    failed_ = true;  // a short copy never becomes a finished file
    return false;
}

bool TagsOutputFile::copyRest(std::FILE* in) {
    std::uint64_t copied = 0;
    if (copy(in, UINT64_MAX, &copied))
        return true;
    failed_ = true;
    return false;
}

bool TagsOutputFile::copy(std::FILE* in, std::uint64_t limit, std::uint64_t* copied) {
    *copied = 0;
    if (file_ == nullptr || failed_)
        return false;
    // The kernel copies file to file where it can (as cp does); where it
    // cannot, the bytes go through a buffer of our own.
    const off_t start = ftello(in);
    if (start >= 0 && std::fflush(file_) == 0) {
        off_t inPos = start;
        bool unsupported = false;
        while (*copied < limit) {
            const std::size_t chunk =
                static_cast<std::size_t>(std::min<std::uint64_t>(limit - *copied, 1u << 30));
            const ssize_t n = copy_file_range(fileno(in), &inPos, fileno(file_), nullptr, chunk, 0);
            if (n < 0) {
                unsupported =
                    *copied == 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL ||
                                     errno == EOPNOTSUPP || errno == EBADF);
                if (!unsupported)
                    failed_ = true;
                break;
            }
            if (n == 0)
                break;  // end of the source
            *copied += static_cast<std::uint64_t>(n);
        }
        // Both streams carry on from where the kernel left them.
        if (fseeko(in, inPos, SEEK_SET) != 0 || fseeko(file_, 0, SEEK_END) != 0)
            failed_ = true;
        if (!unsupported)
            return !failed_;
    }
    if (failed_)
        return false;
    std::vector<unsigned char> buffer(
        static_cast<std::size_t>(std::min<std::uint64_t>(limit, kTagsCopyBlock)));
    while (*copied < limit) {
        const std::size_t block =
            static_cast<std::size_t>(std::min<std::uint64_t>(limit - *copied, buffer.size()));
        const std::size_t got = std::fread(buffer.data(), 1, block, in);
        if (got > 0 && !write(buffer.data(), got))
            return false;
        *copied += got;
        if (got < block)
            return std::ferror(in) == 0;
    }
    return true;
}

bool TagsOutputFile::finish() {
    if (file_ == nullptr)
        return false;
    const bool ok = !failed_ && std::fflush(file_) == 0;
    return close() && ok;
}

bool TagsOutputFile::close() {
    if (file_ == nullptr)
        return true;
    const bool ok = std::fclose(file_) == 0;
    file_ = nullptr;
    return ok;
}

bool tagsWriteReplacing(const std::string& finalPath,
                        const std::function<bool(TagsOutputFile&)>& fill) {
    // A fresh name beside the final path, so the rename stays on one file
    // system; created exclusively with the usual permissions under the umask.
    static std::atomic<unsigned> counter{0};
    std::string tempPath;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".izel-%ld-%u.tmp", static_cast<long>(getpid()),
                      counter.fetch_add(1));
        tempPath = finalPath + suffix;
        fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    ::close(fd);
    // No flush to disk here: the file is a copy to be checked and put in a
    // song's place, and that replace flushes it before the rename.
    TagsOutputFile out;
    const bool complete = out.open(tempPath) && fill(out) && out.finish();
    if (complete && std::rename(tempPath.c_str(), finalPath.c_str()) == 0)
        return true;
    ::unlink(tempPath.c_str());
    return false;
}
