#include "mediahost/details_queue.h"

namespace mediahost {

DetailsQueue::DetailsQueue(std::mutex& hostLock, std::chrono::milliseconds quiet)
    : hostLock_(hostLock), quiet_(quiet) {}

DetailsQueue::~DetailsQueue() {
    stop();
}

void DetailsQueue::start(Write write) {
    write_ = std::move(write);
    thread_ = std::thread([this] { run(); });
}

void DetailsQueue::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void DetailsQueue::changed(int32_t trackId) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_[trackId] = std::chrono::steady_clock::now();
    }
    wake_.notify_all();
}

bool DetailsQueue::take(int32_t trackId) {
    std::lock_guard<std::mutex> lock(mutex_);
    return pending_.erase(trackId) > 0;
}

void DetailsQueue::flush(int32_t trackId) {
    if (take(trackId) && write_)
        write_(trackId);
}

void DetailsQueue::flushAll() {
    std::map<int32_t, std::chrono::steady_clock::time_point> all;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        all.swap(pending_);
    }
    if (write_)
        for (const auto& entry : all)
            write_(entry.first);
}

// Sleeps until the earliest pending track has been quiet long enough, then
// writes every track that has, under the host's lock.
void DetailsQueue::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        if (pending_.empty()) {
            wake_.wait(lock);
            continue;
        }
        auto due = std::chrono::steady_clock::time_point::max();
        for (const auto& entry : pending_)
            due = std::min(due, entry.second + quiet_);
        if (std::chrono::steady_clock::now() < due) {
            wake_.wait_until(lock, due);
            continue;
        }
        lock.unlock();
        {
            std::lock_guard<std::mutex> host(hostLock_);
            std::vector<int32_t> ready;
            {
                std::lock_guard<std::mutex> inner(mutex_);
                const auto now = std::chrono::steady_clock::now();
                for (auto it = pending_.begin(); it != pending_.end();) {
                    if (it->second + quiet_ <= now) {
                        ready.push_back(it->first);
                        it = pending_.erase(it);
                    } else {
                        ++it;
                    }
                }
            }
            for (int32_t id : ready)
                write_(id);
        }
        lock.lock();
    }
}

}  // namespace mediahost
