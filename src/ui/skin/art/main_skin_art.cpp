// The main window of the default skin: painted whole for each state, and
// every overlay bitmap cut from the painting at its own rectangle, so an
// overlay always matches what lies around it.

#include <QDir>
#include <QFontMetricsF>
#include <QLinearGradient>

#include <cmath>
#include <functional>
#include <numbers>

#include "ui/skin/art/art_style.h"
#include "ui/skin/art/definition_writer.h"
#include "ui/skin/art/skin_art.h"

namespace {

using Button = MainArtState::Button;
using art::ButtonLook;

// Widens a button's rectangle by kArtGlow on every side, so a cut overlay also takes in that many
// pixels around the button. The same widened top-left is written to the definition as the
// overlay's position.
QRect pictureOf(const QRect& button) {
    return button.adjusted(-kArtGlow, -kArtGlow, kArtGlow, kArtGlow);
}

// The one pressed look that primary and secondary buttons both use in the On state; it is the only
// look here with pressed set.
ButtonLook pressedAccent() {
    return {QColor(20, 108, 178), QColor(12, 62, 110), QColor(56, 200, 255, 200),
            QColor(56, 200, 255, 60), true};
}

// Looks for the Enhance Selected button. Any state not listed, Idle among them, falls to a dark
// fill whose glow is a default-constructed QColor.
ButtonLook primaryLook(Button b) {
    switch (b) {
        case Button::Ready:
            return {QColor(46, 178, 244), QColor(18, 106, 206), QColor(96, 200, 250),
                    QColor(56, 200, 255, 50), false};
        case Button::Hover:
            return {QColor(136, 234, 255), QColor(40, 172, 255), QColor(225, 248, 255),
                    QColor(80, 210, 255, 230), false};
        case Button::On:
            return pressedAccent();
        default:
            return {QColor(34, 39, 50), QColor(27, 31, 40), QColor(50, 57, 71), QColor(), false};
    }
}

// Looks for the Library and Audio CD buttons. Every state other than Hover, On and Greyed takes
// the plain raised look.
ButtonLook secondaryLook(Button b) {
    switch (b) {
        case Button::Hover:
            return {QColor(56, 64, 80), QColor(40, 46, 58), QColor(56, 200, 255, 190),
                    QColor(56, 200, 255, 60), false};
        case Button::On:
            return pressedAccent();
        case Button::Greyed:
            return {QColor(27, 30, 38), QColor(25, 28, 35), QColor(37, 41, 51), QColor(), false};
        default:
            return {QColor(44, 50, 63), QColor(32, 36, 46), QColor(60, 68, 84), QColor(), false};
    }
}

// Only Ready and Hover have looks of their own; every other state, On included, uses the same
// colours as a greyed secondary button.
ButtonLook stopLook(Button b) {
    switch (b) {
        case Button::Ready:
            return {QColor(70, 30, 38), QColor(48, 20, 27), QColor(255, 90, 104, 170),
                    QColor(255, 77, 94, 40), false};
        case Button::Hover:
            return {QColor(255, 100, 114), QColor(206, 44, 62), QColor(255, 160, 170),
                    QColor(255, 77, 94, 140), false};
        default:
            return {QColor(27, 30, 38), QColor(25, 28, 35), QColor(37, 41, 51), QColor(), false};
    }
}

// Icon and words centred together in a button.
void paintIconAndLabel(QPainter& p, const QRect& button, const QString& text, const QFont& font,
                       const QColor& colour, int iconSize,
                       const std::function<void(const QRectF&)>& icon) {
    // Icon, gap and text are centred as one block: its left edge is the button's centre plus half
    // a pixel, minus half the block's width. For a centre x of 200, a 16 px icon, a 9 px gap and
    // text 100 wide, left is 200.5 - 62.5 = 138. With iconSize 0 the gap is 0 too, the text alone
    // is centred and icon is never called. The label box is two pixels wider than the measured
    // text.
    const qreal textWidth = QFontMetricsF(font).horizontalAdvance(text);
    const qreal gap = iconSize > 0 ? 9 : 0;
    const qreal left = button.center().x() + 0.5 - (iconSize + gap + textWidth) / 2.0;
    const QRectF iconBox(left, button.center().y() + 0.5 - iconSize / 2.0, iconSize, iconSize);
    if (iconSize > 0)
        icon(iconBox);
    art::paintLabel(p, QRectF(left + iconSize + gap, button.top(), textWidth + 2, button.height()),
                    text, font, colour, Qt::AlignLeft | Qt::AlignVCenter);
}

// A two-line label beside an icon: a small caption over the name.
void paintCaptionedButton(QPainter& p, const QRect& button, const QString& caption,
                          const QString& name, Button state,
                          const std::function<void(const QRectF&, const QColor&)>& icon) {
    // Greyed dims the icon, name and caption, Hover and On light them, and every other state keeps
    // the normal colours.
    const bool dim = state == Button::Greyed;
    const bool lit = state == Button::Hover || state == Button::On;
    const QColor iconColour =
        dim ? QColor(62, 69, 82) : (lit ? art::colour::kAccentBright : art::colour::kIcon);
    const QColor nameColour = dim ? QColor(78, 86, 100) : (lit ? Qt::white : artcolour::kText);
    const QColor captionColour =
        dim ? QColor(62, 69, 82) : (lit ? QColor(150, 220, 255) : artcolour::kTextDim);
    // The icon gets a 20 by 20 box 10 px in from the left, centred on the button's height. The
    // text starts at 38, 8 px past the icon. Caption and name share one rectangle, inset 7 px at
    // top and bottom, with the caption aligned to its top and the name to its bottom.
    icon(QRectF(button.left() + 10, button.center().y() - 10 + 0.5, 20, 20), iconColour);
    const QRectF text(button.left() + 38, button.top() + 7, button.width() - 40,
                      button.height() - 14);
    art::paintLabel(p, text, caption, art::font(9, QFont::Bold, 0.5), captionColour,
                    Qt::AlignLeft | Qt::AlignTop);
    art::paintLabel(p, text, name, art::font(13, QFont::Bold), nameColour,
                    Qt::AlignLeft | Qt::AlignBottom);
}

// Draws the logo's hover plate when hovered, the badge and word mark (lit on hover), the three
// title-bar buttons, then the separator along the title bar's bottom edge.
void paintTitleBar(QPainter& p, const MainArtLayout& l, const MainArtState& s) {
    if (s.logoHover) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 16));
        p.drawPath(art::rounded(QRectF(l.logo).adjusted(0.5, 0.5, -0.5, -0.5), 7));
    }
    art::badge(p, QRectF(l.logo.left() + 4, l.logo.top() + 4, 20, 20), s.logoHover);
    art::wordMark(p, QPointF(l.logo.left() + 31, l.logo.top() + 21), 18,
                  s.logoHover ? Qt::white : artcolour::kText,
                  s.logoHover ? art::colour::kAccentBright : artcolour::kAccent);

    // Close is the only entry marked danger, which turns its hover plate solid red instead of the
    // faint white used by menu and minimize.
    const struct {
        QRect box;
        bool hover;
        void (*icon)(QPainter&, const QRectF&, const QColor&);
        bool danger;
    } buttons[] = {{l.menu, s.menuHover, art::iconMenu, false},
                   {l.minimize, s.minimizeHover, art::iconMinimize, false},
                   {l.close, s.closeHover, art::iconClose, true}};
    for (const auto& b : buttons) {
        if (b.hover) {
            p.setPen(Qt::NoPen);
            p.setBrush(b.danger ? QColor(232, 64, 80) : QColor(255, 255, 255, 30));
            p.drawPath(art::rounded(QRectF(b.box).adjusted(1, 1, -1, -1), 6));
        }
        b.icon(p, QRectF(b.box), b.hover ? Qt::white : art::colour::kIcon);
    }
    art::paintSeparator(p, l.edge + 8, l.size.width() - l.edge - 8, l.titleBar.bottom());
}

