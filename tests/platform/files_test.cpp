/*
 * Tests the files namespace in two parts. First, table cases check the pure path-text helpers.
 * Second, on-disk queries run against a scratch folder holding a five-byte file, an empty file, a
 * symlink to the five-byte file and a folder. The table shows that withSlash collapses extra
 * trailing slashes to one. It also shows that stem and extension split only at the last dot of the
 * last component, and that a leading dot starts a stem, not an extension.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

TEST(Files, PathTextCases) {
    struct Case {
        const char* path;
        const char* withSlash;
        const char* stem;
        const char* extension;
    };
    const Case cases[] = {
        {"", "", "", ""},
        {"/", "/", "", ""},
        {"/a/b", "/a/b/", "b", ""},
        {"/a/b/", "/a/b/", "", ""},
        {"/a/b//", "/a/b/", "", ""},
        {"/music/Song.wav", "/music/Song.wav/", "Song", "wav"},
        {"/music/Song.Live.MP3", "/music/Song.Live.MP3/", "Song.Live", "MP3"},
        {"/music/.hidden", "/music/.hidden/", ".hidden", ""},
        {"/my.folder/Song", "/my.folder/Song/", "Song", ""},
        {"Song.m4a", "Song.m4a/", "Song", "m4a"},
        {"/music/Song.", "/music/Song./", "Song", ""},
    };
    // A dot in a folder name is ignored ("/my.folder/Song" has no extension), and "Song." gives an
    // empty extension.
    for (const Case& c : cases) {
        EXPECT_EQ(files::withSlash(c.path), c.withSlash) << c.path;
        EXPECT_EQ(files::stem(c.path), c.stem) << c.path;
        EXPECT_EQ(files::extension(c.path), c.extension) << c.path;
    }
}

TEST(Files, KindsAndSizesOfWhatIsOnDisk) {
    const fs::path root =
        fs::path(::testing::TempDir()) / ("files_test_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "folder");
    std::ofstream(root / "five") << "12345";
    std::ofstream(root / "empty");
    fs::create_symlink(root / "five", root / "link");

    struct Case {
        const char* name;
        bool exists, isFile, isFolder;
        // Folders and missing paths have no size, so fileSize answers an empty optional rather
        // than 0.
        std::optional<std::int64_t> size;
    };
    const Case cases[] = {
        {"five", true, true, false, 5},
        {"empty", true, true, false, 0},
        {"link", true, true, false, 5},  // links are followed
        {"folder", true, false, true, std::nullopt},
        {"missing", false, false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::string path = (root / c.name).string();
        EXPECT_EQ(files::exists(path), c.exists) << c.name;
        EXPECT_EQ(files::isFile(path), c.isFile) << c.name;
        EXPECT_EQ(files::isFolder(path), c.isFolder) << c.name;
        EXPECT_EQ(files::fileSize(path), c.size) << c.name;
    }

    // open returns an owning handle that tests as false when the file cannot be opened.
    files::File opened = files::open((root / "five").string(), "rb");
    ASSERT_TRUE(opened);
    char text[6] = {};
    EXPECT_EQ(std::fread(text, 1, 5, opened.get()), 5u);
    EXPECT_STREQ(text, "12345");
    EXPECT_FALSE(files::open((root / "missing").string(), "rb"));
    fs::remove_all(root);
}

}  // namespace
