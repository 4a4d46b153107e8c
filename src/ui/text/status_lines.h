#pragma once

// The two status lines: what the enhance button would do with the selected
// songs while idle, and how far a run has got while it runs.

#include <array>
#include <cstdint>
#include <string>

struct StatusLines {
    std::string line1;
    std::string line2;
    bool operator==(const StatusLines&) const = default;
};

// What the selection analysis found: the songs that would be processed, those
// that cannot be, and the number of songs with each action code (1..14).
struct SelectionSummary {
    int toProcess = 0;
    int notProcessable = 0;
    std::array<int, 15> actions = {};
};

// The idle pair: the first of the rules that applies, in order (songs to
// process, nothing selected, already enhanced, a copy exists, protected,
// unsupported format, missing, on an iPod, sampling frequency or data rate,
// corrupt); both lines empty when none does.
StatusLines idleStatusLines(const SelectionSummary& selection);

// The pair while a run is under way, from the engine's state (building the
// list or processing), its song count and index and the current title.
StatusLines processingStatusLines(int32_t state, int32_t count, int32_t index,
                                  const std::string& title);