// The track is the progress rectangle inset 2 px at top and bottom, with a radius of half its
// height for fully round ends. A dark 2 px strip along its top gives it depth. Frame 0, or any
// negative frame, stops here and leaves the track empty.
void paintProgress(QPainter& p, const MainArtLayout& l, int frame) {
    const QRectF track = QRectF(l.progress).adjusted(0, 2, 0, -2);
    const qreal radius = track.height() / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(art::colour::kTrack);
    p.drawPath(art::rounded(track, radius));
    p.setBrush(QColor(0, 0, 0, 80));
    p.drawPath(art::rounded(QRectF(track.left(), track.top(), track.width(), 2), 1));
    if (frame <= 0)
        return;
    // The fill grows by a twentieth of the track per frame.
    const qreal width = track.width() * frame / 20.0;
    p.save();
    p.setClipRect(QRectF(track.left(), l.progress.top(), width, l.progress.height()));
    QLinearGradient fill(track.topLeft(), track.topRight());
    fill.setColorAt(0, art::colour::kAccentDeep);
    fill.setColorAt(1, art::colour::kAccentBright);
    p.setBrush(fill);
    p.drawPath(art::rounded(track, radius));
    QLinearGradient sheen(track.topLeft(), track.bottomLeft());
    sheen.setColorAt(0, QColor(255, 255, 255, 90));
    sheen.setColorAt(0.5, QColor(255, 255, 255, 0));
    p.setBrush(sheen);
    p.drawPath(art::rounded(track, radius));
    // A bright leading edge.
    p.setBrush(QColor(255, 255, 255, 150));
    // A 1.5 px bright line sits just inside the right end of the fill, inset 1 px at top and
    // bottom.
    p.drawRect(QRectF(track.left() + width - 1.5, track.top() + 1, 1.5, track.height() - 2));
    p.restore();
}

