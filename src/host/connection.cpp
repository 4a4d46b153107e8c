/*
 * Creates, connects and tears down the host context. itunesSdkInit builds the context and hands it
 * to itunesSdkBringUpItunes or itunesSdkRestartItunes. Bring-up retries creating the host, checks
 * its interface version and subscribes a CITunesEventSink. Closing asks the host to quit and polls
 * until its process is gone. The sink turns the host's quit and play events into synchronous
 * messages to the notification window. dropEventSink always runs before the application is
 * replaced or asked to quit, so the unsubscribe reaches the object that took the subscription.
 */
#include "host/connection.h"

#include <algorithm>

#include "host/call_layer.h"
#include "host/event_sinks.h"
#include "mediahost/api/host.h"
#include "platform/clock.h"
#include "platform/status.h"
#include "platform/window_messages.h"

namespace {

// With 250 ms steps and a 5000 ms limit, a host that never comes up is asked 20 times: after the
// 20th failure the time spent reaches 5000 and bring-up gives up.
constexpr uint32_t kBringUpStepMs = 250;
constexpr uint32_t kBringUpLimitMs = 5000;
// Closing polls every 100 ms for at most 10000 ms, so there are up to 100 sleeps after the quit.
constexpr uint32_t kCloseStepMs = 100;
constexpr uint32_t kCloseLimitMs = 10000;
constexpr int32_t kVersionMajor = 1;
constexpr int32_t kVersionMinor = 5;

// Ends the application event subscription and lets go of the sink.
void dropEventSink(ItunesSdkContext* context) {
    // The host is told to stop calling first, then detach waits out any delivery under way on
    // another thread. A cookie of 0 means there is nothing to unadvise.
    if (context->eventSink) {
        if (context->eventCookie != 0)
            itunesSdk_IiTunes_Unadvise(context, context->eventCookie);
        context->eventSink->detach();
    }
    // Cleared even without a sink, so a second call does nothing.
    context->eventSink.reset();
    context->eventCookie = 0;
}

// Subscribes a new sink to the host's application events (a failure is only
// traced: the host works without its events).
void adviseEventSink(ItunesSdkContext* context) {
    auto sink =
        std::make_shared<CITunesEventSink>(context, context->traceSink, context->traceOn.load());
    itunesSdkTrace(context, "\t\t\titunesSdkBringUpItunes: Initiated Sink Class");
    uint32_t cookie = 0;
    const HRESULT advised = itunesSdk_IiTunes_Advise(context, sink, cookie);
    itunesSdkTrace(context, "\t\t\titunesSdkBringUpItunes: Advise() returns 0x%02x",
                   static_cast<unsigned>(advised));
    // Only an accepted subscription is kept on the context; a refused one is detached so any event
    // that still reaches it is ignored.
    if (advised == S_OK) {
        context->eventSink = sink;
        context->eventCookie = cookie;
    } else {
        sink->detach();
    }
}

}  // namespace

CITunesEventSink::CITunesEventSink(ItunesSdkContext* context, CSlout* traceSink, int traceOn)
    : context_(context) {
    itunesSdkTraceTo(traceSink, traceOn, "            CITunesEventSink: Constructor done");
}

// Clears the context under the mutex, so every later Invoke returns at once, then waits until the
// only deliveries still under way are on this thread. A detach reached from inside a delivered
// message does not wait for itself, and the condition variable releases the mutex while it waits.
void CITunesEventSink::detach() {
    std::unique_lock<std::mutex> lock(mutex_);
    context_ = nullptr;
    const std::thread::id self = std::this_thread::get_id();
    idle_.wait(lock, [&] {
        return std::all_of(delivering_.begin(), delivering_.end(),
                           [&](std::thread::id id) { return id == self; });
    });
}

// Reads what it needs under the mutex, records the calling thread as delivering, and sends after
// releasing the mutex. While the entry is there, detach cannot finish, so dropEventSink, and with
// it itunesSdkUninit, waits for the send to end.
HRESULT CITunesEventSink::Invoke(int32_t dispid, const EventArgs&) {
    MessageWindow* window = nullptr;
    uint32_t message = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (context_ == nullptr)
            return S_OK;
        // Only the about-to-quit and play events reach the window; any other event id answers S_OK
        // and is dropped.
        if (dispid == ITEventAboutToQuit) {
            // The flag is set before the message goes out.
            context_->hostQuitting = 1;
            message = context_->quitMessage;
        } else if (dispid == ITEventPlayerPlay) {
            message = context_->playMessage;
        } else {
            return S_OK;
        }
        window = context_->notificationWindow;
        // Nested deliveries on one thread each push their own entry, so an id may occur more than
        // once.
        delivering_.push_back(std::this_thread::get_id());
    }
    // Sent outside the lock: the window may call back into the bridge.
    platformSendMessage(window, message, 0, 0);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Removes one entry for this thread; it is still present, since only this thread removes
        // its own entries.
        delivering_.erase(
            std::find(delivering_.begin(), delivering_.end(), std::this_thread::get_id()));
    }
    idle_.notify_all();
    return S_OK;
}

