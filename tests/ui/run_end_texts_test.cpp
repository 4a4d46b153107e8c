// What the window and the terminal say around a run: how a stopped or failed
// run ended, which selected songs a run will skip and why, and the summary
// that names the skipped songs before those given up.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/process_decision.h"
#include "engine/zelp_engine.h"
#include "ui/text/run_outcome.h"
#include "ui/text/run_summary.h"
#include "ui/text/skipped_songs.h"

namespace {

TEST(RunEndLines, StoppedOrFailedWithTheSongsEnhanced) {
    struct Case {
        // The run's outcome code, the songs enhanced, the songs listed, then the two status lines
        // expected.
        int32_t outcome, enhanced, listed;
        const char* line1;
        const char* line2;
    };
    // Zero enhanced gives "No song" whatever the listed count, one of one takes the singular, and
    // finished or no outcome give two empty lines, so only stopped and failed runs are described.
    const Case cases[] = {
        {RUN_OUTCOME_STOPPED, 3, 12, "Processing was stopped.", "3 of 12 songs were enhanced."},
        {RUN_OUTCOME_STOPPED, 0, 12, "Processing was stopped.", "No song was enhanced."},
        // Stopped while the list was still being built.
        {RUN_OUTCOME_STOPPED, 0, 0, "Processing was stopped.", "No song was enhanced."},
        {RUN_OUTCOME_STOPPED, 1, 1, "Processing was stopped.", "The song was enhanced."},
        {RUN_OUTCOME_FAILED, 2, 5, "Processing failed.", "2 of 5 songs were enhanced."},
        {RUN_OUTCOME_FINISHED, 5, 5, "", ""},
        {RUN_OUTCOME_NONE, 0, 0, "", ""},
    };
    for (const Case& c : cases) {
        // The trace names the outcome and count, since the expected texts repeat across rows.
        SCOPED_TRACE(std::to_string(c.outcome) + " " + std::to_string(c.enhanced));
        const StatusLines lines = runEndStatusLines(c.outcome, c.enhanced, c.listed);
        EXPECT_EQ(lines.line1, c.line1);
        EXPECT_EQ(lines.line2, c.line2);
    }
}

// Makes a selected song whose artist is "Artist " plus its title, with the engine's action code
// for what the run will do with it.
SelectedSong song(const char* title, int32_t action) {
    return {title, std::string("Artist ") + title, action};
}

TEST(SkippedSongs, CountedAndNamedByTheEnginesDecision) {
    const std::vector<SelectedSong> mixed = {
        song("A", ACTION_ENHANCE_KEEP),          song("B", ACTION_ALREADY_ENHANCED),
        song("C", ACTION_UNSUPPORTED_FORMAT),    song("D", ACTION_ALREADY_ENHANCED),
        song("E", ACTION_REPLACE_ENHANCED_COPY),
    };
    // B, C and D carry skip actions while A and E are processed, giving 3 of 5.
    EXPECT_EQ(skippedSongsLine(mixed), "3 of 5 selected songs will be skipped.");
    // Skips are counted per reason, one line for each, joined by newlines.
    EXPECT_EQ(skippedReasonsText(mixed), "2 already enhanced\n1 unsupported format");
    // Nothing skipped gives an empty line; one song alone and a fully skipped selection have their
    // own wordings.
    EXPECT_EQ(skippedSongsLine({song("A", ACTION_ENHANCE_KEEP)}), "");
    EXPECT_EQ(skippedSongsLine({song("A", ACTION_FILE_MISSING)}),
              "The selected song will be skipped.");
    EXPECT_EQ(skippedSongsLine({song("A", ACTION_FILE_MISSING), song("B", ACTION_EMPTY_FILE)}),
              "All 2 selected songs will be skipped.");
    // A reason the window has no words of its own for is still counted and
    // named.
    const std::vector<SelectedSong> unknown = {song("A", ACTION_ENHANCE_KEEP), song("B", 99)};
    EXPECT_EQ(skippedSongsLine(unknown), "1 of 2 selected songs will be skipped.");
    // An action code with no words of its own falls back to the generic "could not be processed".
    EXPECT_EQ(skippedReasonsText(unknown), "1 could not be processed");
    EXPECT_EQ(skipReasonText(ACTION_RATE_TOO_HIGH), "unsupported sampling frequency");
}

TEST(SkippedSongs, TheSummaryNamesThemBeforeTheSongsGivenUp) {
    const std::vector<SelectedSong> selection = {song("Kept", ACTION_ENHANCE_KEEP),
                                                 song("Done", ACTION_ALREADY_ENHANCED),
                                                 song("Flac", ACTION_UNSUPPORTED_FORMAT)};
    const std::vector<NotProcessedSong> givenUp = {{"Broken", "Artist Broken", ACTION_GIVEN_UP}};
    // The skipped selected songs come first, in selection order, then the songs given up; the kept
    // song is left out.
    const std::vector<NotProcessedSong> all = withSkippedSongs(selection, givenUp);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].title, "Done");
    EXPECT_EQ(all[1].reason, ACTION_UNSUPPORTED_FORMAT);
    EXPECT_EQ(all[2].title, "Broken");
    // Each song gets its own paragraph: the reason sentence, a blank line, then the indented name
    // and artist, with paragraphs separated by a blank line.
    EXPECT_EQ(finishedRunSummary(all),
              "The following song was not processed because it has already been enhanced by "
              "iZEL.\n\n     Name: Done\n     Artist: Artist Done\n\n"
              "The following song was not processed because it has an unsupported format.\n\n"
              "     Name: Flac\n     Artist: Artist Flac\n\n"
              "The following song could not be processed.\n\n"
              "     Name: Broken\n     Artist: Artist Broken\n");
    // With nothing skipped and nothing given up, the list is empty.
    EXPECT_TRUE(withSkippedSongs({song("Kept", ACTION_ENHANCE_KEEP)}, {}).empty());
}

}  // namespace
