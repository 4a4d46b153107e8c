// The finished-run summary, the issue messages and the backup dialogs' texts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "izel_version.h"
#include "ui/text/message_texts.h"
#include "ui/text/run_summary.h"
#include "ui/text/ui_strings.h"

namespace {

// Builds n songs numbered from 1, whose reasons cycle through five codes; the first three, 4, 8
// and 13, give the three sentences of kBlocks in order.
std::vector<NotProcessedSong> songs(int n) {
    const int reasons[] = {4, 8, 13, 6, 10};
    std::vector<NotProcessedSong> out;
    for (int i = 0; i < n; ++i)
        out.push_back(
            {"Title " + std::to_string(i + 1), "Artist " + std::to_string(i + 1), reasons[i % 5]});
    return out;
}

// Each song's block is its reason sentence, a blank line, then the name and artist indented by
// five spaces; a blank line separates the blocks.
const std::string kBlocks =
    "The following song was not processed because it has already been enhanced by iZEL.\n\n"
    "     Name: Title 1\n     Artist: Artist 1\n"
    "\n"
    "The following song was not processed because an iZEL enhanced copy already exists in your "
    "library.\n\n"
    "     Name: Title 2\n     Artist: Artist 2\n"
    "\n"
    "The following song could not be processed.\n\n"
    "     Name: Title 3\n     Artist: Artist 3\n";

// At most three songs are listed in full. Beyond that one line counts the rest after a blank line,
// in the singular for 4 songs ("One more song") and in the plural for 5 ("2 more songs were"). No
// songs gives an empty text.
TEST(FinishedRunSummary, ListsThreeSongsAndCountsTheRest) {
    struct Case {
        int notProcessed;
        std::string expected;
    };
    const Case cases[] = {
        {0, ""},
        {1,
         "The following song was not processed because it has already been enhanced by iZEL.\n\n"
         "     Name: Title 1\n     Artist: Artist 1\n"},
        {3, kBlocks},
        {4, kBlocks + "\nOne more song was not processed."},
        {5, kBlocks + "\n2 more songs were not processed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notProcessed);
        EXPECT_EQ(finishedRunSummary(songs(c.notProcessed)), c.expected);
    }
}

// Reasons 11 and 12 share one sentence about rates. The codes listed here without a sentence of
// their own, 0 among them, fall back to "could not be processed".
TEST(FinishedRunSummary, EachReasonHasItsSentence) {
    const std::string couldNot = "The following song could not be processed.";
    const std::string rates =
        "The following song was not processed because it has unsupported sampling frequency or "
        "data rate.";
    const struct {
        int reason;
        std::string text;
    } cases[] = {
        {4, "The following song was not processed because it has already been enhanced by iZEL."},
        {6, "The following song was not processed because it has an unsupported format."},
        {8,
         "The following song was not processed because an iZEL enhanced copy already exists in "
         "your library."},
        {10, "The following song was not processed because it is loaded on an iPod."},
        {11, rates},
        {12, rates},
        {5, couldNot},
        {7, couldNot},
        {9, couldNot},
        {13, couldNot},
        {14, couldNot},
        {0, couldNot},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(notProcessedReasonText(c.reason), c.text);
    }
}

TEST(IssueMessage, CodesOneToFifteenWithAnOptionalDetail) {
    const std::string host = kMediaHostName;
    const std::string path = "/music/Song.mp3";
    const std::string empty;
    // The detail is added on a new line indented by three spaces, but only when its pointer is not
    // null and its text is not empty.
    EXPECT_EQ(issueMessageText(1, nullptr), "Unable to replace song file");
    EXPECT_EQ(issueMessageText(1, &path), "Unable to replace song file\n   /music/Song.mp3");
    EXPECT_EQ(issueMessageText(1, &empty), "Unable to replace song file");
    // The host's name is put into the text of code 4.
    EXPECT_EQ(issueMessageText(4, nullptr), "Unable to find " + host + " preferences file");
    EXPECT_EQ(issueMessageText(13, nullptr),
              "Not enough disk space to complete song enhancement.\nPlease free up space on "
              "your disc drive.");
    EXPECT_EQ(issueMessageText(15, nullptr), "Unable to process song.");
    // Codes outside 1 to 15 give an empty text, even when there is a detail.
    for (int code : {0, -1, 16, 1699})
        EXPECT_EQ(issueMessageText(code, &path), "") << code;
}

TEST(BackupDialogs, SingularUpToOneAndPluralAbove) {
    const std::string host = kMediaHostName;
    EXPECT_EQ(restoreBackupsText(1),
              "You have 1 original song backed up.\n\nClick OK to restore the original song and "
              "load it back into your " +
                  host + " library.\n\nThe enhanced version of your song will remain in your " +
                  host + " library.");
    // rfind with a start of 0 tests whether the text begins with the quoted part. A count of 0 is
    // worded like 1 ("0 original song"); counts above 1 take the plural, here and in "the original
    // songs" and "them".
    EXPECT_EQ(restoreBackupsText(0).rfind("You have 0 original song backed up.", 0), 0u);
    EXPECT_EQ(restoreBackupsText(3).rfind("You have 3 original songs backed up.\n\nClick OK to "
                                          "restore the original songs and load them",
                                          0),
              0u);
    EXPECT_EQ(deleteBackupsText(1),
              "You have 1 original song backed up.\n\nClick OK to delete the backup in order to "
              "free up disk space.");
    // Above one the word "backup" also takes the plural.
    EXPECT_EQ(deleteBackupsText(2),
              "You have 2 original songs backed up.\n\nClick OK to delete the backups in order to "
              "free up disk space.");
}

// The version line states the build's version and the width this program
// was built for.
TEST(AboutText, VersionWidthBlankLineAndNotice) {
    const std::string text = aboutText();
    // The width is taken from the size of a pointer: 8 bytes gives 64 bit, any other size 32 bit.
    const std::string width = sizeof(void*) == 8 ? " (64 bit)" : " (32 bit)";
    // IZEL_VERSION is joined to the literal before it at compile time; the rest is std::string
    // concatenation. A blank line separates the version line from the notice.
    EXPECT_EQ(text, "iZEL - Version " IZEL_VERSION + width + "\n\n" + uiString(STR_ABOUT_NOTICE));
    // The notice itself runs over more than one line.
    EXPECT_NE(uiString(STR_ABOUT_NOTICE).find('\n'), std::string::npos);
}

TEST(StringTable, NumberedTextsAndTheHostsName) {
    const std::string host = kMediaHostName;
    // Numbered strings put the host's name in where it belongs.
    EXPECT_EQ(uiString(1033), "First you must select a song from within " + host +
                                  "\nthat you would like to enhance.");
    EXPECT_EQ(uiString(1014),
              "Unable to start " + host + ".  Please make sure " + host + " is installed.");
    // Some numbers hold an empty text.
    EXPECT_EQ(uiString(1203), "");
    EXPECT_EQ(uiString(1205), "");
    // Dialog texts come from their own table, looked up through dialogText.
    EXPECT_EQ(dialogText(6300), "iZEL - Enhance Entire Library");
    EXPECT_EQ(dialogText(6306), "OK");
    // None of the strings 1700 to 1714 holds the literal "iTunes".
    for (int id = 1700; id <= 1714; ++id)
        EXPECT_EQ(uiString(id).find("iTunes"), std::string::npos) << id;
}

}  // namespace
