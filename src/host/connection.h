#pragma once

// The host connection: creating the host context, bringing the host up (or
// attaching to it) with the application event sink advised, closing,
// restarting and tearing down.

#include <cstdint>

class CSlout;
class Clock;
class MessageWindow;
struct ItunesSdkContext;  // the host context, opaque outside the bridge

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
