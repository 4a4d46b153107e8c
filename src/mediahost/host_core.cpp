#include "mediahost/host_core.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <sstream>

#include "mediahost/encoder_prefs.h"
#include "mediahost/extra_sources.h"
#include "mediahost/ffmpeg_codec.h"
#include "mediahost/host_paths.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/text_fold.h"
#include "platform/trace_log.h"

namespace mediahost {
namespace {

// A call that cannot take the host's lock within this time answers busy.
constexpr auto kBusyAfter = std::chrono::milliseconds(2000);

}  // namespace

// ---- Call -----------------------------------------------------------------------

HostCore::Call::Call(HostCore& core, const char* interfaceName, const char* method, bool lock)
    : core_(core) {
    hr_ = hostFaults().check(interfaceName, method);
    if (hr_ != S_OK)
        return;
    if (!core.alive()) {
        hr_ = RPC_E_DISCONNECTED;
        return;
    }
    if (lock)
        acquire();
}

HRESULT HostCore::Call::acquire() {
    if (hr_ != S_OK || lock_.owns_lock())
        return hr_;
    // A host that stays locked answers busy instead of blocking the caller.
    // (Polling try_lock rather than a timed lock: the timed lock's clock
    // wait is invisible to the thread sanitizer.)
    if (!core_.mutex_.try_lock()) {
        const auto deadline = std::chrono::steady_clock::now() + kBusyAfter;
        while (!core_.mutex_.try_lock()) {
            if (std::chrono::steady_clock::now() >= deadline) {
                hr_ = RPC_E_SERVERCALL_RETRYLATER;
                return hr_;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
    lock_ = std::unique_lock<std::mutex>(core_.mutex_, std::adopt_lock);
    if (!core_.alive()) {
        lock_.unlock();
        hr_ = RPC_E_DISCONNECTED;
    }
    return hr_;
}

// ---- Bring-up and shutdown ------------------------------------------------------

HRESULT HostCore::bringUp(const HostOptions& options, std::shared_ptr<HostCore>& out,
                          std::string& error) {
    out.reset();
    const HRESULT injected = hostFaults().checkCreation();
    if (injected != S_OK) {
        error = "The host could not be created (injected failure).";
        return injected;
    }
    std::shared_ptr<HostCore> core(new HostCore(options));
    HRESULT hr = core->checkInstalled(error);
    if (hr == S_OK)
        hr = core->lockDataFolder(error);
    if (hr == S_OK)
        hr = core->openLibrary(error);
    if (hr != S_OK)
        return hr;
    core->start();
    error.clear();
    out = core;
    return S_OK;
}

HostCore::HostCore(const HostOptions& hostOptions)
    : options_(hostOptions),
      clock_(hostOptions.clock != nullptr ? hostOptions.clock : &systemClock()),
      dataFolder_(files::withSlash(hostOptions.dataFolder)),
      mediaFolder_(hostMediaFolder(hostOptions)) {
    player_ = std::make_unique<Player>(
        *clock_, [this](int32_t id) -> const TrackRec* { return library_->track(id); },
        [this] { events_.postAppEvent(ITEventPlayerPlay); });
    if (options_.codec) {
        codec_ = options_.codec;
    } else {
        // The encoders' bit rates are read once, here: a host that runs does
        // not see later edits of the preferences file.
        const EncoderBitRates rates = readEncoderBitRates(options_.prefsFolder);
        codec_ = makeFfmpegCodec(rates.aacKbps, rates.mp3Kbps);
    }
    library_ = std::make_unique<MediaLibrary>(codec_, dataFolder_, *player_);
    library_->setChangeListener(
        [this](int32_t kinds, int32_t trackId) { events_.postLibraryChange(kinds, trackId); });
    // The current encoder is the first one the codec offers unless AAC exists.
    bool haveAac = false;
    for (int i = 0; i < codec_->encoderCount(); ++i)
        haveAac = haveAac || codec_->encoderName(i) == "AAC Encoder";
    if (!haveAac && codec_->encoderCount() > 0)
        currentEncoder_ = codec_->encoderName(0);
}

// The host is installed (its settings file exists) and not set as unavailable.
HRESULT HostCore::checkInstalled(std::string& error) const {
    const std::string settings = dataFolder_ + "host.conf";
    if (!files::isFolder(dataFolder_) || !files::isFile(settings)) {
        error = "The media host is not installed (no " + settings + ").";
        return REGDB_E_CLASSNOTREG;
    }
    std::ifstream in(settings);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("available", 0) == 0 && line.find("no") != std::string::npos) {
            error = "The media host is set as unavailable (" + settings + ").";
            return CO_E_SERVER_EXEC_FAILURE;
        }
    }
    return S_OK;
}

// One host at a time on a library: the lock file is held while the host runs.
HRESULT HostCore::lockDataFolder(std::string& error) {
    const std::string lockPath = dataFolder_ + "library.lock";
    lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lockFd_ < 0 || ::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        if (lockFd_ >= 0)
            ::close(lockFd_);
        lockFd_ = -1;
        error = "The media host is not available: its library " + dataFolder_ +
                " is in use by another process.";
        return CO_E_SERVER_EXEC_FAILURE;
    }
    return S_OK;
}

// The media folder and the library file; a new library gets its source, the
// library playlist and "Music".
HRESULT HostCore::openLibrary(std::string& error) {
    if (!makeFolders(mediaFolder_)) {
        error = "Cannot create the media folder " + mediaFolder_ + ".";
        return CO_E_SERVER_EXEC_FAILURE;
    }
    if (!library_->open(dataFolder_ + "Library.sqlite", error))
        return CO_E_SERVER_EXEC_FAILURE;
    for (const std::string& note : library_->notes())
        traceRepair(note);
    player_->setVolume(library_->model().volume);
    return S_OK;
}

// The host's own trace, "host_trace.txt" in its data folder: one line per
// repair it made, appended (never through a link).
void HostCore::traceRepair(const std::string& note) const {
    const std::string path = dataFolder_ + "host_trace.txt";
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    std::string stamp;
    traceTimeStamp(stamp);
    const std::string line = "[" + stamp + "] " + note + "\n";
    [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
    ::close(fd);
}

// The event thread and the conversion worker; from here the host answers.
void HostCore::start() {
    events_.start(shared_from_this());
    conversions_.start([this](const std::shared_ptr<ConvertOp>& op) { runConversion(op); });
    details_.start([this](int32_t trackId) { writeDetails(trackId); });
    alive_.store(true);
}

HostCore::~HostCore() {
    details_.stop();
    conversions_.join();
    events_.stop(std::chrono::milliseconds(options_.quitWaitMs));
    library_.reset();
    if (lockFd_ >= 0)
        ::close(lockFd_);
}

void HostCore::shutdown() {
    if (quitting_.exchange(true))
        return;
    EventDispatcher::Sinks sinks;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        sinks = events_.appSinks();
    }
    if (events_.onEventThread()) {
        // Quit from inside a sink: the event thread cannot wait for itself.
        for (const auto& sink : sinks)
            sink->Invoke(ITEventAboutToQuit, {});
    } else {
        auto delivered = std::make_shared<std::promise<void>>();
        std::future<void> done = delivered->get_future();
        events_.post(std::move(sinks), ITEventAboutToQuit, {},
                     [delivered] { delivered->set_value(); });
        done.wait_for(std::chrono::milliseconds(options_.quitWaitMs));
    }
    conversions_.requestStop();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        conversions_.stopRunning();
    }
    conversions_.join();
    events_.stop(std::chrono::milliseconds(options_.quitWaitMs));
    details_.stop();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        details_.flushAll();
        alive_.store(false);
        player_->close();
        // Sinks often hold the application object: let go of them.
        events_.dropAppSinks();
        library_->close();
    }
    if (lockFd_ >= 0) {
        ::close(lockFd_);
        lockFd_ = -1;
    }
}

