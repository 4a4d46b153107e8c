#pragma once

// The media host's events, brought to the UI thread. The host calls its sinks
// on its own event thread; the sinks here only post to this object, which
// emits its signals on the thread it lives on (the UI thread). A sink never
// waits for the UI thread, so the host's Quit, which waits for its sinks,
// cannot be held up by a busy window.

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "mediahost/api/itunes.h"

namespace hostwindow {

// What changed in the library since the window last read it: ITLibraryChange
// bits and the tracks added, changed or removed; `anyTrack` when the host did
// not say which.
struct LibraryChange {
    int32_t kinds = 0;
    std::vector<int32_t> tracks;
    bool anyTrack = false;

    // Adds one event's arguments (the kinds, then the track ids).
    void add(const EventArgs& args);
    void add(const LibraryChange& other);
    bool empty() const { return kinds == 0; }
};

class HostEvents : public QObject {
    Q_OBJECT

  public:
    explicit HostEvents(QObject* parent = nullptr);
    ~HostEvents() override;

    // Advises the application's events (play, about to quit). False when the
    // host refused.
    bool adviseApplication(const std::shared_ptr<IiTunes>& app);
    // Advises one conversion's events.
    bool adviseConversion(const std::shared_ptr<IITConvertOperationStatus>& status);
    // Stops every delivery: events still queued are dropped.
    void detach();

  signals:
    void playerStarted();
    void aboutToQuit();
    void conversionChanged(const QString& trackName, int progress, int maxProgress);
    void conversionFinished();
    void libraryChanged(const LibraryChange& change);

  private:
    class Relay;
    void deliver(int32_t dispid, bool conversion, const EventArgs& args);
    void emitLibraryChange(const EventArgs& args);

    std::shared_ptr<Relay> relay_;
    std::shared_ptr<IiTunes> app_;
    uint32_t appCookie_ = 0;
    struct Advised {
        std::shared_ptr<IITConvertOperationStatus> status;
        uint32_t cookie = 0;
    };
    std::vector<Advised> conversions_;
};

}  // namespace hostwindow
