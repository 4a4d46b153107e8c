#include "ui/window/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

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

std::optional<QPoint> besidePosition(const QRect& room, const QRect& owner, QSize size) {
    constexpr int kGap = 8;
    const int x = std::clamp(owner.center().x() - size.width() / 2, room.left(),
                             std::max(room.left(), room.right() + 1 - size.width()));
    for (const QPoint place :
         {QPoint(x, owner.bottom() + 1 + kGap), QPoint(x, owner.top() - kGap - size.height())}) {
        if (room.contains(QRect(place, size)))
            return place;
    }
    return std::nullopt;
}

void placeBeside(QWidget* window, const QWidget* owner) {
    const QScreen* screen = owner->screen();
    if (screen == nullptr)
        return;
    if (const auto place =
            besidePosition(screen->availableGeometry(), owner->frameGeometry(), window->size()))
        window->move(*place);
}
