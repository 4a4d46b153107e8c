#pragma once

// A run's progress at the terminal. On a terminal one line is redrawn: a bar
// of 20 cells following the window's progress frames, the percentage and the
// two status lines. Elsewhere each new status line is printed once, so a log
// gets one line per song.

#include <cstdint>
#include <string>

class Console;

struct RunSnapshot {
    int32_t state = 0;
    int32_t count = 0;
    int32_t index = 0;
    std::string title;
    float progress = 0.0f;
};

class RunProgress {
  public:
    explicit RunProgress(Console& console);
    void show(const RunSnapshot& run);
    // The run is over. The redrawn line stays; after a run that went
    // through its list it shows the full bar, so the last frame drawn is not
    // left at 99 %.
    void close(bool finished);

  private:
    void printChanged(const std::string& line, std::string& last);

    Console& console_;
    std::string lastLine1_;
    std::string lastLine2_;
};

// The redrawn line for a run: "[bar]  42% Processing in progress... Song 3
// of 12 : Title".
std::string runProgressLine(const RunSnapshot& run);
