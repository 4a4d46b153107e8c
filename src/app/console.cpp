/*
 * Writes whole lines and one status line redrawn in place, all under one mutex, so lines from
 * another thread and the main thread's redraws never interleave. line() erases the status, prints
 * its text, then draws the status again beneath it. Off a terminal, no status is ever drawn.
 */
#include "app/console.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Start of the line, and erase to its end.
constexpr const char* kClearLine = "\r\x1b[K";

bool startsCodePoint(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

}  // namespace

Console::Console(std::FILE* out, bool terminal) : out_(out), terminal_(terminal) {}

void Console::line(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (terminal_ && !status_.empty())
        std::fputs(kClearLine, out_);
    std::fprintf(out_, "%s\n", text.c_str());
    if (terminal_ && !status_.empty())
        std::fputs(fitted(status_).c_str(), out_);
    std::fflush(out_);
}

void Console::redraw(const std::string& text) {
    if (!terminal_)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    // An unchanged status is not written again.
    if (text == status_)
        return;
    status_ = text;
    std::fprintf(out_, "%s%s", kClearLine, fitted(status_).c_str());
    std::fflush(out_);
}

void Console::endStatusLine() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (terminal_ && !status_.empty())
        std::fputs("\n", out_);
    status_.clear();
    std::fflush(out_);
}

std::string Console::fitted(const std::string& text) const {
    winsize size = {};
    // When the width cannot be read, as for a pipe, or is reported as zero, the text is drawn
    // uncut.
    if (::ioctl(::fileno(out_), TIOCGWINSZ, &size) != 0 || size.ws_col == 0)
        return text;
    // One column spare, so the cursor never wraps to a new line.
    const size_t columns = size.ws_col - 1u;
    size_t seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (startsCodePoint(text[i]) && seen++ == columns)
            return text.substr(0, i);
    }
    return text;
}
