#pragma once

// The host connection: creating the host context, bringing the host up (or
// attaching to it), the application event sink, closing, restarting and
// tearing down.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "host/sdk_context.h"
#include "mediahost/api/itunes.h"

class CSlout;
class Clock;
class MessageWindow;

// Registered window messages sent (synchronously, both parameters 0) to the
// notification window.
inline constexpr const char* ITUNES_SDK_USER_MSG_ITUNES_IS_ABOUT_TO_QUIT =
    "itunes_sdk_user_msg_itunes_is_about_to_quit";
inline constexpr const char* ITUNES_SDK_USER_MSG_ITUNES_STARTS_TO_PLAY =
    "itunes_sdk_user_msg_itunes_starts_to_play";

// Mode 0: no connection (context null, host-up set); 1: bring the host up or
// attach to it; 2: close and bring it up again (after a preference edit).
// `clock` paces the waits (null: the system clock).
int itunesSdkInit(ItunesSdkContext*& context, int mode, MessageWindow* window, int& hostUp,
                  int traceOn, CSlout* traceSink, Clock* clock = nullptr);
// Up to 20 attempts 250 ms apart; a host that does not come up answers OKAY
// with host-up clear and leaves the context without a host (no application
// object, no subscription), so later calls fail as they must. Checks the
// interface version and advises the sink.
int itunesSdkBringUpItunes(ItunesSdkContext* context, int& hostUp);
// Quits the host on purpose (itunesSdkCloseItunes) and brings it up again
// (itunesSdkBringUpItunes), subscribed afresh. Safe with a context whose host
// is up, down or was never reached. NOT_OKAY when the close failed or the
// bring-up failed; OKAY with host-up clear when the host did not come back
// within 5 s; OKAY with host-up set when it is up and subscribed. The window
// gets no "about to quit" message for this quit.
int itunesSdkRestartItunes(ItunesSdkContext* context, int& hostUp);
// Asks the host to quit and waits up to 10 s for it to be gone. A quit of our
// own: the subscription is ended first, so the window gets no "about to quit"
// message, and the host-quitting flag is set.
int itunesSdkCloseItunes(ItunesSdkContext* context, int& timedOut);
int itunesSdkIsItunesRunning(ItunesSdkContext* context, int& running);
// Tears down and frees the context (quitting the host when asked and it has
// not announced that it is quitting); the pointer is set to null.
int itunesSdkUninit(ItunesSdkContext*& context, int quitItunes);

// The application event sink: "about to quit" (9) sets the host-quitting flag
// and then sends the quit message; "starts to play" (2) sends the play
// message. Other events are ignored.
class CITunesEventSink : public IEventSink {
  public:
    CITunesEventSink(ItunesSdkContext* context, CSlout* traceSink, int traceOn);
    HRESULT Invoke(int32_t dispid, const EventArgs& args) override;
    // Cuts the sink off from its context and waits for messages already on
    // their way to the window, so none reaches it once this returns. A
    // delivery on the calling thread itself (the window's handler tearing the
    // bridge down) cannot be waited for and is not.
    void detach();

  private:
    std::mutex mutex_;
    std::condition_variable idle_;
    ItunesSdkContext* context_;
    // Threads sending a message to the window right now.
    std::vector<std::thread::id> delivering_;
};
