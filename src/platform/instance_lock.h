#pragma once

#include <string>

// Keeps a second copy of the program from running: an exclusive flock on a
// lock file named after the program's GUID in $XDG_RUNTIME_DIR (or the
// temporary folder). The lock goes with the object or the process.
class SingleInstanceLock {
  public:
    // name: the GUID text, e.g. "{F13E6209-D324-4cfe-B6FD-1EF2836E416E}".
    explicit SingleInstanceLock(const std::string& name);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // True when this object holds the lock; false when another instance does
    // (or the lock file cannot be made).
    bool acquired() const { return fd_ >= 0; }
    bool otherInstanceRunning() const { return otherRunning_; }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    int fd_ = -1;
    bool otherRunning_ = false;
};
