// The run's private work folder: made private, its files created under
// names no one else holds, removed with the run, and what a crashed run left
// swept at the next start; a shared folder that is not ours is refused.

#include "engine/work_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/zelp_engine.h"
#include "platform/settings_paths.h"
#include "platform/status.h"
#include "support/settings_sandbox.h"

namespace fs = std::filesystem;

namespace {

class WorkFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(itunesZelpSettingsWriteValue(SETTINGS_KEY_TOP_FOLDER, "",
                                               (sandbox.root() / "share").string()),
                  OKAY);
    }
    fs::path base() const {
        return sandbox.root() / "tmp" / ("iZEL-work-" + std::to_string(::getuid()));
    }
    SettingsSandbox sandbox;
    ZelpEngine engine;
};

TEST_F(WorkFolderTest, APrivateFolderPerRunWithExclusiveNames) {
    std::string folder, first, second;
    ASSERT_EQ(itunesZelpGetWorkFolder(&engine, folder), OKAY);
    struct stat st {};
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::lstat(base().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(itunesZelpMakeWorkFile(&engine, "song.wav", first), OKAY);
    ASSERT_EQ(itunesZelpMakeWorkFile(&engine, "song.wav", second), OKAY);
    EXPECT_EQ(first, folder + "song.wav");
    EXPECT_NE(second, first);
    EXPECT_TRUE(fs::exists(second));
    itunesZelpWorkFolderClose(&engine);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(engine.runWorkFolder.empty());
}

TEST_F(WorkFolderTest, WhatACrashedRunLeftIsSweptAndAForeignFolderRefused) {
    // A run of a process that no longer exists (pid beyond the kernel's
    // limit) and one of this process's parent, which is alive.
    fs::create_directories(base() / "run-999999999-abcdef");
    std::ofstream(base() / "run-999999999-abcdef" / "song.wav") << "left behind";
    const fs::path alive = base() / ("run-" + std::to_string(::getppid()) + "-ghijkl");
    fs::create_directories(alive);
    fs::permissions(base(), fs::perms::owner_all, fs::perm_options::replace);
    std::string folder;
    ASSERT_EQ(itunesZelpGetWorkFolder(&engine, folder), OKAY);
    EXPECT_FALSE(fs::exists(base() / "run-999999999-abcdef"));
    EXPECT_TRUE(fs::exists(alive));
    itunesZelpWorkFolderClose(&engine);

    // A shared folder others may enter, or a link planted at its name.
    fs::permissions(base(), fs::perms::all, fs::perm_options::replace);
    EXPECT_EQ(itunesZelpGetWorkFolder(&engine, folder), NOT_OKAY);
    fs::remove_all(base());
    fs::create_directories(sandbox.root() / "elsewhere");
    fs::create_directory_symlink(sandbox.root() / "elsewhere", base());
    EXPECT_EQ(itunesZelpGetWorkFolder(&engine, folder), NOT_OKAY);
}

}  // namespace
