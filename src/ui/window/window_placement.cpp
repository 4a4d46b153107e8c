#include "ui/window/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

int centredStart(int areaStart, int areaLength, int length) {
    const int offset = areaLength / 2 - length / 2;
    return areaStart + (offset < 0 ? 0 : offset);
}

}  // namespace

QPoint firstPlacementPosition(const QList<QRect>& screens, const QRect& primary, QSize size,
                              int savedX, int savedY) {
    if (savedX >= 0 && savedY >= 0) {
        const QRect wanted(QPoint(savedX, savedY), size);
        for (const QRect& screen : screens) {
            if (screen.contains(wanted))
                return wanted.topLeft();
        }
    }
    return QPoint(centredStart(primary.left(), primary.width(), size.width()),
                  centredStart(primary.top(), primary.height(), size.height()));
}

void placeWindowFirstTime(QWidget* window, int savedX, int savedY) {
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    const QScreen* primary = QGuiApplication::primaryScreen();
    const QRect primaryArea = primary != nullptr ? primary->availableGeometry() : QRect();
    window->move(firstPlacementPosition(areas, primaryArea, window->size(), savedX, savedY));
}
