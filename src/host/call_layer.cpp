/*
 * Routes every host call through itunesSdkCallHost, which makes the call and, while retryOn is
 * set, repeats it every 100 ms for the busy results its policy allows, until another result comes,
 * a stop is signalled or 10 s pass. The two macros expand host_methods.inc into wrappers around
 * that loop, one for the application and one for a given object. The helpers below turn ids into
 * track or playlist objects and back.
 */
#include "host/call_layer.h"

#include "platform/clock.h"
#include "platform/status.h"

namespace {

// A result that stays busy gets 100 sleeps of 100 ms and 100 calls: the first plus 99 retries.
constexpr uint32_t kRetryStepMs = 100;
constexpr uint32_t kRetryLimitMs = 10000;

// RPC_E_SERVERCALL_RETRYLATER is retried under every policy; a locked object or a conversion under
// way only when the policy asks for it.
bool isRetried(const ItunesSdkCallPolicy& policy, HRESULT hr) {
    if (hr == RPC_E_SERVERCALL_RETRYLATER)
        return true;
    if (hr == ITUNES_E_OBJECTLOCKED)
        return policy.retryLocked;
    if (hr == ITUNES_E_CONVERSIONINPROGRESS)
        return policy.retryConverting;
    return false;
}

}  // namespace

// True only for a full medium or denied access; every other result counts as passing.
bool itunesSdkFailureLasts(HRESULT hr) {
    return hr == STG_E_MEDIUMFULL || hr == E_ACCESSDENIED;
}

bool itunesSdkStopWaiting(ItunesSdkContext* context) {
    return context != nullptr &&
           (context->conversionAbandon.load() != 0 || context->hostQuitting.load() != 0);
}

HRESULT itunesSdkCallHost(ItunesSdkContext* context, const char* name,
                          const ItunesSdkCallPolicy& policy, const std::function<HRESULT()>& call) {
    // A null context returns 1 without making the call.
    if (context == nullptr)
        return 1;
    HRESULT hr = call();
    uint32_t spentMs = 0;
    while (context->retryOn.load() != 0 && isRetried(policy, hr)) {
        // Checked before each sleep, so an abandoned conversion or a quitting host ends the wait
        // at once and the last result is returned.
        if (itunesSdkStopWaiting(context)) {
            itunesSdkTrace(context, "      %s: Retry stopped", name);
            break;
        }
        itunesSdkTrace(context, "      %s: Retrying for 0x%02x", name, static_cast<unsigned>(hr));
        itunesSdkClock(context).sleepMs(kRetryStepMs);
        spentMs += kRetryStepMs;
        if (spentMs >= kRetryLimitMs) {
            itunesSdkTrace(context, "      %s: Retry timedout", name);
            break;
        }
        hr = call();
    }
    // Traced only when not S_OK and the policy asks for it.
    if (hr != S_OK && policy.traceReturns)
        itunesSdkTrace(context, "      %s: returns 0x%02x", name, static_cast<unsigned>(hr));
    return hr;
}

// The application pointer is taken once, before the first call, and every retry reuses it; a null
// one gives E_POINTER, which no policy retries.
#define ITUNES_SDK_APP(M, POLICY, PARAMS, ARGS)                                               \
    HRESULT itunesSdk_IiTunes_##M(ItunesSdkContext* context ITUNES_SDK_PARAMS PARAMS) {       \
        const std::shared_ptr<IiTunes> app = context ? context->application() : nullptr;      \
        return itunesSdkCallHost(context, "itunesSdk_IiTunes_" #M, POLICY,                    \
                                 [&]() -> HRESULT { return app ? app->M ARGS : E_POINTER; }); \
    }
#define ITUNES_SDK_OBJ(I, M, POLICY, PARAMS, ARGS)                                               \
    HRESULT itunesSdk_##I##_##M(ItunesSdkContext* context, I* object ITUNES_SDK_PARAMS PARAMS) { \
        return itunesSdkCallHost(context, "itunesSdk_" #I "_" #M, POLICY, [&]() -> HRESULT {     \
            return object ? object->M ARGS : E_POINTER;                                          \
        });                                                                                      \
    }
#include "host/host_methods.inc"
#undef ITUNES_SDK_APP
#undef ITUNES_SDK_OBJ

namespace {

// S_FALSE from the lookup means no such object: OKAY with out left empty, so callers must test out
// as well as the result. A failed QueryInterface also leaves out empty.
template <class T>
int getObjectByIds(ItunesSdkContext* context, const TrackIds& ids, std::shared_ptr<T>& out) {
    out.reset();
    if (context == nullptr)
        return NOT_OKAY;
    std::shared_ptr<IITObject> object;
    const ITObjectIDs host = itunesSdkObjectIds(ids);
    const HRESULT hr = itunesSdk_IiTunes_GetITObjectByID(context, host.sourceID, host.playlistID,
                                                         host.trackID, host.databaseID, object);
    if (hr == S_FALSE)
        return OKAY;
    if (hr != S_OK || !object)
        return NOT_OKAY;
    if (itunesSdk_IITObject_QueryInterface(context, object.get(), out) != S_OK || !out) {
        out.reset();
        return NOT_OKAY;
    }
    return OKAY;
}

}  // namespace

int itunesSdkGet_ITrackByIDs(ItunesSdkContext* context, const TrackIds& ids,
                             std::shared_ptr<IITTrack>& track) {
    return getObjectByIds(context, ids, track);
}

int itunesSdkGet_IITPlaylistByIDs(ItunesSdkContext* context, const TrackIds& ids,
                                  std::shared_ptr<IITPlaylist>& playlist) {
    return getObjectByIds(context, ids, playlist);
}

// ids is written only on S_OK and is left as it was otherwise.
HRESULT itunesSdkTrackIds(ItunesSdkContext* context, IITTrack* track, TrackIds& ids) {
    ITObjectIDs host;
    const HRESULT hr = itunesSdk_IITTrack_GetITObjectIDs(
        context, track, host.sourceID, host.playlistID, host.trackID, host.databaseID);
    if (hr == S_OK)
        ids = itunesSdkTrackIdsFrom(host);
    return hr;
}

HRESULT itunesSdkPlaylistIds(ItunesSdkContext* context, IITPlaylist* playlist, TrackIds& ids) {
    ITObjectIDs host;
    const HRESULT hr = itunesSdk_IITPlaylist_GetITObjectIDs(
        context, playlist, host.sourceID, host.playlistID, host.trackID, host.databaseID);
    if (hr == S_OK)
        ids = itunesSdkTrackIdsFrom(host);
    return hr;
}
