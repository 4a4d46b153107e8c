// The percentage text and the progress bar frame of a run.

#include "ui/text/progress_display.h"

#include <gtest/gtest.h>

namespace {

// One row of the table: a progress fraction and the percentage, text and bar frame expected from
// it.
struct ProgressCase {
    float progress;
    int percent;
    const char* text;
    int frame;
};

TEST(ProgressDisplay, PercentTextAndFrameFollowTheProgress) {
    // The rows trace the rounding: 0.004 gives 0 and 0.005 gives 1, yet 1.0 still reads 99% on
    // frame 19, so a running bar never shows full.
    const ProgressCase cases[] = {
        {0.0f, 0, " 0%", 0},    {0.004f, 0, " 0%", 0},   {0.005f, 1, " 1%", 0},
        {0.02f, 2, " 2%", 0},   {0.03f, 3, " 3%", 1},    {0.095f, 10, "10%", 2},
        {0.5f, 50, "50%", 10},  {0.97f, 97, "97%", 19},  {0.98f, 98, "98%", 19},
        {0.99f, 99, "99%", 19}, {0.996f, 99, "99%", 19}, {1.0f, 99, "99%", 19},
    };
    for (const ProgressCase& c : cases) {
        SCOPED_TRACE(c.progress);
        const int percent = progressPercent(false, c.progress);
        EXPECT_EQ(percent, c.percent);
        EXPECT_EQ(progressPercentText(false, percent), c.text);
        // The frame is taken from the rounded percent, not from the raw fraction.
        EXPECT_EQ(progressFrame(percent), c.frame);
    }
}

TEST(ProgressDisplay, IdleShowsNothing) {
    // An idle run gives 0 whatever the fraction, and empty text.
    EXPECT_EQ(progressPercent(true, 0.5f), 0);
    EXPECT_EQ(progressPercentText(true, 0), "");
    EXPECT_EQ(progressFrame(0), 0);
}

TEST(ProgressDisplay, AFinishedBarIsFrameTwenty) {
    // Frame 20 is reached only when 100 is passed in directly.
    EXPECT_EQ(progressFrame(100), 20);
}

}  // namespace
