// The playback window of the default skin, double and single sets, painted
// and cut the same way as the main window.

#include <QDir>
#include <QLinearGradient>

#include <functional>
#include <vector>

#include "ui/skin/art/art_style.h"
#include "ui/skin/art/definition_writer.h"
#include "ui/skin/art/skin_art.h"

namespace {

// What one painting of the playback window shows; a default-constructed state is the idle window
// that master.bmp is painted from, and each Picture's lambda switches on only the flags its bitmap
// needs.
struct PlaybackArtState {
    bool closeHover = false;
    bool compareHover = false;
    bool playing = false;
    bool playStopHover = false;
    bool enhancedHover = false;
    bool originalHover = false;
    // Only 1 and 2 are tested in paintPlayback, so any other value draws no selection icon.
    int selectedIconRow = 0;  // 0 none, 1 enhanced, 2 original
};

// A button's picture grows its rectangle by kArtGlow on every side to hold the glow, e.g. playStop
// (14,122,44,44) becomes (10,118,52,52).
QRect pictureOf(const QRect& button) {
    return button.adjusted(-kArtGlow, -kArtGlow, kArtGlow, kArtGlow);
}

// Sits 4 points in from the row's left, centred on the row's middle line and moved 1 down; for
// enhancedRow (16,40,308,32) the centre y is (40+71)/2 = 55, giving (20,48,16,16).
QRect iconRect(const PlaybackArtLayout& l, const QRect& row) {
    return QRect(QPoint(row.left() + 4, row.center().y() - l.icon.height() / 2 + 1), l.icon);
}

// The hover picture of a row starts right of its selection icon.
QRect rowHoverRect(const QRect& row) {
    // The icon covers row.left()+4 to +19, so starting at +24 leaves it outside the hover picture;
    // enhancedRow gives (40,40,284,32).
    return row.adjusted(24, 0, 0, 0);
}

// Starts 34 in and 8 down, 17 high; for enhancedRow it is (50,48,84,17).
QRect labelRect(const PlaybackArtLayout& l, const QRect& row) {
    return QRect(row.left() + 34, row.top() + 8, l.labelWidth, 17);
}

// Begins where the label ends and stops 6 before the row's inclusive right; for enhancedRow left
// is 16+34+84 = 134 and width 323-134-6 = 183.
QRect titleRect(const PlaybackArtLayout& l, const QRect& row) {
    const int left = row.left() + 34 + l.labelWidth;
    return QRect(left, row.top() + 8, row.right() - left - 6, 17);
}

// The knob is always drawn at the middle of the track; the default track (198,137,126,14) gives
// (260,143).
QPoint thumbCentre(const PlaybackArtLayout& l) {
    return l.sliderTrack.center();
}

// Centres a thumb-sized box on that point: (253,136,14,14) with the default layout.
QRect thumbRect(const PlaybackArtLayout& l) {
    const QPoint c = thumbCentre(l);
    return QRect(QPoint(c.x() - l.thumb.width() / 2, c.y() - l.thumb.height() / 2), l.thumb);
}

// The caption reads COMPARE for the double set and PLAYBACK for the single one; on hover the close
// button gets a red fill and a white cross.
void paintTitle(QPainter& p, const PlaybackArtLayout& l, const PlaybackArtState& s) {
    art::badge(p, QRectF(l.edge + 10, 8, 16, 16), false);
    art::wordMark(p, QPointF(l.edge + 33, 22), 14, artcolour::kText, artcolour::kAccent);
    art::paintLabel(p, QRectF(l.edge + 80, 6, 160, 20), l.doubleSet ? "COMPARE" : "PLAYBACK",
                    art::font(9, QFont::Bold, 1.6), artcolour::kTextDim,
                    Qt::AlignLeft | Qt::AlignVCenter);
    if (s.closeHover) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(232, 64, 80));
        p.drawPath(art::rounded(QRectF(l.close).adjusted(1, 1, -1, -1), 6));
    }
    art::iconClose(p, QRectF(l.close), s.closeHover ? Qt::white : art::colour::kIcon);
    art::paintSeparator(p, l.edge + 6, l.size.width() - l.edge - 6, l.titleBar.bottom());
}

