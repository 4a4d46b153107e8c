// The default skin as the build paints it into the data folder: every window
// loads without a failure, its pictures and regions agree, and the
// animations behave as pictures should.

#include <gtest/gtest.h>

#include <QDir>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/status.h"
#include "ui/skin/skin_loader.h"

namespace {

QString dataFolder() {
    return QString::fromUtf8(IZEL_SKIN_DATA_FOLDER);
}

std::unique_ptr<SkinObject> loadMain() {
    std::unique_ptr<SkinObject> skin;
    QString message;
    EXPECT_EQ(skinLoadMain(dataFolder() + "/Skins", kDefaultSkinName, skin, message), OKAY)
        << message.toStdString();
    EXPECT_TRUE(message.isEmpty());
    return skin;
}

// Mean difference of two pictures of one size, 0..255 per channel.
double difference(const QImage& a, const QImage& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            sum += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) +
                   std::abs(p.blue() - q.blue());
        }
    }
    return sum / (3.0 * a.width() * a.height());
}

const QImage& bitmapOf(const SkinObject& skin, int id) {
    return skin.element(id)->bitmap;
}

// What the background shows where element `id` is drawn.
QImage under(const SkinObject& skin, int id) {
    return bitmapOf(skin, MAIN_BACKGROUND).copy(skin.element(id)->area());
}

TEST(DefaultSkin, MainWindowLoadsWithEveryPartInPlace) {
    const auto skin = loadMain();
    ASSERT_TRUE(skin);
    const QRect window(QPoint(0, 0), skin->size());
    EXPECT_GE(window.width(), 300);
    for (const SkinElement& e : skin->elements()) {
        SCOPED_TRACE(e.id);
        EXPECT_TRUE(e.positioned);
        EXPECT_TRUE(window.contains(e.area())) << "drawn outside the window";
    }
    for (const SkinRegion& r : skin->regions()) {
        SCOPED_TRACE(r.id);
        EXPECT_TRUE(r.defined);
    }
    // Each button's pictures cover its region, so what lights up is what
    // answers the click.
    const std::pair<int, int> pictures[] = {
        {MAIN_ALL_HOVER, MAIN_REGION_ALL},
        {MAIN_ALL_ON, MAIN_REGION_ALL},
        {MAIN_ALL_GREYED, MAIN_REGION_ALL},
        {MAIN_SELECTED_READY, MAIN_REGION_SELECTED},
        {MAIN_SELECTED_HOVER, MAIN_REGION_SELECTED},
        {MAIN_SELECTED_ON, MAIN_REGION_SELECTED},
        {MAIN_CD_HOVER, MAIN_REGION_CD},
        {MAIN_CD_ON, MAIN_REGION_CD},
        {MAIN_CD_GREYED, MAIN_REGION_CD},
        {MAIN_STOP_ACTIVE, MAIN_REGION_STOP},
        {MAIN_STOP_HOVER, MAIN_REGION_STOP},
        {MAIN_HOVER_MENU, MAIN_REGION_MENU},
        {MAIN_HOVER_MINIMIZE, MAIN_REGION_MINIMIZE},
        {MAIN_HOVER_CLOSE, MAIN_REGION_CLOSE},
        {MAIN_HOVER_LOGO, MAIN_REGION_LOGO},
    };
    for (const auto& [element, region] : pictures) {
        SCOPED_TRACE(element);
        EXPECT_TRUE(skin->element(element)->area().contains(skin->region(region)->rect));
    }
    // The buttons answer before the drag area they lie in.
    EXPECT_EQ(skin->hitTest(skin->region(MAIN_REGION_CLOSE)->rect.center()), MAIN_REGION_CLOSE);
    EXPECT_EQ(skin->hitTest(skin->region(MAIN_REGION_MENU)->rect.center()), MAIN_REGION_MENU);

    // Texts sit inside the window, large enough for their font.
    for (int id : {MAIN_TEXT_STATUS1, MAIN_TEXT_STATUS2, MAIN_TEXT_LINE3}) {
        const SkinElement* text = skin->element(id);
        EXPECT_GE(text->fontSize, 10) << id;
        EXPECT_GE(text->textRect.height(), text->fontSize) << id;
        EXPECT_TRUE(window.contains(text->textRect)) << id;
    }
    // Light text on the dark display: the status colour reads back as designed.
    EXPECT_EQ(skin->element(MAIN_TEXT_STATUS1)->colour, QColor(232, 237, 245));
    EXPECT_TRUE(window.contains(skin->element(MAIN_TEXT_DETAILS_LIST)->textRect));

    // A rounded outline: the corner pixel is cut, the middle kept.
    EXPECT_GE(skin->outline().size(), 3);
    EXPECT_FALSE(skin->windowShape().contains(QPoint(0, 0)));
    EXPECT_TRUE(skin->windowShape().contains(window.center()));
}

