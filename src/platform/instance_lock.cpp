/*
 * Keeps one copy running per lock file. It builds the lock file's path in the chosen folder,
 * creates the file, and tries a non-blocking exclusive flock on it. The locked descriptor is held
 * until the object is destroyed, and closing it releases the lock.
 */
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/folders.h"
#include "platform/settings_paths.h"
#include "platform/status.h"

namespace {

// The user's data folder, else the runtime folder, else the temporary one.
std::string defaultLockFolder() {
    std::string folder;
    // The data folder is used only when the lookup succeeds and gives a non-empty path.
    if (itunesZelpGetFolder(FOLDER_DATA, folder) == OKAY && !folder.empty())
        return folder;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/')
        return runtime;
    platformGetTempFolder(folder);
    return folder;
}

}  // namespace

SingleInstanceLock::SingleInstanceLock(const std::string& name) {
    take(name, defaultLockFolder());
}

SingleInstanceLock::SingleInstanceLock(const std::string& name, const std::string& folder) {
    take(name, folder);
}

void SingleInstanceLock::take(const std::string& name, std::string folder) {
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    std::error_code ec;
    // Errors here are ignored; a folder that cannot be made shows up as the open below failing.
    std::filesystem::create_directories(folder, ec);
    std::string fileName = "izel-";
    for (char c : name)
        fileName += (c == '/' || c == '\\') ? '_' : c;
    path_ = folder + fileName + ".lock";
    int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Only EWOULDBLOCK means another holder. Any other failure leaves both acquired() and
        // otherInstanceRunning() false.
        otherRunning_ = (errno == EWOULDBLOCK);
        ::close(fd);
        return;
    }
    fd_ = fd;
}

SingleInstanceLock::~SingleInstanceLock() {
    if (fd_ >= 0)
        ::close(fd_);
}
