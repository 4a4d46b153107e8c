/*
 * Maps settings group numbers to a hive root and a backslash key path, then reads and writes
 * values through the registry functions. itunesZelpSettingsUpdate turns one group number into its
 * hive and runs the caller's edit through GroupEdit, which rebuilds key paths and refuses groups
 * of another hive. itunesZelpGetFolder resolves the machine's top_folder against the machine
 * hive's folder and joins it, or one of the system folders, to the folder number asked for.
 */
#include "platform/settings_paths.h"

#include <cstdio>
#include <filesystem>

#include "platform/folders.h"
#include "platform/registry.h"
#include "platform/status.h"

namespace {

// These constants make the fixed prefix of every key path; user keys carry kUserVersion between
// product and vendor, machine keys do not.
constexpr const char* kSoftware = "SOFTWARE";
constexpr const char* kProduct = "iZEL";
constexpr int kUserVersion = 1;
constexpr int kVendor = 300;

// Example: group "settings" gives SOFTWARE\iZEL\1\300\settings; for named groups the caller
// appends a backslash and the value name.
std::string userKeyPath(const char* group) {
    char path[256];
    std::snprintf(path, sizeof path, "%s\\%s\\%d\\%d\\%s", kSoftware, kProduct, kUserVersion,
                  kVendor, group);
    return path;
}

// Example: "top_folder" gives SOFTWARE\iZEL\300\top_folder, with no version part and no name.
std::string machineKeyPath(const char* name) {
    char path[256];
    std::snprintf(path, sizeof path, "%s\\%s\\%d\\%s", kSoftware, kProduct, kVendor, name);
    return path;
}

// Groups whose keys end in a caller-chosen name, all in the current user's hive; nullptr for any
// other number, which the caller then tries as a fixed key.
const char* userGroupName(int number) {
    switch (number) {
        case SETTINGS_KEY_USER:
            return "settings";
        case SETTINGS_KEY_ASK_EMAIL:
            return "askEmail";
        case SETTINGS_KEY_SESSION:
            return "session";
        default:
            return nullptr;
    }
}

// Fixed keys of the machine's hive, one per number; nullptr sends the caller on to NOT_OKAY.
const char* machineValueName(int number) {
    switch (number) {
        case SETTINGS_KEY_SUBVENDOR:
            return "subvendor";
        case SETTINGS_KEY_TOP_FOLDER:
            return "top_folder";
        case SETTINGS_KEY_SCAN_FREQUENCY:
            return "scan_frequency";
        case SETTINGS_KEY_FREE_SPACE_THRESHOLD:
            return "free_space_threshold";
        case SETTINGS_KEY_INSTALL_EMAIL:
            return "install_email";
        default:
            return nullptr;
    }
}

// A lone "/" is kept so the file system root does not become an empty string; "/opt/x//" becomes
// "/opt/x".
std::string withoutTrailingSlash(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// A relative top_folder is taken from the folder of the machine's hive, so
// that an installation can be moved (or staged under DESTDIR) as a whole.
std::string resolvedTopFolder(const std::string& top) {
    // Precondition: top is not empty, since front() is read; itunesZelpGetFolder checks this
    // first. When the machine hive has no path, a relative value is returned as it stands.
    // Example: hive /inst/etc/iZEL/system.reg and top "../share" give /inst/etc/share.
    std::string hive;
    if (top.front() == '/' || registryHivePath(HKEY_LOCAL_MACHINE, hive) != OKAY)
        return top;
    return (std::filesystem::path(hive).parent_path() / top).lexically_normal().string();
}

}  // namespace

// Tried in order: named user groups, then the single last-update key, then the machine values;
// name is ignored by the last two. Example: SETTINGS_KEY_USER with "removeOriginal" gives
// HKEY_CURRENT_USER and SOFTWARE\iZEL\1\300\settings\removeOriginal.
int itunesZelpSettingsBuildKeyPath(int number, const std::string& name, int& root,
                                   std::string& keyPath) {
    if (const char* group = userGroupName(number)) {
        root = HKEY_CURRENT_USER;
        keyPath = userKeyPath(group) + "\\" + name;
        return OKAY;
    }
    if (number == SETTINGS_KEY_LAST_UPDATE) {
        root = HKEY_CURRENT_USER;
        keyPath = userKeyPath("last_dynamic_update");
        return OKAY;
    }
    if (const char* value = machineValueName(number)) {
        root = HKEY_LOCAL_MACHINE;
        keyPath = machineKeyPath(value);
        return OKAY;
    }
    return NOT_OKAY;
}

int itunesZelpSettingsReadValue(int number, const std::string& name, int& exists,
                                std::string& value, std::string* why) {
    // Cleared first so that an unknown number also reads as not set; that case returns NOT_OKAY
    // without touching why.
    exists = 0;
    int root = 0;
    std::string keyPath;
    if (itunesZelpSettingsBuildKeyPath(number, name, root, keyPath) != OKAY)
        return NOT_OKAY;
    return registryReadKey(root, keyPath, exists, value, why);
}

int itunesZelpSettingsWriteValue(int number, const std::string& name, const std::string& value,
                                 std::string* why) {
    int root = 0;
    std::string keyPath;
    if (itunesZelpSettingsBuildKeyPath(number, name, root, keyPath) != OKAY) {
        if (why)
            *why = "unknown settings group " + std::to_string(number);
        return NOT_OKAY;
    }
    return registryWriteKey(root, keyPath, value, why);
}

namespace {

// Builds key paths for a SettingsEdit over one hive's RegistryEdit.
class GroupEdit final : public SettingsEdit {
  public:
    // root_ is the hive registryUpdate has locked; edit_ is borrowed and is valid only during that
    // update's callback.
    GroupEdit(int root, RegistryEdit& edit) : root_(root), edit_(edit) {}
    void read(int number, const std::string& name, int& exists, std::string& value) override {
        exists = 0;
        int root = 0;
        std::string keyPath;
        // A group held by another hive reads as not set rather than failing.
        if (itunesZelpSettingsBuildKeyPath(number, name, root, keyPath) == OKAY && root == root_)
            edit_.read(keyPath, exists, value);
    }
    int write(int number, const std::string& name, const std::string& value,
              std::string* why) override {
        int root = 0;
        std::string keyPath;
        // Writes outside the locked hive are refused, so every write of one update lands in the
        // same atomic replace.
        if (itunesZelpSettingsBuildKeyPath(number, name, root, keyPath) != OKAY || root != root_) {
            if (why)
                *why = "settings group " + std::to_string(number) + " is not in this hive";
            return NOT_OKAY;
        }
        return edit_.write(keyPath, value, why);
    }

