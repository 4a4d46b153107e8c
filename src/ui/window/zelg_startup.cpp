#include "ui/window/zelg_startup.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/engine_lifecycle.h"
#include "engine/process_results.h"
#include "engine/process_run.h"
#include "engine/zelp_engine.h"
#include "host/connection.h"
#include "platform/clock.h"
#include "platform/instance_lock.h"
#include "platform/settings_paths.h"
#include "platform/status.h"
#include "platform/trace_log.h"
#include "platform/window_messages.h"
#include "ui/dialogs/playback_window.h"
#include "ui/skin/skin_loader.h"
#include "ui/text/ui_strings.h"
#include "ui/window/dialog_setup.h"
#include "ui/window/first_start.h"
#include "ui/window/host_window_hook.h"
#include "ui/window/initializing_window.h"
#include "ui/window/main_window.h"
#include "ui/window/message_box.h"
#include "ui/window/message_window.h"
#include "ui/window/selection_watcher.h"
#include "ui/window/sibling_program.h"
#include "ui/window/termination_signals.h"
#include "ui/window/wait_pump.h"
#include "ui/window/web_services.h"
#include "ui/window/window_placement.h"
#include "ui/window/window_settings.h"
#include "ui/window/zelg_state.h"

namespace {

// Bring the host up, or attach to the one already up.
constexpr int kHostStartMode = 1;

void resetState(ZelgState& ui) {
    ui.messageWindow = nullptr;
    ui.initializingWindow = nullptr;
    ui.playbackOpen = false;
    ui.animationFrame = kFirstAnimationFrame;
    ui.lastPercent = 0;
    ui.startupBegan = true;
    ui.shutdownDone = false;
    ui.startFailure.clear();
    ui.firstStart = false;
}

// Error reports reach the user in the message window. A report from another
// thread is queued, not waited for: that thread may be one the
// user-interface thread is waiting for.
void showErrorReport(ZelgState& ui, const std::string& text) {
    MainWindow* window = ui.mainWindow;
    const QString shown = QString::fromStdString(text);
    if (QThread::currentThread() == window->thread()) {
        showMessageWindow(ui, shown);
        return;
    }
    QMetaObject::invokeMethod(
        window, [&ui, shown] { showMessageWindow(ui, shown); }, Qt::QueuedConnection);
}

bool startTrace(ZelgState& ui) {
    std::string folder;
    if (itunesZelpGetFolder(FOLDER_TRACE, folder) != OKAY)
        return false;
    ui.trace = traceLogStart(folder, systemClock());
    if (!ui.trace)
        return false;
    ui.traceOn = ui.trace->traceOn();
    ui.trace->setErrorDisplay([&ui](const std::string& text) { showErrorReport(ui, text); });
    return true;
}

void registerUserMessages(ZelgState& ui) {
    ui.processingFinishedMessage = platformRegisterWindowMessage(kProcessingFinishedMessageName);
    ui.issueErrorMessage = platformRegisterWindowMessage(kIssueErrorMessageName);
    ui.hostQuitMessage = platformRegisterWindowMessage(ITUNES_SDK_USER_MSG_ITUNES_IS_ABOUT_TO_QUIT);
}

// The engine, with the initializing window up while it starts.
bool initEngine(ZelgState& ui) {
    zelgTrace(ui, "itunesZelgInit: Calling itunesZelgBringUpInitializingDlg");
    bringUpInitializingWindow(ui);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    registerHostWindowFactory(ui);
    zelgTrace(ui, "itunesZelgInit: Calling itunesZelpInit");
    int hostStarted = 0;
    CSlout* traceOn = ui.traceOn ? ui.trace.get() : nullptr;
    if (itunesZelpInit(ui.engine, kHostStartMode, traceOn, 1, ui.mainWindow, hostStarted,
                       ui.trace.get()) != OKAY) {
        QApplication::restoreOverrideCursor();
        return false;
    }
    ui.engine->waitPump = pumpDroppingInput;
    // The engine's messages are drained on this thread: at once when posted
    // here, otherwise on a queued call, so the poster never waits for it.
    MainWindow* window = ui.mainWindow;
    ui.engine->messages.attachReader([window] {
        if (QThread::currentThread() == window->thread())
            window->drainEngineMessages();
        else
            QMetaObject::invokeMethod(window, &MainWindow::drainEngineMessages,
                                      Qt::QueuedConnection);
    });
    QApplication::restoreOverrideCursor();
    zelgTrace(ui, "itunesZelgInit: Calling itunesZelgDlgWaitClose");
    closeInitializingWindow(ui);
    if (hostStarted == 0) {
        ui.startFailure = uiString(STR_HOST_NOT_STARTED);
        return false;
    }
    return true;
}

bool initMainSkin(ZelgState& ui) {
    std::string skins;
    if (itunesZelpGetFolder(FOLDER_SKINS, skins) != OKAY)
        return false;
    QString failure;
    const QString name = QString::fromLatin1(kDefaultSkinName);
    if (ui.mainWindow->loadMainSkin(QString::fromStdString(skins), name, &failure))
        return true;
    // A definition that is missing or of another version fails without a
    // message: the start still names the file it could not use.
    if (failure.isEmpty())
        failure = QStringLiteral("%1:\n   %2")
                      .arg(QString::fromUtf8(kMainSkinDefinitionFailed),
                           QDir(skinMainFolder(QString::fromStdString(skins), name))
                               .filePath(QString::fromUtf8(kSkinDefinitionFile)));
    ui.startFailure = failure.toStdString();
    return false;
}

// The start's failure in one text: the line that says so, then what the
// start found and what the message window shows. The message window closes:
// one box at a time.
QString startFailureText(ZelgState& ui) {
    QString reasons = QString::fromStdString(ui.startFailure);
    if (ui.messageWindow != nullptr) {
        const QString shown = ui.messageWindow->text().trimmed();
        if (!shown.isEmpty())
            reasons += (reasons.isEmpty() ? "" : "\n") + shown;
    }
    closeMessageWindow(ui);
    QString text = QStringLiteral("iZEL execution failed.");
    if (!reasons.isEmpty())
        text += "\n\n" + reasons;
    return text;
}

void bringUpWindowFirstTime(ZelgState& ui) {
    MainWindow* window = ui.mainWindow;
    window->setWindowFlag(Qt::WindowStaysOnTopHint, readAlwaysOnTop(ui.engine));
    int x = -1, y = -1;
    readWindowPosition(ui.engine, x, y);
    placeWindowFirstTime(window, x, y);
    // Never placed before: beside the host's window rather than over it.
    QWidget* host = x < 0 || y < 0 ? shownHostWindow() : nullptr;
    if (host != nullptr)
        placeSideBySide(window, host);
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace

int itunesZelgInit(ZelgState& ui, int& success) {
    success = 0;
    resetState(ui);
    if (!startTrace(ui))
        return NOT_OKAY;
    zelgTrace(ui, "itunesZelgInit: Initializing");
    ui.mainWindow->setWindowTitle(QStringLiteral("iZEL"));
    // The list, bar and tooltip controls need no set-up of their own in Qt.
    zelgTrace(ui, "itunesZelgInit: Calling itunesZelgInitCommonCtls");
    zelgTrace(ui, "itunesZelgInit: Calling itunesZelgInitWeb");
    ui.web = std::make_unique<WebServices>();
    zelgTrace(ui, "itunesZelgInit: Calling itunesZelgRegisterUserMessages");
    registerUserMessages(ui);
    if (!installHostOnFirstStart(ui))
        return NOT_OKAY;
    zelgTrace(ui, "itunesZelgInit: Calling itunesZelgInitItunesZelp");
    if (!initEngine(ui))
        return NOT_OKAY;
    offerMusicImport(ui);
    zelgTrace(ui, "itunesZelgInit: Calling itunesZelgInitMainSkin");
    if (!initMainSkin(ui))
        return NOT_OKAY;
    zelgTrace(ui, "itunesZelgInit: Calling itunesZelgCreateTooltips");
    ui.mainWindow->createTooltips();
    installDialogHooks(ui);
    zelgTrace(ui, "itunesZelgInit: Calling itunesZelgCheckToSendInstallationEmail");
    ui.web->checkToSendInstallationEmail();
    zelgTrace(ui, "itunesZelgInit: Calling itunesZelgBringUpWindowFirstTime");
    bringUpWindowFirstTime(ui);
    zelgTrace(ui, "itunesZelgInit: Calling itunesZelgDetermineIfTimeToDoDynamicUpdates");
    zelgTrace(ui, "itunesZelgInit: Calling itunesZelgInitTimer");
    ui.mainWindow->timer().start();
    ui.web->doDynamicUpdateBookkeeping();
    zelgTrace(ui, "itunesZelgInit: Calling itunesZelgDoAnnouncementTasks");
    ui.web->doAnnouncementTasks();
    startSelectionWatcher(ui);
    startSiblingProgram();
    zelgTrace(ui, "itunesZelgInit: Success");
    success = 1;
    return OKAY;
}

bool itunesZelgCreate(ZelgState& ui) {
    int success = 0;
    if (itunesZelgInit(ui, success) != OKAY || success == 0) {
        const QString failure = startFailureText(ui);
        std::fprintf(stderr, "izel: %s\n", failure.toStdString().c_str());
        showMessageBox(ui.mainWindow, failure);
        itunesZelgShutdown(ui);
        return false;
    }
    zelgTrace(ui, "Proc: WM_CREATE done");
    return true;
}

ZelgBusyScope::ZelgBusyScope(ZelgState& ui) : ui_(ui) {
    ++ui_.busyDepth;
}

ZelgBusyScope::~ZelgBusyScope() {
    if (--ui_.busyDepth > 0 || !ui_.shutdownPending || ui_.shutdownDone)
        return;
    ZelgState* ui = &ui_;
    QMetaObject::invokeMethod(
        ui_.mainWindow, [ui] { itunesZelgShutdown(*ui); }, Qt::QueuedConnection);
}

namespace {

// The shutdown waits for the handler or wait the thread is in: the timer
// stops now, and the modal boxes that hold the handler open are closed.
void deferShutdown(ZelgState& ui) {
    if (ui.shutdownPending)
        return;
    ui.shutdownPending = true;
    ui.mainWindow->timer().stop();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->isModal())
            widget->close();
    }
}

// An issue the engine raised while it shut down (the host's preferences file
// not put back) opened a message window that would vanish with the program:
// it is told in a box, and on stderr, before the program ends.
void showShutdownIssues(ZelgState& ui) {
    if (ui.messageWindow == nullptr)
        return;
    const QString text = ui.messageWindow->text().trimmed();
    closeMessageWindow(ui);
    if (text.isEmpty())
        return;
    std::fprintf(stderr, "izel: %s\n", text.toStdString().c_str());
    showMessageBox(nullptr, text);
}

}  // namespace

