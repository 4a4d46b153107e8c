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
#include "platform/status.h"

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

// The bridge's edge: the engine names songs and playlists by TrackIds, the
// host by ITObjectIDs; both hold the same four numbers in the same order.
inline ITObjectIDs itunesSdkObjectIds(const TrackIds& ids) {
    return {ids.sourceId, ids.playlistId, ids.trackId, ids.databaseId};
}
inline TrackIds itunesSdkTrackIdsFrom(const ITObjectIDs& ids) {
    return {ids.sourceID, ids.playlistID, ids.trackID, ids.databaseID};
}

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

// What a bridge function answers when the host has no track with the ids.
enum class AbsentTrack {
    Fails,        // NOT_OKAY
    IsOkay,       // OKAY, without calling the body
    ReachesBody,  // the body decides; it is given a null track
};

// The step every per-song bridge function starts with: the song's ids
// turned into the host's track, then `body(IITTrack*)` with it, whose
// OKAY/NOT_OKAY is the answer. No context, or a look-up the host refuses,
// answers NOT_OKAY; an absent track as `absent` says. With `trace` set (a
// function's trace prefix) those two cases are traced as
// "<trace>itunesSdkGet_ITrackByIDs() failed" and "<trace>Itrack is NULL".
template <class Body>
int withTrack(ItunesSdkContext* context, const TrackIds& ids, AbsentTrack absent, Body&& body,
              const char* trace = nullptr) {
    if (context == nullptr)
        return NOT_OKAY;
    std::shared_ptr<IITTrack> track;
    if (itunesSdkGet_ITrackByIDs(context, ids, track) != OKAY) {
        if (trace != nullptr)
            itunesSdkTrace(context, "%situnesSdkGet_ITrackByIDs() failed", trace);
        return NOT_OKAY;
    }
    if (!track && absent != AbsentTrack::ReachesBody) {
        if (trace != nullptr)
            itunesSdkTrace(context, "%sItrack is NULL", trace);
        return absent == AbsentTrack::IsOkay ? OKAY : NOT_OKAY;
    }
    return body(track.get());
}