TEST(DefaultSkin, HoverAndStatePicturesDifferVisiblyFromTheBackground) {
    const auto skin = loadMain();
    ASSERT_TRUE(skin);
    for (int id : {MAIN_ALL_HOVER, MAIN_ALL_ON, MAIN_ALL_GREYED, MAIN_SELECTED_READY,
                   MAIN_SELECTED_HOVER, MAIN_SELECTED_ON, MAIN_CD_HOVER, MAIN_CD_ON, MAIN_CD_GREYED,
                   MAIN_STOP_ACTIVE, MAIN_STOP_HOVER, MAIN_HOVER_MENU, MAIN_HOVER_MINIMIZE,
                   MAIN_HOVER_CLOSE, MAIN_HOVER_LOGO}) {
        EXPECT_GT(difference(bitmapOf(*skin, id), under(*skin, id)), 4.0) << id;
    }
    // Hover differs from the state it is shown over.
    EXPECT_GT(
        difference(bitmapOf(*skin, MAIN_SELECTED_HOVER), bitmapOf(*skin, MAIN_SELECTED_READY)),
        4.0);
    EXPECT_GT(difference(bitmapOf(*skin, MAIN_STOP_HOVER), bitmapOf(*skin, MAIN_STOP_ACTIVE)), 4.0);
}

TEST(DefaultSkin, ProgressFramesFillSmoothly) {
    const auto skin = loadMain();
    ASSERT_TRUE(skin);
    // The part of each frame that changed from the empty track grows by
    // about a twentieth of the bar each frame.
    const QImage empty = under(*skin, MAIN_PROGRESS_BASE + 1);
    std::vector<int> filledColumns;
    for (int n = 1; n <= kMainProgressFrames; ++n) {
        const QImage frame = bitmapOf(*skin, MAIN_PROGRESS_BASE + n);
        ASSERT_EQ(frame.size(), empty.size());
        const int y = frame.height() / 2;
        int filled = 0;
        for (int x = 0; x < frame.width(); ++x)
            filled += frame.pixelColor(x, y) != empty.pixelColor(x, y);
        filledColumns.push_back(filled);
    }
    const double step = empty.width() / 20.0;
    for (int n = 1; n < kMainProgressFrames; ++n) {
        const int growth = filledColumns[n] - filledColumns[n - 1];
        EXPECT_NEAR(growth, step, 3.0) << "frame " << n + 1;
    }
}

TEST(DefaultSkin, ProcessingAnimationLoopsWithoutAJump) {
    const auto skin = loadMain();
    ASSERT_TRUE(skin);
    std::vector<double> steps;
    for (int n = 1; n <= kMainProcessingFrames; ++n) {
        const int next = n % kMainProcessingFrames + 1;
        steps.push_back(difference(bitmapOf(*skin, MAIN_PROCESSING_BASE + n),
                                   bitmapOf(*skin, MAIN_PROCESSING_BASE + next)));
    }
    double largest = 0, total = 0;
    for (size_t i = 0; i + 1 < steps.size(); ++i) {
        largest = std::max(largest, steps[i]);
        total += steps[i];
    }
    EXPECT_GT(total, 0.0) << "the frames do not move";
    EXPECT_LE(steps.back(), largest * 1.1) << "frame 16 to frame 1 jumps";
}

