#pragma once

// Inside the host bridge only: waiting for one of the host's asynchronous
// operations and taking the track it produced.

#include <memory>

#include "host/sdk_context.h"
#include "mediahost/api/itunes.h"

// Polls the operation every 50 ms until it is done or the time-out passed
// (then timedOut = 1 and OKAY).
int itunesSdkUtils_WaitForAsynchronousTaskToComplete(ItunesSdkContext* context,
                                                     IITOperationStatus* status, int timeoutSeconds,
                                                     int& timedOut);
// The one track a finished operation produced.
int itunesSdkGet_TrackUsingIstatus(ItunesSdkContext* context, IITOperationStatus* status,
                                   std::shared_ptr<IITTrack>& track);
