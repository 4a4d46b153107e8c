#pragma once

// What the user is told when a run has finished: the songs it did not
// process, each with the reason, at most three of them by name.

#include <cstdint>
#include <string>
#include <vector>

// One song of the last not processed list.
struct NotProcessedSong {
    std::string title;
    std::string artist;
    int32_t reason = 0;  // an action code from 4 up
};

struct SelectedSong;

// The songs a run of selected songs did not process: first those of its
// selection it left alone (their decided action as the reason), then those
// it gave up on.
std::vector<NotProcessedSong> withSkippedSongs(const std::vector<SelectedSong>& selection,
                                               const std::vector<NotProcessedSong>& givenUp);

// The sentence that explains a reason; reasons without one of their own
// read "The following song could not be processed."
std::string notProcessedReasonText(int32_t reason);

// The finished-run message: a block per song for the first three (reason, a
// blank line, its name and artist), blocks separated by a blank line, then
// how many more were not processed. Empty when every song was processed.
std::string finishedRunSummary(const std::vector<NotProcessedSong>& songs);
