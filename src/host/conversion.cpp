/*
 * Drives the host's asynchronous work: converting a track or file, or adding a file to the
 * library. It then polls the returned operation status until the work ends and reads the ids of
 * the one track it made; it also renames, comments on and removes tracks, and reports conversion
 * progress. A conversion runs under a ConversionWatch whose sink raises the context's
 * conversionProgress and sets conversionProgressMax, which itunesSdkGetConversionProgress reads.
 * itunesSdkAbandonConversion sets conversionAbandon, which ends abandonable waits early and makes
 * finishConversion ask the host to stop.
 */
#include "host/conversion.h"

#include "host/call_layer.h"
#include "host/conversion_wait.h"
#include "host/event_sinks.h"
#include "mediahost/api/host.h"
#include "platform/clock.h"
#include "platform/status.h"

namespace {

constexpr uint32_t kWaitStepMs = 50;
constexpr uint32_t kDeleteStepMs = 100;
// Adding and removing get 180 s each; a conversion's limit comes from its caller.
constexpr int kAddTimeoutSeconds = 180;
constexpr int kDeleteTimeoutSeconds = 180;
// How long an abandoned conversion is given to stop.
constexpr int kAbandonSeconds = 10;

#define CONVERT_TRACE "         itunesSdkUtilsConvertAndImportFile: "
#define WAIT_TRACE "            itunesSdkUtils_WaitForAsynchronousTaskToComplete: "
#define ISTATUS_TRACE "            itunesSdkGet_TrackUsingIstatus: "
#define ADD_TRACE "         itunesSdkUtilsAddSongToLibraryPlaylist: "
#define REMOVE_TRACE "         itunesSdkUtilsRemoveTrackFromLibrary: "

// Attaches a status sink to a running conversion for as long as it lives.
class ConversionWatch {
  public:
    // A refused Advise leaves cookie_ at 0, so the destructor skips the Unadvise; the sink is
    // detached either way, so no late event writes to the context. status_ is not owned and must
    // outlive the watch.
    ConversionWatch(ItunesSdkContext* context, IITConvertOperationStatus* status)
        : context_(context), status_(status) {
        sink_ = std::make_shared<CITunesConvertOperationStatusEventSink>(context);
        if (itunesSdk_IITConvertOperationStatus_Advise(context, status, sink_, cookie_) != S_OK)
            cookie_ = 0;
    }
    // Unadvise comes before detach: the host stops calling, then the sink stops touching the
    // context.
    ~ConversionWatch() {
        if (cookie_ != 0)
            itunesSdk_IITConvertOperationStatus_Unadvise(context_, status_, cookie_);
        sink_->detach();
    }

