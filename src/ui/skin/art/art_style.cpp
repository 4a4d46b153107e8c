/*
 * Painting helpers for the skin's art: a font factory, rounded paths, and an integer outline
 * polygon. Other routines paint the window body, separators, inset panels, buttons and labels,
 * then small vector icons, a badge and the word mark. Each draws into the caller's QPainter. The
 * buttons, labels, icons, badge and word mark wrap their work in save and restore. paintBody,
 * paintSeparator and paintInset leave their last pen and brush set. Colours come from the colour
 * and artcolour constants.
 */
#include "ui/skin/art/art_style.h"

#include <QLinearGradient>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

#include "ui/skin/art/skin_art_layout.h"

namespace art {

QFont font(int pixelSize, QFont::Weight weight, qreal letterSpacing) {
    QFont f("DejaVu Sans");
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    // No hinting keeps glyph shapes the same at every pixel size. A spacing of 0 keeps the font's
    // own spacing; any other value adds that many pixels per character.
    f.setHintingPreference(QFont::PreferNoHinting);
    if (letterSpacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

// The same radius is used for both axes.
QPainterPath rounded(const QRectF& rect, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// Walks the four corners clockwise from the top right; each arc covers 90° in nine points, 36
// points in all. For a 100×40 size with radius 10, the first arc is centred at (90,10) and runs
// from (90,0) to (100,10). Points are rounded to whole pixels, and the straight edges are the gaps
// between consecutive arcs.
QPolygon roundedOutline(QSize size, int radius) {
    // Eight steps per corner: smooth at this radius, few points for the mask.
    constexpr int kSteps = 8;
    const double w = size.width(), h = size.height(), r = radius;
    const struct {
        double cx, cy, start;
    } corners[] = {{w - r, r, -90}, {w - r, h - r, 0}, {r, h - r, 90}, {r, r, 180}};
    QPolygon polygon;
    for (const auto& c : corners) {
        for (int i = 0; i <= kSteps; ++i) {
            const double a = (c.start + 90.0 * i / kSteps) * std::numbers::pi / 180.0;
            polygon << QPoint(static_cast<int>(std::lround(c.cx + r * std::cos(a))),
                              static_cast<int>(std::lround(c.cy + r * std::sin(a))));
        }
    }
    return polygon;
}

void paintBody(QPainter& p, QSize size, int radius) {
    // The square corners outside the rounded shape keep the outline colour.
    p.fillRect(QRect(QPoint(0, 0), size), colour::kOutline);
    const QRectF outer(0, 0, size.width(), size.height());
    QLinearGradient fill(0, 0, 0, size.height());
    fill.setColorAt(0, colour::kBodyTop);
    fill.setColorAt(1, colour::kBodyBottom);
    p.setPen(Qt::NoPen);
    p.setBrush(colour::kOutline);
    p.drawPath(rounded(outer, radius));
    p.setBrush(fill);
    // Filling one pixel in, with the radius one smaller, leaves a 1px outline ring from the
    // previous path.
    p.drawPath(rounded(outer.adjusted(1, 1, -1, -1), radius - 1));
    // A faint light edge along the top, as on brushed metal.
    p.setBrush(Qt::NoBrush);
    QLinearGradient rim(0, 0, 0, size.height());
    rim.setColorAt(0, QColor(255, 255, 255, 40));
    rim.setColorAt(0.3, QColor(255, 255, 255, 8));
    rim.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(QPen(QBrush(rim), 1));
    // At a 1.5 inset a 1px pen covers exactly the first pixel row inside the outline. The rim
    // fades from alpha 40 at the top to 0 at the bottom.
    p.drawPath(rounded(outer.adjusted(1.5, 1.5, -1.5, -1.5), radius - 1.5));
}

void paintSeparator(QPainter& p, qreal left, qreal right, qreal y) {
    p.setPen(QPen(QColor(0, 0, 0, 90), 1));
    // The half-pixel offsets put each 1px line on a whole pixel row: dark on top, faint light just
    // below, as a groove.
    p.drawLine(QPointF(left, y + 0.5), QPointF(right, y + 0.5));
    p.setPen(QPen(QColor(255, 255, 255, 14), 1));
    p.drawLine(QPointF(left, y + 1.5), QPointF(right, y + 1.5));
}

void paintInset(QPainter& p, const QRectF& rect, qreal radius, const QColor& fill) {
    p.setPen(Qt::NoPen);
    // Light catches the lower lip, shadow sits under the upper one.
    p.setBrush(QColor(255, 255, 255, 16));
    // The light shape is grown one pixel all round. The dark one is grown on every side but the
    // bottom, so only a 1px light strip shows along the lower edge.
    p.drawPath(rounded(rect.adjusted(-1, -1, 1, 1), radius + 1));
    p.setBrush(QColor(0, 0, 0, 150));
    p.drawPath(rounded(rect.adjusted(-1, -1, 1, 0), radius + 1));
    p.setBrush(fill);
    p.drawPath(rounded(rect, radius));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour::kPanelBorder, 1));
    // Inset by half a pixel so the 1px border lies inside rect.
    p.drawPath(rounded(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius));
}

void paintButton(QPainter& p, const QRectF& rect, qreal radius, const ButtonLook& look) {
    p.save();
    p.setPen(Qt::NoPen);
    if (look.glow.alpha() > 0) {
        // Rings are drawn from the outermost inward. Each ring's alpha is glow alpha × (1 − (i −
        // 0.5)/(kArtGlow + 0.5)) × 0.55, so outer rings are fainter, and the overlaps build up
        // near the button.
        for (int i = kArtGlow; i >= 1; --i) {
            QColor g = look.glow;
            g.setAlphaF(look.glow.alphaF() * (1.0 - (i - 0.5) / (kArtGlow + 0.5)) * 0.55);
            p.setBrush(g);
            p.drawPath(rounded(rect.adjusted(-i, -i, i, i), radius + i));
        }
    }
    p.setBrush(QColor(0, 0, 0, 120));
    // The dark copy, one pixel lower, is painted before the body, so it shows only under the
    // bottom edge.
    p.drawPath(rounded(rect.translated(0, 1), radius));
    QLinearGradient fill(rect.topLeft(), rect.bottomLeft());
    // Pressing swaps the gradient ends, so the button looks sunk.
    fill.setColorAt(0, look.pressed ? look.bottom : look.top);
    fill.setColorAt(1, look.pressed ? look.top : look.bottom);
    p.setBrush(fill);
    p.drawPath(rounded(rect, radius));
    // A sheen on the upper half, or an inner shadow when pressed.
    QLinearGradient sheen(rect.topLeft(), rect.bottomLeft());
    if (look.pressed) {
        sheen.setColorAt(0, QColor(0, 0, 0, 70));
        sheen.setColorAt(0.25, QColor(0, 0, 0, 0));
    } else {
        sheen.setColorAt(0, QColor(255, 255, 255, 34));
        sheen.setColorAt(0.5, QColor(255, 255, 255, 6));
        // The 0.5 to 0.51 stops end the sheen in a hard line at mid-height.
        sheen.setColorAt(0.51, QColor(255, 255, 255, 0));
    }
    p.setBrush(sheen);
    p.drawPath(rounded(rect, radius));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(look.border, 1));
    p.drawPath(rounded(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5));
    p.restore();
}

void paintLabel(QPainter& p, const QRectF& rect, const QString& text, const QFont& f,
                const QColor& c, Qt::Alignment align) {
    p.save();
    p.setFont(f);
    p.setPen(c);
    // TextSingleLine shows line breaks as spaces.
    p.drawText(rect, align | Qt::TextSingleLine, text);
    p.restore();
}

namespace {

// Round caps and joins for the icon strokes.
QPen roundPen(const QColor& c, qreal width) {
    return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

}  // namespace

void iconMenu(QPainter& p, const QRectF& box, const QColor& c) {
    p.save();
    p.setPen(roundPen(c, 1.8));
    const QPointF m = box.center();
    // Three 14px bars at -5, 0 and +5 px from the centre.
    for (int i = -1; i <= 1; ++i)
        p.drawLine(QPointF(m.x() - 7, m.y() + 5 * i), QPointF(m.x() + 7, m.y() + 5 * i));
    p.restore();
}

void iconMinimize(QPainter& p, const QRectF& box, const QColor& c) {
    p.save();
    p.setPen(roundPen(c, 1.8));
    const QPointF m = box.center();
    p.drawLine(QPointF(m.x() - 6, m.y() + 4), QPointF(m.x() + 6, m.y() + 4));
    p.restore();
}

void iconClose(QPainter& p, const QRectF& box, const QColor& c) {
    p.save();
    p.setPen(roundPen(c, 1.8));
    const QPointF m = box.center();
    p.drawLine(m + QPointF(-5, -5), m + QPointF(5, 5));
    p.drawLine(m + QPointF(5, -5), m + QPointF(-5, 5));
    p.restore();
}

void iconNote(QPainter& p, const QRectF& box, const QColor& c) {
    // Two beamed eighth notes.
    p.save();
    // Drawn on a 20×20 grid scaled to the smaller side and centred: a 40×30 box gives s = 1.5 and
    // a 30×30 drawing in its middle.
    const qreal s = std::min(box.width(), box.height()) / 20.0;
    p.translate(box.center() - QPointF(10 * s, 10 * s));
    p.scale(s, s);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QRectF(2, 13, 6.5, 5));
    p.drawEllipse(QRectF(11.5, 11, 6.5, 5));
    p.setPen(roundPen(c, 1.8));
    p.drawLine(QPointF(7.6, 15), QPointF(7.6, 3.5));
    p.drawLine(QPointF(17.1, 13), QPointF(17.1, 1.5));
    // A thick flat-capped beam joins the two stems.
    p.setPen(QPen(c, 3.2, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(7.6, 4.2), QPointF(17.1, 2.2));
    p.restore();
}

void iconDisc(QPainter& p, const QRectF& box, const QColor& c, const QColor& hole) {
    p.save();
    // The radius is half the smaller side, less half a pixel.
    const qreal r = std::min(box.width(), box.height()) / 2.0 - 0.5;
    const QPointF m = box.center();
    QRadialGradient shine(m, r);
    shine.setColorAt(0, c.lighter(130));
    shine.setColorAt(1, c);
    p.setPen(Qt::NoPen);
    p.setBrush(shine);
    p.drawEllipse(m, r, r);
    p.setPen(QPen(QColor(255, 255, 255, 90), 1.2));
    p.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree: the arc runs from 30° to 90°, counterclockwise from
    // three o'clock, at 0.68 r.
    p.drawArc(QRectF(m.x() - r * 0.68, m.y() - r * 0.68, r * 1.36, r * 1.36), 30 * 16, 60 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(hole);
    p.drawEllipse(m, r * 0.28, r * 0.28);
    p.restore();
}

void iconStop(QPainter& p, const QRectF& box, const QColor& c) {
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    const qreal s = std::min(box.width(), box.height());
    // A square with the box's smaller side, centred in the box.
    p.drawRoundedRect(QRectF(box.center().x() - s / 2, box.center().y() - s / 2, s, s), 2.5, 2.5);
    p.restore();
}

void iconPlay(QPainter& p, const QRectF& box, const QColor& c) {
    p.save();
    const qreal s = std::min(box.width(), box.height());
    // The triangle's centroid lies at (−0.38 − 0.38 + 0.5)/3 ≈ −0.087 s, so shifting by 0.08 s
    // brings it near the box centre.
    const QPointF m = box.center() + QPointF(s * 0.08, 0);
    QPainterPath tri;
    tri.moveTo(m + QPointF(-s * 0.38, -s * 0.5));
    tri.lineTo(m + QPointF(s * 0.5, 0));
    tri.lineTo(m + QPointF(-s * 0.38, s * 0.5));
    tri.closeSubpath();
    // The 1.5 pen with round joins softens the triangle's corners.
    p.setPen(QPen(c, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(c);
    p.drawPath(tri);
    p.restore();
}

void iconSparkle(QPainter& p, const QRectF& box, const QColor& c) {
    p.save();
    const QPointF m = box.center();
    const qreal r = std::min(box.width(), box.height()) / 2.0;
    QPainterPath star;
    // Eight points every 45°, starting straight up, alternating between r and 0.3 r: a
    // four-pointed star.
    for (int i = 0; i < 8; ++i) {
        const qreal a = i * std::numbers::pi / 4 - std::numbers::pi / 2;
        const qreal d = (i % 2 == 0) ? r : r * 0.3;
        const QPointF pt = m + QPointF(d * std::cos(a), d * std::sin(a));
        i == 0 ? star.moveTo(pt) : star.lineTo(pt);
    }
    star.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(star);
    // A small dot sits to the star's upper right.
    const QPointF small = m + QPointF(r * 0.95, -r * 0.75);
    p.drawEllipse(small, r * 0.17, r * 0.17);
    p.restore();
}

void iconSpeaker(QPainter& p, const QRectF& box, const QColor& c) {
    p.save();
    // A 16-unit grid scaled to the box height from its top-left corner, so the box width is not
    // used.
    const qreal s = box.height() / 16.0;
    p.translate(box.topLeft());
    p.scale(s, s);
    QPainterPath body;
    body.moveTo(1, 6);
    body.lineTo(4, 6);
    body.lineTo(8, 2.5);
    body.lineTo(8, 13.5);
    body.lineTo(4, 10);
    body.lineTo(1, 10);
    body.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(body);
    p.setPen(roundPen(c, 1.4));
    p.setBrush(Qt::NoBrush);
    // Two arcs ±50° around three o'clock, as sound waves.
    p.drawArc(QRectF(6, 4.5, 5, 7), -50 * 16, 100 * 16);
    p.drawArc(QRectF(6, 2, 9, 12), -50 * 16, 100 * 16);
    p.restore();
}

void iconCompare(QPainter& p, const QRectF& box, const QColor& c) {
    // Two arrows passing each other: switch between the versions.
    p.save();
    p.setPen(roundPen(c, 1.6));
    const QPointF m = box.center();
    // Both shafts span the full box width, 3px above and below the centre, with heads at opposite
    // ends.
    const qreal w = box.width() / 2.0;
    p.drawLine(m + QPointF(-w, -3), m + QPointF(w, -3));
    p.drawLine(m + QPointF(w - 3.5, -6.5), m + QPointF(w, -3));
    p.drawLine(m + QPointF(-w, 3), m + QPointF(w, 3));
    p.drawLine(m + QPointF(-w + 3.5, 6.5), m + QPointF(-w, 3));
    p.restore();
}

void badge(QPainter& p, const QRectF& box, bool lit) {
    p.save();
    QLinearGradient fill(box.topLeft(), box.bottomRight());
    fill.setColorAt(0, lit ? colour::kAccentBright : artcolour::kAccent);
    fill.setColorAt(1, colour::kAccentDeep);
    p.setPen(Qt::NoPen);
    if (lit) {
        // Three rings of the same translucent colour overlap, growing stronger toward the badge.
        for (int i = 3; i >= 1; --i) {
            p.setBrush(QColor(56, 200, 255, 26));
            p.drawPath(rounded(box.adjusted(-i, -i, i, i), 6 + i));
        }
    }
    p.setBrush(fill);
    p.drawPath(rounded(box, 6));
    // Bars are a seventh of the width, at 1.5, 3 and 4.5 bar widths. They span 1.5 to 5.5 of 7,
    // centred at 3.5.
    const qreal bw = box.width() / 7.0;
    const qreal heights[] = {0.38, 0.62, 0.46};
    p.setBrush(QColor(255, 255, 255, 235));
    for (int i = 0; i < 3; ++i) {
        const qreal h = box.height() * heights[i];
        const qreal x = box.left() + bw * (1.5 + 1.5 * i);
        // Bars are centred vertically and fully rounded with radius bw/2.
        p.drawRoundedRect(QRectF(x, box.center().y() - h / 2, bw, h), bw / 2, bw / 2);
    }
    p.restore();
}

void wordMark(QPainter& p, QPointF origin, int size, const QColor& letters, const QColor& dot) {
    p.save();
    const QFont f = font(size, QFont::Bold, 0.5);
    p.setFont(f);
    const QFontMetricsF fm(f);
    // The i without its own dot, then a round accent dot above it.
    const qreal iWidth = fm.horizontalAdvance(QChar(0x0131));
    p.setPen(letters);
    p.drawText(origin, QString(QChar(0x0131)));
    // The letters start after the dotless i's advance plus half a pixel; origin is the baseline.
    p.drawText(origin + QPointF(iWidth + 0.5, 0), "ZEL");
    const qreal stem = fm.horizontalAdvance(QChar(0x0131)) / 2.0;
    p.setPen(Qt::NoPen);
    p.setBrush(dot);
    const qreal r = size * 0.12;
    // The dot is centred over the middle of the i, its centre 2.2 r above the x-height. At size
    // 20, r is 2.4, so the centre is 5.28 px higher.
    p.drawEllipse(QPointF(origin.x() + stem, origin.y() - fm.xHeight() - r * 2.2), r, r);
    p.restore();
}

}  // namespace art
