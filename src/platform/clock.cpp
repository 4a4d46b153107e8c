/*
 * Real clock: sleepMs blocks the calling thread, and nowMs reads the steady clock, which never
 * runs backward; systemClock always returns one shared instance.
 */
#include "platform/clock.h"

#include <thread>

void SystemClock::sleepMs(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

uint64_t SystemClock::nowMs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

Clock& systemClock() {
    static SystemClock clock;
    return clock;
}
