/*
 * Starts xdg-open detached with the target as its one argument; an empty target fails.
 */
#include "ui/window/desktop_open.h"

#include <QProcess>
#include <QStringList>

bool desktopOpen(const QString& target) {
    if (target.isEmpty())
        return false;
    return QProcess::startDetached(QStringLiteral("xdg-open"), QStringList{target});
}