// Every picture of the main and playback windows comes with its sharp
// picture at two pixels per point, the same art painted finer: scaled down
// it matches the normal picture closely.
TEST(DefaultSkin, EveryPictureHasItsSharpPicture) {
    std::vector<std::unique_ptr<SkinObject>> skins;
    skins.push_back(loadMain());
    for (PlaybackSkinMode mode : {PlaybackSkinMode::Double, PlaybackSkinMode::Single}) {
        QString message;
        skins.emplace_back();
        ASSERT_EQ(skinLoadPlayback(dataFolder() + "/Skins", kDefaultSkinName, mode, skins.back(),
                                   message),
                  OKAY);
    }
    for (const auto& skin : skins) {
        ASSERT_TRUE(skin);
        for (const SkinElement& e : skin->elements()) {
            if (e.kind != SKIN_BITMAP)
                continue;
            SCOPED_TRACE(e.id);
            ASSERT_EQ(e.sharpBitmap.size(), e.bitmap.size() * 2);
            const QImage down = e.sharpBitmap.scaled(e.bitmap.size(), Qt::IgnoreAspectRatio,
                                                     Qt::SmoothTransformation);
            EXPECT_LT(difference(down, e.bitmap), 12.0);
        }
        if (const SkinSlider* slider = skin->slider()) {
            EXPECT_EQ(slider->sharpThumb.size(), slider->thumb.size() * 2);
        }
    }
}

TEST(DefaultSkin, PlaybackWindowsAndInitializingWindowLoad) {
    const QString skins = dataFolder() + "/Skins";
    for (PlaybackSkinMode mode : {PlaybackSkinMode::Double, PlaybackSkinMode::Single}) {
        const bool doubleSet = mode == PlaybackSkinMode::Double;
        SCOPED_TRACE(doubleSet ? "double" : "single");
        std::unique_ptr<SkinObject> skin;
        QString message;
        ASSERT_EQ(skinLoadPlayback(skins, kDefaultSkinName, mode, skin, message), OKAY)
            << message.toStdString();
        const QRect window(QPoint(0, 0), skin->size());
        for (const SkinElement& e : skin->elements()) {
            EXPECT_TRUE(e.positioned) << e.id;
            EXPECT_TRUE(window.contains(e.area())) << e.id;
        }
        for (const SkinRegion& r : skin->regions())
            EXPECT_TRUE(r.defined) << r.id;
        ASSERT_TRUE(skin->slider()->defined);
        EXPECT_TRUE(window.contains(skin->slider()->track));
        EXPECT_FALSE(skin->slider()->thumb.isNull());
        EXPECT_TRUE(skin->element(PLAYBACK_HOVER_PLAY)
                        ->area()
                        .contains(skin->region(PLAYBACK_REGION_PLAY_STOP)->rect));
        EXPECT_EQ(skin->hitTest(skin->region(PLAYBACK_REGION_CLOSE)->rect.center()),
                  PLAYBACK_REGION_CLOSE);
        if (doubleSet) {
            QColor selected, other;
            ASSERT_EQ(skin->valueColour(PLAYBACK_VALUE_SELECTED_COLOUR, selected), OKAY);
            ASSERT_EQ(skin->valueColour(PLAYBACK_VALUE_OTHER_COLOUR, other), OKAY);
            EXPECT_NE(selected, other);
        }
    }

    std::unique_ptr<SkinObject> init;
    QString message;
    ASSERT_EQ(skinLoadInit(dataFolder() + "/Init", init, message), OKAY) << message.toStdString();
    // The whole surface drags the window.
    const QRect window(QPoint(0, 0), init->size());
    for (QPoint p : {window.topLeft(), window.center(), window.bottomRight()})
        EXPECT_EQ(init->hitTest(p), INIT_REGION_DRAG);
}

}  // namespace