// Mode 0 gives a null context with host-up set and calls nothing. Otherwise the new context stays
// owned by `created` until success, so a failed bring-up frees it on return after its sink is
// dropped. The caller's pointer is set only on OKAY.
int itunesSdkInit(ItunesSdkContext*& context, int mode, MessageWindow* window, int& hostUp,
                  int traceOn, CSlout* traceSink, Clock* clock) {
    hostUp = 0;
    if (mode == 0) {
        context = nullptr;
        hostUp = 1;
        return OKAY;
    }
    auto created = std::make_unique<ItunesSdkContext>();
    created->traceSink = traceSink;
    created->traceOn = traceOn;
    created->notificationWindow = window;
    created->clock = clock;
    created->retryOn = 1;
    // Registered before the sink exists, so that no event can find them unset.
    created->quitMessage =
        platformRegisterWindowMessage(ITUNES_SDK_USER_MSG_ITUNES_IS_ABOUT_TO_QUIT);
    created->playMessage = platformRegisterWindowMessage(ITUNES_SDK_USER_MSG_ITUNES_STARTS_TO_PLAY);
    ItunesSdkContext* ctx = created.get();
    itunesSdkTrace(ctx, "      itunesSdkInit: Entered");
    int result = OKAY;
    // Mode 2 restarts; every other non-zero mode brings the host up. A bring-up that gave up (OKAY
    // with host-up clear) still counts as success, and the caller gets a context without a host.
    if (mode == 2) {
        result = itunesSdkRestartItunes(ctx, hostUp);
    } else {
        itunesSdkTrace(ctx, "      itunesSdkInit: Calling CoCreateInstance() to bring up iTunes");
        result = itunesSdkBringUpItunes(ctx, hostUp);
    }
    if (result != OKAY) {
        itunesSdkTrace(ctx, "      itunesSdkInit: Failed to bring up iTunes");
        dropEventSink(ctx);
        context = nullptr;
        return NOT_OKAY;
    }
    ctx->enumerationBusy = 0;
    ctx->enumerationStop = 0;
    itunesSdkTrace(ctx, "      itunesSdkInit: Done");
    context = created.release();
    return OKAY;
}

int itunesSdkBringUpItunes(ItunesSdkContext* context, int& hostUp) {
    hostUp = 0;
    if (context == nullptr)
        return NOT_OKAY;
    uint32_t spentMs = 0;
    std::shared_ptr<IiTunes> app;
    for (;;) {
        itunesSdkTrace(context, "\t\t\titunesSdkBringUpItunes: Callling CoCreateInstance()");
        // Both S_OK and a non-null application are needed; anything else counts as a failed
        // attempt.
        const HRESULT hr = hostCreateInstance(app);
        if (hr == S_OK && app)
            break;
        itunesSdkTrace(context, "      itunesSdkInit: Failed to load iTunes: 0x%02x",
                       static_cast<unsigned>(hr));
        itunesSdkClock(context).sleepMs(kBringUpStepMs);
        spentMs += kBringUpStepMs;
        if (spentMs >= kBringUpLimitMs) {
            itunesSdkTrace(context, "      itunesSdkInit: Failed to load iTunes: 0x%02x",
                           static_cast<unsigned>(hr));
            // Whatever we were connected to is gone: the context is without
            // the host, so calls fail instead of asking a dead object.
            dropEventSink(context);
            context->setApplication(nullptr);
            return OKAY;
        }
    }
    // A new connection: the old subscription (if any) belongs to a host that
    // is gone, and the quitting flag to that host.
    dropEventSink(context);
    // The Unadvise in dropEventSink still went to the old application, as it is replaced only
    // here.
    context->setApplication(app);
    context->hostQuitting = 0;

    std::string version;
    if (itunesSdk_IiTunes_get_Version(context, version) != S_OK) {
        itunesSdkTrace(context, "\t\t\titunesSdkBringUpItunes: get_Version() failed");
        return NOT_OKAY;
    }
    itunesSdkTrace(context, "\t\t\titunesSdkBringUpItunes: iTunes version %s", version.c_str());
    itunesSdkTrace(context, "\t\t\titunesSdkBringUpItunes: Check iTunes type library version...");
    VARIANT_BOOL compatible = VARIANT_FALSE;
    // Only the answer VARIANT_TRUE confirms the version; a host that answers
    // S_FALSE without it is treated as incompatible.
    if (FAILED(itunesSdk_IiTunes_CheckVersion(context, kVersionMajor, kVersionMinor, compatible))) {
        itunesSdkTrace(context, "\t\t\titunesSdkBringUpItunes: CheckVersion() failed");
        return NOT_OKAY;
    }
    if (compatible != VARIANT_TRUE) {
        itunesSdkTrace(context,
                       "\t\t\titunesSdkBringUpItunes: Incompatible type library found (asked for "
                       "%i.%i). Shutting down iTunes...",
                       kVersionMajor, kVersionMinor);
        // An incompatible host is quit rather than used. The answer is the close's result, host-up
        // stays clear, and the context is left without an application.
        int timedOut = 0;
        const int closed = itunesSdkCloseItunes(context, timedOut);
        context->setApplication(nullptr);
        return closed;
    }

    itunesSdkTrace(context, "\t\t\titunesSdkBringUpItunes: Installing sink");
    // Subscribing comes after the version check, so only a compatible host gets a sink; a refused
    // subscription still leaves host-up set.
    adviseEventSink(context);
    hostUp = 1;
    itunesSdkTrace(context, "\t\t\titunesSdkBringUpItunes: Done");
    return OKAY;
}

