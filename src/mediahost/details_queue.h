#pragma once

#include "mediahost/internal.h"

// The tracks whose details changed and are still to be written into their
// files. A batch of changes to one track (a details restore sets twenty
// fields one call at a time) is written once: when the track has been quiet
// for a moment, or at once when someone is about to use its file (its
// location is asked for) or the host ends.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace mediahost {

class DetailsQueue {
  public:
    // `write` runs with `hostLock` held, on the queue's thread or the caller's.
    using Write = std::function<void(int32_t trackId)>;
    DetailsQueue(std::mutex& hostLock, std::chrono::milliseconds quiet);
    ~DetailsQueue();
    DetailsQueue(const DetailsQueue&) = delete;
    DetailsQueue& operator=(const DetailsQueue&) = delete;

    void start(Write write);
    // Ends the thread; pending writes stay pending (flush them first). Call
    // without the host's lock.
    void stop();

    // ---- With the host's lock held. ----
    void changed(int32_t trackId);
    // Writes the track now when it has a change pending.
    void flush(int32_t trackId);
    void flushAll();

  private:
    void run();
    bool take(int32_t trackId);

    std::mutex& hostLock_;
    const std::chrono::milliseconds quiet_;
    Write write_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::map<int32_t, std::chrono::steady_clock::time_point> pending_;  // last change
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace mediahost
