#pragma once

// The window the engine talks to when izel runs at a terminal. The engine
// sends its messages synchronously from its worker thread; they are handled
// on that thread: an issue is printed as the message window would show it,
// and the end of a run is noted for the command's loop.

#include <cstdint>
#include <mutex>

#include "platform/window_messages.h"

class Console;

class TerminalWindow : public MessageWindow {
  public:
    explicit TerminalWindow(Console& console);

    intptr_t handleMessage(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

    // The processing-finished message arrived.
    bool runFinished() const;
    // Issues shown so far.
    int issueCount() const;
    // The host announced that it quits.
    bool hostQuitting() const;

  private:
    void showIssue(uintptr_t code, intptr_t text);

    Console& console_;
    const uint32_t finishedMessage_;
    const uint32_t issueMessage_;
    const uint32_t hostQuitMessage_;
    mutable std::mutex mutex_;
    bool finished_ = false;
    int issues_ = 0;
    bool hostQuitting_ = false;
};
