/*
 * Tests the platform file helpers against real files: path splitting, existence and size, removal,
 * copying, folder creation, opening text files, whole-file reads and line counting. Each fixture
 * test gets its own folder under the gtest temp dir, named from the process id and test name.
 * SetUp wipes and recreates that folder, and TearDown removes it. Helpers report through a
 * RecordingSlout, so tests assert on the exact lines written. The tests expect wide lines,
 * carrying strerror text, from removal, copying, opening and reading, and narrow lines from folder
 * creation.
 */
#include "platform/file_utils.h"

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

// Keeps every line the trace writer would write, marked "W" for the wide
// error line and "N" for the narrow one.
class RecordingSlout : public CSlout {
  public:
    // The "N " prefix lets an expectation tell which of the two writers a helper used; the int
    // argument is ignored and 0 is returned.
    int WriteLine(int, const std::string& text) override {
        lines.push_back("N " + text);
        return 0;
    }
    int WriteLineW(int, const std::string& text) override {
        lines.push_back("W " + text);
        return 0;
    }
    // Kept in call order; tests compare the whole vector, so an extra, missing or reordered report
    // fails.
    std::vector<std::string> lines;
};

class FileUtilsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The pid and test name keep parallel runs apart, and the remove_all first clears anything
        // an aborted earlier run left under the same name.
        root_ = fs::path(::testing::TempDir()) /
                ("file_utils_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    // Builds the same absolute path a helper gets, so expected error text can be assembled from it
    // exactly.
    std::string path(const std::string& name) const { return (root_ / name).string(); }
    void write(const std::string& name, const std::string& content) {
        // Binary mode writes the bytes unchanged, which the byte-exact read tests need; the
        // temporary stream flushes and closes at the end of the statement.
        std::ofstream(root_ / name, std::ios::binary) << content;
    }
    std::string read(const std::string& name) {
        std::ifstream in(root_ / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path root_;
    // One recorder per test, so lines pile up across calls and expectations list them all in
    // order.
    RecordingSlout slout_;
};

TEST(FileSplitFullpathTest, FolderKeepsItsSlash) {
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
    };
    // The folder keeps its trailing slash and the name is what follows the last slash; with no
    // slash the folder is empty, e.g. "song.m4a" gives "" and "song.m4a".
    const Case cases[] = {
        {"/music/Band/song.m4a", "/music/Band/", "song.m4a"},
        {"song.m4a", "", "song.m4a"},
        {"/music/", "/music/", ""},
        {"/", "/", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        // Seeded with "x" so each case proves both outputs are overwritten, even when the answer
        // is empty.
        std::string folder = "x";
        std::string name = "x";
        EXPECT_EQ(fileSplitFullpath_Wide(c.path, folder, name), OKAY);
        EXPECT_EQ(folder, c.folder) << c.path;
        EXPECT_EQ(name, c.name) << c.path;
    }
}

TEST_F(FileUtilsTest, ExistsAndSize) {
    write("song.wav", "12345");
    int exists = -1;
    std::int64_t size = -1;
    EXPECT_EQ(fileExists_Wide(path("song.wav"), exists), OKAY);
    EXPECT_EQ(exists, 1);
    EXPECT_EQ(fileGetSize_Wide(path("song.wav"), size), OKAY);
    EXPECT_EQ(size, 5);
    // A folder counts as existing, and a missing path is no error: OKAY with exists 0, and size 0.
    EXPECT_EQ(fileExists_Wide(root_.string(), exists), OKAY);
    EXPECT_EQ(exists, 1);
    EXPECT_EQ(fileExists_Wide(path("missing"), exists), OKAY);
    EXPECT_EQ(exists, 0);
    EXPECT_EQ(fileGetSize_Wide(path("missing"), size), OKAY);
    EXPECT_EQ(size, 0);

    // Sizes beyond 32 bits (a sparse file takes no room).
    fs::resize_file(path("song.wav"), 5'000'000'000ULL);
    // 5'000'000'000 exceeds 2^32 (4'294'967'296), so a size cut to 32 bits would read back as
    // 705'032'704.
    EXPECT_EQ(fileGetSize_Wide(path("song.wav"), size), OKAY);
    EXPECT_EQ(size, 5'000'000'000LL);
}

TEST_F(FileUtilsTest, RemoveOfMissingFileSucceedsSilently) {
    EXPECT_EQ(fileRemove_Wide(path("missing.wav"), &slout_), OKAY);
    write("plain", "x");
    // A path below a regular file cannot exist either, so it also counts as already gone, with no
    // report.
    EXPECT_EQ(fileRemove_Wide(path("plain/below"), &slout_), OKAY);  // parent is a file
    EXPECT_TRUE(slout_.lines.empty());
    // A null writer is accepted, and the answer does not change.
    EXPECT_EQ(fileRemove_Wide(path("missing.wav"), nullptr), OKAY);
}

TEST_F(FileUtilsTest, RemoveDeletesOrReportsWhy) {
    write("song.wav", "x");
    EXPECT_EQ(fileRemove_Wide(path("song.wav"), &slout_), OKAY);
    EXPECT_FALSE(fs::exists(path("song.wav")));

    fs::create_directory(path("folder"));
    // A folder is not removed: NOT_OKAY, one wide line of path and strerror(EISDIR), and the
    // folder stays.
    EXPECT_EQ(fileRemove_Wide(path("folder"), &slout_), NOT_OKAY);
    EXPECT_EQ(slout_.lines, std::vector<std::string>{"W Error: " + path("folder") + ": " +
                                                     std::strerror(EISDIR)});
    EXPECT_TRUE(fs::exists(path("folder")));
    // Without a writer the failure still answers NOT_OKAY, just with no report.
    EXPECT_EQ(fileRemove_Wide(path("folder"), nullptr), NOT_OKAY);
}

TEST_F(FileUtilsTest, CopyOverwritesAndKeepsPermissions) {
    write("from.m4a", std::string(300'000, 'n'));
    write("to.m4a", "old content that is longer than nothing");
    // The source gets mode 0640, which must reach the target even though the target already
    // existed.
    fs::permissions(path("from.m4a"),
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(fileCopy_Wide(path("from.m4a"), path("to.m4a"), &slout_), OKAY);
    EXPECT_EQ(read("to.m4a"), std::string(300'000, 'n'));
    EXPECT_EQ(fs::status(path("to.m4a")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // A file copied onto itself stays whole.
    EXPECT_EQ(fileCopy_Wide(path("to.m4a"), path("to.m4a"), &slout_), OKAY);
    // A copy onto itself must not truncate before reading; the size staying 300'000 shows it read
    // first.
    EXPECT_EQ(fs::file_size(path("to.m4a")), 300'000u);
    EXPECT_TRUE(slout_.lines.empty());
    // Nothing but the two files is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 2);
}

TEST_F(FileUtilsTest, FailedCopyReportsAndLeavesTargetAlone) {
    write("to.m4a", "old");
    // A missing source gives two wide lines, the quoted paths and then the indented strerror text,
    // and the old target content survives.
    EXPECT_EQ(fileCopy_Wide(path("missing.m4a"), path("to.m4a"), &slout_), NOT_OKAY);
    EXPECT_EQ(read("to.m4a"), "old");
    EXPECT_EQ(slout_.lines,
              (std::vector<std::string>{"W Error: Unable to copy file \"" + path("missing.m4a") +
                                            "\" to \"" + path("to.m4a") + "\"",
                                        std::string("W    ") + std::strerror(ENOENT)}));
    fs::create_directory(path("folder"));
    // A folder as source fails as well, and no target file is created.
    EXPECT_EQ(fileCopy_Wide(path("folder"), path("x"), nullptr), NOT_OKAY);
    EXPECT_FALSE(fs::exists(path("x")));
}

TEST_F(FileUtilsTest, CreateFolder) {
    int created = -1;
    // A trailing slash is accepted; the reports below show it dropped from the path.
    EXPECT_EQ(fileCreateFolder_Wide(path("new/"), created, &slout_), OKAY);
    EXPECT_EQ(created, 1);
    EXPECT_TRUE(fs::is_directory(path("new")));
    created = -1;
    EXPECT_EQ(fileCreateFolder_Wide(path("new"), created, &slout_), OKAY);  // exists already
    EXPECT_EQ(created, 1);
    // The root already exists, so this counts as created with no report.
    EXPECT_EQ(fileCreateFolder_Wide("/", created, &slout_), OKAY);
    EXPECT_EQ(created, 1);
    EXPECT_TRUE(slout_.lines.empty());

    // A missing parent, or a file in the way: OKAY, created 0, a narrow report.
    EXPECT_EQ(fileCreateFolder_Wide(path("missing/new/"), created, &slout_), OKAY);
    EXPECT_EQ(created, 0);
    write("file", "x");
    created = -1;
    EXPECT_EQ(fileCreateFolder_Wide(path("file"), created, &slout_), OKAY);
    EXPECT_EQ(created, 0);
    // Each failure is one narrow line, and the trailing slash of "missing/new/" is gone from it.
    EXPECT_EQ(slout_.lines, (std::vector<std::string>{
                                "N Error: Unable to create folder \"" + path("missing/new") + "\"",
                                "N Error: Unable to create folder \"" + path("file") + "\""}));
}

TEST_F(FileUtilsTest, CreateFolderPathMakesEveryLevel) {
    fs::create_directory(path("a"));
    int created = -1;
    // Only "a" exists, so b and c are made level by level; for x/y/z every level is new.
    EXPECT_EQ(fileCreateFolderPath_Wide(path("a/b/c"), created, &slout_), OKAY);
    EXPECT_EQ(created, 1);
    EXPECT_TRUE(fs::is_directory(path("a/b/c")));
    EXPECT_EQ(fileCreateFolderPath_Wide(path("x/y/z/"), created, &slout_), OKAY);
    EXPECT_EQ(created, 1);
    EXPECT_TRUE(fs::is_directory(path("x/y/z")));
    EXPECT_TRUE(slout_.lines.empty());
}

TEST_F(FileUtilsTest, CreateFolderPathStopsAtFirstLevelNotCreated) {
    fs::create_directory(path("a"));
    write("a/b", "a file where a folder should be");
    int created = -1;
    // b is a file, so the walk stops there: one narrow report naming a/b, created 0, c and d never
    // tried, and the call still answers OKAY.
    EXPECT_EQ(fileCreateFolderPath_Wide(path("a/b/c/d"), created, &slout_), OKAY);
    EXPECT_EQ(created, 0);
    EXPECT_EQ(slout_.lines,
              std::vector<std::string>{"N Error: Unable to create folder \"" + path("a/b") + "\""});
}

TEST_F(FileUtilsTest, OpenText) {
    TextFile file;
    // TextFile owns the FILE*; reset closes and flushes it before the content is read back.
    EXPECT_EQ(fileOpenText_Wide(path("notes.txt").c_str(), "w", file, &slout_), OKAY);
    ASSERT_NE(file, nullptr);
    std::fputs("line\n", file.get());
    file.reset();
    EXPECT_EQ(read("notes.txt"), "line\n");

    // A null name and a missing file each fail with one wide report, and the handle stays null.
    EXPECT_EQ(fileOpenText_Wide(nullptr, "r", file, &slout_), NOT_OKAY);
    EXPECT_EQ(fileOpenText_Wide(path("missing.txt").c_str(), "r", file, &slout_), NOT_OKAY);
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(slout_.lines, (std::vector<std::string>{
                                "W Error: Unable to open file with no name.",
                                "W Error: " + path("missing.txt") + ": " + std::strerror(ENOENT)}));
}

TEST_F(FileUtilsTest, ReadWholeTextKeepsEveryByte) {
    std::string content;
    for (int i = 0; i < 100'000; ++i)
        content += static_cast<char>(i * 7);  // invalid UTF-8 and NULs included
    write("prefs.xml", content);
    std::string text;
    std::size_t bytes = 0;
    EXPECT_EQ(fileReadWholeText_Wide(path("prefs.xml"), text, bytes, &slout_), OKAY);
    EXPECT_EQ(text, content);
    EXPECT_EQ(bytes, content.size());

    write("empty.xml", "");
    // Seeded non-empty to show an empty file clears the output.
    text = "x";
    EXPECT_EQ(fileReadWholeText_Wide(path("empty.xml"), text, bytes, &slout_), OKAY);
    EXPECT_EQ(text, "");
    EXPECT_EQ(bytes, 0u);
    EXPECT_TRUE(slout_.lines.empty());

    text = "untouched";
    // Both failures leave text as it was; the folder case passes a null writer, so only the
    // missing file is reported.
    EXPECT_EQ(fileReadWholeText_Wide(path("missing.xml"), text, bytes, &slout_), NOT_OKAY);
    EXPECT_EQ(fileReadWholeText_Wide(root_.string(), text, bytes, nullptr), NOT_OKAY);
    EXPECT_EQ(text, "untouched");
    EXPECT_EQ(slout_.lines, std::vector<std::string>{"W Error: Unable to open file \"" +
                                                     path("missing.xml") + "\""});
}

TEST_F(FileUtilsTest, CountLines) {
    // A last line without a newline counts, a trailing newline adds none, and CRLF counts once:
    // "one\ntwo" gives 2, "\n\n" gives 2.
    const std::pair<std::string, int> cases[] = {
        {"", 0},
        {"one", 1},
        {"one\n", 1},
        {"one\ntwo", 2},
        {"\n\n", 2},
        {"a\r\nb\r\n", 2},
        {std::string(300, 'x') + "\nshort\n", 2},  // long lines count once
    };
    for (const auto& [content, expected] : cases) {
        write("list.txt", content);
        int count = -1;
        EXPECT_EQ(fileCountLines_Wide(path("list.txt"), count, &slout_), OKAY);
        EXPECT_EQ(count, expected) << content;
    }
    int count = -1;
    EXPECT_EQ(fileCountLines_Wide(path("missing.txt"), count, &slout_), NOT_OKAY);
    // On failure the count keeps its seed of -1.
    EXPECT_EQ(count, -1);
    EXPECT_EQ(slout_.lines, std::vector<std::string>{"W Error: Unable to open file \"" +
                                                     path("missing.txt") + "\""});
}

}  // namespace
