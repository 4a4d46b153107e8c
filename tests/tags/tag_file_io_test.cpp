#include "tags/tag_file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tags/tag_fixtures.h"

namespace {

// A source on another file system than the temporary folder, where the
// kernel refuses a file-to-file copy; empty when there is none.
std::string otherFileSystemFolder(const TempFolder& folder) {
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
    {
        TagsFile in = tagsOpenForReading(folder.file("src"));
        TagsOutputFile out;
        ASSERT_TRUE(out.open(folder.file("dst"), in.get()));
        ASSERT_TRUE(out.write("head", 4));
        ASSERT_TRUE(tagsSeek(in.get(), 10));
        ASSERT_TRUE(out.copyFrom(in.get(), 100));
        ASSERT_TRUE(out.writeZeros(5));
        ASSERT_TRUE(out.copyRest(in.get()));
        EXPECT_FALSE(fileExists(folder.file("dst")));
        ASSERT_TRUE(out.commit());
    }
    const Bytes expected =
        concat({bytesOf("head"), Bytes(source.begin() + 10, source.begin() + 110), Bytes(5, 0),
                Bytes(source.begin() + 110, source.end())});
    EXPECT_EQ(readBytes(folder.file("dst")), expected);
    {
        TagsFile in = tagsOpenForReading(folder.file("src"));
        TagsOutputFile out;
        ASSERT_TRUE(out.open(folder.file("dropped"), in.get()));
        ASSERT_TRUE(out.write("x", 1));
        // More than the source holds: the copy fails and nothing is committed.
        ASSERT_TRUE(tagsSeek(in.get(), source.size() - 10));
        EXPECT_FALSE(out.copyFrom(in.get(), 20));
        EXPECT_FALSE(out.commit());
    }
    EXPECT_EQ(folder.entries().size(), 2u);  // src and dst, no leftovers
}

TEST(TagsOutputFile, CopiesFromAnotherFileSystem) {
    TempFolder folder;
    const std::string other = otherFileSystemFolder(folder);
    if (other.empty())
        GTEST_SKIP() << "no second file system to copy from";
    const std::string sourcePath = other + "/izel-tags-test-" + std::to_string(getpid());
    const Bytes source = fakeAudio(3 << 20, 9);
    writeBytes(sourcePath, source);
    {
        TagsFile in = tagsOpenForReading(sourcePath);
        TagsOutputFile out;
        ASSERT_TRUE(out.open(folder.file("dst"), in.get()));
        ASSERT_TRUE(tagsSeek(in.get(), 1));
        ASSERT_TRUE(out.copyFrom(in.get(), 1000));
        ASSERT_TRUE(out.write("--", 2));
        ASSERT_TRUE(out.copyRest(in.get()));
        ASSERT_TRUE(out.commit());
    }
    std::remove(sourcePath.c_str());
    EXPECT_EQ(readBytes(folder.file("dst")),
              concat({Bytes(source.begin() + 1, source.begin() + 1001), bytesOf("--"),
                      Bytes(source.begin() + 1001, source.end())}));
}
