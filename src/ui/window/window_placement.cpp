/*
 * Computes window positions as pure functions of rectangles and sizes, with thin wrappers that
 * read the screens from Qt: first placement, side by side with the host window, and beside an
 * owner. QRect's right() and bottom() are inclusive, so the far edges are taken as right()+1 and
 * bottom()+1.
 */
#include "ui/window/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace {

int centredStart(int areaStart, int areaLength, int length) {
    // Halves are integer halves. An area 1920 wide with a window 800 wide gives 960-400=560. A
    // window 2000 wide gives -40, taken as 0, so the window starts at the area's start.
    const int offset = areaLength / 2 - length / 2;
    return areaStart + (offset < 0 ? 0 : offset);
}

}  // namespace

QPoint firstPlacementPosition(const QList<QRect>& screens, const QRect& primary, QSize size,
                              int savedX, int savedY) {
    if (savedX >= 0 && savedY >= 0) {
        const QRect wanted(QPoint(savedX, savedY), size);
        for (const QRect& screen : screens) {
            // The saved place is kept only when a single screen holds the whole window. A window
            // that would span two screens is centred instead.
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
    // Without a primary screen the area is empty, so both offsets come out negative and the window
    // goes to (0, 0).
    const QRect primaryArea = primary != nullptr ? primary->availableGeometry() : QRect();
    window->move(firstPlacementPosition(areas, primaryArea, window->size(), savedX, savedY));
}

SideBySide sideBySide(const QRect& room, QSize host, QSize izel) {
    constexpr int kGap = 8;
    const int free = room.width() - izel.width() - kGap;
    // For example, a room 1920 wide at x 0 with an iZEL window 400 wide gives free = 1920-400-8 =
    // 1512. A host 1600 wide is narrowed to max(1512, 960) = 1512. The iZEL window's x is then
    // min(1520, 1520) = 1520.
    const int hostWidth = std::min(host.width(), std::max(free, room.width() / 2));
    const int hostHeight = std::min(host.height(), room.height());
    SideBySide places;
    places.host = QRect(room.topLeft(), QSize(hostWidth, hostHeight));
    const int x = std::min(room.left() + hostWidth + kGap, room.right() + 1 - izel.width());
    // The iZEL window is level with the host's middle but never above the room's top. The next
    // step pulls it up so its bottom stays in the room; when it is taller than the room, it sits
    // at the top.
    const int y = room.top() + std::max(0, (hostHeight - izel.height()) / 2);
    places.izel = QPoint(std::max(room.left(), x),
                         std::min(y, std::max(room.top(), room.bottom() + 1 - izel.height())));
    return places;
}

void placeSideBySide(QWidget* izel, QWidget* host) {
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary == nullptr)
        return;
    // The frames (title bars, borders) count: the sizes asked for are the
    // windows' own, less what the frame adds.
    const QSize hostFrame = host->frameGeometry().size();
    const QSize hostExtra = hostFrame - host->size();
    const SideBySide places = sideBySide(primary->availableGeometry(), hostFrame, izel->size());
    host->move(places.host.topLeft());
    host->resize(places.host.size() - hostExtra);
    izel->move(places.izel);
}

std::optional<QPoint> besidePosition(const QRect& room, const QRect& owner, QSize size) {
    constexpr int kGap = 8;
    // The window is centred on the owner horizontally and clamped to the room. A window wider than
    // the room starts at the room's left.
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
