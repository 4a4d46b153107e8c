#pragma once

// The default skin's look: one typeface, one palette and the few shapes every
// window is built from (body, recessed panels, buttons, icons).

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QRectF>
#include <QSize>
#include <QString>

namespace art {

// The typeface of every word in the art (the status texts use the same
// family at run time, as the default font).
QFont font(int pixelSize, QFont::Weight weight = QFont::Normal, qreal letterSpacing = 0);

QPainterPath rounded(const QRectF& rect, qreal radius);

// The window's outline as a polygon for the window mask, and the body drawn
// inside exactly that shape.
QPolygon roundedOutline(QSize size, int radius);
void paintBody(QPainter& p, QSize size, int radius);
// A thin separator under a title bar at height y.
void paintSeparator(QPainter& p, qreal left, qreal right, qreal y);

// A recessed panel (display glass, list frame).
void paintInset(QPainter& p, const QRectF& rect, qreal radius, const QColor& fill);

struct ButtonLook {
    QColor top, bottom;  // fill gradient
    QColor border;
    QColor glow;  // transparent for none
    bool pressed = false;
};
void paintButton(QPainter& p, const QRectF& rect, qreal radius, const ButtonLook& look);

// Text centred (or left aligned) in a rectangle.
void paintLabel(QPainter& p, const QRectF& rect, const QString& text, const QFont& font,
                const QColor& colour, Qt::Alignment align = Qt::AlignCenter);

// Icons, each drawn to fit `box`.
void iconMenu(QPainter& p, const QRectF& box, const QColor& c);
void iconMinimize(QPainter& p, const QRectF& box, const QColor& c);
void iconClose(QPainter& p, const QRectF& box, const QColor& c);
void iconNote(QPainter& p, const QRectF& box, const QColor& c);
void iconDisc(QPainter& p, const QRectF& box, const QColor& c, const QColor& hole);
void iconStop(QPainter& p, const QRectF& box, const QColor& c);
void iconPlay(QPainter& p, const QRectF& box, const QColor& c);
void iconSparkle(QPainter& p, const QRectF& box, const QColor& c);
void iconSpeaker(QPainter& p, const QRectF& box, const QColor& c);
void iconCompare(QPainter& p, const QRectF& box, const QColor& c);
// The product's badge: a rounded square with three level bars.
void badge(QPainter& p, const QRectF& box, bool lit);
// The "iZEL" word mark starting at `origin` (baseline left), `size` pixels.
void wordMark(QPainter& p, QPointF origin, int size, const QColor& letters, const QColor& dot);

// Colours of the art.
namespace colour {
inline constexpr QColor kBodyTop{38, 43, 54};
inline constexpr QColor kBodyBottom{21, 24, 31};
inline constexpr QColor kOutline{7, 8, 11};
inline constexpr QColor kPanelBorder{44, 50, 63};
inline constexpr QColor kIcon{150, 160, 178};
inline constexpr QColor kAccentDeep{22, 132, 232};
inline constexpr QColor kAccentBright{120, 226, 255};
inline constexpr QColor kRed{255, 77, 94};
inline constexpr QColor kTrack{33, 38, 49};
}  // namespace colour

}  // namespace art
