/*
 * Carries the media host's event callbacks, which arrive on the host's own thread, over to the
 * thread the HostEvents object lives on. Each advised Sink holds the shared Relay rather than the
 * HostEvents itself. The Relay posts a queued call to deliver, which maps dispids onto Qt signals.
 * detach clears the Relay's target under its mutex before unadvising, so a callback arriving later
 * returns without touching the object. LibraryChange folds the arguments of database-changed
 * events into one set of change kinds and track ids.
 */
#include "ui/hostwindow/host_events.h"

#include <QMetaObject>
#include <algorithm>
#include <functional>

namespace hostwindow {

// The part the host holds: a pointer to the receiver that the receiver clears
// (under the mutex) before it goes away, so a late event finds nobody.
class HostEvents::Relay {
  public:
    explicit Relay(HostEvents* target) : target_(target) {}
    void clear() {
        // Taking the mutex makes clear wait for any post in progress, so once clear returns no new
        // call can be queued to the target.
        std::lock_guard<std::mutex> lock(mutex_);
        target_ = nullptr;
    }
    void post(int32_t dispid, bool conversion, const EventArgs& args) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (target_ == nullptr)
            return;
        // The target is copied while the lock is held. Passing it as the context object makes Qt
        // run the lambda on the target's thread.
        HostEvents* target = target_;
        QMetaObject::invokeMethod(
            target,
            [target, dispid, conversion, args] { target->deliver(dispid, conversion, args); },
            Qt::QueuedConnection);
    }

  private:
    std::mutex mutex_;
    HostEvents* target_;
};

namespace {

class Sink final : public IEventSink {
  public:
    explicit Sink(std::function<void(int32_t, const EventArgs&)> post) : post_(std::move(post)) {}
    HRESULT Invoke(int32_t dispid, const EventArgs& args) override {
        post_(dispid, args);
        // The host always receives S_OK; whether the event later reaches a signal is not reported
        // back to it.
        return S_OK;
    }

  private:
    std::function<void(int32_t, const EventArgs&)> post_;
};

}  // namespace

void LibraryChange::add(const EventArgs& args) {
    // The first argument must be the int32 kinds; an event without one is ignored entirely.
    const auto* added = args.empty() ? nullptr : std::get_if<int32_t>(&args.front());
    if (added == nullptr)
        return;
    constexpr int32_t kTrackKinds =
        ITLibraryChangeTracksAdded | ITLibraryChangeTracksRemoved | ITLibraryChangeTracksChanged;
    kinds |= *added;
    // A track kind with no ids means the host did not say which tracks changed. For example,
    // {TracksAdded} alone sets anyTrack.
    if ((*added & kTrackKinds) != 0 && args.size() == 1)
        anyTrack = true;
    // Past a few thousand songs, reading everything again is cheaper than
    // keeping count.
    constexpr size_t kMostTracks = 2048;
    // Ids are collected only while anyTrack is unset, and the linear find keeps each id once.
    for (size_t i = 1; i < args.size() && !anyTrack; ++i) {
        const auto* id = std::get_if<int32_t>(&args[i]);
        if (id != nullptr && std::find(tracks.begin(), tracks.end(), *id) == tracks.end())
            tracks.push_back(*id);
    }
    // Past the limit the list is dropped in favour of anyTrack. For example, 2049 distinct ids
    // give anyTrack with an empty list.
    if (anyTrack || tracks.size() > kMostTracks) {
        anyTrack = true;
        tracks.clear();
    }
}

void LibraryChange::add(const LibraryChange& other) {
    // Rebuilds an argument list from the other change so that merging follows the same rules as a
    // fresh event.
    EventArgs args{other.kinds};
    if (!other.anyTrack)
        args.insert(args.end(), other.tracks.begin(), other.tracks.end());
    add(args);
}

HostEvents::HostEvents(QObject* parent) : QObject(parent), relay_(std::make_shared<Relay>(this)) {}

HostEvents::~HostEvents() {
    detach();
}

bool HostEvents::adviseApplication(const std::shared_ptr<IiTunes>& app) {
    // The sink captures the Relay's shared_ptr, so the Relay lives as long as the host holds the
    // sink, even after this object is gone.
    auto sink = std::make_shared<Sink>([relay = relay_](int32_t dispid, const EventArgs& args) {
        relay->post(dispid, false, args);
    });
    if (!app || app->Advise(sink, appCookie_) != S_OK)
        return false;
    app_ = app;
    return true;
}

bool HostEvents::adviseConversion(const std::shared_ptr<IITConvertOperationStatus>& status) {
    // Conversions that have finished need their sinks no longer.
    std::erase_if(conversions_, [](const Advised& advised) {
        // A status whose InProgress cannot be read is treated as finished and is unadvised too.
        VARIANT_BOOL running = VARIANT_FALSE;
        if (advised.status->get_InProgress(running) == S_OK && running == VARIANT_TRUE)
            return false;
        advised.status->Unadvise(advised.cookie);
        return true;
    });
    auto sink = std::make_shared<Sink>([relay = relay_](int32_t dispid, const EventArgs& args) {
        relay->post(dispid, true, args);
    });
    // The cookie starts at 0 and is filled in by Advise; it is needed later for Unadvise.
    Advised advised{status, 0};
    if (!status || status->Advise(sink, advised.cookie) != S_OK)
        return false;
    conversions_.push_back(advised);
    return true;
}

void HostEvents::detach() {
    // The relay is cleared first, so events that arrive while the sinks are being unadvised are
    // dropped. A second call finds nothing left to unadvise.
    relay_->clear();
    if (app_ && appCookie_ != 0)
        app_->Unadvise(appCookie_);
    app_.reset();
    appCookie_ = 0;
    for (const Advised& advised : conversions_)
        advised.status->Unadvise(advised.cookie);
    conversions_.clear();
}

void HostEvents::deliver(int32_t dispid, bool conversion, const EventArgs& args) {
    if (!conversion) {
        if (dispid == ITEventPlayerPlay)
            emit playerStarted();
        else if (dispid == ITEventAboutToQuit)
            emit aboutToQuit();
        else if (dispid == ITEventDatabaseChanged)
            emitLibraryChange(args);
        return;
    }
    // A status event must carry exactly three arguments (name, progress, maximum) of the expected
    // types; any other shape is dropped.
    if (dispid == ITConvertOperationStatusChanged && args.size() == 3) {
        const auto* name = std::get_if<std::string>(&args[0]);
        const auto* progress = std::get_if<int32_t>(&args[1]);
        const auto* maximum = std::get_if<int32_t>(&args[2]);
        if (name && progress && maximum)
            emit conversionChanged(QString::fromStdString(*name), *progress, *maximum);
    } else if (dispid == ITConvertOperationComplete) {
        emit conversionFinished();
    }
}

void HostEvents::emitLibraryChange(const EventArgs& args) {
    LibraryChange change;
    change.add(args);
    // A change with kinds 0, including one whose arguments were unreadable, emits nothing.
    if (!change.empty())
        emit libraryChanged(change);
}

}  // namespace hostwindow
