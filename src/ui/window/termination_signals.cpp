/*
 * Turns SIGTERM, SIGINT and SIGHUP into a call of itunesZelgShutdown on the event loop. The
 * handler writes one byte into one end of a socket pair. A QSocketNotifier on the other end wakes
 * onSignal, which drains the bytes and shuts down. The pair is created once per process and reused
 * by later instances. The destructor restores the default action of the three signals.
 */
#include "ui/window/termination_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>

#include "platform/trace_log.h"
#include "ui/window/zelg_startup.h"
#include "ui/window/zelg_state.h"

namespace {

// The handler may only write to a descriptor; the event loop reads the
// other end. One pair per process, as signal dispositions are.
int signalPipe[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

void onTerminationSignal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
    errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals(ZelgState& ui) : ui_(ui) {
    // When socketpair fails, notifier_ stays null, no handler is installed and installed() reports
    // false.
    if (signalPipe[0] < 0 &&
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0)
        return;
    notifier_ = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::onSignal);
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
    if (notifier_ == nullptr)
        return;
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    for (int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
}

void TerminationSignals::onSignal() {
    char bytes[16];
    // Several signals that arrive before the loop runs are drained in one wake-up. The socket is
    // non-blocking, so read stops with -1 once it is empty instead of waiting.
    while (::read(signalPipe[1], bytes, sizeof bytes) > 0) {
    }
    if (ui_.traceOn && ui_.trace)
        ui_.trace->MessageW(1, "itunesZelgShutdown: the process was asked to end");
    itunesZelgShutdown(ui_);
}
