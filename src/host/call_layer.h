#pragma once

// The host call layer: every request of the host goes through one wrapper per
// host method, which calls the method again in 100 ms steps for up to 10 s
// while the host answers that it is busy. Wrappers return the host's result
// unchanged; a missing context answers 1 without calling the host, a missing
// object (or application) answers E_POINTER.
//
// Wrappers are named itunesSdk_<interface>_<method> and take the context,
// then (except for IiTunes methods, which call the context's application)
// the object, then the method's own arguments.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "host/host_types.h"
#include "host/sdk_context.h"
#include "mediahost/api/itunes.h"

// Which results a wrapper retries, and whether it traces a failing result.
struct ItunesSdkCallPolicy {
    bool retryLocked;      // 0xA0040203, object locked
    bool retryConverting;  // 0xA0040204, conversion in progress
    bool traceReturns;     // "returns 0x%02x" for a final non-zero result
};
// Busy (0x8001010A) is retried by every policy.
inline constexpr ItunesSdkCallPolicy kItunesSdkCallDefault{true, false, true};
inline constexpr ItunesSdkCallPolicy kItunesSdkCallBusyOnly{false, false, true};
inline constexpr ItunesSdkCallPolicy kItunesSdkCallConversion{true, true, true};
inline constexpr ItunesSdkCallPolicy kItunesSdkCallQuiet{true, false, false};

// True when trying again cannot help: the host's library is on a full disk
// (STG_E_MEDIUMFULL) or may not be written (E_ACCESSDENIED).
bool itunesSdkFailureLasts(HRESULT hr);
// True when no retry should wait any more: the run is being stopped (its
// conversion abandoned) or the host is quitting.
bool itunesSdkStopWaiting(ItunesSdkContext* context);

// The retry loop shared by every wrapper. `name` is the wrapper's full name.
// It ends at once when itunesSdkStopWaiting.
HRESULT itunesSdkCallHost(ItunesSdkContext* context, const char* name,
                          const ItunesSdkCallPolicy& policy, const std::function<HRESULT()>& call);

#define ITUNES_SDK_PARAMS(...) __VA_OPT__(, ) __VA_ARGS__
#define ITUNES_SDK_APP(M, POLICY, PARAMS, ARGS) \
    HRESULT itunesSdk_IiTunes_##M(ItunesSdkContext* context ITUNES_SDK_PARAMS PARAMS);
#define ITUNES_SDK_OBJ(I, M, POLICY, PARAMS, ARGS) \
    HRESULT itunesSdk_##I##_##M(ItunesSdkContext* context, I* object ITUNES_SDK_PARAMS PARAMS);
#include "host/host_methods.inc"
#undef ITUNES_SDK_APP
#undef ITUNES_SDK_OBJ

// QueryInterface wrappers: a checked cast to another interface of the object.
#define ITUNES_SDK_QUERY_INTERFACE(I)                                                         \
    template <class T>                                                                        \
    HRESULT itunesSdk_##I##_QueryInterface(ItunesSdkContext* context, I* object,              \
                                           std::shared_ptr<T>& out) {                         \
        return itunesSdkCallHost(context, "itunesSdk_" #I "_QueryInterface",                  \
                                 kItunesSdkCallDefault, [&]() -> HRESULT {                    \
                                     out.reset();                                             \
                                     return object ? object->QueryInterface(out) : E_POINTER; \
                                 });                                                          \
    }
ITUNES_SDK_QUERY_INTERFACE(IITObject)
ITUNES_SDK_QUERY_INTERFACE(IITTrack)
ITUNES_SDK_QUERY_INTERFACE(IITPlaylist)
#undef ITUNES_SDK_QUERY_INTERFACE

// Turns TrackIds into a track. OKAY with a null track when the host has no
// such object (S_FALSE); NOT_OKAY on any other failure.
int itunesSdkGet_ITrackByIDs(ItunesSdkContext* context, const TrackIds& ids,
                             std::shared_ptr<IITTrack>& track);
// The same for a playlist.
int itunesSdkGet_IITPlaylistByIDs(ItunesSdkContext* context, const TrackIds& ids,
                                  std::shared_ptr<IITPlaylist>& playlist);

// GetITObjectIDs of a track or playlist into a TrackIds value.
HRESULT itunesSdkTrackIds(ItunesSdkContext* context, IITTrack* track, TrackIds& ids);
HRESULT itunesSdkPlaylistIds(ItunesSdkContext* context, IITPlaylist* playlist, TrackIds& ids);
