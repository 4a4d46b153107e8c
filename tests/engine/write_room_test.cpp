#include "engine/write_room.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A scratch folder, with a read-only tmpfs inside it when the test may
// mount one (root with mount rights; CI runs as root).
class WriteRoomTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "izel-room-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern + "/";
        readOnly = root + "ro/";
        fs::create_directories(readOnly);
        mounted = ::getuid() == 0 &&
                  ::mount("tmpfs", readOnly.c_str(), "tmpfs", MS_RDONLY, "size=64k") == 0;
    }
    void TearDown() override {
        if (mounted)
            ::umount2(readOnly.c_str(), MNT_DETACH);
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    std::string root, readOnly;
    bool mounted = false;
};

// Each reason that no later attempt can get past is found, in the folder it
// lies in, with the name when the name is the reason; a folder not made yet
// is judged by its nearest existing parent; the first blocked folder wins.
TEST_F(WriteRoomTest, EachLastingBlockIsFoundWithItsFolder) {
    const std::string longName = std::string(NAME_MAX - 8, 'n') + " iZEL.mp3";  // NAME_MAX + 1
    std::string deepFolder = root;
    while (deepFolder.size() < PATH_MAX)
        deepFolder += std::string(200, 'd') + "/";
    struct Case {
        const char* what;
        std::vector<WriteFolder> folders;
        int error;
        size_t blocked;  // index of the folder named (when error != 0)
        bool needsMount;
    };
    const Case cases[] = {
        {"room and a short name", {{root, 1024, true, "Song iZEL.mp3"}}, 0, 0, false},
        {"a name of NAME_MAX bytes", {{root, 1024, false, longName.substr(1)}}, 0, 0, false},
        {"no room", {{root, UINT64_MAX / 2, true, ""}}, ENOSPC, 0, false},
        {"a name too long",
         {{root, 1024, true, ""}, {root + "songs/", 1024, false, longName}},
         ENAMETOOLONG,
         1,
         false},
        {"a path too long", {{deepFolder, 1024, false, "Song iZEL.mp3"}}, ENAMETOOLONG, 0, false},
        {"a read-only file system", {{readOnly + "media/", 1, true, ""}}, EROFS, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsMount && !mounted) {
            std::cout << "skipped \"" << c.what << "\": a read-only tmpfs needs mount rights\n";
            continue;
        }
        const WriteBlock block = zelpFindWriteBlock(c.folders);
        EXPECT_EQ(block.error, c.error);
        if (c.error == 0)
            continue;
        const WriteFolder& named = c.folders[c.blocked];
        EXPECT_EQ(block.folder, named.folder);
        EXPECT_EQ(block.sharedByRun, named.sharedByRun);
        EXPECT_EQ(block.fileName, c.error == ENAMETOOLONG ? named.fileName : "");
    }
}

}  // namespace
