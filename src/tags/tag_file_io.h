#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

// File access for the tag writers and checks: an owned read handle, exact
// reads, streamed copies, and the destination that only appears once it is
// complete.

struct TagsFileCloser {
    void operator()(std::FILE* file) const {
        if (file != nullptr)
            std::fclose(file);
    }
};
using TagsFile = std::unique_ptr<std::FILE, TagsFileCloser>;

// Opens a file for binary reading; null on failure (including a folder).
TagsFile tagsOpenForReading(const std::string& path);

// Size of an open file in bytes, -1 on failure. The position is left unchanged.
std::int64_t tagsFileSize(std::FILE* file);

bool tagsSeek(std::FILE* file, std::int64_t offset);
bool tagsReadExact(std::FILE* file, void* buffer, std::size_t count);

// Block size of the streamed copies that go through user space.
inline constexpr std::size_t kTagsCopyBlock = 1 << 20;

// A destination written under a temporary name beside its final path and
// renamed onto it by commit(); dropped unfinished (or on any failure) it is
// removed, so a reader of the final path never sees a partial file.
class TagsOutputFile {
  public:
    TagsOutputFile() = default;
    ~TagsOutputFile();
    TagsOutputFile(const TagsOutputFile&) = delete;
    TagsOutputFile& operator=(const TagsOutputFile&) = delete;

    // Creates the temporary file; permission bits are taken from modeSource
    // when it is open, else the defaults of a new file.
    bool open(const std::string& finalPath, std::FILE* modeSource);
    bool write(const void* data, std::size_t count);
    bool writeZeros(std::uint64_t count);
    // Copies `count` bytes from the current position of `in`; false when the
    // source ends early or a write fails.
    bool copyFrom(std::FILE* in, std::uint64_t count);
    // Copies everything from the current position of `in` to its end.
    bool copyRest(std::FILE* in);
    // Flushes, closes and renames the file onto its final path.
    bool commit();

  private:
    // Copies up to `limit` bytes from the current position of `in`, stopping
    // early only at its end; false on a read or write failure.
    bool copy(std::FILE* in, std::uint64_t limit, std::uint64_t* copied);
    void discard();

    std::FILE* file_ = nullptr;
    std::string tempPath_;
    std::string finalPath_;
    bool failed_ = false;
};
