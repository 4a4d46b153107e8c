/*
 * Looks for the kIconName icon in the desktop theme and falls back to the SVG in the engine's
 * icons folder. When that folder cannot be read or the file is missing, the fallback is an empty
 * QIcon.
 */
#include "ui/window/program_icon.h"

#include <QFileInfo>
#include <string>

#include "platform/settings_paths.h"
#include "platform/status.h"

namespace {

constexpr const char* kIconName = "izel";
constexpr const char* kIconFile = "izel.svg";

}  // namespace

QIcon programIcon() {
    QIcon fallback;
    std::string icons;
    if (itunesZelpGetFolder(FOLDER_ICONS, icons) == OKAY) {
        const QString file = QString::fromStdString(icons) + "/" + kIconFile;
        if (QFileInfo(file).isFile())
            fallback = QIcon(file);
    }
    return QIcon::fromTheme(QString::fromLatin1(kIconName), fallback);
}
