#include "tags/tags_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/status.h"
#include "tags/id3_signature.h"
#include "tags/mp4_signature.h"
#include "tags/tag_fixtures.h"

namespace {

struct Outcome {
    int status = -1;
    int has = -1;
    int both = -1;
    int checked = -1;
    std::uint32_t flags = 99;
};

Outcome checkPath(const std::string& path) {
    Outcome o;
    o.status = TagsCheckZELTag(path, &o.has, &o.both, &o.checked, &o.flags);
    int has = -1;
    int both = -1;
    int checked = -1;
    EXPECT_EQ(TagsCheckZELTag(path, &has, &both, &checked), o.status);
    EXPECT_EQ(has, o.has);
    return o;
}

}  // namespace

// The branch follows the file name's extension in any case; the marker flags
// come back as stored, and both-flags tells whether bits 0 and 1 are set.
TEST(TagsCheck, ChoosesBranchByExtension) {
    TempFolder folder;
    const std::string marker = "izel.example 1.0";
    writeBytes(folder.file("song.m4a"), Mp4Fixture().build());
    std::int32_t code = 0;
    ASSERT_EQ(
        TagsMp4InsertZELTag(folder.file("song.m4a"), folder.file("set.M4A"), marker, 1, &code),
        OKAY);
    ASSERT_EQ(
        TagsMp4InsertZELTag(folder.file("song.m4a"), folder.file("clear.m4a"), marker, 0, &code),
        OKAY);
    const Bytes tag = concat({id3TextFrame(3, "TIT2", "A song"), Bytes(100, 0)});
    writeBytes(folder.file("song.mp3"),
               concat({id3Header(3, 0, 230), tag, Bytes(120, 0), fakeAudio(2000)}));
    Mp3InsertResult result;
    ASSERT_EQ(
        TagsMp3InsertZELTag(folder.file("song.mp3"), folder.file("set.Mp3"), marker, 1, &result),
        OKAY);
    ASSERT_EQ(result.resultCode, 7);
    // A signed MP4 under another extension is not looked into.
    ASSERT_EQ(
        TagsMp4InsertZELTag(folder.file("song.m4a"), folder.file("set.mp4"), marker, 1, &code),
        OKAY);

    struct Case {
        const char* name;
        int status, has, both, checked;
        std::uint32_t flags;
    };
    const std::vector<Case> cases = {
        {"song.m4a", OKAY, 0, 0, 1, 0},         {"set.M4A", OKAY, 1, 1, 1, 3},
        {"clear.m4a", OKAY, 1, 0, 1, 1},        {"song.mp3", OKAY, 0, 0, 1, 0},
        {"set.Mp3", OKAY, 1, 1, 1, 3},          {"set.mp4", OKAY, 0, 0, 1, 0},
        {"missing.mp3", NOT_OKAY, 0, 0, 0, 0},  {"missing.flac", OKAY, 0, 0, 1, 0},
        {"no-extension", NOT_OKAY, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const Outcome o = checkPath(folder.file(c.name));
        EXPECT_EQ(o.status, c.status) << c.name;
        EXPECT_EQ(o.has, c.has) << c.name;
        EXPECT_EQ(o.both, c.both) << c.name;
        EXPECT_EQ(o.checked, c.checked) << c.name;
        EXPECT_EQ(o.flags, c.flags) << c.name;
    }
    // A dot in a folder name is not an extension.
    EXPECT_EQ(checkPath(folder.file("")).status, NOT_OKAY);
    EXPECT_EQ(tagsLowerExtension("/music/a.b/song"), "");
    EXPECT_EQ(tagsLowerExtension("/music/a.b/song.M4A"), "m4a");
    EXPECT_EQ(checkPath("/music/v1.0/song").status, NOT_OKAY);
}

// Only regular files are read: a folder or a named pipe under a song's name
// is reported unreadable at once instead of blocking.
TEST(TagsCheck, OnlyRegularFilesAreRead) {
    TempFolder folder;
    ASSERT_EQ(mkfifo(folder.file("pipe.mp3").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(folder.file("pipe.m4a").c_str(), 0600), 0);
    std::filesystem::create_directory(folder.file("folder.mp3"));
    for (const char* name : {"pipe.mp3", "pipe.m4a", "folder.mp3"}) {
        EXPECT_EQ(checkPath(folder.file(name)).status, NOT_OKAY) << name;
        Mp3InsertResult result;
        EXPECT_EQ(TagsMp3InsertZELTag(folder.file(name), folder.file("out.mp3"), "izel.example 1.0",
                                      1, &result),
                  NOT_OKAY)
            << name;
    }
}
