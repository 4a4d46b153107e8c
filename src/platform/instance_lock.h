#pragma once

#include <string>

// Keeps a second copy of the program from working on the same user's data:
// an exclusive flock on a lock file named after the program's GUID in the
// user's data folder (the folder lookup's data folder), so two copies that
// share the data but not a runtime folder still see each other. Without a
// data folder the lock lives in $XDG_RUNTIME_DIR (or the temporary folder).
// The lock goes with the object or the process.
class SingleInstanceLock {
  public:
    // name: the GUID text, e.g. "{F13E6209-D324-4cfe-B6FD-1EF2836E416E}".
    explicit SingleInstanceLock(const std::string& name);
    // The lock file in `folder` (made when missing).
    SingleInstanceLock(const std::string& name, const std::string& folder);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // True when this object holds the lock; false when another instance does
    // (or the lock file cannot be made).
    bool acquired() const { return fd_ >= 0; }
    bool otherInstanceRunning() const { return otherRunning_; }
    const std::string& path() const { return path_; }

  private:
    void take(const std::string& name, std::string folder);

    std::string path_;
    int fd_ = -1;
    bool otherRunning_ = false;
};
