// Loading skin folders: what a loaded skin holds, and bad folders, which
// fail with their message (or silently) and leave the current skin alone.

#include "ui/skin/skin_loader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/status.h"
#include "skin_fixture.h"

namespace {

using skintest::DefinitionText;

// Each test gets its own temporary directory; skins() is its "Skins" folder, and mainFile builds a
// path inside the folder that skinMainFolder gives for the skin named "case".
class SkinLoaderTest : public ::testing::Test {
  public:
    // If the temporary directory could not be made, every path the tests build would point
    // nowhere, so the test stops here.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString skins() const { return dir_.filePath("Skins"); }
    QString mainFile(const QString& file) const {
        return skinMainFolder(skins(), "case") + "/" + file;
    }

    QTemporaryDir dir_;
};

TEST_F(SkinLoaderTest, MainSkinHoldsEveryElementRegionAndValue) {
    ASSERT_TRUE(skintest::writeMainSkin(skins(), "case"));
    std::unique_ptr<SkinObject> skin;
    // The message starts as "stale" so that the isEmpty check proves a successful load clears it
    // rather than leaving it untouched.
    QString message = "stale";
    ASSERT_EQ(skinLoadMain(skins(), "case", skin, message), OKAY);
    EXPECT_TRUE(message.isEmpty());
    ASSERT_TRUE(skin);

    EXPECT_EQ(skin->size(), QSize(200, 100));
    EXPECT_EQ(skin->elements().size(), 57u);  // 52 bitmaps and 5 texts
    EXPECT_EQ(skin->elements()[0].id, MAIN_BACKGROUND);
    EXPECT_EQ(skin->elements()[8].id, 1201);
    EXPECT_EQ(skin->elements().back().id, MAIN_HOVER_LOGO);
    // Only the background and the text elements with ids from MAIN_TEXT_PERCENTAGE to
    // MAIN_TEXT_LINE3 start visible. Every other element, hover pictures included, is loaded
    // hidden until something shows it.
    for (const SkinElement& e : skin->elements()) {
        const bool shown =
            e.id == MAIN_BACKGROUND || (e.id >= MAIN_TEXT_PERCENTAGE && e.id <= MAIN_TEXT_LINE3);
        EXPECT_EQ(e.visible, shown) << e.id;
    }
    // Positions come from the definition written by the fixture, for example element 1220 at 10,80
    // and element 1316 at 150,80.
    EXPECT_EQ(skin->element(1220)->position, QPoint(10, 80));
    EXPECT_EQ(skin->element(1316)->position, QPoint(150, 80));
    EXPECT_EQ(skin->element(MAIN_ALL_GREYED)->position, QPoint(10, 40));
    EXPECT_EQ(skin->element(MAIN_SELECTED_HOVER)->position, QPoint(60, 40));
    EXPECT_EQ(skin->element(MAIN_STOP_HOVER)->position, QPoint(160, 40));
    EXPECT_EQ(skin->element(MAIN_HOVER_LOGO)->position, QPoint(60, 5));

    // Text rectangles clip as window rectangles; status colours exchanged.
    const SkinElement* status = skin->element(MAIN_TEXT_STATUS1);
    EXPECT_EQ(status->textRect, QRect(10, 62, 180, 8));
    EXPECT_EQ(status->fontSize, 9);
    EXPECT_EQ(status->colour, QColor(10, 30, 20));
    EXPECT_EQ(skin->element(MAIN_TEXT_LINE3)->colour, QColor(40, 60, 50));
    // This rectangle runs from y 100 to 149, below the 100-pixel-high window, and 199 wide, yet
    // the load still succeeds.
    EXPECT_EQ(skin->element(MAIN_TEXT_DETAILS_LIST)->textRect, QRect(0, 100, 199, 50));

    // valueColour reports through its return value and writes the colour into the out-parameter,
    // which is reused for all four values.
    QColor colour;
    ASSERT_EQ(skin->valueColour(MAIN_VALUE_PERCENT_TEXT, colour), OKAY);
    EXPECT_EQ(colour, QColor(1, 2, 3));
    ASSERT_EQ(skin->valueColour(MAIN_VALUE_PERCENT_BACKGROUND, colour), OKAY);
    EXPECT_EQ(colour, QColor(4, 5, 6));
    ASSERT_EQ(skin->valueColour(MAIN_VALUE_LIST_TEXT, colour), OKAY);
    EXPECT_EQ(colour, QColor(7, 8, 9));
    ASSERT_EQ(skin->valueColour(MAIN_VALUE_LIST_BACKGROUND, colour), OKAY);
    EXPECT_EQ(colour, QColor(11, 12, 13));

    // Regions in their registration order: the buttons before the drag area
    // and the edge strips.
    std::vector<int> order;
    for (const SkinRegion& r : skin->regions())
        order.push_back(r.id);
    // 1507 comes after 1508 and 1509 here, so the list follows registration order, not numeric
    // order.
    EXPECT_EQ(order, (std::vector<int>{1502, 1503, 1504, 1505, 1506, 1508, 1509, 1507, 1510, 1550,
                                       1551, 1552, 1553}));
    // hitTest answers with the first registered region that contains the point. The buttons are
    // registered first, so a point over a button and the drag area gives the button.
    EXPECT_EQ(skin->hitTest({20, 45}), MAIN_REGION_ALL);
    EXPECT_EQ(skin->hitTest({170, 10}), MAIN_REGION_MINIMIZE);  // over the drag area too
    EXPECT_EQ(skin->hitTest({6, 6}), MAIN_REGION_MENU);         // over drag area and edges
    EXPECT_EQ(skin->hitTest({100, 2}), MAIN_REGION_DRAG);
    EXPECT_EQ(skin->hitTest({100, 98}), MAIN_REGION_EDGE_BOTTOM);
    EXPECT_EQ(skin->hitTest({198, 50}), MAIN_REGION_EDGE_RIGHT);
    // This definition has no outline, so the window shape is the whole 200 x 100 rectangle.
    EXPECT_EQ(skin->windowShape(), QRegion(0, 0, 200, 100));
}

// The three points make a triangle over the upper-left half of the window, bounded by the line
// from 200,0 to 0,100. The point 10,10 lies inside it; 190,90 lies beyond that line, so it is cut
// away.
TEST_F(SkinLoaderTest, MainSkinWithAnOutlineShapesTheWindow) {
    DefinitionText d = skintest::mainDefinition();
    d.add("outline.count", "3");
    d.add("p0", "0,0");
    d.add("p1", "200,0");
    d.add("p2", "0,100");
    ASSERT_TRUE(skintest::writeMainSkin(skins(), "case", d));
    std::unique_ptr<SkinObject> skin;
    QString message;
    ASSERT_EQ(skinLoadMain(skins(), "case", skin, message), OKAY);
    EXPECT_TRUE(skin->windowShape().contains(QPoint(10, 10)));
    EXPECT_FALSE(skin->windowShape().contains(QPoint(190, 90)));
}

// The current skin: a load that fails must leave it as it is.
struct FailedLoad {
    // Label shown through SCOPED_TRACE, so a failure names its case.
    const char* what;
    // Receives the fixture and its temporary directory and changes the skin that was just written.
    std::function<void(SkinLoaderTest&, QTemporaryDir&)> damage;
    const char* message;  // "" for a silent failure
};

TEST_F(SkinLoaderTest, BadMainFoldersFailWithTheirMessageAndKeepTheCurrentSkin) {
    // A failed ASSERT inside this lambda returns only from the lambda; gtest still records the
    // failure against the test.
    const auto rewrite = [](const QString& path, const std::string& text) {
        ASSERT_TRUE(skintest::writeFile(path, text));
    };
    const FailedLoad cases[] = {
        {"no such skin",
         [](SkinLoaderTest& t, QTemporaryDir&) {
             // The whole main folder is removed. The loader fails with an empty message.
             QDir(skinMainFolder(t.skins(), "case")).removeRecursively();
         },
         ""},
        {"another version",
         [&](SkinLoaderTest& t, QTemporaryDir&) {
             DefinitionText d = skintest::mainDefinition();
             // A skin whose header names another version is refused silently, with no message.
             d.set("header.3", "Version 2");
             rewrite(t.mainFile("skin_definition.txt"), d.text());
         },
         ""},
        {"a missing progress frame",
         [](SkinLoaderTest& t, QTemporaryDir&) { QFile::remove(t.mainFile("progress_17.bmp")); },
         "Unable to read main skin bitmaps."},
        {"a bitmap that is not a picture",
         [&](SkinLoaderTest& t, QTemporaryDir&) {
             rewrite(t.mainFile("hover_logo.bmp"), "BM this is text, not a bitmap");
         },
         "Unable to read main skin bitmaps."},
        {"an absurdly large bitmap",
         [](SkinLoaderTest& t, QTemporaryDir&) {
             // A 5000 x 2 master bitmap counts as a bitmap read failure, not a definition failure.
             ASSERT_TRUE(skintest::writeBitmap(t.mainFile("master.bmp"), QSize(5000, 2), Qt::gray));
         },
         "Unable to read main skin bitmaps."},
        {"a damaged definition",
         [&](SkinLoaderTest& t, QTemporaryDir&) {
             DefinitionText d = skintest::mainDefinition();
             // A word where numbers are expected makes the definition unreadable.
             d.set("status.colour", "red");
             rewrite(t.mainFile("skin_definition.txt"), d.text());
         },
         "Unable to read main skin definition file."},
        {"a definition cut short",
         [&](SkinLoaderTest& t, QTemporaryDir&) {
             DefinitionText d = skintest::mainDefinition();
             // The definition is cut short at the r1509.left key, so later regions are missing.
             d.cutFrom("r1509.left");
             rewrite(t.mainFile("skin_definition.txt"), d.text());
         },
         "Unable to read main skin definition file."},
        {"an absurd font size",
         [&](SkinLoaderTest& t, QTemporaryDir&) {
             DefinitionText d = skintest::mainDefinition();
             // A font size of two billion is refused as a bad definition.
             d.set("status.font", "2000000000");
             rewrite(t.mainFile("skin_definition.txt"), d.text());
         },
         "Unable to read main skin definition file."},
        {"a button region far beyond any window",
         [&](SkinLoaderTest& t, QTemporaryDir&) {
             DefinitionText d = skintest::mainDefinition();
             // A right edge of 99999999 is refused even though the rest of the region is valid.
             d.set("r1504.right", "99999999");
             rewrite(t.mainFile("skin_definition.txt"), d.text());
         },
         "Unable to read main skin definition file."},
        {"100,000 outline points announced, 10 given",
         [&](SkinLoaderTest& t, QTemporaryDir&) {
             DefinitionText d = skintest::mainDefinition();
             // Ten points are written but the count asks for 100000. The load fails rather than
             // using the points that are there.
             d.addOutline(10);
             d.set("outline.count", "100000");
             rewrite(t.mainFile("skin_definition.txt"), d.text());
         },
         "Unable to read main skin definition file."},
    };
    // Each case first writes a complete skin again, so damage done by an earlier case never
    // carries into the next one.
    for (const FailedLoad& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(skintest::writeMainSkin(skins(), "case"));
        c.damage(*this, dir_);
        // current already holds an object. Comparing its pointer after the failed load shows the
        // loader neither replaced nor reset it.
        auto current = std::make_unique<SkinObject>();
        const SkinObject* before = current.get();
        QString message;
        EXPECT_EQ(skinLoadMain(skins(), "case", current, message), NOT_OKAY);
        // A silent case expects "", so the message must be left empty.
        EXPECT_EQ(message.toStdString(), c.message);
        EXPECT_EQ(current.get(), before);
    }
}

// Compare with the failing case above: here the count matches the points given, and the load
// succeeds with the outline capped at 5000 points.
TEST_F(SkinLoaderTest, HundredThousandOutlinePointsLoadTheFirst5000) {
    DefinitionText d = skintest::mainDefinition();
    d.addOutline(100000);
    ASSERT_TRUE(skintest::writeMainSkin(skins(), "case", d));
    std::unique_ptr<SkinObject> skin;
    QString message;
    ASSERT_EQ(skinLoadMain(skins(), "case", skin, message), OKAY);
    EXPECT_EQ(skin->outline().size(), 5000);
}

TEST_F(SkinLoaderTest, PlaybackSkinsDoubleAndSingle) {
    // Each mode is written and loaded in turn from its own folder, and both share the checks
    // below.
    for (PlaybackSkinMode mode : {PlaybackSkinMode::Double, PlaybackSkinMode::Single}) {
        const bool doubleSet = mode == PlaybackSkinMode::Double;
        SCOPED_TRACE(doubleSet ? "double" : "single");
        ASSERT_TRUE(skintest::writePlaybackSkin(skins(), "case", doubleSet,
                                                skintest::playbackDefinition(doubleSet)));
        std::unique_ptr<SkinObject> skin;
        QString message;
        ASSERT_EQ(skinLoadPlayback(skins(), "case", mode, skin, message), OKAY);
        EXPECT_EQ(skin->size(), QSize(150, 100));
        std::vector<int> order;
        for (const SkinElement& e : skin->elements())
            order.push_back(e.id);
        // The single set holds only six of the double set's elements, in the same relative order.
        const std::vector<int> doubleOrder = {3000, 3100, 3101, 3102, 3200, 3201, 3202,
                                              3203, 3204, 3205, 3400, 3500, 3501, 3401};
        const std::vector<int> singleOrder = {3000, 3102, 3200, 3202, 3203, 3401};
        EXPECT_EQ(order, doubleSet ? doubleOrder : singleOrder);
        ASSERT_NE(skin->slider(), nullptr);
        // Built from inclusive corner points, the track is 100 x 10: x runs from 20 to 119 and y
        // from 80 to 89.
        EXPECT_EQ(skin->slider()->track, QRect(QPoint(20, 80), QPoint(119, 89)));
        EXPECT_EQ(skin->slider()->thumb.size(), QSize(10, 10));
        EXPECT_EQ(skin->element(PLAYBACK_HOVER_STOP)->position, QPoint(100, 60));
        EXPECT_EQ(skin->element(PLAYBACK_TEXT_ENHANCED_TITLE)->fontSize, 10);
        EXPECT_EQ(skin->element(PLAYBACK_TEXT_ENHANCED_TITLE)->colour, QColor(10, 20, 30));
        EXPECT_EQ(skin->hitTest({132, 4}), PLAYBACK_REGION_CLOSE);  // before the drag area
        EXPECT_EQ(skin->hitTest({1, 50}), PLAYBACK_REGION_EDGE_LEFT);
        // element() and region() return nullptr for ids the loaded set does not have, so these
        // elements exist only in the double set.
        EXPECT_EQ(skin->element(PLAYBACK_SELECTED_ICON_ORIGINAL) != nullptr, doubleSet);
        EXPECT_EQ(skin->region(PLAYBACK_REGION_COMPARE) != nullptr, doubleSet);
        if (doubleSet) {
            // In the double set the original title's colour is the same as the
            // PLAYBACK_VALUE_OTHER_COLOUR value, 40,50,60.
            EXPECT_EQ(skin->element(PLAYBACK_TEXT_ORIGINAL_TITLE)->colour, QColor(40, 50, 60));
            QColor other;
            ASSERT_EQ(skin->valueColour(PLAYBACK_VALUE_OTHER_COLOUR, other), OKAY);
            EXPECT_EQ(other, QColor(40, 50, 60));
        }
    }
}

TEST_F(SkinLoaderTest, PlaybackFailuresNameTheDefinitionFile) {
    ASSERT_TRUE(
        skintest::writePlaybackSkin(skins(), "case", true, skintest::playbackDefinition(true)));
    const QString folder = skinPlaybackFolder(skins(), "case", PlaybackSkinMode::Double);
    std::unique_ptr<SkinObject> skin;
    QString message;

    // With a bitmap missing, the message is the bare bitmap text, with no path after it.
    QFile::remove(folder + "/volume.bmp");
    EXPECT_EQ(skinLoadPlayback(skins(), "case", PlaybackSkinMode::Double, skin, message), NOT_OKAY);
    EXPECT_EQ(message, "Unable to read playback skin bitmaps.");

    ASSERT_TRUE(skintest::writeBitmap(folder + "/volume.bmp", QSize(10, 10), Qt::white));
    DefinitionText d = skintest::playbackDefinition(true);
    // The component 300 is out of colour range. Definition failures append ":\n   " and the file's
    // path to the message.
    d.set("colour.other", "1,2,300");
    ASSERT_TRUE(skintest::writeFile(folder + "/skin_definition.txt", d.text()));
    EXPECT_EQ(skinLoadPlayback(skins(), "case", PlaybackSkinMode::Double, skin, message), NOT_OKAY);
    EXPECT_EQ(message, "Unable to read playback skin definition file.:\n   " + folder +
                           "/skin_definition.txt");
    // After both failures the out-pointer is still empty, because no failed load fills it.
    EXPECT_FALSE(skin);

    // The single set is a folder of its own and is not there.
    EXPECT_EQ(skinLoadPlayback(skins(), "case", PlaybackSkinMode::Single, skin, message), NOT_OKAY);
    // A skin folder that does not exist fails silently, as in the main skin's first case.
    EXPECT_TRUE(message.isEmpty());
}

TEST_F(SkinLoaderTest, InitSkinAndItsFailures) {
    const QString init = dir_.filePath("Init");
    ASSERT_TRUE(skintest::writeInitSkin(init, skintest::initDefinition()));
    std::unique_ptr<SkinObject> skin;
    QString message;
    ASSERT_EQ(skinLoadInit(init, skin, message), OKAY);
    EXPECT_EQ(skin->size(), QSize(100, 50));
    EXPECT_TRUE(skin->element(INIT_BACKGROUND)->visible);
    EXPECT_EQ(skin->hitTest({50, 25}), INIT_REGION_DRAG);
    // 0,0 is also on the edge strips, but the drag area is registered first, so it wins.
    EXPECT_EQ(skin->hitTest({0, 0}), INIT_REGION_DRAG);  // registered before the edges

    DefinitionText d = skintest::initDefinition();
    // With the definition ending before drag.bottom, the load fails and the message names the
    // definition file.
    d.cutFrom("drag.bottom");
    ASSERT_TRUE(skintest::writeFile(init + "/skin_definition.txt", d.text()));
    EXPECT_EQ(skinLoadInit(init, skin, message), NOT_OKAY);
    EXPECT_EQ(message, "Unable to read initializing skin definition file.:\n   " + init +
                           "/skin_definition.txt");

    ASSERT_TRUE(
        skintest::writeFile(init + "/skin_definition.txt", skintest::initDefinition().text()));
    // The definition is restored first, so the removed bitmap is the only cause of this failure.
    QFile::remove(init + "/init_main.bmp");
    EXPECT_EQ(skinLoadInit(init, skin, message), NOT_OKAY);
    EXPECT_EQ(message, "Unable to read initializing skin bitmaps.");
}

}  // namespace
