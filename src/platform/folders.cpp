/*
 * Works out the per-user, shared and temporary folders from XDG variables and TMPDIR. When a
 * variable is unset or relative, it falls back to the home folder or a fixed default. Each answer
 * passes through withSlash, so it ends in exactly one '/'.
 */
#include "platform/folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/files.h"
#include "platform/status.h"

namespace {

// XDG folders must be absolute; a relative value is ignored as the base
// directory rules ask.
bool absoluteEnv(const char* name, std::string& value) {
    const char* v = std::getenv(name);
    if (v == nullptr || v[0] != '/')
        return false;
    value = v;
    return true;
}

int homeFolder(std::string& home) {
    // HOME wins when it is absolute. The password entry is used only otherwise, and a relative
    // home folder there is refused as well.
    if (absoluteEnv("HOME", home))
        return OKAY;
    struct passwd* pw = ::getpwuid(::getuid());
    if (pw == nullptr || pw->pw_dir == nullptr || pw->pw_dir[0] != '/')
        return NOT_OKAY;
    home = pw->pw_dir;
    return OKAY;
}

int xdgFolder(const char* variable, const char* homeRelative, std::string& folder) {
    std::string value;
    if (absoluteEnv(variable, value)) {
        folder = files::withSlash(value);
        return OKAY;
    }
    std::string home;
    if (homeFolder(home) != OKAY)
        return NOT_OKAY;
    // For example, home "/home/u" with ".local/share" gives "/home/u/.local/share/", whether or
    // not HOME ended in '/'.
    folder = files::withSlash(files::withSlash(home) + homeRelative);
    return OKAY;
}

}  // namespace

int platformGetLocalAppDataFolder(std::string& folder) {
    return xdgFolder("XDG_DATA_HOME", ".local/share", folder);
}

int platformGetRoamingAppDataFolder(std::string& folder) {
    return xdgFolder("XDG_CONFIG_HOME", ".config", folder);
}

int platformGetCommonAppDataFolder(std::string& folder) {
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string list = (dirs != nullptr) ? dirs : "";
    size_t start = 0;
    // The loop walks the colon-separated list and skips empty and relative entries:
    // "share::/opt/x" gives "/opt/x/". An unset variable gives an empty list, so the fixed default
    // is used.
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        std::string first = list.substr(start, end - start);
        if (!first.empty() && first[0] == '/') {
            folder = files::withSlash(first);
            return OKAY;
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    folder = "/usr/local/share/";
    return OKAY;
}

int platformGetTempFolder(std::string& folder) {
    std::string value;
    // A relative TMPDIR is ignored like an unset one.
    folder = absoluteEnv("TMPDIR", value) ? files::withSlash(value) : std::string("/tmp/");
    return OKAY;
}