// Five level bars; frame n of 16 moves each bar along a whole number of sine
// periods, so frame 16 leads back into frame 1 without a jump.
void paintProcessing(QPainter& p, const MainArtLayout& l, int frame) {
    constexpr int kBars = 5;
    const int cycles[kBars] = {1, 2, 1, 3, 2};
    const double phases[kBars] = {0.0, 1.3, 2.6, 0.7, 4.1};
    const QRectF box(l.processing);
    const qreal barWidth = 5, gap = 3.5;
    // The bars take 5 × 5 + 4 × 3.5 = 39 px in all, centred on the box.
    const qreal left = box.center().x() - (kBars * barWidth + (kBars - 1) * gap) / 2.0;
    const qreal bottom = box.bottom() - 3;
    const qreal maxHeight = box.height() - 8;
    p.setPen(Qt::NoPen);
    for (int i = 0; i < kBars; ++i) {
        qreal height = 4;
        if (frame > 0) {
            // Frame 1 starts each bar at its phase. Because every cycle count is a whole number, a
            // frame 17 would equal frame 1. Heights run from 5 to maxHeight; bar 0 at frame 1 has
            // sin 0, so it stands halfway between the two. Frame 0 skips this and leaves every bar
            // 4 px high and grey.
            const double t = 2 * std::numbers::pi * cycles[i] * (frame - 1) / 16.0 + phases[i];
            height = 5 + (maxHeight - 5) * (0.5 + 0.5 * std::sin(t));
        }
        const QRectF bar(left + i * (barWidth + gap), bottom - height, barWidth, height);
        if (frame > 0) {
            // The gradient runs from the bar's bottom up to where the tallest possible bar would
            // end, so a short bar shows only the deep colour and its brightness marks its height.
            QLinearGradient g(bar.bottomLeft(), QPointF(bar.left(), bottom - maxHeight));
            g.setColorAt(0, art::colour::kAccentDeep);
            g.setColorAt(1, art::colour::kAccentBright);
            p.setBrush(g);
        } else {
            p.setBrush(QColor(48, 55, 68));
        }
        p.drawRoundedRect(bar, 2, 2);
    }
}