  private:
    ItunesSdkContext* context_;
    IITConvertOperationStatus* status_;
    std::shared_ptr<CITunesConvertOperationStatusEventSink> sink_;
    uint32_t cookie_ = 0;
};

// Polls the status until the task is done or the time is up (timedOut).
// An abandonable wait also ends, OKAY, as soon as the conversion is
// abandoned; the caller looks at the flag.
int waitForStatus(ItunesSdkContext* context, IITOperationStatus* status, int timeoutSeconds,
                  bool abandonable, int& timedOut) {
    // These early failures leave timedOut as the caller set it.
    if (context == nullptr)
        return NOT_OKAY;
    if (status == nullptr) {
        itunesSdkTrace(context, WAIT_TRACE "Istatus is NULL");
        return NOT_OKAY;
    }
    timedOut = 0;
    Clock& clock = itunesSdkClock(context);
    uint64_t now = clock.nowMs();
    // A timeout of 0 or below gives a deadline of now, so the loop never runs and the call answers
    // OKAY with timedOut set, without asking the host. A timeout of 180 gives now plus 180000 ms.
    const uint64_t deadline =
        now + static_cast<uint64_t>(timeoutSeconds > 0 ? timeoutSeconds : 0) * 1000;
    bool inProgress = true;
    while (now < deadline) {
        // The end and the abandon flag are checked before each query, so an abandoned wait ends
        // without another host call.
        if (!inProgress || (abandonable && context->conversionAbandon.load() != 0))
            return OKAY;
        VARIANT_BOOL answer = VARIANT_FALSE;
        if (itunesSdk_IITOperationStatus_get_InProgress(context, status, answer) != S_OK) {
            itunesSdkTrace(context,
                           WAIT_TRACE "itunesSdk_IITOperationStatus_get_InProgress() fails");
            return NOT_OKAY;
        }
        // Any answer other than VARIANT_FALSE counts as still running.
        inProgress = answer != VARIANT_FALSE;
        now = clock.nowMs();
        // Sleeps only while running, so a finished task leaves at once. If the last query lands
        // past the deadline and reports the task done, the check below still answers finished, not
        // timed out.
        if (inProgress)
            clock.sleepMs(kWaitStepMs);
    }
    if (!inProgress)
        return OKAY;
    // A timeout is OKAY too. Callers see it only through timedOut, or through the track look-up,
    // which refuses a status still in progress.
    timedOut = 1;
    itunesSdkTrace(context, WAIT_TRACE "Timed out!");
    return OKAY;
}

// A stopped run no longer waits for its conversion: the host is asked to
// stop it (it then removes what it wrote) and is given a moment to do so.
void stopAbandoned(ItunesSdkContext* context, IITConvertOperationStatus* status) {
    itunesSdkTrace(context, CONVERT_TRACE "conversion abandoned");
    itunesSdk_IITConvertOperationStatus_StopConversion(context, status);
    int timedOut = 0;
    // Not abandonable, since the flag is already set and an abandonable wait would return at once.
    // Its result is not looked at.
    waitForStatus(context, status, kAbandonSeconds, false, timedOut);
}

// Waits for a started conversion, takes its track and gives its ids.
int finishConversion(ItunesSdkContext* context, IITConvertOperationStatus* status,
                     int timeoutSeconds, TrackIds& newIds) {
    if (context == nullptr || status == nullptr)
        return NOT_OKAY;
    // Lives to the function's end, so progress events are taken during both the wait and the track
    // look-up.
    ConversionWatch watch(context, status);
    int timedOut = 0;
    // timedOut is not read here: a conversion still running fails later at
    // itunesSdkGet_TrackUsingIstatus.
    const int waited =
        itunesSdkUtils_WaitForAsynchronousTaskToComplete(context, status, timeoutSeconds, timedOut);
    // An abandoned conversion that finished anyway still hands over its
    // track, so that the caller can remove it.
    if (context->conversionAbandon.load() != 0)
        stopAbandoned(context, status);
    else if (waited != OKAY) {
        itunesSdkTrace(context,
                       CONVERT_TRACE "itunesSdkUtils_WaitForAsynchronousTaskToComplete() failed");
        return NOT_OKAY;
    }
    std::shared_ptr<IITTrack> track;
    if (itunesSdkGet_TrackUsingIstatus(context, status, track) != OKAY || !track) {
        itunesSdkTrace(context, CONVERT_TRACE "itunesSdkGet_TrackUsingIstatus() failed");
        return NOT_OKAY;
    }
    TrackIds ids;
    if (itunesSdkTrackIds(context, track.get(), ids) != S_OK) {
        itunesSdkTrace(context, CONVERT_TRACE "itunesSdk_IITTrack_GetITObjectIDs() failed");
        return NOT_OKAY;
    }
    // newIds is written only on full success.
    newIds = ids;
    itunesSdkTrace(context, CONVERT_TRACE "Success");
    return OKAY;
}

// Returns argument `index` as an int32, or 0 when the event has fewer arguments or that one holds
// another type.
int32_t intArg(const EventArgs& args, size_t index) {
    if (index < args.size()) {
        if (const int32_t* value = std::get_if<int32_t>(&args[index]))
            return *value;
    }
    return 0;
}

}  // namespace

CITunesConvertOperationStatusEventSink::CITunesConvertOperationStatusEventSink(
    ItunesSdkContext* context)
    : context_(context) {}

// Takes the same mutex that Invoke holds throughout, so once detach returns, no Invoke still uses
// the context.
void CITunesConvertOperationStatusEventSink::detach() {
    std::lock_guard<std::mutex> lock(mutex_);
    context_ = nullptr;
}

