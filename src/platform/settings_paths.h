#pragma once

#include <functional>
#include <string>

// Where the system's settings live in the hives, and the folders it works in.

// Key path groups.
enum SettingsKeyGroup {
    SETTINGS_KEY_USER = 2000,         // ...\settings\<name>
    SETTINGS_KEY_ASK_EMAIL = 2001,    // ...\askEmail\<name>
    SETTINGS_KEY_SESSION = 2002,      // ...\session\<name>
    SETTINGS_KEY_LAST_UPDATE = 2100,  // ...\last_dynamic_update
    SETTINGS_KEY_SUBVENDOR = 2101,    // installation values from here on
    SETTINGS_KEY_TOP_FOLDER = 2102,
    SETTINGS_KEY_SCAN_FREQUENCY = 2103,
    SETTINGS_KEY_FREE_SPACE_THRESHOLD = 2104,
    SETTINGS_KEY_INSTALL_EMAIL = 2105,
};

// Yields the root and key path for a group; `name` is used by the groups
// 2000 to 2002 only. NOT_OKAY for an unknown number.
int itunesZelpSettingsBuildKeyPath(int number, const std::string& name, int& root,
                                   std::string& keyPath);

// Reads / writes one value by group and name through the hives. A hive that
// cannot be read reads as "not set" with the reason in `why` (see
// registryReadKey).
int itunesZelpSettingsReadValue(int number, const std::string& name, int& exists,
                                std::string& value, std::string* why = nullptr);
int itunesZelpSettingsWriteValue(int number, const std::string& name, const std::string& value,
                                 std::string* why = nullptr);

// Values by group and name inside itunesZelpSettingsUpdate.
class SettingsEdit {
  public:
    virtual void read(int number, const std::string& name, int& exists, std::string& value) = 0;
    virtual int write(int number, const std::string& name, const std::string& value,
                      std::string* why) = 0;

  protected:
    ~SettingsEdit() = default;
};

// One read-modify-write of the hive that holds group `number`, under the
// hive's lock (registryUpdate): `edit` answers OKAY to keep its writes, all
// saved together, or NOT_OKAY to drop them. Reads and writes of a group in
// another hive are refused.
int itunesZelpSettingsUpdate(int number, const std::function<int(SettingsEdit&)>& edit,
                             std::string* why = nullptr);

// Folder numbers of the folder lookup.
enum FolderNumber {
    FOLDER_SKINS = 1001,
    FOLDER_SPLASH = 1002,
    FOLDER_HELP = 1003,
    FOLDER_ANNOUNCEMENTS = 1004,
    FOLDER_HOST_PREFERENCES = 1006,
    FOLDER_TRACE = 1007,
    FOLDER_WORK = 1008,  // the temporary folder, with its trailing '/'
    FOLDER_ICONS = 1009,
    FOLDER_APPS = 1010,
    FOLDER_INIT = 1011,
    FOLDER_DATA = 1012,
    FOLDER_SIBLING_PROGRAM = 1013,  // the sibling program's file (no ".exe" on Linux)
};

// The folder of a number, without a trailing '/' except for the work folder.
// Fails for every number when top_folder is not set or a system folder
// cannot be determined.
int itunesZelpGetFolder(int number, std::string& folder);
