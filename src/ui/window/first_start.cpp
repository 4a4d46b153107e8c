/*
 * Runs the first start in two steps. installHostOnFirstStart, called before the engine starts,
 * creates the media host's library when none is installed and sets ui.firstStart.
 * offerMusicImport, called once the host is up, checks that flag, asks about the user's music
 * folder and, on OK, attaches to the running host and runs an ImportJob behind a modal progress
 * dialog. Because the flag is set only by a successful install, the import is offered only on the
 * run that created the library. Failures end as a trace line or as text in ui.startFailure.
 */
#include "ui/window/first_start.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <memory>
#include <string>

#include "mediahost/api/host.h"
#include "ui/hostwindow/import_job.h"
#include "ui/text/ui_strings.h"
#include "ui/window/message_box.h"
#include "ui/window/music_folder.h"
#include "ui/window/zelg_startup.h"
#include "ui/window/zelg_state.h"

namespace {

QString offerText(const QString& folder) {
    return QStringLiteral(
               "Your music library for %1 has been created.\n\n"
               "Import the songs in %2 into it now?")
        .arg(QString::fromLatin1(kMediaHostName), folder);
}

// Null unless the instance is created and also yields the control interface; both calls must
// answer S_OK.
std::shared_ptr<IMediaHostControl> hostControl() {
    std::shared_ptr<IiTunes> app;
    std::shared_ptr<IMediaHostControl> control;
    // The engine has brought the host up: this attaches to it.
    if (hostCreateInstance(app) != S_OK || !app || app->QueryInterface(control) != S_OK)
        return nullptr;
    return control;
}

// Example: 12 songs added, 3 files skipped, not cancelled gives "FirstStart: 12 songs imported, 3
// files skipped".
QString outcomeTrace(const hostwindow::ImportReport& report) {
    return QStringLiteral("FirstStart: %1 songs imported, %2 files skipped%3")
        .arg(report.added)
        .arg(report.skipped.size())
        .arg(report.cancelled ? QStringLiteral(", cancelled") : QString());
}

// The import behind its progress dialog; the dialog's event loop keeps the
// program live while the worker imports.
void importWithProgress(ZelgState& ui, const std::shared_ptr<IMediaHostControl>& control,
                        const QString& folder) {
    // A range of 0..0 shows a busy bar until the first progress signal sets the real maximum.
    QProgressDialog progress(QStringLiteral("Importing the songs in %1...").arg(folder),
                             QStringLiteral("Cancel"), 0, 0);
    progress.setWindowTitle(QString::fromStdString(uiString(STR_MESSAGE_CAPTION)));
    progress.setObjectName(QStringLiteral("iZELFirstImport"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    // Auto close and auto reset are off, so reaching done == total does not close or reset the
    // dialog; only the loop's end closes it.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    // The job and the loop live on this stack frame, so this function must not return before the
    // job's finished signal.
    hostwindow::ImportJob job(control, nullptr);
    QEventLoop loop;
    // The label counts from one and shows only the file's last path segment: done 3, total 10 and
    // "/music/a/b.mp3" give "Importing 4 of 10" and "b.mp3".
    QObject::connect(&job, &hostwindow::ImportJob::progress, &progress,
                     [&progress](int done, int total, const QString& file) {
                         progress.setMaximum(total);
                         progress.setValue(done);
                         if (!file.isEmpty())
                             progress.setLabelText(QStringLiteral("Importing %L1 of %L2\n%3")
                                                       .arg(done + 1)
                                                       .arg(total)
                                                       .arg(file.section(QLatin1Char('/'), -1)));
                     });
    // Cancel only asks the job to stop; the loop keeps running until the job reports finished, and
    // the label says so meanwhile.
    QObject::connect(&progress, &QProgressDialog::canceled, &job, [&job, &progress] {
        job.cancel();
        progress.setLabelText(QStringLiteral("Stopping the import..."));
    });
    QObject::connect(&job, &hostwindow::ImportJob::finished, &loop, &QEventLoop::quit);
    progress.show();
    job.start({folder});
    // Blocks here, still handling events, until finished quits the loop; only then is the report
    // read.
    loop.exec();
    progress.close();
    zelgTrace(ui, outcomeTrace(job.report()).toStdString());
}

}  // namespace

bool installHostOnFirstStart(ZelgState& ui) {
    const HostOptions options = hostOptions();
    // Already installed: nothing is created and firstStart is not set, so no import is offered
    // later.
    if (hostInstalled(options))
        return true;
    zelgTrace(ui, "FirstStart: creating the media host's library");
    std::string error;
    // A nonzero answer is a failure; the installer's error text is appended to ui.startFailure and
    // the start stops.
    if (hostInstall(options, error) != 0) {
        ui.startFailure = "The music library for " + std::string(kMediaHostName) +
                          " could not be created. " + error;
        return false;
    }
    // Marks this run as the first, which lets offerMusicImport make its offer.
    ui.firstStart = true;
    return true;
}

void offerMusicImport(ZelgState& ui) {
    if (!ui.firstStart)
        return;
    // A shutdown asked for meanwhile (the host quit, a signal) closes the
    // box or cancels the import, and runs once the start is over.
    ZelgBusyScope busy(ui);
    const QString folder = musicFolder();
    // No music folder, or the user answers no: nothing is imported.
    if (folder.isEmpty() || !askMessageBox(nullptr, offerText(folder)))
        return;
    const std::shared_ptr<IMediaHostControl> control = hostControl();
    if (!control) {
        zelgTrace(ui, "FirstStart: the host could not be reached to import");
        return;
    }
    importWithProgress(ui, control, folder);
}