// Draws the recessed glass, a reflection across its top, then the progress track and the
// processing bars inside it, both taken from the state's frame numbers.
void paintDisplay(QPainter& p, const MainArtLayout& l, const MainArtState& s) {
    art::paintInset(p, l.display, 9, artcolour::kDisplay);
    // A soft reflection across the top of the glass.
    QLinearGradient glass(QPointF(0, l.display.top()), QPointF(0, l.display.top() + 30));
    glass.setColorAt(0, QColor(255, 255, 255, 12));
    glass.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glass);
    // The bottom edge moves up by the display's height minus 30, which leaves a strip 29 px tall
    // starting 1 px below the top, under the 30 px fade.
    p.drawPath(art::rounded(QRectF(l.display).adjusted(1, 1, -1, -l.display.height() + 30), 8));
    paintProgress(p, l, s.progressFrame);
    paintProcessing(p, l, s.processingFrame);
}

// Idle gets grey text, On gets pale blue text and the "ENHANCING" wording, and every other state
// gets white. The sparkle is drawn in the same colour as the text.
void paintSelectedButton(QPainter& p, const MainArtLayout& l, Button b) {
    art::paintButton(p, l.selectedButton, 10, primaryLook(b));
    const bool idle = b == Button::Idle;
    const QColor text =
        idle ? QColor(96, 106, 122) : (b == Button::On ? QColor(200, 236, 255) : Qt::white);
    const QString label = b == Button::On ? "ENHANCING SELECTED SONGS" : "ENHANCE SELECTED SONGS";
    paintIconAndLabel(p, l.selectedButton, label, art::font(13, QFont::Bold, 1.4), text, 16,
                      [&](const QRectF& box) { art::iconSparkle(p, box, text); });
}

void paintStopButton(QPainter& p, const MainArtLayout& l, Button b) {
    art::paintButton(p, l.stopButton, 9, stopLook(b));
    // Idle draws the word and icon grey, Hover white, and every other state red.
    const QColor c = b == Button::Idle ? QColor(62, 69, 82)
                                       : (b == Button::Hover ? Qt::white : art::colour::kRed);
    paintIconAndLabel(p, l.stopButton, "STOP", art::font(11, QFont::Bold, 1.2), c, 10,
                      [&](const QRectF& box) { art::iconStop(p, box, c); });
}

// The Audio CD disc takes its hole colour from the bottom colour of the same look, so the hole
// matches the button fill around it in each state.
void paintButtons(QPainter& p, const MainArtLayout& l, const MainArtState& s) {
    paintSelectedButton(p, l, s.selected);
    art::paintButton(p, l.allButton, 9, secondaryLook(s.all));
    paintCaptionedButton(p, l.allButton, "ENHANCE", "Library", s.all,
                         [&](const QRectF& box, const QColor& c) { art::iconNote(p, box, c); });
    art::paintButton(p, l.cdButton, 9, secondaryLook(s.cd));
    paintCaptionedButton(p, l.cdButton, "RIP + ENHANCE", "Audio CD", s.cd,
                         [&](const QRectF& box, const QColor& c) {
                             art::iconDisc(p, box, c, secondaryLook(s.cd).bottom);
                         });
    paintStopButton(p, l, s.stop);
}

// One overlay bitmap: its file name, the window rectangle cut out for it, and a function that
// turns the default state into the state it shows.
struct Overlay {
    QString file;
    QRect picture;
    std::function<void(MainArtState&)> state;
};

