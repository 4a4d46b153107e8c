#include "ui/window/dialog_setup.h"

#include <QApplication>
#include <QFileInfo>
#include <string>

#include "engine/engine_lifecycle.h"
#include "engine/process_worker.h"
#include "engine/settings.h"
#include "engine/zelp_engine.h"
#include "host/connection.h"
#include "platform/settings_paths.h"
#include "platform/status.h"
#include "platform/trace_log.h"
#include "ui/dialogs/about_dialog.h"
#include "ui/dialogs/backups_dialog.h"
#include "ui/dialogs/enhance_library_dialog.h"
#include "ui/dialogs/options_dialog.h"
#include "ui/dialogs/playback_window.h"
#include "ui/skin/skin_loader.h"
#include "ui/text/message_texts.h"
#include "ui/text/ui_strings.h"
#include "ui/window/main_window.h"
#include "ui/window/message_box.h"
#include "ui/window/web_services.h"
#include "ui/window/window_placement.h"
#include "ui/window/zelg_startup.h"
#include "ui/window/zelg_state.h"

namespace {

// The host still runs after a failed change: it would not quit.
bool hostStillRunning(ZelgState& ui) {
    int running = 0;
    return ui.engine->host != nullptr &&
           itunesSdkIsItunesRunning(ui.engine->host, running) == OKAY && running != 0;
}

QString hostWouldNotQuitText(int bitWidth) {
    const QString host = QString::fromLatin1(kMediaHostName);
    return QStringLiteral(
               "%1 did not quit, so the bit rate could not be changed. Enhanced copies "
               "are still made at %2 kbps.\n\nTry again once %1 has finished what it "
               "is doing.")
        .arg(host)
        .arg(bitWidth);
}

}  // namespace

bool changeHostBitRate(ZelgState& ui, int bitWidth) {
    int before = 0;
    itunesZelpSettingsGetConversionBitWidth(ui.engine, before);
    int changed = 0;
    bool done = false;
    {
        const ZelgBusyScope busy(ui);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        done = itunesZelpChangeBitRate(ui.engine, bitWidth, changed) == OKAY;
        QApplication::restoreOverrideCursor();
    }
    if (done)
        return true;
    zelgTrace(
        ui, "itunesZelgOptions: the bit rate could not be changed to " + std::to_string(bitWidth));
    if (changed == 0 || ui.engine == nullptr)
        return false;
    if (hostStillRunning(ui)) {
        // The host refused to quit and still runs with its old encoder
        // settings: the setting goes back to what the host really uses.
        itunesZelpSettingsSetConversionBitWidth(ui.engine, before);
        showMessageBox(ui.mainWindow, hostWouldNotQuitText(before));
        return false;
    }
    // The host was taken down and did not come back; nothing works
    // without it. The same shutdown as the close button gives the
    // user's preferences file back.
    showMessageBox(ui.mainWindow, QString::fromStdString(uiString(STR_HOST_NOT_STARTED)));
    QMetaObject::invokeMethod(
        ui.mainWindow, [&ui] { itunesZelgShutdown(ui); }, Qt::QueuedConnection);
    return false;
}

