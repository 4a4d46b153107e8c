// The status lines: the idle rules in their order, and the run's lines while
// the list is built and while songs are processed.

#include "ui/text/status_lines.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "engine/zelp_engine.h"
#include "ui/text/ui_strings.h"

namespace {

// A selection with `counts` songs per action code; songs with actions 1..3
// would be processed, the others cannot be.
SelectionSummary selection(std::initializer_list<std::pair<int, int>> counts) {
    // Starts from a default summary; each pair then adds n both to the tally for its action code
    // and to exactly one of the two totals.
    SelectionSummary s;
    for (const auto& [action, n] : counts) {
        // Repeated codes add up: {{1,1},{1,2}} gives actions[1] == 3 and toProcess == 3, while
        // {4,3} adds 3 to notProcessable because only codes up to 3 count as processable.
        s.actions[action] += n;
        (action <= 3 ? s.toProcess : s.notProcessable) += n;
    }
    return s;
}

// One row of the idle table: a label for failure traces, the selection, and the two lines expected
// for it.
struct IdleCase {
    const char* what;
    SelectionSummary selection;
    const char* line1;
    const char* line2;
};

// Each row is checked on its own, but the mixed rows show which rule wins. For example, {5,1} with
// {4,1} must give the already-enhanced wording, and {1,1} with {4,3} must give the copy wording.
TEST(IdleStatus, TheFirstRuleThatAppliesChoosesThePair) {
    // Held as a std::string so the expected line for an empty selection can be built with + below.
    const std::string host = kMediaHostName;
    const IdleCase cases[] = {
        {"one copy", selection({{1, 1}}), "Press ENHANCE to create an",
         "enhanced copy of your song."},
        {"two copies", selection({{1, 2}}), "Press ENHANCE to create",
         "enhanced copies of your songs."},
        {"a newer copy counts as a copy", selection({{3, 1}}), "Press ENHANCE to create an",
         "enhanced copy of your song."},
        {"one replacement", selection({{2, 1}}), "Press the ENHANCE button to",
         "enhance your song."},
        {"a replacement among copies", selection({{1, 2}, {2, 1}}), "Press the ENHANCE button to",
         "enhance your songs."},
        {"songs to process beat the others", selection({{1, 1}, {4, 3}}),
         "Press ENHANCE to create an", "enhanced copy of your song."},
        {"nothing selected", selection({}), "", ""},
        {"already enhanced beats protected", selection({{5, 1}, {4, 1}}),
         "Selected song has already been", "enhanced with iZEL."},
        {"a copy exists, incomplete details", selection({{7, 1}, {5, 1}}),
         "An iZEL enhanced version of", "selected song already exists."},
        {"a copy exists", selection({{8, 1}, {6, 1}}), "An iZEL enhanced version of",
         "selected song already exists."},
        {"protected", selection({{5, 1}, {6, 1}}), "Selected song is protected and",
         "therefore cannot be enhanced."},
        {"unsupported format", selection({{6, 1}, {9, 1}}), "Unsupported track format.",
         "Must be MP3, AAC or CD format."},
        {"missing", selection({{9, 1}, {10, 1}}), "Selected song is missing and",
         "therefore cannot be enhanced."},
        {"on an iPod", selection({{10, 1}, {11, 1}}), "Songs loaded on iPods cannot be",
         "directly enhanced."},
        {"low rates", selection({{11, 1}, {14, 1}}), "Unsupported sampling frequency",
         "or data rate."},
        {"high sample rate", selection({{12, 1}}), "Unsupported sampling frequency",
         "or data rate."},
        {"empty file", selection({{14, 1}}), "Song file appears to be",
         "corrupt and cannot be enhanced."},
        {"given up has no pair", selection({{13, 1}}), "", ""},
    };
    for (const IdleCase& c : cases) {
        // Labels any failure with the row's description, because the loop would otherwise report
        // every row alike.
        SCOPED_TRACE(c.what);
        const StatusLines lines = idleStatusLines(c.selection);
        // Only the "nothing selected" row has both totals at zero, so its table strings go unused
        // and the line must name the host instead. The "given up" row (code 13) has notProcessable
        // 1, so it takes the table path and expects two empty lines.
        if (c.selection.toProcess == 0 && c.selection.notProcessable == 0) {
            EXPECT_EQ(lines.line1, "Play or select a song in " + host + ".");
            EXPECT_EQ(lines.line2, "");
            continue;
        }
        EXPECT_EQ(lines.line1, c.line1);
        EXPECT_EQ(lines.line2, c.line2);
    }
}

// index is zero-based: with count 12, index 2 is expected to read "Song 3 of 12".
struct ProcessingCase {
    int32_t state;
    int32_t count;
    int32_t index;
    const char* title;
    const char* line1;
    const char* line2;
};

TEST(ProcessingStatus, NamesTheSongBeingEnhanced) {
    const ProcessingCase cases[] = {
        {STATE_BUILDING_LIST, 12, 2, "Tune", "Library analysis in progress...", ""},
        {STATE_PROCESSING, 12, 2, "Tune", "Processing in progress...", "Song 3 of 12 : Tune"},
        {STATE_PROCESSING, 1, 0, "Tune", "Processing in progress...", "Song : Tune"},
        {STATE_PROCESSING, 0, 0, "Tune", "Processing in progress...", "Song : Tune"},
        {STATE_PROCESSING, 12, 2, "", "Processing in progress...", ""},
        {STATE_PROCESSING, 2, 1, "%s %d", "Processing in progress...", "Song 2 of 2 : %s %d"},
        {STATE_IDLE, 12, 2, "Tune", "", ""},
    };
    for (const ProcessingCase& c : cases) {
        // Prints the state as its number, so a failure shows which row broke.
        SCOPED_TRACE(testing::Message() << c.state << " " << c.count << " " << c.title);
        const StatusLines lines = processingStatusLines(c.state, c.count, c.index, c.title);
        EXPECT_EQ(lines.line1, c.line1);
        EXPECT_EQ(lines.line2, c.line2);
    }
}

}  // namespace
