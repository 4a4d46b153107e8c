#pragma once

// Inside the host bridge only: the event sinks it advises on the host's
// application object and on each conversion's operation status.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "host/sdk_context.h"
#include "mediahost/api/itunes.h"

class CSlout;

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

// The conversion status sink: status-change events (1: track name, progress,
// maximum) raise the context's progress (never lower it) and set its maximum.
class CITunesConvertOperationStatusEventSink : public IEventSink {
  public:
    explicit CITunesConvertOperationStatusEventSink(ItunesSdkContext* context);
    HRESULT Invoke(int32_t dispid, const EventArgs& args) override;
    // Cuts the sink off from its context; an event in delivery finishes first.
    void detach();

  private:
    std::mutex mutex_;
    ItunesSdkContext* context_;
};
