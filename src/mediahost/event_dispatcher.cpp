#include "mediahost/event_dispatcher.h"

#include <algorithm>
#include <utility>

namespace mediahost {

void EventDispatcher::start(std::shared_ptr<void> keepAlive) {
    stopping_ = false;
    finished_.store(false);
    thread_ = std::thread([this, keepAlive = std::move(keepAlive)]() mutable {
        run();
        finished_.store(true);
        keepAlive.reset();
    });
}

void EventDispatcher::stop(std::chrono::milliseconds patience) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (!thread_.joinable())
        return;
    if (onEventThread()) {
        thread_.detach();
        return;
    }
    // A sink may be stuck waiting for the very thread that stops the host
    // (a synchronous message to the UI thread that is quitting): after a
    // while the thread is let go; it ends on its own when the sink returns.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!finished_.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (finished_.load())
        thread_.join();
    else
        thread_.detach();
}

void EventDispatcher::post(Sinks sinks, int32_t dispid, EventArgs args,
                           std::function<void()> delivered) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(Event{std::move(sinks), dispid, std::move(args), std::move(delivered)});
    }
    wake_.notify_one();
}

bool EventDispatcher::onEventThread() const {
    return threadId_.load() == std::this_thread::get_id();
}

void EventDispatcher::run() {
    threadId_.store(std::this_thread::get_id());
    for (;;) {
        Event event;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty())
                return;  // stopping, and everything was delivered
            event = std::move(queue_.front());
            queue_.pop_front();
        }
        for (const auto& sink : event.sinks)
            sink->Invoke(event.dispid, event.args);
        if (event.delivered)
            event.delivered();
    }
}

uint32_t EventDispatcher::advise(std::shared_ptr<IEventSink> sink) {
    const uint32_t cookie = nextCookie_++;
    appSinks_.emplace(cookie, std::move(sink));
    return cookie;
}

bool EventDispatcher::unadvise(uint32_t cookie) {
    return appSinks_.erase(cookie) == 1;
}

EventDispatcher::Sinks EventDispatcher::appSinks() const {
    Sinks sinks;
    for (const auto& entry : appSinks_)
        sinks.push_back(entry.second);
    return sinks;
}

void EventDispatcher::postAppEvent(int32_t dispid) {
    Sinks sinks = appSinks();
    if (!sinks.empty())
        post(std::move(sinks), dispid, {});
}

namespace {
// More ids than this in one event say "any track" instead: a window reading
// them would rather read everything again.
constexpr size_t kMostTrackIds = 512;
}  // namespace

// args: the kinds, then the track ids; only the kinds once the ids overflow.
void EventDispatcher::mergeLibraryChange(EventArgs& args, int32_t kinds, int32_t trackId) {
    constexpr int32_t kTrackKinds =
        ITLibraryChangeTracksAdded | ITLibraryChangeTracksRemoved | ITLibraryChangeTracksChanged;
    if (args.empty())
        args.emplace_back(int32_t{0});
    const int32_t before = std::get<int32_t>(args.front());
    args.front() = before | kinds;
    const bool anyTrack = (before & kTrackKinds) != 0 && args.size() == 1;
    if (trackId == 0 || anyTrack)
        return;
    if (std::find(args.begin() + 1, args.end(), EventArg{trackId}) != args.end())
        return;
    if (args.size() > kMostTrackIds)
        args.resize(1);
    else
        args.emplace_back(trackId);
}

void EventDispatcher::postLibraryChange(int32_t kinds, int32_t trackId) {
    Sinks sinks = appSinks();
    if (sinks.empty())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!queue_.empty() && queue_.back().dispid == ITEventDatabaseChanged &&
            queue_.back().sinks == sinks) {
            mergeLibraryChange(queue_.back().args, kinds, trackId);
            return;
        }
        EventArgs args;
        mergeLibraryChange(args, kinds, trackId);
        queue_.push_back(Event{std::move(sinks), ITEventDatabaseChanged, std::move(args), nullptr});
    }
    wake_.notify_one();
}

}  // namespace mediahost
