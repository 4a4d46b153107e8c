// Reading the definition files: the line rules and every item of the three
// formats, as a table of changes to a valid file and what they must give.

#include "ui/skin/skin_definition.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "skin_fixture.h"

namespace {

using skintest::DefinitionText;

// Wraps the text in SkinDefinitionLines and returns whether the main reader accepted the file.
bool readMain(const std::string& content, MainSkinDefinition& out) {
    SkinDefinitionLines lines(content);
    return readMainSkinDefinition(lines, out);
}

// Scans the region pairs for `id`, so the first match wins. A missing id records a failure without
// stopping the test and returns an empty optional, so a caller's has_value check also sees
// nothing.
SkinRect rectOf(const MainSkinDefinition& d, int id) {
    for (const auto& [regionId, rect] : d.regions) {
        if (regionId == id)
            return rect;
    }
    ADD_FAILURE() << "no region " << id;
    return std::nullopt;
}

// Every expected value comes from skintest::mainDefinition, whose numbers all differ, so a value
// read from the wrong line shows up.
TEST(SkinDefinition, ReadsEveryItemOfTheMainFileInOrder) {
    MainSkinDefinition d;
    ASSERT_TRUE(readMain(skintest::mainDefinition().text(), d));
    EXPECT_EQ(d.edgeWidth, 4);
    EXPECT_EQ(d.progressFrames, QPoint(10, 80));
    EXPECT_EQ(d.processingFrames, QPoint(150, 80));
    EXPECT_EQ(d.allButtons, QPoint(10, 40));
    EXPECT_EQ(d.selectedButtons, QPoint(60, 40));
    EXPECT_EQ(d.cdButtons, QPoint(110, 40));
    EXPECT_EQ(d.stopButtons, QPoint(160, 40));
    EXPECT_EQ(d.hoverMenu, QPoint(5, 5));
    EXPECT_EQ(d.hoverMinimize, QPoint(160, 5));
    EXPECT_EQ(d.hoverClose, QPoint(180, 5));
    EXPECT_EQ(d.hoverLogo, QPoint(60, 5));
    // Regions stay in file order rather than id order: r1503 first, r1502 fifth, r1510 last.
    ASSERT_EQ(d.regions.size(), 9u);
    EXPECT_EQ(d.regions[0].first, 1503);
    EXPECT_EQ(d.regions[4].first, 1502);
    EXPECT_EQ(d.regions[8].first, 1510);
    // The four lines are left, top, right and bottom as inclusive corners: 5,5,20,20 becomes the
    // QRect from (5,5) to (20,20).
    EXPECT_EQ(rectOf(d, 1502), QRect(QPoint(5, 5), QPoint(20, 20)));
    EXPECT_EQ(rectOf(d, 1510), QRect(QPoint(60, 5), QPoint(120, 20)));
    EXPECT_EQ(d.percentRect, QRect(QPoint(120, 80), QPoint(145, 95)));
    EXPECT_EQ(d.percentText, QColor(1, 2, 3));
    EXPECT_EQ(d.percentBackground, QColor(4, 5, 6));
    EXPECT_EQ(d.status1Rect, QRect(QPoint(10, 62), QPoint(190, 70)));
    EXPECT_EQ(d.status2Rect, QRect(QPoint(10, 71), QPoint(190, 79)));
    EXPECT_EQ(d.statusFontSize, 9);
    EXPECT_EQ(d.line3Rect, QRect(QPoint(10, 90), QPoint(100, 99)));
    EXPECT_EQ(d.line3FontSize, 8);
    EXPECT_EQ(d.listRect, QRect(QPoint(0, 100), QPoint(199, 150)));
    EXPECT_EQ(d.listText, QColor(7, 8, 9));
    EXPECT_EQ(d.listBackground, QColor(11, 12, 13));
    // The fixture writes no outline lines, so the outline stays empty.
    EXPECT_TRUE(d.outline.isEmpty());
}

// A case: a description for the trace, an edit to the valid text (null leaves it as it is),
// whether the file must load, and a check run only when it loads.
struct MainCase {
    const char* what;
    std::function<void(DefinitionText&)> change;
    bool loads;
    std::function<void(const MainSkinDefinition&)> check;
};

// Appends `tail` to every line except those whose name starts with "header" (rfind at 0 is a
// prefix test), so the header lines stay intact.
void appendToEveryItem(DefinitionText& d, const std::string& tail) {
    for (auto& item : d.items()) {
        if (item.first.rfind("header", 0) != 0)
            item.second += tail;
    }
}

// Each case is applied to a fresh copy of the valid main definition by MainFileReadingRules.
const MainCase kMainCases[] = {
    {"a remark after every number reads like bare numbers",
     [](DefinitionText& d) { appendToEveryItem(d, " pixels from the left"); }, true,
     [](const MainSkinDefinition& d) {
         // "4 pixels from the left" still reads 4, so text after the number is ignored.
         EXPECT_EQ(d.edgeWidth, 4);
         EXPECT_EQ(d.progressFrames, QPoint(10, 80));
         // A colour line with the remark still gives three numbers, in the status line's own
         // order.
         EXPECT_EQ(d.statusColour, QColor(10, 30, 20));
         EXPECT_EQ(d.listBackground, QColor(11, 12, 13));
     }},
    {"blank lines between items are skipped",
     [](DefinitionText& d) {
         // This puts two empty lines before every line, the header included.
         for (auto& item : d.items())
             item.second = "\n\n" + item.second;
     },
     true, [](const MainSkinDefinition& d) { EXPECT_EQ(d.listText, QColor(7, 8, 9)); }},
    {"carriage returns before the line feeds are dropped",
     [](DefinitionText& d) {
         // With the separator added by text(), each line ends "\r\n\r\n", which leaves the line
         // itself plus one line holding only a carriage return, dropped and then skipped as blank.
         for (auto& item : d.items())
             item.second += "\r\n\r";
     },
     true, [](const MainSkinDefinition& d) { EXPECT_EQ(d.listRect->bottom(), 150); }},
    {"trailing blanks are dropped", [](DefinitionText& d) { appendToEveryItem(d, "   "); }, true,
     [](const MainSkinDefinition& d) { EXPECT_EQ(d.hoverLogo, QPoint(60, 5)); }},
    {"a third header line Version 12 passes (prefix match)",
     [](DefinitionText& d) { d.set("header.3", "Version 12"); }, true, nullptr},
    {"a third header line in lower case fails",
     [](DefinitionText& d) { d.set("header.3", "version 1"); }, false, nullptr},
    {"status colour 10,20,30 is red 10, green 30, blue 20", nullptr, true,
     [](const MainSkinDefinition& d) {
         EXPECT_EQ(d.statusColour, QColor(10, 30, 20));
         // The line-3 colour follows the same order as the status colour: 40,50,60 gives red 40,
         // green 60, blue 50.
         EXPECT_EQ(d.line3Colour, QColor(40, 60, 50));
     }},
    {"percentage colour 10,20,30 is red 10, green 20, blue 30",
     [](DefinitionText& d) { d.set("percent.text", "10,20,30"); }, true,
     [](const MainSkinDefinition& d) { EXPECT_EQ(d.percentText, QColor(10, 20, 30)); }},
    {"blanks around colour numbers are read",
     [](DefinitionText& d) { d.set("list.text", " 1, 2, 3"); }, true,
     [](const MainSkinDefinition& d) { EXPECT_EQ(d.listText, QColor(1, 2, 3)); }},
    {"a line of blanks is an item without a number: the position is ignored",
     [](DefinitionText& d) { d.set("progress.x", "    "); }, true,
     [](const MainSkinDefinition& d) {
         // Only the progress position is lost; the blank line still counts as the x line, so the
         // lines after it are not shifted.
         EXPECT_FALSE(d.progressFrames.has_value());
         EXPECT_EQ(d.processingFrames, QPoint(150, 80));  // still in step
     }},
    {"a line of blanks in a rectangle leaves the region undefined",
     [](DefinitionText& d) { d.set("r1507.bottom", " \t "); }, true,
     [](const MainSkinDefinition& d) {
         // One blank edge makes only its own rectangle undefined; the next region still reads.
         EXPECT_FALSE(rectOf(d, 1507).has_value());
         EXPECT_TRUE(rectOf(d, 1508).has_value());
     }},
    {"a line of blanks for a colour fails the file",
     [](DefinitionText& d) { d.set("status.colour", "   "); }, false, nullptr},
    {"a word instead of a number ignores the position",
     [](DefinitionText& d) { d.set("hoverClose.y", "top"); }, true,
     [](const MainSkinDefinition& d) { EXPECT_FALSE(d.hoverClose.has_value()); }},
    {"a negative position is ignored", [](DefinitionText& d) { d.set("stop.y", "-1"); }, true,
     [](const MainSkinDefinition& d) { EXPECT_FALSE(d.stopButtons.has_value()); }},
    {"a rectangle with one negative number is ignored",
     [](DefinitionText& d) { d.set("r1504.left", "-5"); }, true,
     [](const MainSkinDefinition& d) {
         // The rectangle after the bad one reads normally.
         EXPECT_FALSE(rectOf(d, 1504).has_value());
         EXPECT_EQ(rectOf(d, 1505), QRect(QPoint(110, 40), QPoint(149, 59)));
     }},
    {"a negative text rectangle is ignored", [](DefinitionText& d) { d.set("status2.top", "-71"); },
     true, [](const MainSkinDefinition& d) { EXPECT_FALSE(d.status2Rect.has_value()); }},
    {"zero is a usable position", [](DefinitionText& d) { d.set("hoverMenu.x", "0"); }, true,
     [](const MainSkinDefinition& d) { EXPECT_EQ(d.hoverMenu, QPoint(0, 5)); }},
    {"a negative font size is ignored", [](DefinitionText& d) { d.set("status.font", "-3"); }, true,
     [](const MainSkinDefinition& d) { EXPECT_FALSE(d.statusFontSize.has_value()); }},
    {"an absurd font size fails the file", [](DefinitionText& d) { d.set("line3.font", "900000"); },
     false, nullptr},
    {"a colour number above 255 fails the file",
     [](DefinitionText& d) { d.set("percent.background", "0,256,0"); }, false, nullptr},
    {"a negative colour number fails the file",
     [](DefinitionText& d) { d.set("list.background", "-1,0,0"); }, false, nullptr},
    {"a colour line with two numbers fails the file",
     [](DefinitionText& d) { d.set("list.text", "1,2"); }, false, nullptr},
    {"a colour of 0 and 255 is accepted", [](DefinitionText& d) { d.set("list.text", "0,255,0"); },
     true, [](const MainSkinDefinition& d) { EXPECT_EQ(d.listText, QColor(0, 255, 0)); }},
    {"a position beyond any window fails the file",
     [](DefinitionText& d) { d.set("all.x", "99999999999999999999"); }, false, nullptr},
    {"a region edge beyond any window fails the file",
     [](DefinitionText& d) { d.set("r1509.right", "2147483647"); }, false, nullptr},
    {"an edge width beyond any window fails the file",
     [](DefinitionText& d) { d.set("edge", "100000"); }, false, nullptr},
    {"a large but possible position is kept", [](DefinitionText& d) { d.set("all.x", "16384"); },
     true, [](const MainSkinDefinition& d) { EXPECT_EQ(d.allButtons->x(), 16384); }},
    {"a file cut before the list colours fails", [](DefinitionText& d) { d.cutFrom("list.text"); },
     false, nullptr},
    {"a file of the header only fails", [](DefinitionText& d) { d.cutFrom("edge"); }, false,
     nullptr},
    {"a line longer than 511 characters keeps its start and drops the rest",
     [](DefinitionText& d) { d.set("edge", "6" + std::string(600, ' ') + "7"); }, true,
     [](const MainSkinDefinition& d) {
         // The 600 blanks push "7" past the 511-character limit, so the line reads 6, and the
         // cut-off part does not become a line of its own, since the next position still reads
         // 10,80.
         EXPECT_EQ(d.edgeWidth, 6);
         EXPECT_EQ(d.progressFrames, QPoint(10, 80));
     }},
    {"an outline with its points", [](DefinitionText& d) { d.addOutline(4); }, true,
     [](const MainSkinDefinition& d) {
         // Point i is written as (i % 50, i / 50), so point 3 is (3, 0).
         ASSERT_EQ(d.outline.size(), 4);
         EXPECT_EQ(d.outline[3], QPoint(3, 0));
     }},
    {"an outline of 6000 points keeps the first 5000",
     [](DefinitionText& d) { d.addOutline(6000); }, true,
     [](const MainSkinDefinition& d) {
         ASSERT_EQ(d.outline.size(), 5000);
         // Point 4999 is (49, 99), the last one kept under the 5000 cap.
         EXPECT_EQ(d.outline[4999], QPoint(4999 % 50, 4999 / 50));
     }},
    {"an outline of 100,000 points keeps the first 5000",
     [](DefinitionText& d) { d.addOutline(100000); }, true,
     [](const MainSkinDefinition& d) { EXPECT_EQ(d.outline.size(), 5000); }},
    {"a negative point count means no outline",
     [](DefinitionText& d) {
         // The three point lines still follow the count line.
         d.addOutline(3);
         // A count of -3 means no outline, and the file still loads.
         d.set("outline.count", "-3");
     },
     true, [](const MainSkinDefinition& d) { EXPECT_TRUE(d.outline.isEmpty()); }},
    {"a point count without its points fails the file",
     [](DefinitionText& d) {
         // The count of 3 stays, but outline.2 and everything after it are cut, so only two points
         // remain.
         d.addOutline(3);
         d.cutFrom("outline.2");
     },
     false, nullptr},
    {"a point line with one number fails the file",
     [](DefinitionText& d) {
         // A point line needs both numbers.
         d.addOutline(3);
         d.set("outline.1", "12");
     },
     false, nullptr},
    {"a point far outside any window fails the file",
     [](DefinitionText& d) {
         d.addOutline(3);
         d.set("outline.1", "10,2000000000");
     },
     false, nullptr},
};

// Each case starts from a fresh copy, so edits never carry over to the next case.
TEST(SkinDefinition, MainFileReadingRules) {
    for (const MainCase& c : kMainCases) {
        SCOPED_TRACE(c.what);
        DefinitionText d = skintest::mainDefinition();
        if (c.change)
            c.change(d);
        MainSkinDefinition out;
        // EXPECT rather than ASSERT, so one wrong case does not stop the others; the check runs
        // only on files that load.
        EXPECT_EQ(readMain(d.text(), out), c.loads);
        if (c.loads && c.check)
            c.check(out);
    }
}

// Both layouts share the header, the edge, the stop button, the slider, the close and play hovers,
// regions 3300 to 3302, title rectangle t3401, the font and the selected colour.
TEST(SkinDefinition, PlaybackFileDoubleAndSingle) {
    for (bool doubleSet : {true, false}) {
        SCOPED_TRACE(doubleSet ? "double" : "single");
        SkinDefinitionLines lines(skintest::playbackDefinition(doubleSet).text());
        PlaybackSkinDefinition d;
        // The flag tells the reader which layout to expect, since the files themselves differ only
        // in which lines are present.
        ASSERT_TRUE(readPlaybackSkinDefinition(lines, doubleSet, d));
        EXPECT_EQ(d.edgeWidth, 3);
        EXPECT_EQ(d.stop, QPoint(100, 60));
        EXPECT_EQ(d.sliderTrack, QRect(QPoint(20, 80), QPoint(119, 89)));
        // The play/stop hover comes from the "hoverPlay" lines.
        EXPECT_EQ(d.hoverPlayStop, QPoint(100, 60));
        // The enhanced title rectangle is read from the t3401 lines.
        EXPECT_EQ(d.enhancedTitleRect, QRect(QPoint(62, 20), QPoint(140, 30)));
        EXPECT_EQ(d.fontSize, 10);
        // The playback colour lines are red, green, blue in order.
        EXPECT_EQ(d.selectedColour, QColor(10, 20, 30));
        if (doubleSet) {
            EXPECT_EQ(d.enhancedIcon, QPoint(5, 20));
            EXPECT_EQ(d.hoverOriginalName, QPoint(20, 40));
            // The double set has six regions, r3300 to r3305, in file order.
            ASSERT_EQ(d.regions.size(), 6u);
            EXPECT_EQ(d.regions[5].first, 3305);
            EXPECT_EQ(d.enhancedLabelRect, QRect(QPoint(20, 20), QPoint(60, 30)));
            EXPECT_EQ(d.originalTitleRect, QRect(QPoint(62, 40), QPoint(140, 50)));
            EXPECT_EQ(d.otherColour, QColor(40, 50, 60));
        } else {
            // The single set has only r3300 to r3302.
            EXPECT_EQ(d.regions.size(), 3u);
        }
    }
}

TEST(SkinDefinition, PlaybackSetsAreNotInterchangeable) {
    // A single file read as a double one runs out of lines.
    SkinDefinitionLines lines(skintest::playbackDefinition(false).text());
    PlaybackSkinDefinition d;
    // Reading fails instead of taking the single file's later lines for the double-only items.
    EXPECT_FALSE(readPlaybackSkinDefinition(lines, true, d));
}

TEST(SkinDefinition, InitFile) {
    DefinitionText text = skintest::initDefinition();
    // The outline lines are appended after the drag rectangle.
    text.addOutline(5);
    SkinDefinitionLines lines(text.text());
    InitSkinDefinition d;
    ASSERT_TRUE(readInitSkinDefinition(lines, d));
    EXPECT_EQ(d.edgeWidth, 2);
    // The drag rectangle is written as 0,0,99,49.
    EXPECT_EQ(d.dragRect, QRect(QPoint(0, 0), QPoint(99, 49)));
    EXPECT_EQ(d.outline.size(), 5);

    // The same text again, with only the edge made negative.
    text.set("edge", "-2");
    SkinDefinitionLines negative(text.text());
    ASSERT_TRUE(readInitSkinDefinition(negative, d));
    // The file still loads, and an edge of -2 is stored as -1.
    EXPECT_EQ(d.edgeWidth, -1);
}

}  // namespace
