#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "platform/files.h"

// File access for the tag writers and checks: an owned read handle, exact
// reads, streamed copies, and the destination that only appears once it is
// complete.

using TagsFile = files::File;

// Opens a regular file for binary reading; null on failure and for anything
// else (a folder, a named pipe, a device).
TagsFile tagsOpenForReading(const std::string& path);

// Size of an open file in bytes, -1 on failure. The position is left unchanged.
std::int64_t tagsFileSize(std::FILE* file);

bool tagsSeek(std::FILE* file, std::int64_t offset);
bool tagsReadExact(std::FILE* file, void* buffer, std::size_t count);

// Block size of the streamed copies that go through user space.
inline constexpr std::size_t kTagsCopyBlock = 1 << 20;

// The file a writer fills: writes go through stdio, copies from a source
// file through the kernel where it can. A failed write or a short copy makes
// every later call fail.
class TagsOutputFile {
  public:
    TagsOutputFile() = default;
    ~TagsOutputFile();
    TagsOutputFile(const TagsOutputFile&) = delete;
    TagsOutputFile& operator=(const TagsOutputFile&) = delete;

    bool open(const std::string& path);
    bool write(const void* data, std::size_t count);
    bool writeZeros(std::uint64_t count);
    // Copies `count` bytes from the current position of `in`; false when the
    // source ends early or a write fails.
    bool copyFrom(std::FILE* in, std::uint64_t count);
    // Copies everything from the current position of `in` to its end.
    bool copyRest(std::FILE* in);
    // Flushes and closes; true when everything was written.
    bool finish();

  private:
    // Copies up to `limit` bytes from the current position of `in`, stopping
    // early only at its end; false on a read or write failure.
    bool copy(std::FILE* in, std::uint64_t limit, std::uint64_t* copied);
    bool close();

    std::FILE* file_ = nullptr;
    bool failed_ = false;
};

// Writes `finalPath` as a whole: `fill` writes a file beside it, which is put
// in its place only when fill succeeded; otherwise nothing appears there and
// an earlier file of that name stays as it was.
bool tagsWriteReplacing(const std::string& finalPath,
                        const std::function<bool(TagsOutputFile&)>& fill);