// ---- Player ---------------------------------------------------------------------

HRESULT HostCore::playFile(const std::string& path) {
    const std::string canonical = canonicalPath(path);
    if (canonical.empty() || !files::isFile(canonical))
        return E_INVALIDARG;  // no such file, or not a regular one
    const Library& lib = library_->model();
    int32_t trackId = 0;
    const auto known = lib.byLocation.find(canonical);
    if (known != lib.byLocation.end()) {
        trackId = known->second;
    } else {
        MediaProbe probe;
        std::string why;
        if (!codec_->probe(canonical, probe, why))
            return E_FAIL;
        TrackInfo info;
        info.location = canonical;
        info.name = probe.name.empty() ? files::stem(canonical) : probe.name;
        setAudioDetails(probe, info);
        trackId = library_->addLooseTrack(std::move(info));
        if (trackId == 0)
            return E_FAIL;
    }
    // The loose track played before goes away.
    if (player_->trackId() != trackId)
        library_->forgetLooseTrack(player_->trackId());
    player_->playTrack(trackId, lib.libraryPlaylistId);
    return S_OK;
}

HRESULT HostCore::play() {
    const Library& lib = library_->model();
    SelectionEntry first;
    if (!lib.selection.empty())
        first = lib.selection.front();
    else if (!lib.libraryOrder.empty())
        first = {lib.libraryPlaylistId, lib.libraryOrder.front()};
    return player_->play(first) ? S_OK : S_FALSE;
}

void HostCore::setVolume(int32_t volume) {
    player_->setVolume(volume);
    library_->setVolume(volume);
}

// ---- Helpers --------------------------------------------------------------------

std::string timeText(int32_t durationMs) {
    const int32_t total = durationMs / 1000;
    char text[32];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%d:%02d:%02d", total / 3600, total / 60 % 60, total % 60);
    else
        std::snprintf(text, sizeof text, "%d:%02d", total / 60, total % 60);
    return text;
}

std::vector<ITObjectIDs> entriesOf(HostCore& core, const PlaylistRec& p,
                                   const std::vector<int32_t>& trackIds) {
    std::vector<ITObjectIDs> out;
    out.reserve(trackIds.size());
    for (int32_t id : trackIds) {
        const TrackRec* t = core.library().track(id);
        if (t != nullptr)
            out.push_back({p.sourceId, p.id, id, t->dbId});
    }
    return out;
}

}  // namespace mediahost
