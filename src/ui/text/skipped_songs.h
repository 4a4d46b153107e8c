#pragma once

// The selected songs a run would leave alone, as the window and the terminal
// name them before a run: how many, and the reason of each, in the words of
// the action the engine decided for the song. A reason the engine adds later
// shows up here through its action text, without more code.

#include <cstdint>
#include <string>
#include <vector>

// One analysed song of the selection.
struct SelectedSong {
    std::string title;
    std::string artist;
    int32_t action = 0;  // the engine's decision (1..3 are enhanced)
};

// True when a run leaves the song alone: any decided action other than
// those it processes.
bool songIsSkipped(const SelectedSong& song);

// The reason a skipped song is left alone, in a few words ("already
// enhanced", "unsupported format", ...).
std::string skipReasonText(int32_t action);

// "3 of 8 selected songs will be skipped.", "All 2 selected songs will be
// skipped.", "The selected song will be skipped."; empty when none is.
std::string skippedSongsLine(const std::vector<SelectedSong>& songs);

// One line per reason with its number of songs ("2 already enhanced"), in
// the order the reasons first appear in the selection.
std::string skippedReasonsText(const std::vector<SelectedSong>& songs);
