#pragma once

// Where a window goes the first time it is shown: at the saved position when
// the whole window fits on a screen's usable area there, otherwise centred on
// the primary screen's usable area.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

class QWidget;

// `screens`: the usable areas of every screen; `primary`: the one to centre
// on. A saved x or y below 0 (-1: never saved) centres the window. Centring
// puts the window's top-left at half the area less half the window, each
// half taken as 0 when the window is larger than the area.
QPoint firstPlacementPosition(const QList<QRect>& screens, const QRect& primary, QSize size,
                              int savedX, int savedY);

// Moves `window` (already at its final size) to its first place, from the
// screens Qt knows.
void placeWindowFirstTime(QWidget* window, int savedX, int savedY);

// The first start's places of the media host's window (`host`, its size)
// and the iZEL window (`izel`) in the usable area `room`: the host window at
// the left, the iZEL window beside it on the right, level with the host
// window's middle. When the two do not fit side by side the host window is
// narrowed to make room, down to half the area; below that the iZEL window
// keeps to the right edge.
struct SideBySide {
    QRect host;
    QPoint izel;
};
SideBySide sideBySide(const QRect& room, QSize host, QSize izel);

// Places `izel` and `host` side by side as above, on the primary screen.
void placeSideBySide(QWidget* izel, QWidget* host);

// Where a window opened by `owner` goes so that it leaves the owner's face
// free: centred under it when the usable area `room` has space there, else
// above it; nullopt when neither fits (the caller leaves it where it is).
std::optional<QPoint> besidePosition(const QRect& room, const QRect& owner, QSize size);

// Moves `window` beside `owner` as above, on the owner's screen.
void placeBeside(QWidget* window, const QWidget* owner);
