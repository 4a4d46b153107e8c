/*
 * Hands the address to desktopOpen and returns its result.
 */
#include "ui/window/web_services.h"

#include <QString>

#include "ui/window/desktop_open.h"

bool WebServices::openWebPage(const std::string& address) const {
    return desktopOpen(QString::fromStdString(address));
}
