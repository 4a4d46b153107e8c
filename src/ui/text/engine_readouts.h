#pragma once

#include <vector>

#include "ui/text/run_summary.h"
#include "ui/text/skipped_songs.h"
#include "ui/text/status_lines.h"

struct ZelpEngine;

// What the window and the terminal read from the engine before they show
// it: the current selection's counts, and the songs the last run did not
// process (title, artist, reason).
SelectionSummary selectionSummaryOf(ZelpEngine* engine);
// The analysed selection song by song, in selection order: title, artist and
// the action decided for it (a song the host cannot name is left out).
std::vector<SelectedSong> selectedSongsOf(ZelpEngine* engine);
std::vector<NotProcessedSong> notProcessedSongsOf(ZelpEngine* engine);
