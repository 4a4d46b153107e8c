#pragma once

// What the window and the terminal say about a run that did not go through
// its list: that it was stopped or failed, and how many of its songs were
// enhanced before it ended.

#include <cstdint>

#include "ui/text/status_lines.h"

// The two lines for a run that ended with `outcome` (a ZelpRunOutcome) after
// enhancing `enhanced` of the `listed` songs of its list: "Processing was
// stopped." or "Processing failed.", then "3 of 12 songs were enhanced." (or
// "No song was enhanced."). Empty for a run that finished or none at all.
StatusLines runEndStatusLines(int32_t outcome, int32_t enhanced, int32_t listed);
