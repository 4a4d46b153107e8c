#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "mediahost/api/itunes.h"

// Inside the host bridge only: outside it, the context is an opaque type
// passed through.

class CSlout;
class Clock;
class MessageWindow;
class CITunesEventSink;

// The host context: one per process, created by itunesSdkInit and passed first
// to every host-bridge operation. It is shared by the user-interface thread,
// the selection watcher, the processing worker and the host's event thread:
// the flags and progress values are atomics with one writer each, and the
// application object is handed out under a small lock.
struct ItunesSdkContext {
    // Where trace lines go; may be null.
    CSlout* traceSink = nullptr;
    // Trace lines are written only while set.
    std::atomic<int> traceOn{0};
    // Wrappers retry only while set; set at creation and never cleared.
    std::atomic<int> retryOn{0};
    // Set when the host announces that it is about to quit.
    std::atomic<int> hostQuitting{0};
    // Set while the whole library is being enumerated.
    std::atomic<int> enumerationBusy{0};
    // Request to abandon a library enumeration.
    std::atomic<int> enumerationStop{0};

    // The application event subscription (cookie 0: none).
    uint32_t eventCookie = 0;
    std::shared_ptr<CITunesEventSink> eventSink;

    // Highest progress reported for the running conversion, its maximum, and
    // whether a status event has arrived.
    std::atomic<int32_t> conversionProgress{0};
    std::atomic<int32_t> conversionProgressMax{0};
    std::atomic<int> conversionStatusSeen{0};
    // Request to abandon the conversion being waited for (a stopped run):
    // the wait stops the host's conversion and answers NOT_OKAY.
    std::atomic<int> conversionAbandon{0};

    // Registered window messages and the window that receives them.
    uint32_t quitMessage = 0;
    uint32_t playMessage = 0;
    MessageWindow* notificationWindow = nullptr;

    // Paces retries and waits; null: the system clock.
    Clock* clock = nullptr;

    // The running host; null until it is brought up.
    std::shared_ptr<IiTunes> application() const {
        std::lock_guard<std::mutex> lock(applicationMutex_);
        return application_;
    }
    void setApplication(std::shared_ptr<IiTunes> app) {
        std::lock_guard<std::mutex> lock(applicationMutex_);
        application_ = std::move(app);
    }

  private:
    mutable std::mutex applicationMutex_;
    std::shared_ptr<IiTunes> application_;
};

// The context's clock (the system clock when none is set).
Clock& itunesSdkClock(ItunesSdkContext* context);

// Writes one printf-formatted trace line at level 1 when tracing is on.
void itunesSdkTrace(ItunesSdkContext* context, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// The same for a trace sink and flag of their own (preferences, song details).
void itunesSdkTraceTo(CSlout* sink, int traceOn, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