int itunesSdkRestartItunes(ItunesSdkContext* context, int& hostUp) {
    hostUp = 0;
    if (context == nullptr)
        return NOT_OKAY;
    itunesSdkTrace(context, "\t\t\titunesSdkRestartItunes: Callling itunesSdkCloseItunes()");
    int timedOut = 0;
    if (itunesSdkCloseItunes(context, timedOut) != OKAY)
        return NOT_OKAY;
    itunesSdkTrace(context, "\t\t\titunesSdkRestartItunes: Callling itunesSdkBringUpItunes()");
    return itunesSdkBringUpItunes(context, hostUp);
}

int itunesSdkIsItunesRunning(ItunesSdkContext* context, int& running) {
    running = 0;
    if (context == nullptr)
        return NOT_OKAY;
    // Asks whether the host process runs at all, whether or not this context is connected to it.
    running = hostIsRunning() ? 1 : 0;
    return OKAY;
}

int itunesSdkCloseItunes(ItunesSdkContext* context, int& timedOut) {
    timedOut = 0;
    if (context == nullptr)
        return NOT_OKAY;
    int running = 0;
    if (itunesSdkIsItunesRunning(context, running) != OKAY)
        return NOT_OKAY;
    if (running == 0)
        return OKAY;
    if (context->application()) {
        // Our own quit: the window must not take it for the host going away
        // under it, so the subscription ends before the host hears of it.
        dropEventSink(context);
        if (itunesSdk_IiTunes_Quit(context) != S_OK) {
            adviseEventSink(context);  // still running: keep hearing from it
            return NOT_OKAY;
        }
        // Set only after an accepted quit, so itunesSdkUninit does not ask again.
        context->hostQuitting = 1;
    } else {
        // A host we are not connected to: attach to it to ask it to quit.
        std::shared_ptr<IiTunes> app;
        // If no instance can be made, nothing is asked and the poll below only waits for the host
        // to exit by itself. The stack context lives just for this block.
        if (hostCreateInstance(app) == S_OK && app) {
            ItunesSdkContext attached;
            attached.retryOn = 1;
            attached.clock = context->clock;
            attached.setApplication(app);
            if (itunesSdk_IiTunes_Quit(&attached) != S_OK)
                return NOT_OKAY;
        }
    }
    // For example, a host gone after 2.3 s is seen on the 24th check. One still running after 100
    // sleeps sets timedOut, yet the answer is OKAY.
    uint32_t spentMs = 0;
    for (;;) {
        if (itunesSdkIsItunesRunning(context, running) != OKAY)
            return NOT_OKAY;
        if (running == 0)
            break;
        itunesSdkClock(context).sleepMs(kCloseStepMs);
        spentMs += kCloseStepMs;
        if (spentMs >= kCloseLimitMs) {
            timedOut = 1;
            break;
        }
    }
    return OKAY;
}

int itunesSdkUninit(ItunesSdkContext*& context, int quitItunes) {
    if (context == nullptr)
        return OKAY;
    // A host that announced its quit, or that was quit here, is not closed again. A failed close
    // answers NOT_OKAY with the context still alive and the pointer unchanged.
    if (quitItunes != 0 && context->hostQuitting.load() == 0) {
        int timedOut = 0;
        if (itunesSdkCloseItunes(context, timedOut) != OKAY)
            return NOT_OKAY;
    }
    dropEventSink(context);
    context->setApplication(nullptr);
    delete context;
    context = nullptr;
    return OKAY;
}