// Fifteen fixed overlays, then 20 progress frames and 16 processing frames, 51 in all. Each
// function sets a single field, so everything outside that one control stays as it is in
// master.bmp.
std::vector<Overlay> overlays(const MainArtLayout& l) {
    const QRect all = pictureOf(l.allButton), selected = pictureOf(l.selectedButton);
    const QRect cd = pictureOf(l.cdButton), stop = pictureOf(l.stopButton);
    std::vector<Overlay> list = {
        {"process_all_on.bmp", all, [](MainArtState& s) { s.all = Button::On; }},
        {"process_all_greyed.bmp", all, [](MainArtState& s) { s.all = Button::Greyed; }},
        {"process_all_off_hover.bmp", all, [](MainArtState& s) { s.all = Button::Hover; }},
        {"process_selected_on.bmp", selected, [](MainArtState& s) { s.selected = Button::On; }},
        {"process_selected_ready.bmp", selected,
         [](MainArtState& s) { s.selected = Button::Ready; }},
        {"process_selected_off_hover.bmp", selected,
         [](MainArtState& s) { s.selected = Button::Hover; }},
        {"process_cd_on.bmp", cd, [](MainArtState& s) { s.cd = Button::On; }},
        {"process_cd_greyed.bmp", cd, [](MainArtState& s) { s.cd = Button::Greyed; }},
        {"process_cd_off_hover.bmp", cd, [](MainArtState& s) { s.cd = Button::Hover; }},
        {"stop_active.bmp", stop, [](MainArtState& s) { s.stop = Button::Ready; }},
        {"stop_active_hover.bmp", stop, [](MainArtState& s) { s.stop = Button::Hover; }},
        {"hover_menu.bmp", l.menu, [](MainArtState& s) { s.menuHover = true; }},
        {"hover_minimize.bmp", l.minimize, [](MainArtState& s) { s.minimizeHover = true; }},
        {"hover_close.bmp", l.close, [](MainArtState& s) { s.closeHover = true; }},
        {"hover_logo.bmp", l.logo, [](MainArtState& s) { s.logoHover = true; }},
    };
    // Frames are numbered from 1; frame 0, the empty look, is already part of the master picture.
    for (int n = 1; n <= 20; ++n) {
        list.push_back({QString("progress_%1.bmp").arg(n), l.progress,
                        [n](MainArtState& s) { s.progressFrame = n; }});
    }
    for (int n = 1; n <= 16; ++n) {
        list.push_back({QString("processing_%1.bmp").arg(n), l.processing,
                        [n](MainArtState& s) { s.processingFrame = n; }});
    }
    return list;
}

void writeDefinition(DefinitionWriter& d, const MainArtLayout& l) {
    d.number(l.edge, "edge width");
    // Button overlays are placed at the top-left of their widened picture, the same corner cutAt()
    // cuts from. Hover overlays use the plain rectangle, matching the rectangle they are cut at.
    d.position(l.progress.topLeft(), "progress frames");
    d.position(l.processing.topLeft(), "processing frames");
    d.position(pictureOf(l.allButton).topLeft(), "Enhance Entire Library");
    d.position(pictureOf(l.selectedButton).topLeft(), "Enhance Selected Songs");
    d.position(pictureOf(l.cdButton).topLeft(), "Rip and Enhance CD");
    d.position(pictureOf(l.stopButton).topLeft(), "Stop");
    d.position(l.menu.topLeft(), "menu hover");
    d.position(l.minimize.topLeft(), "minimize hover");
    d.position(l.close.topLeft(), "close hover");
    d.position(l.logo.topLeft(), "logo hover");
    // Regions use the plain button rectangles, not the widened pictures, so the glow around a
    // button is not part of its region.
    d.region(l.allButton, "region Enhance Entire Library");
    d.region(l.selectedButton, "region Enhance Selected Songs");
    d.region(l.cdButton, "region Rip and Enhance CD");
    d.region(l.stopButton, "region Stop");
    d.region(l.menu, "region menu");
    d.region(l.titleBar, "region drag area");
    d.region(l.minimize, "region minimize");
    d.region(l.close, "region close");
    d.region(l.logo, "region logo");
    d.textRect(l.percent, "percentage");
    d.colour(artcolour::kAccent, "percentage text colour");
    d.colour(artcolour::kDisplay, "percentage background colour");
    d.textRect(l.status1, "status line 1");
    d.textRect(l.status2, "status line 2");
    d.number(l.statusFontSize, "status font size");
    // The status and third-line colours go through statusColour(), which writes blue before green.
    // The percentage and list colours go through colour(), which keeps the usual order.
    d.statusColour(artcolour::kText, "status colour");
    d.textRect(l.line3, "third line");
    d.number(l.line3FontSize, "third line font size");
    d.statusColour(artcolour::kTextDim, "third line colour");
    d.textRect(l.list, "details list");
    d.colour(artcolour::kListText, "details list text colour");
    d.colour(artcolour::kListBackground, "details list background colour");
    d.outline(art::roundedOutline(l.size, l.cornerRadius));
}

}  // namespace

