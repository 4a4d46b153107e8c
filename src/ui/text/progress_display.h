#pragma once

// The percentage and the progress bar's frame shown for a run.

#include <string>

// Frames of the progress bar (frame 0: none shown).
inline constexpr int kProgressFrameCount = 20;

// The overall progress (0..1) as a whole percentage: rounded, halves away
// from zero, and never above 99 while a run is under way. 0 when idle.
int progressPercent(bool idle, float progress);

// " 7%" below 10, "42%" from 10; empty when idle.
std::string progressPercentText(bool idle, int percent);

// The frame (1..20) showing `percent`, or 0 for none. Frame 20 stands for a
// finished bar and is not shown below 100%.
int progressFrame(int percent);
