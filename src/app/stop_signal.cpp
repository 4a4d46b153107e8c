/*
 * A signal handler sets one volatile sig_atomic_t flag and stopSignalled reads it; nothing in this
 * code ever clears the flag, so a request stays seen.
 */
#include "app/stop_signal.h"

#include <signal.h>

namespace {

volatile sig_atomic_t g_stopSignalled = 0;

void noteStop(int) {
    g_stopSignalled = 1;
}

}  // namespace

void installStopSignals() {
    struct sigaction action = {};
    action.sa_handler = noteStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool stopSignalled() {
    return g_stopSignalled != 0;
}
