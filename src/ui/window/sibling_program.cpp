/*
 * Asks the engine for the sibling program's path and starts it detached, so it outlives this
 * process. It does so only when the path names an existing executable file; any failure returns
 * quietly.
 */
#include "ui/window/sibling_program.h"

#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <string>

#include "platform/settings_paths.h"
#include "platform/status.h"

void startSiblingProgram() {
    std::string path;
    if (itunesZelpGetFolder(FOLDER_SIBLING_PROGRAM, path) != OKAY)
        return;
    const QFileInfo program(QString::fromStdString(path));
    if (!program.isFile() || !program.isExecutable())
        return;
    QProcess::startDetached(program.absoluteFilePath(), QStringList{});
}