HRESULT CITunesConvertOperationStatusEventSink::Invoke(int32_t dispid, const EventArgs& args) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (context_ == nullptr || dispid != ITConvertOperationStatusChanged)
        return S_OK;
    // Argument 1 is read as the progress and argument 2 as its maximum; missing ones read 0.
    const int32_t progress = intArg(args, 1);
    const int32_t maximum = intArg(args, 2);
    context_->conversionStatusSeen = 1;
    // Only ever raises conversionProgress, even against another writer. With 40 stored, an event
    // of 30 changes nothing. One of 55 stores 55, unless a concurrent 60 landed first; then the
    // failed exchange loads 60 and the loop ends.
    int32_t seen = context_->conversionProgress.load();
    while (progress > seen && !context_->conversionProgress.compare_exchange_weak(seen, progress)) {
    }
    // The maximum is simply the last one reported.
    context_->conversionProgressMax = maximum;
    return S_OK;
}

// Only a null context is refused; the folder comes from the host's options, and an empty one
// answers NOT_OKAY.
int itunesSdkGetMediaFolder(ItunesSdkContext* context, std::string& folder) {
    if (context == nullptr)
        return NOT_OKAY;
    folder = hostMediaFolder(hostOptions());
    return folder.empty() ? NOT_OKAY : OKAY;
}

int itunesSdkGetConversionFolder(ItunesSdkContext* context, const std::string& artist,
                                 const std::string& album, std::string& folder) {
    if (context == nullptr)
        return NOT_OKAY;
    folder = hostConversionFolder(hostOptions(), artist, album);
    return folder.empty() ? NOT_OKAY : OKAY;
}

// Looks up the named encoder among the host's encoders and makes it current. The chain stops at
// the first failed call or null result.
int itunesSdkUtilsSetEncoder(ItunesSdkContext* context, const std::string& encoderName) {
    if (context == nullptr)
        return NOT_OKAY;
    std::shared_ptr<IITEncoderCollection> encoders;
    std::shared_ptr<IITEncoder> encoder;
    if (itunesSdk_IiTunes_get_Encoders(context, encoders) != S_OK || !encoders ||
        itunesSdk_IITEncoderCollection_get_ItemByName(context, encoders.get(), encoderName,
                                                      encoder) != S_OK ||
        !encoder || itunesSdk_IiTunes_put_CurrentEncoder(context, encoder) != S_OK)
        return NOT_OKAY;
    return OKAY;
}

int itunesSdkUtilsConvertAndImportFile(ItunesSdkContext* context, const TrackIds& sourceIds,
                                       int timeoutSeconds, TrackIds& newIds) {
    if (context == nullptr)
        return NOT_OKAY;
    itunesSdkTrace(context, CONVERT_TRACE "Entered");
    // Reset before the conversion starts, so later readings belong to it; conversionAbandon is
    // left as it is.
    itunesSdkResetConversionProgress(context);
    itunesSdkTrace(context, CONVERT_TRACE "Calling ConvertTrack2()");
    std::shared_ptr<IITTrack> source;
    if (itunesSdkGet_ITrackByIDs(context, sourceIds, source) != OKAY || !source) {
        itunesSdkTrace(context, CONVERT_TRACE "itunesSdkGet_ITrackByIDs() failed");
        return NOT_OKAY;
    }
    std::shared_ptr<IITConvertOperationStatus> status;
    if (itunesSdk_IiTunes_ConvertTrack2(context, source, status) != S_OK || !status) {
        itunesSdkTrace(context, CONVERT_TRACE "ConvertTrack2 failed");
        return NOT_OKAY;
    }
    return finishConversion(context, status.get(), timeoutSeconds, newIds);
}

// As above, but the host converts the file at `path` instead of a library track.
int itunesSdkUtilsConvertAndImportFile(ItunesSdkContext* context, const std::string& path,
                                       int timeoutSeconds, TrackIds& newIds) {
    if (context == nullptr)
        return NOT_OKAY;
    itunesSdkTrace(context, CONVERT_TRACE "Entered with %s", path.c_str());
    itunesSdkResetConversionProgress(context);
    itunesSdkTrace(context, CONVERT_TRACE "Calling ConvertFile2(%s)", path.c_str());
    std::shared_ptr<IITConvertOperationStatus> status;
    if (itunesSdk_IiTunes_ConvertFile2(context, path, status) != S_OK || !status) {
        itunesSdkTrace(context, CONVERT_TRACE "ConvertFile2 failed");
        return NOT_OKAY;
    }
    return finishConversion(context, status.get(), timeoutSeconds, newIds);
}