// The image is scale times the layout size with a device pixel ratio of scale, so every drawing
// call in layout units lands at scale pixels per unit. The list's inset is drawn 1 px larger on
// each side than the list rectangle.
QImage paintMainWindow(const MainArtLayout& l, const MainArtState& s, int scale) {
    QImage image(l.size * scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    art::paintBody(p, l.size, l.cornerRadius);
    paintTitleBar(p, l, s);
    paintDisplay(p, l, s);
    paintButtons(p, l, s);
    art::paintInset(p, QRectF(l.list).adjusted(-1, -1, 1, 1), 4, artcolour::kListBackground);
    return image;
}

// Runs once at scale 1 and once at kSharpScale. Each pass saves the master picture, then repaints
// the whole window in each overlay's state and cuts out that overlay's rectangle; the second pass
// adds "@2x" to every file name. The definition is written once, after both passes, from the same
// layout. The first failure stops everything with error set.
bool writeMainSkinArt(const QString& folder, QString& error) {
    const MainArtLayout layout;
    if (!QDir().mkpath(folder)) {
        error = "cannot make " + folder;
        return false;
    }
    const QDir dir(folder);
    for (const int scale : {1, kSharpScale}) {
        const auto name = [scale](const QString& file) {
            return scale == 1 ? file : sharpFileName(file);
        };
        if (!saveBitmap(paintMainWindow(layout, {}, scale), dir.filePath(name("master.bmp")),
                        error))
            return false;
        for (const Overlay& overlay : overlays(layout)) {
            MainArtState state;
            overlay.state(state);
            const QImage picture =
                cutAt(paintMainWindow(layout, state, scale), overlay.picture, scale);
            if (!saveBitmap(picture, dir.filePath(name(overlay.file)), error))
                return false;
        }
    }
    DefinitionWriter definition("default_iZEL main window");
    writeDefinition(definition, layout);
    return definition.save(dir.filePath("skin_definition.txt"), error);
}

QString sharpFileName(const QString& file) {
    QString sharp = file;
    return sharp.insert(sharp.lastIndexOf('.'), QStringLiteral("@2x"));
}

QImage cutAt(const QImage& picture, const QRect& area, int scale) {
    // The corner and the size are both scaled, so the area (10, 20, 30, 40) at scale 2 cuts (20,
    // 40, 60, 80) from the picture.
    return picture.copy(QRect(area.topLeft() * scale, area.size() * scale));
}

bool saveBitmap(const QImage& image, const QString& path, QString& error) {
    // Saved as 24-bit RGB BMP; if the save fails, the error names only the path.
    if (!image.convertToFormat(QImage::Format_RGB888).save(path, "BMP")) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}
