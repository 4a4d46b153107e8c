#pragma once

// The engine brought up for one izel command as the window brings it up:
// the single-instance lock first, the trace log, then the engine with the
// host started and its preferences file patched; shut down (the preferences
// file put back, the host quit) when the session ends.

#include <memory>
#include <optional>

#include "app/terminal_window.h"
#include "platform/instance_lock.h"

class CDerivedSlout1;
class Console;
struct ZelpEngine;

class EngineSession {
  public:
    explicit EngineSession(Console& console);
    ~EngineSession();
    EngineSession(const EngineSession&) = delete;
    EngineSession& operator=(const EngineSession&) = delete;

    // Brings everything up. Empty when the engine is ready; otherwise the
    // exit status, after saying why (another copy running is a start that could not
    // happen: 3).
    std::optional<int> start();

    ZelpEngine* engine() { return engine_; }
    TerminalWindow& window() { return window_; }

  private:
    bool startTrace();

    Console& console_;
    TerminalWindow window_;
    std::unique_ptr<SingleInstanceLock> lock_;
    std::unique_ptr<CDerivedSlout1> trace_;
    ZelpEngine* engine_ = nullptr;
};