int itunesSdkUtils_WaitForAsynchronousTaskToComplete(ItunesSdkContext* context,
                                                     IITOperationStatus* status, int timeoutSeconds,
                                                     int& timedOut) {
    // Every wait through this entry is abandonable, the library add included.
    return waitForStatus(context, status, timeoutSeconds, true, timedOut);
}

int itunesSdkGet_TrackUsingIstatus(ItunesSdkContext* context, IITOperationStatus* status,
                                   std::shared_ptr<IITTrack>& track) {
    // Cleared first, so any failure leaves a null track.
    track.reset();
    if (context == nullptr || status == nullptr)
        return NOT_OKAY;
    VARIANT_BOOL inProgress = VARIANT_FALSE;
    if (itunesSdk_IITOperationStatus_get_InProgress(context, status, inProgress) != S_OK)
        return NOT_OKAY;
    // A status still running is refused, which is how a timed-out wait shows up as a failure.
    if (inProgress != VARIANT_FALSE) {
        itunesSdkTrace(context,
                       ISTATUS_TRACE "Istatus indicates convert operation is still in progress");
        return NOT_OKAY;
    }
    std::shared_ptr<IITTrackCollection> tracks;
    const HRESULT hr = itunesSdk_IITOperationStatus_get_Tracks(context, status, tracks);
    if (hr != S_OK || !tracks) {
        itunesSdkTrace(context, ISTATUS_TRACE "Istatus->get_Tracks() failed and returned %i",
                       static_cast<int>(hr));
        return NOT_OKAY;
    }
    int32_t count = 0;
    // Exactly one track must come back, so a count of 0 or 2 fails; item 1 is then the only one.
    if (itunesSdk_IITTrackCollection_get_Count(context, tracks.get(), count) != S_OK ||
        count != 1) {
        itunesSdkTrace(context, ISTATUS_TRACE "l_track_count != 1");
        return NOT_OKAY;
    }
    if (itunesSdk_IITTrackCollection_get_Item(context, tracks.get(), 1, track) != S_OK || !track) {
        track.reset();
        return NOT_OKAY;
    }
    return OKAY;
}

int itunesSdkUtilsAddSongToLibraryPlaylist(ItunesSdkContext* context, const std::string& path,
                                           TrackIds& ids) {
    if (context == nullptr)
        return NOT_OKAY;
    if (path.empty()) {
        itunesSdkTrace(context, ADD_TRACE "wcp_song_to_be_added_fullpath is NULL");
        return NOT_OKAY;
    }
    std::shared_ptr<IITLibraryPlaylist> library;
    if (itunesSdk_IiTunes_get_LibraryPlaylist(context, library) != S_OK || !library) {
        itunesSdkTrace(context, ADD_TRACE "itunesSdk_IiTunes_get_LibraryPlaylist() failed");
        return NOT_OKAY;
    }
    std::shared_ptr<IITOperationStatus> status;
    if (itunesSdk_IITPlaylist_AddFile(context, library.get(), path, status) != S_OK || !status) {
        itunesSdkTrace(context, ADD_TRACE "itunesSdk_IITPlaylist_AddFile() failed");
        return NOT_OKAY;
    }
    int timedOut = 0;
    // A timed-out add answers OKAY here and fails at the track look-up below.
    if (itunesSdkUtils_WaitForAsynchronousTaskToComplete(context, status.get(), kAddTimeoutSeconds,
                                                         timedOut) != OKAY) {
        itunesSdkTrace(context,
                       ADD_TRACE "itunesSdkUtils_WaitForAsynchronousTaskToComplete() failed");
        return NOT_OKAY;
    }
    std::shared_ptr<IITTrack> track;
    if (itunesSdkGet_TrackUsingIstatus(context, status.get(), track) != OKAY || !track) {
        itunesSdkTrace(context, ADD_TRACE "itunesSdkGet_TrackUsingIstatus() failed");
        return NOT_OKAY;
    }
    TrackIds added;
    if (itunesSdkTrackIds(context, track.get(), added) != S_OK) {
        itunesSdkTrace(context, ADD_TRACE "itunesSdk_IITTrack_GetITObjectIDs() failed");
        return NOT_OKAY;
    }
    ids = added;
    return OKAY;
}