void itunesZelgShutdown(ZelgState& ui) {
    if (ui.shutdownDone)
        return;
    if (ui.busyDepth > 0) {
        deferShutdown(ui);
        return;
    }
    ui.shutdownDone = true;
    MainWindow* window = ui.mainWindow;
    window->timer().stop();
    // The position is read before hiding: a hidden window keeps it, but a
    // window that was never placed has none worth keeping.
    const bool placed = window->isVisible() || window->isMinimized();
    const QPoint position = window->geometry().topLeft();
    window->hide();
    // The worker never waits for this thread (a wait for the window's answer
    // ends with the stop), so the shutdown waits for it without handling
    // events: nothing re-enters the shutdown meanwhile.
    if (ui.engine != nullptr)
        ui.engine->waitPump = nullptr;
    if (ui.engine != nullptr)
        stopSelectionWatcher(ui);
    if (ui.engine != nullptr)
        itunesZelpProcessStop(ui.engine);
    if (ui.startupBegan && placed)
        saveWindowPosition(ui.engine, position.x(), position.y());
    closeMessageWindow(ui);
    closeInitializingWindow(ui);
    // In this port the host lives in this process and ends with it: it is
    // quit in order (its library saved, its threads ended) unless it is the
    // one quitting.
    if (ui.engine != nullptr && itunesZelpShutdown(ui.engine, 1) != OKAY)
        zelgTrace(ui, "itunesZelgShutdown: the engine could not be shut down");
    showShutdownIssues(ui);
    ui.web.reset();
    window->dropSkin();
    // Ends the event loop. Outside one (a start that failed before it ran)
    // there is nothing to end, and asking would make every later loop, even
    // a message box's, return at once.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

void itunesZelgOnTimer(ZelgState& ui) {
    MainWindow* window = ui.mainWindow;
    if (window == nullptr || ui.shutdownDone || window->isMinimized())
        return;
    // Each step that fails ends the tick; the next tick tries again.
    if (!window->refreshDetailsList() || !window->refreshStatusLines() ||
        !window->refreshAnimation() || !window->refreshProgress() || !window->refreshButtonImages())
        return;
    if (ui.playbackWindow != nullptr)
        ui.playbackWindow->tick();
}

int itunesZelgMain() {
    SingleInstanceLock lock(kInstanceLockName);
    if (lock.otherInstanceRunning()) {
        showMessageBox(nullptr, QStringLiteral("iZEL is already running."));
        return 0;
    }
    ZelgState ui;
    ui.withHostWindow = true;
    MainWindow window(ui);
    ui.mainWindow = &window;
    TerminationSignals endRequests(ui);
    if (!itunesZelgCreate(ui))
        return kZelgStartFailedExit;
    const int code = QApplication::exec();
    itunesZelgShutdown(ui);
    return code;
}

int itunesZelgRunApplication(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("iZEL"));
    // The program ends through the shutdown, not when its last window hides.
    QApplication::setQuitOnLastWindowClosed(false);
    return itunesZelgMain();
}
