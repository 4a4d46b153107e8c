/*
 * Turns the engine's registered window messages into state that the command's loop can poll. The
 * three message ids are registered once, at construction. handleMessage compares each incoming id
 * with them and then does one of three things: it prints and counts an issue, or it sets the
 * finished flag, or it sets the host-quitting flag. The mutex guards the flags and the count,
 * because the worker thread writes them while the const getters read them from the loop.
 */
#include "app/terminal_window.h"

#include <string>

#include "app/console.h"
#include "engine/process_results.h"
#include "host/connection.h"
#include "ui/text/message_texts.h"

TerminalWindow::TerminalWindow(Console& console)
    : console_(console),
      finishedMessage_(platformRegisterWindowMessage(kProcessingFinishedMessageName)),
      issueMessage_(platformRegisterWindowMessage(kIssueErrorMessageName)),
      hostQuitMessage_(platformRegisterWindowMessage(ITUNES_SDK_USER_MSG_ITUNES_IS_ABOUT_TO_QUIT)) {
}

intptr_t TerminalWindow::handleMessage(uint32_t message, uintptr_t wparam, intptr_t lparam) {
    if (message == issueMessage_) {
        showIssue(wparam, lparam);
    } else if (message == finishedMessage_) {
        std::lock_guard<std::mutex> lock(mutex_);
        finished_ = true;
    } else if (message == hostQuitMessage_) {
        std::lock_guard<std::mutex> lock(mutex_);
        hostQuitting_ = true;
    }
    return 0;
}

void TerminalWindow::showIssue(uintptr_t code, intptr_t text) {
    // The text is the sender's and lives only until this returns.
    const auto* detail = reinterpret_cast<const std::string*>(text);
    // An empty text means there is nothing to show for this code, and such an issue is neither
    // counted nor printed.
    const std::string shown = issueMessageText(static_cast<int32_t>(code), detail);
    if (shown.empty())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++issues_;
    }
    // Printing happens after the lock is released, so console output never runs while the mutex is
    // held.
    console_.line(shown);
}

bool TerminalWindow::runFinished() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return finished_;
}

int TerminalWindow::issueCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return issues_;
}

bool TerminalWindow::hostQuitting() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return hostQuitting_;
}
