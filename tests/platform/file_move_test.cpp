/*
 * Tests fileMove_Wide, fileReplace_Wide and fileCommitReplace_Wide inside a fresh per-test
 * temporary folder. A second folder on /dev/shm is used when it sits on another file system, so
 * the cross-device path is exercised. Reports go to a recording CSlout: success must write
 * nothing, and a failed operation writes two warning lines, a message and then the indented
 * strerror text. Tests that need the second file system skip or stop early without it.
 */
#include "platform/file_move.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/status.h"
#include "platform/trace_log.h"

namespace fs = std::filesystem;

namespace {

// Records every line with an N or W prefix, so tests can check which output method was used.
class RecordingSlout : public CSlout {
  public:
    int WriteLine(int, const std::string& text) override {
        lines.push_back("N " + text);
        return 0;
    }
    int WriteLineW(int, const std::string& text) override {
        lines.push_back("W " + text);
        return 0;
    }
    std::vector<std::string> lines;
};

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// Counts entries non-recursively; the tests use it to prove no temporary file was left behind.
std::size_t entries(const fs::path& folder) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// The process id plus the test name keep concurrent runs and separate tests out of each other's
// folders.
fs::path uniqueFolder(const fs::path& base) {
    return base / ("file_move_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
}

class FileMoveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = uniqueFolder(::testing::TempDir());
        // Removes leftovers from an earlier run with the same process id and test name.
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override {
        fs::remove_all(root_);
        if (!other_.empty())
            fs::remove_all(other_);
    }

    std::string path(const std::string& name) const { return (root_ / name).string(); }

    // A folder on another file system than root_, or empty when there is none.
    fs::path otherFileSystem() {
        // Compares device ids. Returns empty when either stat fails, both are on one device, or
        // /dev/shm is not writable. other_ is set only on success, so TearDown removes it only
        // then.
        struct stat here {};
        struct stat shm {};
        if (::stat(root_.c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 ||
            here.st_dev == shm.st_dev || ::access("/dev/shm", W_OK) != 0)
            return {};
        other_ = uniqueFolder("/dev/shm");
        fs::remove_all(other_);
        fs::create_directories(other_);
        return other_;
    }

    fs::path root_;
    fs::path other_;
    RecordingSlout slout_;
};

// The target already exists and must be overwritten; a successful move logs nothing.
TEST_F(FileMoveTest, MoveRenamesAndReplacesTarget) {
    writeFile(path("imported.m4a"), "new song");
    writeFile(path("Song (ZEL).m4a"), "older");
    EXPECT_EQ(fileMove_Wide(path("imported.m4a"), path("Song (ZEL).m4a"), &slout_), OKAY);
    EXPECT_EQ(readFile(path("Song (ZEL).m4a")), "new song");
    EXPECT_FALSE(fs::exists(path("imported.m4a")));
    EXPECT_TRUE(slout_.lines.empty());
}

// The first line names both paths and the second holds the ENOENT text.
TEST_F(FileMoveTest, FailedMoveReports) {
    EXPECT_EQ(fileMove_Wide(path("missing.m4a"), path("to.m4a"), &slout_), NOT_OKAY);
    EXPECT_EQ(slout_.lines,
              (std::vector<std::string>{"W Error: Unable to move file \"" + path("missing.m4a") +
                                            "\" to \"" + path("to.m4a") + "\"",
                                        std::string("W    ") + std::strerror(ENOENT)}));
    EXPECT_FALSE(fs::exists(path("to.m4a")));
}

// The mtime is set 24 hours back, so a plain new copy would show a different time. Content,
// permissions and mtime must all survive the copy.
TEST_F(FileMoveTest, MoveAcrossFileSystemsCopiesThenRemoves) {
    fs::path other = otherFileSystem();
    if (other.empty())
        GTEST_SKIP() << "/dev/shm is not another writable file system here";
    const std::string content(1'000'000, 'w');
    writeFile(other / "decoded.wav", content);
    fs::permissions(other / "decoded.wav", fs::perms::owner_read | fs::perms::owner_write);
    const auto stamp = fs::last_write_time(other / "decoded.wav") - std::chrono::hours(24);
    fs::last_write_time(other / "decoded.wav", stamp);
    writeFile(path("song.wav"), "older");

    EXPECT_EQ(fileMove_Wide((other / "decoded.wav").string(), path("song.wav"), &slout_), OKAY);
    EXPECT_EQ(readFile(path("song.wav")), content);
    EXPECT_FALSE(fs::exists(other / "decoded.wav"));
    EXPECT_EQ(fs::status(path("song.wav")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::last_write_time(path("song.wav")), stamp);
    EXPECT_EQ(entries(root_), 1u);  // no temporary file left behind

    // and back again
    EXPECT_EQ(fileMove_Wide(path("song.wav"), (other / "back.wav").string(), &slout_), OKAY);
    EXPECT_EQ(readFile(other / "back.wav"), content);
    EXPECT_EQ(entries(root_), 0u);
    EXPECT_TRUE(slout_.lines.empty());
}

// A folder cannot be copied across devices: the move fails with EXDEV and the source stays in
// place.
TEST_F(FileMoveTest, FolderDoesNotMoveAcrossFileSystems) {
    fs::path other = otherFileSystem();
    if (other.empty())
        GTEST_SKIP() << "/dev/shm is not another writable file system here";
    fs::create_directory(other / "album");
    EXPECT_EQ(fileMove_Wide((other / "album").string(), path("album"), &slout_), NOT_OKAY);
    EXPECT_TRUE(fs::is_directory(other / "album"));
    EXPECT_FALSE(fs::exists(path("album")));
    ASSERT_EQ(slout_.lines.size(), 2u);
    EXPECT_EQ(slout_.lines[1], std::string("W    ") + std::strerror(EXDEV));
}

// The writer gets an empty temporary file in the target's folder, and the target keeps its old
// content until the writer returns OKAY. The old file's permissions then carry over, and the
// temporary file is gone.
TEST_F(FileMoveTest, ReplaceKeepsOldFileUntilNewOneIsComplete) {
    writeFile(path("song.m4a"), "old version");
    fs::permissions(path("song.m4a"),
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    std::string seenTemp;
    int result = fileReplace_Wide(
        path("song.m4a"),
        [&](const std::string& temp) {
            seenTemp = temp;
            EXPECT_EQ(fs::path(temp).parent_path(), root_);
            EXPECT_EQ(fs::file_size(temp), 0u);
            writeFile(temp, "new version");
            EXPECT_EQ(readFile(path("song.m4a")), "old version");
            return OKAY;
        },
        &slout_);
    EXPECT_EQ(result, OKAY);
    EXPECT_EQ(readFile(path("song.m4a")), "new version");
    EXPECT_EQ(fs::status(path("song.m4a")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_FALSE(fs::exists(seenTemp));
    EXPECT_EQ(entries(root_), 1u);
    EXPECT_TRUE(slout_.lines.empty());
}

// When the writer fails, the old target stays, the temporary file is deleted, and nothing is
// logged.
TEST_F(FileMoveTest, FailedWriterLeavesTargetAndNoTemporaryFile) {
    writeFile(path("song.m4a"), "old version");
    int result = fileReplace_Wide(
        path("song.m4a"),
        [&](const std::string& temp) {
            writeFile(temp, "half");
            return NOT_OKAY;
        },
        &slout_);
    EXPECT_EQ(result, NOT_OKAY);
    EXPECT_EQ(readFile(path("song.m4a")), "old version");
    EXPECT_EQ(entries(root_), 1u);
    EXPECT_TRUE(slout_.lines.empty());
}

// A 254-character name leaves almost no room for a longer temporary name on file systems with a
// 255-byte name limit.
TEST_F(FileMoveTest, ReplaceCreatesMissingTargetWithLongName) {
    // The temporary name must stay within the file name limit too.
    const std::string name = std::string(250, 'n') + ".wav";
    EXPECT_EQ(fileReplace_Wide(
                  path(name),
                  [](const std::string& temp) {
                      writeFile(temp, "pcm");
                      return OKAY;
                  },
                  &slout_),
              OKAY);
    EXPECT_EQ(readFile(path(name)), "pcm");
    // The parent folder is missing, so the replace fails and logs two lines, the first naming the
    // target.
    EXPECT_EQ(fileReplace_Wide(
                  path("missing/song.wav"), [](const std::string&) { return OKAY; }, &slout_),
              NOT_OKAY);
    ASSERT_EQ(slout_.lines.size(), 2u);
    EXPECT_EQ(slout_.lines[0],
              "W Error: Unable to replace file \"" + path("missing/song.wav") + "\"");
}

// Moves a finished work file over the target. A second call fails because work.wav is already
// gone, and the target keeps its content. A third call repeats the move across devices when a
// second file system exists.
TEST_F(FileMoveTest, CommitReplacePutsCompletedFileInPlace) {
    writeFile(path("song.wav"), "decoded");
    writeFile(path("work.wav"), "enhanced");
    EXPECT_EQ(fileCommitReplace_Wide(path("work.wav"), path("song.wav"), &slout_), OKAY);
    EXPECT_EQ(readFile(path("song.wav")), "enhanced");
    EXPECT_FALSE(fs::exists(path("work.wav")));

    EXPECT_EQ(fileCommitReplace_Wide(path("work.wav"), path("song.wav"), &slout_), NOT_OKAY);
    EXPECT_EQ(readFile(path("song.wav")), "enhanced");
    // Only the failed second call logged; the first succeeded silently.
    EXPECT_EQ(slout_.lines.size(), 2u);

    fs::path other = otherFileSystem();
    if (other.empty())
        return;
    writeFile(other / "work.wav", "enhanced again");
    EXPECT_EQ(fileCommitReplace_Wide((other / "work.wav").string(), path("song.wav"), &slout_),
              OKAY);
    EXPECT_EQ(readFile(path("song.wav")), "enhanced again");
    EXPECT_FALSE(fs::exists(other / "work.wav"));
    EXPECT_EQ(entries(root_), 1u);
}

}  // namespace
