/*
 * The fault hook sits in a static guarded by a mutex. zelpFaultInjected copies it under the lock
 * and calls the copy outside the lock, so a hook may reinstall the hook without deadlocking.
 */
#include "engine/fault_points.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

std::mutex hookMutex;
std::function<bool(ZelpFault, const std::string&)>& hookSlot() {
    static std::function<bool(ZelpFault, const std::string&)> hook;
    return hook;
}

}  // namespace

void itunesZelpSetFaultHook(std::function<bool(ZelpFault, const std::string&)> hook) {
    std::lock_guard<std::mutex> lock(hookMutex);
    hookSlot() = std::move(hook);
}

bool zelpFaultInjected(ZelpFault fault, const std::string& path) {
    std::function<bool(ZelpFault, const std::string&)> hook;
    {
        std::lock_guard<std::mutex> lock(hookMutex);
        hook = hookSlot();
    }
    return hook && hook(fault, path);
}

void zelpCrashPoint(const char* step) {
    // The variable is read once, at the first call; setting it later in the same process changes
    // nothing.
    static const char* const target = std::getenv("IZEL_TEST_CRASH_AT");
    if (target != nullptr && std::strcmp(target, step) == 0)
        ::kill(::getpid(), SIGKILL);
}