namespace {

void openOptions(ZelgState& ui) {
    if (ui.engine == nullptr || ui.mainWindow == nullptr)
        return;
    OptionsDialog::Actions actions;
    actions.applyAlwaysOnTop = [&ui](bool onTop) { ui.mainWindow->applyAlwaysOnTop(onTop); };
    actions.changeBitRate = [&ui](int bitWidth) { return changeHostBitRate(ui, bitWidth); };
    OptionsDialog dialog(ui.engine, std::move(actions), ui.mainWindow);
    dialog.exec();
}

void openWebSite(ZelgState& ui) {
    if (ui.web && !ui.web->openWebPage(ui.web->webSitePage()))
        zelgTrace(ui, "itunesZelgAbout: the web site page could not be opened");
}

// A skin folder named "testskin" beside the others takes the main window
// over once the About dialog closes; without one nothing changes.
void tryTestSkin(ZelgState& ui) {
    std::string skins;
    if (itunesZelpGetFolder(FOLDER_SKINS, skins) != OKAY)
        return;
    const QString folder = QString::fromStdString(skins);
    if (QFileInfo(folder + "/" + kTestSkinName).isDir())
        ui.mainWindow->loadMainSkin(folder, QString::fromLatin1(kTestSkinName));
}

void openAbout(ZelgState& ui) {
    if (ui.mainWindow == nullptr)
        return;
    AboutDialog dialog([&ui] { openWebSite(ui); }, ui.mainWindow);
    dialog.exec();
    tryTestSkin(ui);
}

// After OK the window tells what did not go as asked; the Backups menu is
// built from the count each time it opens, so it goes once none are left.
void openBackups(ZelgState& ui, BackupsWork work) {
    if (ui.engine == nullptr || ui.mainWindow == nullptr)
        return;
    BackupsDialog dialog(ui.engine, work, ui.mainWindow);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!dialog.succeeded())
        showMessageBox(ui.mainWindow,
                       QString::fromStdString(backupsFailedText(work == BackupsWork::Restore)));
    if (!dialog.missing().empty())
        showMessageBox(ui.mainWindow, QString::fromStdString(missingBackupsText(dialog.missing())));
}

// True when the run was started.
bool openEnhanceLibrary(ZelgState& ui) {
    if (ui.engine == nullptr || ui.mainWindow == nullptr)
        return false;
    EnhanceLibraryDialog dialog(ui.engine, ui.mainWindow);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (itunesZelpProcessStart(ui.engine, RUN_ENTIRE_LIBRARY) == OKAY)
        return true;
    zelgTrace(ui, "itunesZelgEnhanceLibrary: the run could not be started");
    return false;
}

// The window comparing the last run's song with its original, modal, ticked
// by the main window's timer while it is open. A shutdown asked for
// meanwhile closes it first (it stops our playback through the engine).
void openPlayback(ZelgState& ui) {
    if (ui.engine == nullptr || ui.mainWindow == nullptr || ui.playbackWindow != nullptr)
        return;
    std::string skins;
    if (itunesZelpGetFolder(FOLDER_SKINS, skins) != OKAY)
        return;
    const ZelgBusyScope busy(ui);
    PlaybackWindow::Actions actions;
    actions.setMainStatus = [&ui](const QString& line1, const QString& line2) {
        ui.mainWindow->setStatusLines(line1, line2);
    };
    PlaybackWindow window(ui.engine, std::move(actions), ui.mainWindow);
    ui.playbackOpen = true;
    QString message;
    if (!window.prepare(QString::fromStdString(skins), ui.mainWindow->skinName(), message)) {
        ui.playbackOpen = false;
        if (!message.isEmpty())
            showMessageBox(ui.mainWindow, message);
        return;
    }
    placeBeside(&window, ui.mainWindow);
    // Modal to the iZEL window only: the host's window stays usable while
    // the songs are compared.
    window.setWindowModality(Qt::WindowModal);
    ui.playbackWindow = &window;
    window.exec();
    ui.playbackWindow = nullptr;
    ui.playbackOpen = false;
}

}  // namespace

void installDialogHooks(ZelgState& ui) {
    DialogHooks& hooks = ui.mainWindow->dialogs();
    hooks.options = [&ui] { openOptions(ui); };
    hooks.about = [&ui] { openAbout(ui); };
    hooks.restoreBackups = [&ui] { openBackups(ui, BackupsWork::Restore); };
    hooks.deleteBackups = [&ui] { openBackups(ui, BackupsWork::Delete); };
    hooks.enhanceEntireLibrary = [&ui] { return openEnhanceLibrary(ui); };
    hooks.playback = [&ui] { openPlayback(ui); };
}