// Hover and selection icon are drawn independently, so one row can show either, both or neither;
// the hover fill starts in rowHoverRect and leaves the icon untouched.
void paintRow(QPainter& p, const PlaybackArtLayout& l, const QRect& row, bool hover, bool icon) {
    if (hover) {
        const QRectF h = QRectF(rowHoverRect(row)).adjusted(0, 2, -2, -2);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 18));
        p.drawPath(art::rounded(h, 6));
        p.setBrush(artcolour::kAccent);
        p.drawRoundedRect(QRectF(h.left() + 2, h.top() + 6, 2.5, h.height() - 12), 1.2, 1.2);
    }
    if (icon) {
        const QRectF box(iconRect(l, row));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(56, 200, 255, 50));
        p.drawEllipse(box.center(), 7, 7);
        p.setBrush(artcolour::kAccent);
        p.drawEllipse(box.center(), 4, 4);
    }
}

// The button is lit when playing or hovered, but the glow appears only on hover.
void paintPlayStop(QPainter& p, const PlaybackArtLayout& l, const PlaybackArtState& s) {
    const QRectF b(l.playStop);
    const bool lit = s.playing || s.playStopHover;
    if (s.playStopHover) {
        // Stacks kArtGlow translucent ellipses, each one point smaller, so the alpha builds up
        // toward the button edge; the glow reaches pictureOf's margin, which is why these pictures
        // are cut with it.
        for (int i = kArtGlow; i >= 1; --i) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(56, 200, 255, 22));
            p.drawEllipse(b.adjusted(-i, -i, i, i));
        }
    }
    QLinearGradient fill(b.topLeft(), b.bottomLeft());
    fill.setColorAt(0, lit ? QColor(66, 206, 255) : QColor(52, 59, 74));
    fill.setColorAt(1, lit ? QColor(22, 128, 228) : QColor(34, 39, 50));
    p.setPen(QPen(lit ? QColor(150, 230, 255) : QColor(64, 72, 90), 1));
    p.setBrush(fill);
    // Inset by half a point so the 1-point outline lies inside the button's rectangle.
    p.drawEllipse(b.adjusted(0.5, 0.5, -0.5, -0.5));
    const QColor icon = lit ? Qt::white : artcolour::kText;
    const QRectF iconBox(b.center().x() - 8, b.center().y() - 8, 16, 16);
    // A playing window offers stop, otherwise play; this is what makes stop.bmp and hover_stop.bmp
    // differ from hover_play.bmp.
    if (s.playing)
        art::iconStop(p, iconBox.adjusted(2, 2, -2, -2), icon);
    else
        art::iconPlay(p, iconBox.adjusted(1, 1, -1, -1), icon);
}

// Hover swaps in a lighter fill, an accent border and a bright icon and label; both looks are
// painted by art::paintButton into l.compare.
void paintCompare(QPainter& p, const PlaybackArtLayout& l, bool hover) {
    art::ButtonLook look{QColor(44, 50, 63), QColor(32, 36, 46), QColor(60, 68, 84), QColor(),
                         false};
    if (hover)
        look = {QColor(56, 64, 80), QColor(40, 46, 58), QColor(56, 200, 255, 190),
                QColor(56, 200, 255, 60), false};
    art::paintButton(p, l.compare, 8, look);
    const QColor c = hover ? art::colour::kAccentBright : artcolour::kText;
    art::iconCompare(p, QRectF(l.compare.left() + 12, l.compare.center().y() - 6, 14, 13), c);
    art::paintLabel(p, QRectF(l.compare).adjusted(34, 0, -4, 0), "SWITCH",
                    art::font(10, QFont::Bold, 1.2), hover ? Qt::white : artcolour::kText,
                    Qt::AlignLeft | Qt::AlignVCenter);
}

