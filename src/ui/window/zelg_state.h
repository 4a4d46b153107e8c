#pragma once

// The user interface's process-wide state: one record, owned by the routine
// that runs the window and reached by every part of the window through it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

class CDerivedSlout1;
class InitializingWindow;
class MainWindow;
class MessageWindowDialog;
class PlaybackWindow;
class WebServices;
struct ZelpEngine;

// The processing animation's first and last frames (skin elements).
inline constexpr int kFirstAnimationFrame = 1301;
inline constexpr int kLastAnimationFrame = 1316;

struct ZelgState {
    ZelgState();
    ~ZelgState();
    ZelgState(const ZelgState&) = delete;
    ZelgState& operator=(const ZelgState&) = delete;

    // The one top-level window; also the target of the engine's messages.
    MainWindow* mainWindow = nullptr;
    ZelpEngine* engine = nullptr;
    std::unique_ptr<WebServices> web;
    std::unique_ptr<CDerivedSlout1> trace;
    // True when the trace log was switched on at start-up.
    bool traceOn = false;
    // The program opens the media host's own window beside this one; a
    // window made alone (as in tests) does not.
    bool withHostWindow = false;

    // The registered messages.
    uint32_t processingFinishedMessage = 0;
    uint32_t issueErrorMessage = 0;
    uint32_t hostQuitMessage = 0;

    // 1 while the selection watcher thread runs; the thread clears it.
    std::atomic<int> watcherRunning{0};
    std::thread watcher;

    // The modeless windows that may be open (null when closed).
    MessageWindowDialog* messageWindow = nullptr;
    InitializingWindow* initializingWindow = nullptr;
    // The playback window, while it is open (it changes the main window's
    // buttons and status lines).
    PlaybackWindow* playbackWindow = nullptr;
    bool playbackOpen = false;

    // Remembered between timer ticks.
    int animationFrame = kFirstAnimationFrame;
    int lastPercent = 0;

    // Why the start failed, when a step of it knows (the host could not be
    // brought up, the skin could not be read); told once, with the texts the
    // message window shows, in the start's one failure box and on stderr.
    std::string startFailure;
    // The start found no media host library and created it.
    bool firstStart = false;

    // Start-up has begun (shutdown then saves the window position), and
    // shutdown has run (a second call does nothing).
    bool startupBegan = false;
    bool shutdownDone = false;
    // How deep the user-interface thread is in an engine message's handler
    // or in a wait for the engine; a shutdown asked for meanwhile waits until
    // they have returned (shutdownPending), as it would free what they use.
    int busyDepth = 0;
    bool shutdownPending = false;
};

// Writes `line` to the trace log when tracing was switched on at start-up.
void zelgTrace(ZelgState& ui, const std::string& line);
