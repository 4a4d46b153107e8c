/*
 * A trace sink for tests that stores every message, whatever its kind, and lets a test read, count
 * or clear them from any thread. All four overrides funnel into add, which appends under the mutex
 * and then calls onLine.
 */
#pragma once

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/trace_log.h"

namespace testkit {

// A trace sink that keeps every line it is given.
class RecordingTrace : public CSlout {
  public:
    int MessageW(int, const std::string& text) override { return add(text); }
    int Message(int, const std::string& text) override { return add(text); }
    int ErrorW(int, const std::string& text) override { return add(text); }
    int Error(int, const std::string& text) override { return add(text); }

    // Returns a copy taken under the lock, so the caller can use it while other threads keep
    // tracing.
    std::vector<std::string> lines() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    // Lines that contain `part`.
    int count(const std::string& part) const {
        std::lock_guard<std::mutex> lock(mutex_);
        return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const auto& l) {
            return l.find(part) != std::string::npos;
        }));
    }
    bool has(const std::string& part) const { return count(part) > 0; }
    // Called after each line is kept (set while no other thread traces).
    std::function<void(const std::string&)> onLine;

    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.clear();
    }

  private:
    int add(const std::string& text) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.push_back(text);
        }
        // Called after the lock is released, so a callback may itself call lines, count or clear
        // without deadlocking.
        if (onLine)
            onLine(text);
        return 0;
    }
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace testkit
