/*
 * Gives each run one private work folder under a per-user base folder, and makes files in it. The
 * base is checked for owner, mode and link on every use. Before a run's folder is made, folders
 * named after processes that no longer exist are removed. The path is kept in the engine until
 * itunesZelpWorkFolderClose removes the folder, and itunesZelpMakeWorkFile creates its files there
 * exclusively.
 */
#include "engine/work_folder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine_trace.h"
#include "engine/zelp_engine.h"
#include "platform/settings_paths.h"
#include "platform/status.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kRunPrefix = "run-";
constexpr int kNameAttempts = 100;

// "<temp>/iZEL-work-<uid>/", made when missing; refused unless it is a real
// folder of ours that no one else can enter.
bool privateBase(ZelpEngine* engine, std::string& base) {
    std::string temp;
    if (itunesZelpGetFolder(FOLDER_WORK, temp) != OKAY)
        return false;
    base = temp + "iZEL-work-" + std::to_string(::getuid()) + "/";
    // An existing entry is accepted here; the lstat below then refuses a link, a non-folder,
    // another owner or any group or other permission bit.
    if (::mkdir(base.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    if (::lstat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 077) != 0) {
        zelpFailure(engine, "      itunesZelpGetWorkFolder: " + base +
                                " is not a private folder of this user");
        return false;
    }
    return true;
}

// The process that made "run-<pid>-XXXXXX", or 0 for another name.
pid_t ownerOf(const std::string& name) {
    if (name.rfind(kRunPrefix, 0) != 0)
        return 0;
    char* end = nullptr;
    // Skips the four characters of "run-": "run-1234-abcdef" gives 1234, with end on the '-' that
    // follows.
    const long pid = std::strtol(name.c_str() + 4, &end, 10);
    return end != nullptr && *end == '-' && pid > 0 ? static_cast<pid_t>(pid) : 0;
}

// Removes the run folders whose process no longer exists.
void sweepCrashed(ZelpEngine* engine, const std::string& base) {
    std::error_code ec;
    std::vector<fs::path> stale;
    for (const auto& entry : fs::directory_iterator(base, ec)) {
        const pid_t owner = ownerOf(entry.path().filename().string());
        // ESRCH from a null signal means no such process. A live process, or one that kill may not
        // signal (EPERM), keeps its folder, and so does this process's own.
        if (owner != 0 && owner != ::getpid() && ::kill(owner, 0) != 0 && errno == ESRCH)
            stale.push_back(entry.path());
    }
    // Folders are removed after the listing ends, not while it is being iterated.
    for (const fs::path& folder : stale) {
        zelpTrace(engine, "      itunesZelpGetWorkFolder: removing " + folder.string() +
                              ", left by an earlier run");
        fs::remove_all(folder, ec);
    }
}

}  // namespace

int itunesZelpGetWorkFolder(ZelpEngine* engine, std::string& folder) {
    if (engine == nullptr)
        return NOT_OKAY;
    // Made once per run; later calls return the cached path.
    if (engine->runWorkFolder.empty()) {
        std::string base;
        if (!privateBase(engine, base))
            return NOT_OKAY;
        sweepCrashed(engine, base);
        std::string pattern = base + kRunPrefix + std::to_string(::getpid()) + "-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            return NOT_OKAY;
        engine->runWorkFolder = pattern + "/";
    }
    folder = engine->runWorkFolder;
    return OKAY;
}

void itunesZelpSweepWorkFolders(ZelpEngine* engine) {
    std::string base;
    if (engine != nullptr && privateBase(engine, base))
        sweepCrashed(engine, base);
}

void itunesZelpWorkFolderClose(ZelpEngine* engine) {
    if (engine == nullptr || engine->runWorkFolder.empty())
        return;
    std::error_code ec;
    fs::remove_all(engine->runWorkFolder, ec);
    engine->runWorkFolder.clear();
}

int itunesZelpMakeWorkFile(ZelpEngine* engine, const std::string& fileName, std::string& path) {
    std::string folder;
    if (itunesZelpGetWorkFolder(engine, folder) != OKAY)
        return NOT_OKAY;
    for (int n = 1; n <= kNameAttempts; ++n) {
        // For "take.wav" the tries are "take.wav", "2-take.wav" and so on up to "100-take.wav".
        path = folder + (n == 1 ? fileName : std::to_string(n) + "-" + fileName);
        // O_EXCL and O_NOFOLLOW fail on any existing name, a link included; the file is only
        // created and closed, so the caller reopens it by path.
        const int fd =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return OKAY;
        }
        // Any error other than a taken name ends the search.
        if (errno != EEXIST)
            break;
    }
    path.clear();
    return NOT_OKAY;
}
