/*
 * Converts engine progress into the percentage text and the bar frame. progressFrame takes the
 * value progressPercent returns.
 */
#include "ui/text/progress_display.h"

#include <cmath>
#include <cstdio>

int progressPercent(bool idle, float progress) {
    if (idle)
        return 0;
    // In single precision, as the engine reports it: 0.005f reads as 1%.
    const long percent = std::lround(progress * 100.0f);
    return percent > 99 ? 99 : static_cast<int>(percent);
}

std::string progressPercentText(bool idle, int percent) {
    if (idle)
        return "";
    char text[16];
    // The leading blank keeps one-digit values as wide as two-digit ones.
    std::snprintf(text, sizeof text, percent < 10 ? " %d%%" : "%d%%", percent);
    return text;
}

int progressFrame(int percent) {
    // Rounds to the nearest of 20 frames. 47% gives 9.4 + 0.5, so frame 9. 98% gives 20.1, so 20,
    // which is held at 19 because it is below 100.
    const int n = static_cast<int>(percent / 100.0 * kProgressFrameCount + 0.5);
    if (n == kProgressFrameCount && percent < 100)
        return kProgressFrameCount - 1;
    return n;
}