int itunesSdkUtilsRemoveTrackFromLibrary(ItunesSdkContext* context, const TrackIds& ids) {
    // An absent track fails. A failed Delete is retried every 100 ms until 180 s have passed,
    // unless the failure lasts or the run stops; each Delete call may itself retry busy answers.
    return withTrack(context, ids, AbsentTrack::Fails, [&](IITTrack* track) {
        Clock& clock = itunesSdkClock(context);
        const uint64_t deadline =
            clock.nowMs() + static_cast<uint64_t>(kDeleteTimeoutSeconds) * 1000;
        for (;;) {
            const HRESULT hr = itunesSdk_IITTrack_Delete(context, track);
            if (hr == S_OK)
                return OKAY;
            // A full disk or a library it may not write does not pass by
            // waiting, and a stopped run or a host that quits waits for nothing.
            if (itunesSdkFailureLasts(hr) || itunesSdkStopWaiting(context)) {
                itunesSdkTrace(context, REMOVE_TRACE "gives up at once on 0x%08x",
                               static_cast<unsigned>(hr));
                return NOT_OKAY;
            }
            // The time is read before the sleep and compared after it. So the last try comes at or
            // past the deadline, and one more 100 ms sleep follows before giving up.
            const uint64_t now = clock.nowMs();
            clock.sleepMs(kDeleteStepMs);
            if (now >= deadline)
                return NOT_OKAY;
        }
    });
}

int itunesSdkUtilsUpdateTrackName(ItunesSdkContext* context, const TrackIds& ids,
                                  const std::string& suffix) {
    if (context == nullptr)
        return NOT_OKAY;
    // An empty suffix changes nothing and calls nothing.
    if (suffix.empty())
        return OKAY;
    std::string name;
    if (withTrack(context, ids, AbsentTrack::Fails, [&](IITTrack* track) {
            return itunesSdk_IITTrack_get_Name(context, track, name) == S_OK ? OKAY : NOT_OKAY;
        }) != OKAY)
        return NOT_OKAY;
    // The track is found again for the change, as the name was read.
    const std::string newName = name.empty() ? " " + suffix : name + " " + suffix;
    return withTrack(context, ids, AbsentTrack::Fails, [&](IITTrack* track) {
        return itunesSdk_IITTrack_put_Name(context, track, newName) == S_OK ? OKAY : NOT_OKAY;
    });
}

int itunesSdkUtilsAppendComment(ItunesSdkContext* context, const TrackIds& ids,
                                const std::string& text) {
    // The text is appended with no separator; a failed read writes nothing.
    return withTrack(context, ids, AbsentTrack::Fails, [&](IITTrack* track) {
        std::string comment;
        if (itunesSdk_IITTrack_get_Comment(context, track, comment) != S_OK ||
            itunesSdk_IITTrack_put_Comment(context, track, comment + text) != S_OK)
            return NOT_OKAY;
        return OKAY;
    });
}

int itunesSdkGetConversionProgress(ItunesSdkContext* context, float& fraction) {
    fraction = 0.0f;
    if (context == nullptr)
        return NOT_OKAY;
    const int32_t maximum = context->conversionProgressMax.load();
    // A maximum of 0 or below (no report yet) leaves the fraction at 0; 30 of 120 gives 0.25.
    if (maximum > 0)
        fraction =
            static_cast<float>(context->conversionProgress.load()) / static_cast<float>(maximum);
    return OKAY;
}

int itunesSdkAbandonConversion(ItunesSdkContext* context, int abandon) {
    if (context == nullptr)
        return NOT_OKAY;
    // Any non-zero value abandons; 0 clears the flag for the next run.
    context->conversionAbandon.store(abandon != 0 ? 1 : 0);
    return OKAY;
}

int itunesSdkResetConversionProgress(ItunesSdkContext* context) {
    if (context == nullptr)
        return NOT_OKAY;
    // Only the progress is reset. The maximum from the last conversion stays, so the fraction
    // reads 0 until the new conversion reports.
    context->conversionProgress = 0;
    return OKAY;
}
