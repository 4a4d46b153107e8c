#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

// Plain file-system answers for code of our own, beside the status-returning
// functions of file_utils.h that keep the shape their callers were written
// for. Paths are UTF-8 with '/' separators; nothing here reports or traces.
namespace files {

// true when the path can be stat'ed (a file, a folder or anything else).
bool exists(const std::string& path);
// true for a regular file (links followed), resp. a folder.
bool isFile(const std::string& path);
bool isFolder(const std::string& path);
// The size of a regular file; nothing for a missing path or a non-file.
std::optional<std::int64_t> fileSize(const std::string& path);

// Reads the whole of a regular file of at most `maxBytes` into `bytes`,
// without ever waiting on something that is not one (a FIFO, a device):
// false with `why` ("not a regular file", "larger than N bytes", or the
// system's reason).
bool readRegularFile(const std::string& path, std::size_t maxBytes, std::string& bytes,
                     std::string& why);

// `folder` with exactly one trailing '/' (empty stays empty).
std::string withSlash(std::string folder);
// The last path component without its extension ("Song" for "/a/Song.wav";
// a leading dot is part of the name: ".hidden").
std::string stem(const std::string& path);
// The last component's extension without the dot, as written; empty when it
// has none.
std::string extension(const std::string& path);

// An owned stdio stream, closed when it goes out of scope. Callers that must
// see a failing close (data written) call std::fclose(file.release()).
struct FileCloser {
    void operator()(std::FILE* file) const {
        if (file != nullptr)
            std::fclose(file);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// fopen with `mode`; null (errno set) on failure.
File open(const std::string& path, const char* mode);

}  // namespace files
