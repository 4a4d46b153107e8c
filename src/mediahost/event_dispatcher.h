#pragma once

#include "mediahost/internal.h"

// The host's events: the thread that delivers them and the application's
// sinks.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "mediahost/api/itunes.h"

namespace mediahost {

// Delivers events from the host's own thread, one Invoke per sink and event,
// in the order they were posted, never under the host's lock; and keeps the
// application's sinks.
class EventDispatcher {
  public:
    using Sinks = std::vector<std::shared_ptr<IEventSink>>;
    // `keepAlive` is held by the thread until it ends.
    void start(std::shared_ptr<void> keepAlive);
    // Delivers what is queued, then ends the thread; detaches it when called
    // from the event thread itself or when it is not done within `patience`.
    void stop(std::chrono::milliseconds patience);
    // `delivered` (may be null) runs on the event thread after the sinks.
    void post(Sinks sinks, int32_t dispid, EventArgs args,
              std::function<void()> delivered = nullptr);
    bool onEventThread() const;

    // The application's sinks (IiTunes::Advise); these run with the host's
    // lock held.
    uint32_t advise(std::shared_ptr<IEventSink> sink);
    bool unadvise(uint32_t cookie);
    Sinks appSinks() const;
    // Lets go of the application's sinks (they often hold the application).
    void dropAppSinks() { appSinks_.clear(); }
    // Posts an application event to every application sink.
    void postAppEvent(int32_t dispid);
    // Posts "the library changed" (ITLibraryChange bits, the track's id or
    // 0), merged into the one still waiting to go out when there is one.
    void postLibraryChange(int32_t kinds, int32_t trackId);

  private:
    struct Event {
        Sinks sinks;
        int32_t dispid;
        EventArgs args;
        std::function<void()> delivered;
    };
    void run();
    static void mergeLibraryChange(EventArgs& args, int32_t kinds, int32_t trackId);
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Event> queue_;
    bool stopping_ = false;
    std::thread thread_;
    std::atomic<std::thread::id> threadId_{};
    std::atomic<bool> finished_{false};

    std::map<uint32_t, std::shared_ptr<IEventSink>> appSinks_;
    uint32_t nextCookie_ = 1;
};

}  // namespace mediahost
