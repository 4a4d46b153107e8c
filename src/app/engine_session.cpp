#include "app/engine_session.h"

#include <filesystem>
#include <string>

#include "app/console.h"
#include "app/exit_codes.h"
#include "engine/engine_lifecycle.h"
#include "mediahost/api/host.h"
#include "platform/clock.h"
#include "platform/settings_paths.h"
#include "platform/status.h"
#include "platform/trace_log.h"
#include "ui/text/ui_strings.h"

namespace {

constexpr const char* kInstanceName = "{F13E6209-D324-4cfe-B6FD-1EF2836E416E}";
// As the window starts it: bring the host up, or attach to it.
constexpr int kHostStartMode = 1;

// An installed host has its preferences file; without it a start can only
// fail, and the user is told how to install the host.
bool hostLooksInstalled() {
    std::error_code ec;
    return std::filesystem::exists(hostPrefsFolder(hostOptions()) + "iTunesPrefs.xml", ec);
}

}  // namespace

EngineSession::EngineSession(Console& console) : console_(console), window_(console) {}

EngineSession::~EngineSession() {
    if (engine_ != nullptr)
        itunesZelpShutdown(engine_, 1);
}

bool EngineSession::startTrace() {
    std::string folder;
    if (itunesZelpGetFolder(FOLDER_TRACE, folder) != OKAY)
        return false;
    trace_ = traceLogStart(folder, systemClock());
    if (!trace_)
        return false;
    // Error reports reach the user as the message window would show them.
    trace_->setErrorDisplay([this](const std::string& text) { console_.line(text); });
    return true;
}

std::optional<int> EngineSession::start() {
    lock_ = std::make_unique<SingleInstanceLock>(kInstanceName);
    if (lock_->otherInstanceRunning()) {
        console_.line("iZEL is already running.");
        return kExitCannotStart;
    }
    if (!lock_->acquired()) {
        console_.line("izel: cannot take the instance lock " + lock_->path());
        return kExitCannotStart;
    }
    if (!startTrace()) {
        console_.line("izel: cannot find the trace folder (no home folder?)");
        return kExitCannotStart;
    }
    int hostStarted = 0;
    CSlout* traceOn = trace_->traceOn() ? trace_.get() : nullptr;
    if (itunesZelpInit(engine_, kHostStartMode, traceOn, 1, &window_, hostStarted, trace_.get()) !=
        OKAY) {
        console_.line("iZEL execution failed.");
        if (!hostLastError().empty())
            console_.line(hostLastError());
        if (!hostLooksInstalled())
            console_.line(
                "izel: the media host is not installed here; `izel library init` "
                "installs it");
        return kExitCannotStart;
    }
    if (hostStarted == 0) {
        console_.line(uiString(STR_HOST_NOT_STARTED));
        if (!hostLastError().empty())
            console_.line(hostLastError());
        return kExitCannotStart;
    }
    return std::nullopt;
}
