/*
 * Takes XDG_MUSIC_DIR, or else Qt's music location, and rejects an empty path, a path that is not
 * a folder, or one that resolves to the home folder. Otherwise it returns the folder's absolute,
 * cleaned path; symlinks are resolved only for the home comparison.
 */
#include "ui/window/music_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString musicFolder() {
    QString folder = qEnvironmentVariable("XDG_MUSIC_DIR");
    // Qt reads user-dirs.dirs and falls back to ~/Music.
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    if (folder.isEmpty())
        return {};
    const QFileInfo info(folder);
    if (!info.isDir())
        return {};
    const QString canonical = info.canonicalFilePath();
    if (canonical == QDir(QDir::homePath()).canonicalPath())
        return {};
    return QDir::cleanPath(info.absoluteFilePath());
}