// The track line is inset so the knob's centre can reach both ends: with the defaults it runs from
// 198+7-3 = 202 and is 126-14+6 = 118 wide.
void paintVolume(QPainter& p, const PlaybackArtLayout& l, bool thumb) {
    art::iconSpeaker(p, QRectF(l.speaker), art::colour::kIcon);
    const qreal y = l.sliderTrack.center().y() + 0.5;
    const QRectF line(l.sliderTrack.left() + l.thumb.width() / 2.0 - 3, y - 2,
                      l.sliderTrack.width() - l.thumb.width() + 6, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(art::colour::kTrack);
    p.drawRoundedRect(line, 2, 2);
    // Without the flag only the empty track is painted; the knob exists only in the picture cut
    // for volume.bmp.
    if (!thumb)
        return;
    const QPointF c = QRectF(thumbRect(l)).center();
    p.setBrush(QColor(0, 0, 0, 110));
    p.drawEllipse(c + QPointF(0, 0.8), 6.6, 6.6);
    QLinearGradient knob(c - QPointF(0, 6), c + QPointF(0, 6));
    knob.setColorAt(0, QColor(250, 252, 255));
    knob.setColorAt(1, QColor(196, 206, 222));
    p.setBrush(knob);
    p.drawEllipse(c, 6.2, 6.2);
    p.setBrush(artcolour::kAccent);
    p.drawEllipse(c, 2.2, 2.2);
}

// The image holds size*scale pixels with a device pixel ratio of scale, so every rectangle here
// stays in points; at scale 2 the default double set is 680x352 pixels. Later steps paint over
// earlier ones, so the body comes first and the volume last.
QImage paintPlayback(const PlaybackArtLayout& l, const PlaybackArtState& s, bool thumb, int scale) {
    QImage image(l.size * scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    art::paintBody(p, l.size, l.cornerRadius);
    paintTitle(p, l, s);
    art::paintInset(p, l.panel, 8, artcolour::kDisplay);
    paintRow(p, l, l.enhancedRow, s.enhancedHover, s.selectedIconRow == 1);
    // Only the double set has a second row and the compare button; the single set's layout places
    // neither.
    if (l.doubleSet) {
        paintRow(p, l, l.originalRow, s.originalHover, s.selectedIconRow == 2);
        paintCompare(p, l, s.compareHover);
    } else {
        // The single set has no label text of its own: the art carries it.
        art::paintLabel(p, labelRect(l, l.enhancedRow), "ENHANCED", art::font(10, QFont::Bold, 1.2),
                        artcolour::kAccent, Qt::AlignLeft | Qt::AlignVCenter);
    }
    paintPlayStop(p, l, s);
    paintVolume(p, l, thumb);
    return image;
}

// One bitmap cut from a full painting: its file name, the area in points to cut, and the change to
// the idle state it needs.
struct Picture {
    QString file;
    QRect rect;
    std::function<void(PlaybackArtState&)> state;
};

// The four play, stop and close pictures are written for both sets; the rows, selection icon and
// compare pictures exist only for the double set.
std::vector<Picture> pictures(const PlaybackArtLayout& l) {
    std::vector<Picture> list = {
        {"stop.bmp", pictureOf(l.playStop), [](PlaybackArtState& s) { s.playing = true; }},
        {"hover_close.bmp", l.close, [](PlaybackArtState& s) { s.closeHover = true; }},
        {"hover_play.bmp", pictureOf(l.playStop),
         [](PlaybackArtState& s) { s.playStopHover = true; }},
        {"hover_stop.bmp", pictureOf(l.playStop),
         [](PlaybackArtState& s) {
             s.playing = true;
             s.playStopHover = true;
         }},
    };
    if (l.doubleSet) {
        list.push_back({"selected_icon.bmp", iconRect(l, l.enhancedRow),
                        [](PlaybackArtState& s) { s.selectedIconRow = 1; }});
        list.push_back({"hover_compare.bmp", pictureOf(l.compare),
                        [](PlaybackArtState& s) { s.compareHover = true; }});
        list.push_back({"hover_songname_enhanced.bmp", rowHoverRect(l.enhancedRow),
                        [](PlaybackArtState& s) { s.enhancedHover = true; }});
        list.push_back({"hover_songname_original.bmp", rowHoverRect(l.originalRow),
                        [](PlaybackArtState& s) { s.originalHover = true; }});
    }
    return list;
}

// Positions are the top-left corners of the same rectangles pictures() cuts, and regions are the
// unglowed button rectangles, so each picture lands exactly where its clickable area is. All
// coordinates are in points, so the definition is written once for both scales.
void writeDefinition(DefinitionWriter& d, const PlaybackArtLayout& l) {
    d.number(l.edge, "edge width");
    if (l.doubleSet) {
        d.position(iconRect(l, l.enhancedRow).topLeft(), "selected icon, enhanced");
        d.position(iconRect(l, l.originalRow).topLeft(), "selected icon, original");
    }
    d.position(pictureOf(l.playStop).topLeft(), "stop image");
    d.region(l.sliderTrack, "volume slider track");
    d.position(l.close.topLeft(), "close hover");
    if (l.doubleSet)
        d.position(pictureOf(l.compare).topLeft(), "compare hover");
    d.position(pictureOf(l.playStop).topLeft(), "play and stop hover");
    if (l.doubleSet) {
        d.position(rowHoverRect(l.enhancedRow).topLeft(), "enhanced song name hover");
        d.position(rowHoverRect(l.originalRow).topLeft(), "original song name hover");
    }
    d.region(l.close, "region close");
    d.region(l.titleBar, "region drag area");
    d.region(l.playStop, "region play and stop");
    if (l.doubleSet) {
        d.region(l.compare, "region compare");
        d.region(l.enhancedRow, "region enhanced song name");
        d.region(l.originalRow, "region original song name");
        d.textRect(labelRect(l, l.enhancedRow), "enhanced label");
    }
    d.textRect(titleRect(l, l.enhancedRow), "enhanced title");
    if (l.doubleSet) {
        d.textRect(labelRect(l, l.originalRow), "original label");
        d.textRect(titleRect(l, l.originalRow), "original title");
    }
    d.number(l.fontSize, "font size");
    d.colour(artcolour::kAccent, "selected version colour");
    if (l.doubleSet)
        d.colour(artcolour::kTextDim, "other version colour");
    // The window's shape follows the body's rounded corners with the same radius the art was
    // painted with.
    d.outline(art::roundedOutline(l.size, l.cornerRadius));
}

}  // namespace

// Writes every bitmap twice, at scale 1 and at kSharpScale under the sharp file name, then one
// definition file. It returns false at the first failure and leaves the reason that saveBitmap or
// the definition writer put in error.
bool writePlaybackSkinArt(const QString& folder, const PlaybackArtLayout& layout, QString& error) {
    if (!QDir().mkpath(folder)) {
        error = "cannot make " + folder;
        return false;
    }
    const QDir dir(folder);
    for (const int scale : {1, kSharpScale}) {
        const auto name = [scale](const QString& file) {
            return scale == 1 ? file : sharpFileName(file);
        };
        if (!saveBitmap(paintPlayback(layout, {}, false, scale), dir.filePath(name("master.bmp")),
                        error))
            return false;
        for (const Picture& picture : pictures(layout)) {
            // Each picture starts from the idle state, so flags set for an earlier picture never
            // carry over.
            PlaybackArtState state;
            picture.state(state);
            // Paints the whole window in the picture's state and cuts only its area, so glow and
            // neighbouring art match the master exactly.
            if (!saveBitmap(cutAt(paintPlayback(layout, state, false, scale), picture.rect, scale),
                            dir.filePath(name(picture.file)), error)) {
                return false;
            }
        }
        // The knob is painted at the track's centre and cut from there, so volume.bmp holds just
        // the knob.
        const QImage thumb =
            cutAt(paintPlayback(layout, {}, true, scale), thumbRect(layout), scale);
        if (!saveBitmap(thumb, dir.filePath(name("volume.bmp")), error))
            return false;
    }
    // The header names the set; writeDefinition then fills in the entries.
    DefinitionWriter definition(QString("default_iZEL playback window, ") +
                                (layout.doubleSet ? "double" : "single"));
    writeDefinition(definition, layout);
    return definition.save(dir.filePath("skin_definition.txt"), error);
}
