#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

// Sleeping and the monotonic counter go through a Clock so that code which
// waits in 100 ms steps can be tested without real waits.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual void sleepMs(uint32_t ms) = 0;
    // Monotonic milliseconds since an arbitrary start.
    virtual uint64_t nowMs() = 0;
};

class SystemClock final : public Clock {
  public:
    void sleepMs(uint32_t ms) override;
    uint64_t nowMs() override;
};

// The process's real clock.
Clock& systemClock();

// A clock for tests: sleeping advances time at once and is counted.
class FakeClock final : public Clock {
  public:
    void sleepMs(uint32_t ms) override {
        sleeps_.fetch_add(1);
        now_.fetch_add(ms);
    }
    uint64_t nowMs() override { return now_.load(); }
    uint64_t sleepCount() const { return sleeps_.load(); }
    void advance(uint64_t ms) { now_.fetch_add(ms); }

  private:
    std::atomic<uint64_t> now_{0};
    std::atomic<uint64_t> sleeps_{0};
};