  private:
    int root_;
    RegistryEdit& edit_;
};

}  // namespace

int itunesZelpSettingsUpdate(int number, const std::function<int(SettingsEdit&)>& edit,
                             std::string* why) {
    int root = 0;
    std::string keyPath;
    // The empty name only serves to learn the group's root; the key path built here is not used
    // further.
    if (itunesZelpSettingsBuildKeyPath(number, "", root, keyPath) != OKAY) {
        if (why)
            *why = "unknown settings group " + std::to_string(number);
        return NOT_OKAY;
    }
    // The lambda captures root and edit by reference; registryUpdate runs it before returning, so
    // both are still alive.
    return registryUpdate(
        root,
        [&](RegistryEdit& registryEdit) {
            GroupEdit groupEdit(root, registryEdit);
            return edit(groupEdit);
        },
        why);
}

int itunesZelpGetFolder(int number, std::string& folder) {
    int exists = 0;
    std::string top;
    // Every folder number fails while top_folder is unset or empty, including those that do not
    // use it.
    if (itunesZelpSettingsReadValue(SETTINGS_KEY_TOP_FOLDER, "", exists, top) != OKAY || !exists ||
        top.empty()) {
        return NOT_OKAY;
    }
    top = withoutTrailingSlash(resolvedTopFolder(top));
    // All four system folders are fetched before the number is examined, so a failure in any of
    // them fails every number.
    std::string common, local, roaming, temp;
    if (platformGetCommonAppDataFolder(common) != OKAY ||
        platformGetLocalAppDataFolder(local) != OKAY ||
        platformGetRoamingAppDataFolder(roaming) != OKAY || platformGetTempFolder(temp) != OKAY) {
        return NOT_OKAY;
    }
    switch (number) {
        case FOLDER_SKINS:
            folder = top + "/Skins";
            break;
        case FOLDER_SPLASH:
            folder = top + "/Splash";
            break;
        case FOLDER_HELP:
            folder = top + "/Help";
            break;
        case FOLDER_ANNOUNCEMENTS:
            // Joined without a separator: the local and roaming folders are used as ending in '/'.
            folder = local + "iZEL/300/Announcements";
            break;
        case FOLDER_HOST_PREFERENCES:
            folder = roaming + "Apple Computer/iTunes";
            break;
        case FOLDER_TRACE:
            folder = local + "iZEL/300/Trace";
            break;
        case FOLDER_WORK: {
            // Work files are written here at once: a temporary folder that
            // does not exist yet (a fresh $TMPDIR) is made.
            std::error_code ec;
            // Errors go to ec instead of exceptions; only whether temp ends up being a folder
            // decides the result.
            std::filesystem::create_directories(temp, ec);
            if (!std::filesystem::is_directory(temp, ec))
                return NOT_OKAY;
            folder = temp;
            break;
        }
        case FOLDER_ICONS:
            folder = top + "/Icons";
            break;
        case FOLDER_APPS:
            folder = top + "/Apps";
            break;
        case FOLDER_INIT:
            folder = top + "/Init";
            break;
        case FOLDER_DATA:
            folder = local + "iZEL/300";
            break;
        case FOLDER_SIBLING_PROGRAM:
            // A choice, not a fault: the Windows program is "kelvarnix_sm.exe";
            // a Linux program carries no ".exe", so the file is Apps/kelvarnix_sm.
            folder = top + "/Apps/kelvarnix_sm";
            break;
        default:
            return NOT_OKAY;
    }
    return OKAY;
}
