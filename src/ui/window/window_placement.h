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

// Where a window opened by `owner` goes so that it leaves the owner's face
// free: centred under it when the usable area `room` has space there, else
// above it; nullopt when neither fits (the caller leaves it where it is).
std::optional<QPoint> besidePosition(const QRect& room, const QRect& owner, QSize size);

// Moves `window` beside `owner` as above, on the owner's screen.
void placeBeside(QWidget* window, const QWidget* owner);
