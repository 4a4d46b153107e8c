/*
 * Tests the writer behind tagsWriteReplacing, which hands a TagsOutputFile to a callback and
 * commits the destination only if the callback and every write, seek and copy succeed. The first
 * test checks the byte layout produced by mixing writes, partial copies, zero runs and a final
 * rest copy. It also checks that a failed copy makes later writes fail, keeps the older file and
 * leaves no stray entries. The second test repeats the copy with a source on a different device.
 */
#include "tags/tag_file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tags/tag_fixtures.h"

namespace {

// A source on another file system than the temporary folder, where the
// kernel refuses a file-to-file copy; empty when there is none.
std::string otherFileSystemFolder(const TempFolder& folder) {
    // Answers empty when either stat fails or both paths share a device number, so the caller can
    // skip the test.
    struct stat here, shm;
    if (stat(folder.path().c_str(), &here) != 0 || stat("/dev/shm", &shm) != 0 ||
        here.st_dev == shm.st_dev)
        return {};
    return "/dev/shm";
}

}  // namespace

TEST(TagsOutputFile, AppearsOnlyWhenCommitted) {
    TempFolder folder;
    const Bytes source = fakeAudio(3 << 20, 5);  // more than one copy block
    writeBytes(folder.file("src"), source);
    TagsFile in = tagsOpenForReading(folder.file("src"));
    ASSERT_TRUE(tagsWriteReplacing(folder.file("dst"), [&](TagsOutputFile& out) {
        // The destination must not be visible while the callback is still writing.
        EXPECT_FALSE(fileExists(folder.file("dst")));
        return out.write("head", 4) && tagsSeek(in.get(), 10) && out.copyFrom(in.get(), 100) &&
               out.writeZeros(5) && out.copyRest(in.get());
    }));
    // copyFrom after the seek to 10 takes source bytes 10..109, so copyRest resumes at 110; the
    // five zeros from writeZeros sit between the two copies.
    const Bytes expected =
        concat({bytesOf("head"), Bytes(source.begin() + 10, source.begin() + 110), Bytes(5, 0),
                Bytes(source.begin() + 110, source.end())});
    EXPECT_EQ(readBytes(folder.file("dst")), expected);
    // More than the source holds: the copy fails, later writes fail too, and
    // the earlier file stays.
    writeBytes(folder.file("dropped"), bytesOf("earlier"));
    EXPECT_FALSE(tagsWriteReplacing(folder.file("dropped"), [&](TagsOutputFile& out) {
        EXPECT_TRUE(out.write("x", 1));
        // Only 10 bytes remain past this position, so asking copyFrom for 20 must fail.
        EXPECT_TRUE(tagsSeek(in.get(), source.size() - 10));
        EXPECT_FALSE(out.copyFrom(in.get(), 20));
        EXPECT_FALSE(out.write("y", 1));
        // Returning true still yields false: the earlier copy failure has already spoiled the
        // output.
        return true;
    }));
    EXPECT_EQ(readBytes(folder.file("dropped")), bytesOf("earlier"));
    // Only src, dst and dropped remain, so the failed write left no temporary file behind.
    EXPECT_EQ(folder.entries().size(), 3u);  // no leftovers
}

TEST(TagsOutputFile, CopiesFromAnotherFileSystem) {
    TempFolder folder;
    const std::string other = otherFileSystemFolder(folder);
    if (other.empty())
        GTEST_SKIP() << "no second file system to copy from";
    // The process id keeps concurrent runs from sharing one file in the shared folder.
    const std::string sourcePath = other + "/izel-tags-test-" + std::to_string(getpid());
    const Bytes source = fakeAudio(3 << 20, 9);
    writeBytes(sourcePath, source);
    {
        // Scoped so the reader is closed before its source file is removed.
        TagsFile in = tagsOpenForReading(sourcePath);
        ASSERT_TRUE(tagsWriteReplacing(folder.file("dst"), [&](TagsOutputFile& out) {
            return tagsSeek(in.get(), 1) && out.copyFrom(in.get(), 1000) && out.write("--", 2) &&
                   out.copyRest(in.get());
        }));
    }
    // TempFolder does not own this path, so the source is removed by hand.
    std::remove(sourcePath.c_str());
    EXPECT_EQ(readBytes(folder.file("dst")),
              concat({Bytes(source.begin() + 1, source.begin() + 1001), bytesOf("--"),
                      Bytes(source.begin() + 1001, source.end())}));
}
