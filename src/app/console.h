#pragma once

// The command's output: whole lines, and on a terminal one status line that
// is redrawn in place. Lines may come from the engine's worker (issues) while
// the main thread redraws; both go through here, one at a time.

#include <cstdio>
#include <mutex>
#include <string>

class Console {
  public:
    // `terminal`: the output is a terminal, where the status line is redrawn.
    Console(std::FILE* out, bool terminal);
    bool terminal() const { return terminal_; }

    // Prints `text` and a line break above the status line.
    void line(const std::string& text);
    // Replaces the status line (on a terminal; elsewhere nothing).
    void redraw(const std::string& text);
    // Leaves the status line as it stands and moves below it.
    void endStatusLine();

  private:
    // The status line, cut to the terminal's width.
    std::string fitted(const std::string& text) const;

    std::mutex mutex_;
    std::FILE* out_;
    bool terminal_;
    std::string status_;
};
