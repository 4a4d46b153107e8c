// The skin object: ids, hit testing and hover in registration order, the
// composed frame and single-element redraws, texts, the slider and the
// window's shape.

#include "ui/skin/skin_object.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <vector>

#include "platform/status.h"

namespace {

// Gives an RGB32 image filled with one colour, so the tests can check single pixels against a
// known colour.
QImage solid(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A 100 x 60 blue background with a red 20 x 10 element at 10,10 above it.
struct SmallSkin {
    SkinObject skin;
    // Collects every area passed to the redraw handler, in the order the calls happen.
    std::vector<QRect> redrawn;

    // Element 2 is given a bitmap and a position but is never made visible, so it starts hidden.
    // Text element 3 has a rectangle but no text yet.
    SmallSkin() {
        skin.addElement(1, SKIN_BITMAP);
        skin.setElementBitmap(1, solid({100, 60}, Qt::blue));
        skin.setElementPosition(1, {0, 0});
        skin.setElementVisible(1, true);
        skin.addElement(2, SKIN_BITMAP);
        skin.setElementBitmap(2, solid({20, 10}, Qt::red));
        skin.setElementPosition(2, {10, 10});
        skin.addElement(3, SKIN_TEXT);
        skin.setElementTextRect(3, QRect(0, 40, 100, 20));
        skin.setElementFontSize(3, 14);
        skin.setElementColour(3, Qt::white);
        skin.setElementVisible(3, true);
        // The handler captures this, so a SmallSkin must stay where it was built; a copy would
        // still write into the original's list.
        skin.setRedrawHandler([this](const QRect& area) { redrawn.push_back(area); });
    }
};

// Elements, regions and values share one id space, so after element 10 exists, region 10 and value
// 10 are refused.
TEST(SkinObject, IdsAreUniqueAndUnknownIdsFail) {
    SkinObject skin;
    EXPECT_EQ(skin.addElement(10, SKIN_BITMAP), OKAY);
    EXPECT_EQ(skin.addRegion(10), NOT_OKAY);
    EXPECT_EQ(skin.addValue(10), NOT_OKAY);
    EXPECT_EQ(skin.addElement(11, 3), NOT_OKAY);  // no such kind
    EXPECT_EQ(skin.addRegion(20), OKAY);
    EXPECT_EQ(skin.addValue(30), OKAY);
    EXPECT_EQ(skin.addSlider(40), OKAY);
    EXPECT_EQ(skin.addSlider(41), NOT_OKAY);  // one slider at most

    int v = 0;
    // Unknown ids fail, and so does setting text on a bitmap element. hover needs both its element
    // id and its region id to be known.
    EXPECT_EQ(skin.setElementVisible(99, true), NOT_OKAY);
    EXPECT_EQ(skin.setElementText(10, "bitmaps hold no text"), NOT_OKAY);
    EXPECT_EQ(skin.setRegionRect(99, QRect(0, 0, 1, 1)), NOT_OKAY);
    EXPECT_EQ(skin.value(99, v), NOT_OKAY);
    EXPECT_EQ(skin.hover({0, 0}, 99, 20), NOT_OKAY);
    EXPECT_EQ(skin.hover({0, 0}, 10, 99), NOT_OKAY);
    // Values hold ints; 204 is read back through the out-parameter.
    EXPECT_EQ(skin.setValue(30, 204), OKAY);
    EXPECT_EQ(skin.value(30, v), OKAY);
    EXPECT_EQ(v, 204);
}

TEST(SkinObject, HitTestTakesTheFirstRegisteredRegionWithInclusiveBounds) {
    SkinObject skin;
    // Registration order is 1504, 1507, 1550, 1509, and 1509 never gets a rectangle.
    for (int id : {1504, 1507, 1550, 1509})
        skin.addRegion(id);
    // QRect built from two points includes both corners: x from 10 to 29 and y from 10 to 19, so
    // the button is 20 x 10.
    skin.setRegionRect(1504, QRect(QPoint(10, 10), QPoint(29, 19)));  // button
    skin.setRegionRect(1507, QRect(QPoint(0, 0), QPoint(99, 29)));    // drag area
    // This strip runs to x = 100, one column past the drag area's last column, 99.
    skin.setRegionRect(1550, QRect(QPoint(0, 0), QPoint(100, 4)));    // top edge

    struct Case {
        QPoint point;
        int region;
    };
    const Case cases[] = {
        {{10, 10}, 1504},  // top-left corner of the button, over the drag area
        {{29, 19}, 1504},  // bottom-right corner is inside too
        {{30, 19}, 1507},  // one right of the button
        {{2, 2}, 1507},    // drag area registered before the edge strip
        {{100, 2}, 1550},  // only the edge strip reaches x = 100
        {{50, 50}, -1},    // nothing
        {{-1, 0}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1,%2").arg(c.point.x()).arg(c.point.y()).toStdString());
        EXPECT_EQ(skin.hitTest(c.point), c.region);
    }
    // An undefined region is never hit, even when registered first.
    SkinObject undefinedFirst;
    // Region 1 is registered first but never given a rectangle, so hitTest passes over it.
    undefinedFirst.addRegion(1);
    undefinedFirst.addRegion(2);
    undefinedFirst.setRegionRect(2, QRect(0, 0, 10, 10));
    EXPECT_EQ(undefinedFirst.hitTest({5, 5}), 2);
}

TEST(SkinObject, FrameIsComposedInRegistrationOrder) {
    SmallSkin s;
    s.skin.setElementVisible(2, true);
    // The frame takes the background's size, 100 x 60. The red element covers x 10 to 29, so 30,10
    // is already blue.
    const QImage& frame = s.skin.frame();
    ASSERT_EQ(frame.size(), QSize(100, 60));
    EXPECT_EQ(frame.pixelColor(15, 15), QColor(Qt::red));
    EXPECT_EQ(frame.pixelColor(5, 5), QColor(Qt::blue));
    EXPECT_EQ(frame.pixelColor(30, 10), QColor(Qt::blue));  // just right of the element

    // Registered after the background, so a background registered later would
    // cover it: paint order is registration order, not id order.
    SkinObject reversed;
    // Id 5 is registered before id 1, so green id 1 is painted last and covers it, even though its
    // id is smaller.
    reversed.addElement(5, SKIN_BITMAP);
    reversed.setElementBitmap(5, solid({10, 10}, Qt::red));
    reversed.setElementPosition(5, {0, 0});
    reversed.setElementVisible(5, true);
    reversed.addElement(1, SKIN_BITMAP);
    reversed.setElementBitmap(1, solid({10, 10}, Qt::green));
    reversed.setElementPosition(1, {0, 0});
    reversed.setElementVisible(1, true);
    EXPECT_EQ(reversed.frame().pixelColor(5, 5), QColor(Qt::green));
}

// Element 4 has a bitmap and is visible but was never given a position, so 50,5 stays blue.
TEST(SkinObject, UnpositionedElementsAreNeverDrawn) {
    SmallSkin s;
    s.skin.addElement(4, SKIN_BITMAP);
    s.skin.setElementBitmap(4, solid({100, 60}, Qt::green));
    s.skin.setElementVisible(4, true);
    EXPECT_EQ(s.skin.frame().pixelColor(50, 5), QColor(Qt::blue));
}

// The frame is composed once and the list is cleared, so only the redraws caused by the changes
// below are counted.
TEST(SkinObject, ShowingAndHidingRedrawsOnlyTheElementsArea) {
    SmallSkin s;
    s.skin.frame();
    s.redrawn.clear();
    s.skin.setElementVisible(2, true);
    ASSERT_EQ(s.redrawn.size(), 1u);
    // The redraw area is the element's own rectangle: its position 10,10 and its bitmap's 20 x 10
    // size.
    EXPECT_EQ(s.redrawn[0], QRect(10, 10, 20, 10));
    EXPECT_EQ(s.skin.frame().pixelColor(15, 15), QColor(Qt::red));

    s.skin.setElementVisible(2, true);  // no change, no redraw
    EXPECT_EQ(s.redrawn.size(), 1u);

    s.skin.setElementVisible(2, false);  // what lay beneath shows again
    EXPECT_EQ(s.redrawn.size(), 2u);
    EXPECT_EQ(s.skin.frame().pixelColor(15, 15), QColor(Qt::blue));
}

TEST(SkinObject, TextIsRedrawnOnlyWhenItChangesAndNeverOverTheOldText) {
    SmallSkin s;
    s.skin.setElementText(3, "WWWWWWWW");
    // Copies the text rectangle's rows 40 to 59 while the wide text is drawn, to compare them
    // later.
    const QImage wide = s.skin.frame().copy(0, 40, 100, 20);
    s.redrawn.clear();

    s.skin.setElementText(3, "WWWWWWWW");
    EXPECT_TRUE(s.redrawn.empty());

    s.skin.setElementText(3, "i");
    ASSERT_EQ(s.redrawn.size(), 1u);
    // The whole text rectangle is redrawn, not just the new glyphs, so the wide text's right part
    // is cleared to the background.
    EXPECT_EQ(s.redrawn[0], QRect(0, 40, 100, 20));
    const QImage narrow = s.skin.frame().copy(0, 40, 100, 20);
    // Far right of the old text is background again.
    EXPECT_NE(wide.pixelColor(60, 8), narrow.pixelColor(60, 8));
    EXPECT_EQ(narrow.pixelColor(60, 8), QColor(Qt::blue));
}

// Forty full blocks at size 40 overflow a 40 x 30 rectangle. Any pixel that is not black must lie
// inside that rectangle, and at least one must have the element's exact colour.
TEST(SkinObject, TextIsClippedToItsRectangleAndDrawnInItsColour) {
    SkinObject skin;
    skin.addElement(1, SKIN_BITMAP);
    skin.setElementBitmap(1, solid({200, 60}, Qt::black));
    skin.setElementPosition(1, {0, 0});
    skin.setElementVisible(1, true);
    skin.addElement(2, SKIN_TEXT);
    skin.setElementTextRect(2, QRect(10, 10, 40, 30));
    skin.setElementFontSize(2, 40);
    skin.setElementColour(2, QColor(10, 200, 30));
    skin.setElementVisible(2, true);
    skin.setElementText(2, QString(40, QChar(0x2588)));  // full blocks
    const QImage& frame = skin.frame();
    bool inked = false;
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 200; ++x) {
            const QColor c = frame.pixelColor(x, y);
            if (c == QColor(Qt::black))
                continue;
            ASSERT_TRUE(QRect(10, 10, 40, 30).contains(x, y)) << x << "," << y;
            inked = inked || c == QColor(10, 200, 30);
        }
    }
    EXPECT_TRUE(inked);
}

TEST(SkinObject, FrameAtTwicePixelDensity) {
    SmallSkin s;
    s.skin.setElementText(3, "Press ENHANCE");
    // copy() keeps the 1x pixels, because frame returns a reference and the next call may compose
    // the frame again at another density.
    const QImage single = s.skin.frame(1.0).copy();
    const QImage& twice = s.skin.frame(2.0);
    ASSERT_EQ(twice.size(), QSize(200, 120));
    EXPECT_EQ(twice.devicePixelRatio(), 2.0);
    // The text lands at its logical place, covering about four times the
    // pixels.
    int inkSingle = 0, inkTwice = 0;
    // The text rectangle covers rows 40 to 59 at 1x and rows 80 to 119 at 2x.
    for (int y = 40; y < 60; ++y) {
        for (int x = 0; x < 100; ++x)
            inkSingle += single.pixelColor(x, y) != QColor(Qt::blue);
    }
    for (int y = 80; y < 120; ++y) {
        for (int x = 0; x < 200; ++x)
            inkTwice += twice.pixelColor(x, y) != QColor(Qt::blue);
    }
    EXPECT_GT(inkSingle, 0);
    EXPECT_GT(inkTwice, 2 * inkSingle);

    // Redraws land in the frame at its density.
    s.skin.setElementVisible(2, true);
    // Element 2 at logical 10,10 with size 20 x 10 covers device pixels 20 to 59 and 20 to 39 at
    // 2x, so 25,25 turns red.
    EXPECT_EQ(s.skin.frame(2.0).pixelColor(25, 25), QColor(Qt::red));
}

// A bitmap with a sharp picture is drawn from it on a fine screen and from
// the normal one at 1x; a sharp picture of the wrong size is refused.
TEST(SkinObject, SharpPicturesOnAFineScreen) {
    SmallSkin s;
    QImage sharp = solid({40, 20}, Qt::red);
    // At 2x this pixel is the top-left device pixel of the element, at 20,20.
    QPainter(&sharp).fillRect(0, 0, 1, 1, Qt::green);  // one device pixel
    // A sharp picture must be exactly twice the normal bitmap's 20 x 10. 41 x 20 is refused.
    EXPECT_EQ(s.skin.setElementSharpBitmap(2, solid({41, 20}, Qt::red)), NOT_OKAY);
    EXPECT_EQ(s.skin.setElementSharpBitmap(3, sharp), NOT_OKAY);  // a text
    ASSERT_EQ(s.skin.setElementSharpBitmap(2, sharp), OKAY);
    s.skin.setElementVisible(2, true);
    const QImage& twice = s.skin.frame(2.0);
    // Only 20,20 is green and its neighbours are red, so the sharp picture is drawn pixel for
    // pixel, not scaled.
    EXPECT_EQ(twice.pixelColor(20, 20), QColor(Qt::green));
    EXPECT_EQ(twice.pixelColor(21, 20), QColor(Qt::red));
    EXPECT_EQ(twice.pixelColor(20, 21), QColor(Qt::red));
    // At 1x the normal red bitmap is drawn, so the element's corner 10,10 is red, not green.
    EXPECT_EQ(s.skin.frame(1.0).pixelColor(10, 10), QColor(Qt::red));

    s.skin.addSlider(9);
    s.skin.setSliderThumb(solid({4, 4}, Qt::white));
    // The thumb is 4 x 4, so its sharp picture must be 8 x 8. A second 4 x 4 picture is refused.
    EXPECT_EQ(s.skin.setSliderSharpThumb(solid({4, 4}, Qt::white)), NOT_OKAY);
    EXPECT_EQ(s.skin.setSliderSharpThumb(solid({8, 8}, Qt::white)), OKAY);
}

TEST(SkinObject, TextsAreCutTo511Characters) {
    SmallSkin s;
    s.skin.setElementText(3, QString(600, 'x'));
    // 600 characters are cut to kSkinTextMaxChars.
    EXPECT_EQ(s.skin.element(3)->text.size(), kSkinTextMaxChars);
}

TEST(SkinObject, HoverShowsTheElementExactlyInsideTheRegion) {
    SmallSkin s;
    s.skin.addRegion(50);
    s.skin.setRegionRect(50, QRect(QPoint(10, 10), QPoint(29, 19)));
    s.skin.frame();
    s.redrawn.clear();

    // The moves go outside, to both inclusive corners, inside, and one pixel right of the region.
    const std::pair<QPoint, bool> moves[] = {
        {{5, 5}, false}, {{10, 10}, true}, {{29, 19}, true}, {{20, 15}, true}, {{30, 19}, false}};
    for (const auto& [point, shown] : moves) {
        EXPECT_EQ(s.skin.hover(point, 2, 50), OKAY);
        EXPECT_EQ(s.skin.element(2)->visible, shown) << point.x() << "," << point.y();
    }
    // Only changes redraw: hidden to shown at 10,10, and shown to hidden at 30,19.
    EXPECT_EQ(s.redrawn.size(), 2u);  // shown once, hidden once

    SkinObject undefined;
    undefined.addElement(1, SKIN_BITMAP);
    undefined.addRegion(2);
    // Region 2 has no rectangle, so hover never shows element 1.
    undefined.hover({0, 0}, 1, 2);
    EXPECT_FALSE(undefined.element(1)->visible);
}

TEST(SkinObject, SliderRunsBetweenTheThumbsCentres) {
    SkinObject skin;
    skin.addElement(1, SKIN_BITMAP);
    skin.setElementBitmap(1, solid({200, 50}, Qt::black));
    skin.setElementPosition(1, {0, 0});
    skin.setElementVisible(1, true);
    double position = -1;
    // Before addSlider exists there is no slider, so sliderPositionAt fails and leaves the call
    // with NOT_OKAY.
    EXPECT_EQ(skin.sliderPositionAt(10, position), NOT_OKAY);
    skin.addSlider(3600);
    // The track spans x 20 to 120 and y 10 to 30, both inclusive. A 10 x 8 thumb centred on it has
    // its origin at centre minus 5,4, so at y 20 the origin's y is 16.
    skin.setSliderTrack(QRect(QPoint(20, 10), QPoint(120, 30)));
    skin.setSliderThumb(solid({10, 8}, Qt::yellow));

    // Centre runs from 25 (position 0) to 115 (position 1), at y = 20.
    EXPECT_EQ(skin.sliderThumbOrigin(), QPoint(20, 16));
    skin.setSliderPosition(1.0);
    // At position 1 the centre is at 115, so the origin is 110. At 0.5 the centre is 25 + 0.5 x 90
    // = 70, so the origin is 65.
    EXPECT_EQ(skin.sliderThumbOrigin(), QPoint(110, 16));
    skin.setSliderPosition(0.5);
    EXPECT_EQ(skin.sliderThumbOrigin(), QPoint(65, 16));
    skin.setSliderPosition(7.0);
    // Positions above 1 are clamped to 1.0.
    EXPECT_EQ(skin.slider()->position, 1.0);

    const std::pair<int, double> pointer[] = {
        {0, 0.0}, {25, 0.0}, {70, 0.5}, {115, 1.0}, {500, 1.0}};
    for (const auto& [x, expected] : pointer) {
        ASSERT_EQ(skin.sliderPositionAt(x, position), OKAY);
        EXPECT_DOUBLE_EQ(position, expected) << x;
    }

    skin.setSliderPosition(0.0);
    const QImage& frame = skin.frame();
    // At position 0 the thumb covers 20 to 29 by 16 to 23, so 22,18 is yellow. Once the slider is
    // hidden, the background shows there.
    EXPECT_EQ(frame.pixelColor(22, 18), QColor(Qt::yellow));
    skin.setSliderVisible(false);
    EXPECT_EQ(skin.frame().pixelColor(22, 18), QColor(Qt::black));
}

TEST(SkinObject, WindowShapeFollowsTheOutline) {
    SmallSkin s;
    // With no outline, the shape is the whole frame rectangle.
    EXPECT_EQ(s.skin.windowShape(), QRegion(0, 0, 100, 60));

    s.skin.setOutline(QPolygon({QPoint(0, 0), QPoint(50, 0), QPoint(0, 50)}));
    const QRegion triangle = s.skin.windowShape();
    // The triangle's long edge runs from 50,0 to 0,50, so 5,5 is inside and 45,45 is outside.
    EXPECT_TRUE(triangle.contains(QPoint(5, 5)));
    EXPECT_FALSE(triangle.contains(QPoint(45, 45)));

    // A self-crossing star: with a winding fill its centre is inside.
    s.skin.setOutline(
        QPolygon({QPoint(50, 0), QPoint(80, 60), QPoint(10, 20), QPoint(90, 20), QPoint(20, 60)}));
    EXPECT_TRUE(s.skin.windowShape().contains(QPoint(50, 30)));

    // Two points enclose nothing: the whole window stays.
    s.skin.setOutline(QPolygon({QPoint(0, 0), QPoint(50, 0)}));
    EXPECT_EQ(s.skin.windowShape(), QRegion(0, 0, 100, 60));

    QPolygon many;
    // 6000 points are given, and setOutline keeps only kSkinOutlineMaxPoints of them.
    for (int i = 0; i < 6000; ++i)
        many << QPoint(i % 100, i / 100);
    s.skin.setOutline(many);
    EXPECT_EQ(s.skin.outline().size(), kSkinOutlineMaxPoints);
}

TEST(SkinObject, EdgeStripsFromTheEdgeWidth) {
    SkinObject skin;
    const int ids[4] = {1550, 1551, 1552, 1553};
    for (int id : ids)
        skin.addRegion(id);
    // With width 4, the strips for the ids top, bottom, left and right use inclusive corners that
    // reach x = 200 and y = 100, one past the 200 x 100 size.
    ASSERT_EQ(skin.defineEdgeStrips(ids, 4, QSize(200, 100)), OKAY);
    EXPECT_EQ(skin.region(1550)->rect, QRect(QPoint(0, 0), QPoint(200, 4)));
    EXPECT_EQ(skin.region(1551)->rect, QRect(QPoint(0, 96), QPoint(200, 100)));
    EXPECT_EQ(skin.region(1552)->rect, QRect(QPoint(0, 0), QPoint(4, 100)));
    EXPECT_EQ(skin.region(1553)->rect, QRect(QPoint(196, 0), QPoint(200, 100)));

    SkinObject none;
    for (int id : ids)
        none.addRegion(id);
    // A width of -1 leaves every strip undefined, so even the corner 0,0 hits nothing.
    none.defineEdgeStrips(ids, -1, QSize(200, 100));
    EXPECT_EQ(none.hitTest({0, 0}), -1);
}

}  // namespace
