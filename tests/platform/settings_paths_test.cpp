/*
 * Checks how setting numbers map to registry keys and to folders. The first test walks a table of
 * numbers, names, expected hive roots and key paths through the key-path builder. The second works
 * inside a SettingsSandbox: it writes top_folder and then resolves each folder number. Folder
 * lookup depends on that order, because it fails until top_folder has been written. A relative
 * top_folder is resolved against the folder of the machine hive that registryHivePath reports.
 */
#include "platform/settings_paths.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/registry.h"
#include "platform/status.h"
#include "support/settings_sandbox.h"

TEST(SettingsPaths, KeyPathsOfEveryGroup) {
    // One row per setting number: the name passed in, and the root and full key path expected
    // back. For 2000 to 2002 the name becomes the last part of the path; rows from 2100 on pass an
    // empty name and expect a fixed path.
    struct Case {
        int number;
        const char* name;
        int root;
        const char* path;
    } cases[] = {
        {2000, "removeOriginal", HKEY_CURRENT_USER,
         "SOFTWARE\\iZEL\\1\\300\\settings\\removeOriginal"},
        {2001, "email_sent", HKEY_CURRENT_USER, "SOFTWARE\\iZEL\\1\\300\\askEmail\\email_sent"},
        {2002, "window_xmin", HKEY_CURRENT_USER, "SOFTWARE\\iZEL\\1\\300\\session\\window_xmin"},
        {2100, "", HKEY_CURRENT_USER, "SOFTWARE\\iZEL\\1\\300\\last_dynamic_update"},
        {2101, "", HKEY_LOCAL_MACHINE, "SOFTWARE\\iZEL\\300\\subvendor"},
        {2102, "", HKEY_LOCAL_MACHINE, "SOFTWARE\\iZEL\\300\\top_folder"},
        {2103, "", HKEY_LOCAL_MACHINE, "SOFTWARE\\iZEL\\300\\scan_frequency"},
        {2104, "", HKEY_LOCAL_MACHINE, "SOFTWARE\\iZEL\\300\\free_space_threshold"},
        {2105, "", HKEY_LOCAL_MACHINE, "SOFTWARE\\iZEL\\300\\install_email"},
    };
    for (const Case& c : cases) {
        int root = 0;
        std::string path;
        // ASSERT stops at the first row that fails to build, since root and path mean nothing
        // after a failure; streaming c.number names that row in the message.
        ASSERT_EQ(itunesZelpSettingsBuildKeyPath(c.number, c.name, root, path), OKAY) << c.number;
        EXPECT_EQ(root, c.root) << c.number;
        EXPECT_EQ(path, c.path);
    }
    int root = 0;
    std::string path;
    // 2003 is not in the table and must be refused even with a non-empty name.
    EXPECT_EQ(itunesZelpSettingsBuildKeyPath(2003, "x", root, path), NOT_OKAY);
}

TEST(SettingsPaths, FolderLookupNeedsTopFolderAndBuildsEveryFolder) {
    SettingsSandbox sandbox;
    std::string folder;
    // Every lookup below depends on the write that follows.
    EXPECT_EQ(itunesZelpGetFolder(FOLDER_WORK, folder), NOT_OKAY);  // no top_folder yet
    // The value ends in a slash and the expected folders show it joined only once, e.g. Skins
    // under it. Skins, Splash, Help, Icons, Apps and Init sit under top_folder; the other rows
    // come from the sandbox's data, config and tmp folders.
    ASSERT_EQ(itunesZelpSettingsWriteValue(SETTINGS_KEY_TOP_FOLDER, "", "/opt/izel/share/iZEL/"),
              OKAY);
    // Both prefixes carry a trailing slash so the rows below can append a subfolder directly.
    const std::string data = (sandbox.root() / "data").string() + "/";
    const std::string config = (sandbox.root() / "config").string() + "/";
    struct Case {
        int number;
        std::string folder;
    } cases[] = {
        {1001, "/opt/izel/share/iZEL/Skins"},
        {1002, "/opt/izel/share/iZEL/Splash"},
        {1003, "/opt/izel/share/iZEL/Help"},
        {1004, data + "iZEL/300/Announcements"},
        {1006, config + "Apple Computer/iTunes"},
        {1007, data + "iZEL/300/Trace"},
        {1008, (sandbox.root() / "tmp").string() + "/"},
        {1009, "/opt/izel/share/iZEL/Icons"},
        {1010, "/opt/izel/share/iZEL/Apps"},
        {1011, "/opt/izel/share/iZEL/Init"},
        {1012, data + "iZEL/300"},
        {1013, "/opt/izel/share/iZEL/Apps/kelvarnix_sm"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(itunesZelpGetFolder(c.number, folder), OKAY) << c.number;
        EXPECT_EQ(folder, c.folder);
    }
    // 1005 is a gap inside the numbered range and 1014 lies one past its end; both must fail.
    EXPECT_EQ(itunesZelpGetFolder(1005, folder), NOT_OKAY);
    EXPECT_EQ(itunesZelpGetFolder(1014, folder), NOT_OKAY);

    // A relative top_folder (an installation that can move) starts at the
    // folder of the machine's hive.
    std::string hive;
    ASSERT_EQ(registryHivePath(HKEY_LOCAL_MACHINE, hive), OKAY);
    ASSERT_EQ(itunesZelpSettingsWriteValue(SETTINGS_KEY_TOP_FOLDER, "", "../../share/iZEL"), OKAY);
    ASSERT_EQ(itunesZelpGetFolder(FOLDER_SKINS, folder), OKAY);
    // Three parent_path steps: one from the hive file to its folder, then two more for the leading
    // ../..; for a hive at /x/etc/reg/machine that gives /x, and the rest of the relative value
    // plus Skins is appended to it.
    EXPECT_EQ(folder, (std::filesystem::path(hive).parent_path().parent_path().parent_path() /
                       "share/iZEL/Skins")
                          .string());
}
