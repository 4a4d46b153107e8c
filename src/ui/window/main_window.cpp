/*
 * Implements the main skinned window. It paints the skin's frame, turns pointer moves into hover
 * and button-image updates, and turns presses into window drags or into the action of the skin
 * region hit: starting or stopping a run, the menu, minimizing, shutdown or the web site. Engine
 * messages reach dispatch either drained from the engine's queue or, during start-up, through
 * handleMessage. dispatch sends them to the run summary or to the issue window. Dialogs come from
 * the hooks in dialogs_, with a trace line or a plain box when a hook is unset. ZelgBusyScope
 * wraps work that a shutdown must wait for, and engine calls are guarded by checks of ui_.engine.
 */
#include "ui/window/main_window.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <QToolTip>
#include <QWindow>
#include <optional>
#include <vector>

#include "engine/operations_store.h"
#include "engine/process_results.h"
#include "engine/process_run.h"
#include "engine/process_worker.h"
#include "engine/selection_analysis.h"
#include "engine/settings.h"
#include "engine/zelp_engine.h"
#include "platform/settings_paths.h"
#include "platform/status.h"
#include "platform/trace_log.h"
#include "ui/skin/skin_ids.h"
#include "ui/skin/skin_loader.h"
#include "ui/skin/skin_object.h"
#include "ui/text/engine_readouts.h"
#include "ui/text/message_texts.h"
#include "ui/text/run_summary.h"
#include "ui/text/ui_strings.h"
#include "ui/window/desktop_open.h"
#include "ui/window/details_list.h"
#include "ui/window/message_box.h"
#include "ui/window/message_window.h"
#include "ui/window/program_icon.h"
#include "ui/window/web_services.h"
#include "ui/window/window_settings.h"
#include "ui/window/window_stacking.h"
#include "ui/window/zelg_startup.h"
#include "ui/window/zelg_state.h"

namespace {

// Menu commands.
enum MenuCommand : int {
    MENU_OPTIONS = 3002,
    MENU_MANUAL = 3003,
    MENU_ABOUT = 3004,
    MENU_RESTORE = 3005,
    MENU_DELETE = 3006,
};

// The manual in the data folder's Help folder.
constexpr const char* kManualFile = "iZEL Manual.html";

QString text(int id) {
    return QString::fromStdString(uiString(id));
}

// Regions that drag the window: the edge strips and the drag area.
bool dragsWindow(int region) {
    return region == MAIN_REGION_DRAG || region == MAIN_REGION_EDGE_TOP ||
           region == MAIN_REGION_EDGE_BOTTOM || region == MAIN_REGION_EDGE_LEFT ||
           region == MAIN_REGION_EDGE_RIGHT;
}

// A screen reader meets the window as a window (a frame), not as the plain
// panel Qt makes of a widget class it does not know.
QAccessibleInterface* windowAccessible(const QString& key, QObject* object) {
    // Only a top-level MainWindow gets the Window role; returning null leaves every other object
    // to Qt's other factories.
    auto* widget = qobject_cast<QWidget*>(object);
    if (key != QLatin1String("MainWindow") || widget == nullptr || !widget->isWindow())
        return nullptr;
    return new QAccessibleWidget(widget, QAccessible::Window);
}

}  // namespace

MainWindow::MainWindow(ZelgState& ui) : QWidget(nullptr), ui_(ui) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("iZEL"));
    QAccessible::installFactory(windowAccessible);  // once: Qt keeps each factory once
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    detailsList_ = new DetailsList(this);
    detailsList_->hide();
    percentage_ = new QLabel(this);
    percentage_->setObjectName(QStringLiteral("percentageText"));
    percentage_->setAutoFillBackground(true);
    percentage_->hide();
    skippedLine_ = new QLabel(this);
    skippedLine_->setObjectName(QStringLiteral("skippedSongsLine"));
    // The window shows its tooltip (the reasons) and takes its clicks.
    skippedLine_->setAttribute(Qt::WA_TransparentForMouseEvents);
    skippedLine_->hide();
    createControls();
    setWindowIcon(programIcon());
    // The program icon becomes the application's default only when none has been set yet.
    if (QApplication::windowIcon().isNull())
        QApplication::setWindowIcon(windowIcon());
    yieldOnTopToOtherDialogs(this);
    // Once started, the timer calls itunesZelgOnTimer every 100 ms; the constructor only sets it
    // up.
    timer_.setInterval(100);
    connect(&timer_, &QTimer::timeout, this, [this] { itunesZelgOnTimer(ui_); });
}

MainWindow::~MainWindow() = default;

void MainWindow::trace(const std::string& line) const {
    // Writes only when tracing is on and a trace sink exists.
    if (ui_.traceOn && ui_.trace != nullptr)
        ui_.trace->MessageW(1, line);
}

// ---- Messages ----

intptr_t MainWindow::handleMessage(uint32_t message, uintptr_t wparam, intptr_t lparam) {
    if (message == ui_.hostQuitMessage) {
        // The host is going: shut down once the sender has returned, through
        // the same shutdown as the close button.
        QMetaObject::invokeMethod(
            this,
            [this] {
                trace("Proc: WM_DESTROY begins");
                itunesZelgShutdown(ui_);
                trace("Proc: WM_DESTROY done");
            },
            Qt::QueuedConnection);
        return 0;
    }
    // Only the finished and issue messages go on; any other message is ignored and answered with
    // 0.
    if (message != ui_.processingFinishedMessage && message != ui_.issueErrorMessage)
        return 0;
    // The engine's messages come as values the window drains (below), except
    // while the engine starts, before the window drains them: then its
    // issues are sent here, with a text that lives only until this returns.
    EngineMessage value;
    value.message = message;
    value.code = static_cast<int32_t>(wparam);
    // The string behind lparam is copied into value, so the handler below keeps its own text even
    // when it runs later.
    if (message == ui_.issueErrorMessage && lparam != 0)
        value.text = *reinterpret_cast<const std::string*>(lparam);
    // value is captured by copy, so the queued handler does not depend on the sender's frame; the
    // busy scope holds off a shutdown while it dispatches.
    auto handle = [this, value] {
        ZelgBusyScope busy(ui_);
        dispatch(value);
    };
    // On the window's thread the message is handled before returning; from another thread it is
    // queued to the window's thread.
    if (QThread::currentThread() == thread())
        handle();
    else
        QMetaObject::invokeMethod(this, handle, Qt::QueuedConnection);
    return 0;
}

void MainWindow::drainEngineMessages() {
    // Reentrancy guard: a handler's box runs its own event loop, which may call this again; the
    // inner call returns at once, so only one loop takes messages from the queue.
    if (draining_)
        return;
    draining_ = true;
    // A shutdown asked for while a message's box is open waits until the
    // handler has returned: it would free what the handler uses.
    ZelgBusyScope busy(ui_);
    // The engine is read again after each message: a handler's box runs an
    // event loop of its own, in which anything else may happen.
    while (ui_.engine != nullptr) {
        std::optional<EngineMessage> message = ui_.engine->messages.take();
        if (!message)
            break;
        dispatch(*message);
        // Each message is answered with its ticket only after its handler has returned, and not at
        // all when the engine went away meanwhile.
        if (ui_.engine != nullptr)
            ui_.engine->messages.answer(message->ticket);
    }
    draining_ = false;
}

void MainWindow::dispatch(const EngineMessage& message) {
    if (message.message == ui_.processingFinishedMessage)
        onProcessingFinished();
    else if (message.message == ui_.issueErrorMessage)
        onIssue(message.code, message.text);
}

void MainWindow::onProcessingFinished() {
    // A run stopped by the shutdown ends without its summary.
    if (ui_.shutdownDone || ui_.engine == nullptr)
        return;
    // outcome stays RUN_OUTCOME_NONE when it cannot be read.
    int32_t outcome = RUN_OUTCOME_NONE;
    itunesZelpProcessGetOutcome(ui_.engine, outcome);
    noteRunEnd(outcome);
    // The selection kept at the run's start is moved out and then cleared, so the next run begins
    // with an empty one.
    const std::vector<SelectedSong> selection = std::move(runSelection_);
    runSelection_.clear();
    // The summary joins that selection with the songs the engine did not process; an empty summary
    // shows no box.
    const std::string summary =
        finishedRunSummary(withSkippedSongs(selection, notProcessedSongsOf(ui_.engine)));
    if (!summary.empty())
        showMessageBox(this, QString::fromStdString(summary));
    int32_t processed = 0;
    itunesZelp_LastProcessedGetCount(ui_.engine, processed);
    int bringUp = 0;
    itunesZelpSettingsGetBringUpPlayback(ui_.engine, bringUp);
    // A stopped run shows what it did in the status lines; comparing is for
    // a run that went through its list.
    if (outcome == RUN_OUTCOME_FINISHED && processed > 0 && bringUp != 0 && !ui_.shutdownDone &&
        !ui_.shutdownPending) {
        // Example: a finished run that processed 3 songs, with bring-up on and no shutdown
        // pending, opens the playback hook; with no hook only a trace line is written.
        if (dialogs_.playback)
            dialogs_.playback();
        else
            trace("itunesZelgProcessingFinished: the playback window is not available");
    }
}

void MainWindow::onIssue(int32_t code, const std::string& text) {
    // An empty text is passed as null; when the resulting text is empty no window opens.
    const std::string shown = issueMessageText(code, text.empty() ? nullptr : &text);
    if (shown.empty())
        return;
    // Shown in the modeless message window, which stacks the issues that
    // follow; the run did not wait for it.
    showMessageWindow(ui_, QString::fromStdString(shown));
}

// ---- Skin ----

bool MainWindow::loadMainSkin(const QString& skinsFolder, const QString& name, QString* failure) {
    std::unique_ptr<SkinObject> loaded;
    QString message;
    // On failure the message goes to failure when the caller gave one, else to a box unless it is
    // empty; the current skin stays in place.
    if (skinLoadMain(skinsFolder, name, loaded, message) != OKAY) {
        if (failure != nullptr)
            *failure = message;
        else if (!message.isEmpty())
            showMessageBox(this, message);
        return false;
    }
    // The skin and its name are replaced only after a successful load.
    skin_ = std::move(loaded);
    skinName_ = name;
    applySkin();
    return true;
}

void MainWindow::applySkin() {
    // After each new skin the window's size, mask, child geometry and colours all follow it.
    skin_->setRedrawHandler([this](const QRect& area) { update(area); });
    setFixedSize(skin_->size());
    if (const SkinElement* list = skin_->element(MAIN_TEXT_DETAILS_LIST)) {
        detailsList_->setGeometry(list->textRect);
        // Starting colours, handed to valueColour, which may replace them with the skin's values.
        QColor textColour(Qt::black), background(204, 204, 204);
        skin_->valueColour(MAIN_VALUE_LIST_TEXT, textColour);
        skin_->valueColour(MAIN_VALUE_LIST_BACKGROUND, background);
        detailsList_->setColours(textColour, background);
        // The list is shown when the skin positions it or gives it a non-empty rectangle.
        detailsList_->setVisible(list->positioned || !list->textRect.isEmpty());
    }
    if (const SkinElement* percent = skin_->element(MAIN_TEXT_PERCENTAGE)) {
        percentage_->setGeometry(percent->textRect);
        QColor textColour(Qt::black), background(Qt::white);
        skin_->valueColour(MAIN_VALUE_PERCENT_TEXT, textColour);
        skin_->valueColour(MAIN_VALUE_PERCENT_BACKGROUND, background);
        QPalette colours = percentage_->palette();
        colours.setColor(QPalette::WindowText, textColour);
        colours.setColor(QPalette::Window, background);
        percentage_->setPalette(colours);
        // The percentage label is shown only with a non-empty text rectangle.
        percentage_->setVisible(!percent->textRect.isEmpty());
    }
    placeSkippedLine();
    // The mask from the skin's shape makes the window's outline follow the skin.
    setMask(skin_->windowShape());
    placeControls();
    update();
}

void MainWindow::placeSkippedLine() {
    // Just under the second status line, in its font and a dimmer colour.
    const SkinElement* status = skin_->element(MAIN_TEXT_STATUS2);
    // No second status line in this skin: the skipped line gets an empty geometry.
    if (status == nullptr || status->textRect.isEmpty()) {
        skippedLine_->setGeometry(QRect());
        return;
    }
    const QRect line = status->textRect;
    // Example: a status rectangle at y 200 and 14 high puts the skipped line at y 216, with the
    // same x and width.
    skippedLine_->setGeometry(line.translated(0, line.height() + 2));
    QFont font = skippedLine_->font();
    // The skin's font size in pixels, or 12 when the skin gives none.
    font.setPixelSize(status->fontSize > 0 ? status->fontSize : 12);
    skippedLine_->setFont(font);
    QColor colour = status->colour;
    // Alpha 190 of 255 dims the status colour.
    colour.setAlpha(190);
    QPalette colours = skippedLine_->palette();
    colours.setColor(QPalette::WindowText, colour);
    skippedLine_->setPalette(colours);
}

void MainWindow::dropSkin() {
    // With no skin, paintEvent fills the background, and presses, clicks, hovers and tooltips from
    // regions do nothing.
    skin_.reset();
}

// ---- Painting and the pointer ----

void MainWindow::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (!skin_) {
        painter.fillRect(event->rect(), palette().window());
        return;
    }
    // The frame holds the screen's pixels: as many per point as its ratio.
    const qreal ratio = paintedPixelRatio(painter);
    const QImage& frame = skin_->frame(ratio);
    const QRectF area(event->rect());
    painter.drawImage(area, frame, QRectF(area.topLeft() * ratio, area.size() * ratio));
    // The ring around the list is painted last, over the frame.
    paintListRing(painter);
}

void MainWindow::hoverFrameButtons(QPoint point) {
    if (!skin_)
        return;
    // Each of the four frame buttons sets its hover picture from whether the point lies in its
    // region.
    skin_->hover(point, MAIN_HOVER_MENU, MAIN_REGION_MENU);
    skin_->hover(point, MAIN_HOVER_MINIMIZE, MAIN_REGION_MINIMIZE);
    skin_->hover(point, MAIN_HOVER_CLOSE, MAIN_REGION_CLOSE);
    skin_->hover(point, MAIN_HOVER_LOGO, MAIN_REGION_LOGO);
}

void MainWindow::mouseMoveEvent(QMouseEvent* event) {
    // The pointer is kept for the button images, which depend on where it is.
    pointer_ = event->position().toPoint();
    hoverFrameButtons(pointer_);
    refreshButtonImages();
    QWidget::mouseMoveEvent(event);
}

void MainWindow::leaveEvent(QEvent* event) {
    // (-1,-1) marks the pointer as outside the window; hovers and button images are recomputed for
    // that point.
    pointer_ = QPoint(-1, -1);
    hoverFrameButtons(pointer_);
    refreshButtonImages();
    QWidget::leaveEvent(event);
}

void MainWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The message name is used only in the trace lines.
    pressAt(event->position().toPoint(), "WM_LBUTTONDOWN");
}

void MainWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    // A double click is handled as a second press, so a quick second click on a button still acts.
    pressAt(event->position().toPoint(), "WM_LBUTTONDBLCLK");
}

void MainWindow::pressAt(QPoint point, const char* messageName) {
    trace(std::string("Proc: ") + messageName + " begins");
    const int region = skin_ ? skin_->hitTest(point) : -1;
    // The edge strips and the drag area move the window through the window system; any other
    // region, or none, is treated as a click.
    if (dragsWindow(region) && windowHandle() != nullptr)
        windowHandle()->startSystemMove();
    else
        clickAt(point);
    trace(std::string("Proc: ") + messageName + " done");
}

void MainWindow::closeEvent(QCloseEvent* event) {
    trace("Proc: WM_DESTROY begins");
    // Closing the window runs the same shutdown as the close button's region.
    itunesZelgShutdown(ui_);
    trace("Proc: WM_DESTROY done");
    event->accept();
}

// ---- Clicks ----

int MainWindow::toProcessCount() const {
    // The count stays 0 when there is no engine.
    int count = 0;
    if (ui_.engine != nullptr)
        itunesZelpSelectionGetCount(ui_.engine, SELECTION_COUNT_TO_PROCESS, count);
    return count;
}

int MainWindow::selectedCount() const {
    int count = 0;
    if (ui_.engine != nullptr)
        itunesZelpSelectionGetCount(ui_.engine, SELECTION_COUNT_SELECTED, count);
    return count;
}

void MainWindow::startRun(int runKind) {
    // Only a selected-songs run keeps a copy of the selection, for its summary; other kinds keep
    // none.
    runSelection_ = runKind == RUN_SELECTED_SONGS ? selection_ : std::vector<SelectedSong>{};
    // The end record and the failure note start fresh for each run.
    runEnd_ = {};
    failureNoted_ = false;
    // A start that fails drops the kept selection, so it cannot reach a later run's summary.
    if (itunesZelpProcessStart(ui_.engine, runKind) != OKAY) {
        runSelection_.clear();
        trace("itunesZelgClick: the run could not be started");
    }
}

void MainWindow::clickAt(QPoint point) {
    // No action without a skin or an engine, or once shutdown is done.
    if (!skin_ || ui_.engine == nullptr || ui_.shutdownDone)
        return;
    int32_t state = STATE_IDLE, runKind = 0;
    // An unreadable state ignores the click.
    if (itunesZelpProcessGetState(ui_.engine, state, runKind) != OKAY)
        return;
    // Start buttons act only when idle; Stop acts only when a run is under way.
    const bool idle = state == STATE_IDLE;
    switch (skin_->hitTest(point)) {
        case MAIN_REGION_ALL:
            if (idle) {
                // With the hook set its dialog decides; otherwise an OK/Cancel box with the intro
                // and duration texts starts the run on OK.
                if (dialogs_.enhanceEntireLibrary)
                    dialogs_.enhanceEntireLibrary();
                else if (askMessageBox(this,
                                       QString::fromStdString(enhanceLibraryIntroText() + "\n\n" +
                                                              enhanceLibraryDurationText())))
                    startRun(RUN_ENTIRE_LIBRARY);
            }
            break;
        case MAIN_REGION_SELECTED:
            // With songs selected that cannot be enhanced the button is
            // greyed and the status lines say why: nothing happens.
            if (idle) {
                // Example: 2 songs to enhance start the run; none selected shows a box; 5 selected
                // but none to enhance does nothing.
                if (toProcessCount() > 0)
                    startRun(RUN_SELECTED_SONGS);
                else if (selectedCount() == 0)
                    showMessageBox(this, text(STR_SELECT_A_SONG_FIRST));
            }
            break;
        case MAIN_REGION_CD:
            if (idle)
                startRun(RUN_AUDIO_CD);
            break;
        case MAIN_REGION_STOP:
            if (!idle) {
                // The busy scope holds off a shutdown while the engine stops the run.
                ZelgBusyScope busy(ui_);
                itunesZelpProcessStop(ui_.engine);
            }
            break;
        case MAIN_REGION_MENU:
            showMenuAt(point);
            break;
        case MAIN_REGION_MINIMIZE:
            showMinimized();
            break;
        case MAIN_REGION_CLOSE:
            itunesZelgShutdown(ui_);
            break;
        case MAIN_REGION_LOGO:
            openWebSite();
            break;
        default:
            break;
    }
}

// ---- Menu ----

QMenu* MainWindow::buildMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("mainMenu"));
    // Each entry runs its hook when one is set, else writes a trace line naming the dialog; the
    // hook is copied in when the menu is built.
    auto addCommand = [this](QMenu* to, int stringId, int command, std::function<void()> hook,
                             const char* name) {
        QAction* action = to->addAction(text(stringId));
        action->setData(command);
        connect(action, &QAction::triggered, this, [this, hook, name] {
            if (hook)
                hook();
            else
                trace(std::string("itunesZelgMenu: the ") + name + " dialog is not available");
        });
    };
    addCommand(menu, 1402, MENU_OPTIONS, dialogs_.options, "Options");
    // The backups submenu appears only when the engine counts at least one backup; the menu is
    // built at each open, so it follows the current count.
    int backups = 0;
    if (ui_.engine != nullptr && itunesZelpOperationsCountBackups(ui_.engine, backups) == OKAY &&
        backups >= 1) {
        QMenu* backupMenu = menu->addMenu(text(1406));
        addCommand(backupMenu, 1407, MENU_RESTORE, dialogs_.restoreBackups, "Restore");
        addCommand(backupMenu, 1408, MENU_DELETE, dialogs_.deleteBackups, "Delete");
    }
    QMenu* help = menu->addMenu(text(1403));
    QAction* manual = help->addAction(text(1404));
    manual->setData(MENU_MANUAL);
    // The manual opens through the desktop, not through a hook.
    connect(manual, &QAction::triggered, this, &MainWindow::openManual);
    addCommand(help, 1405, MENU_ABOUT, dialogs_.about, "About");
    return menu;
}

void MainWindow::showMenuAt(QPoint point) {
    QMenu* menu = buildMenu();
    menu->exec(mapToGlobal(point));
    // exec blocks until the menu closes; the menu is deleted and built again at the next open.
    delete menu;
}

void MainWindow::openManual() {
    // A manual that could not be opened once is not tried again.
    if (manualFailed_)
        return;
    std::string help;
    // Found only when the Help folder is known and the manual is a file in it.
    const bool found = itunesZelpGetFolder(FOLDER_HELP, help) == OKAY &&
                       QFileInfo(QString::fromStdString(help + "/" + kManualFile)).isFile();
    if (!found || !desktopOpen(QString::fromStdString(help + "/" + kManualFile))) {
        manualFailed_ = true;
        trace("itunesZelgManual: the manual could not be opened");
    }
}

void MainWindow::openWebSite() {
    if (ui_.web)
        ui_.web->openWebPage(ui_.web->webSitePage());
}

void MainWindow::applyAlwaysOnTop(bool onTop) {
    // Changing a window flag hides a shown widget in Qt, so a shown window is shown, raised and
    // activated again.
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (shown) {
        show();
        raise();
        activateWindow();
    }
}

// ---- Tooltips ----

void MainWindow::createTooltips() {
    // Tool order and strings: menu, stop, minimize, close, web site, CD,
    // entire library, selected songs.
    static constexpr std::pair<int, int> kTools[] = {
        {MAIN_REGION_MENU, 1500},  {MAIN_REGION_STOP, 1502},     {MAIN_REGION_MINIMIZE, 1503},
        {MAIN_REGION_CLOSE, 1504}, {MAIN_REGION_LOGO, 1505},     {MAIN_REGION_CD, 1506},
        {MAIN_REGION_ALL, 1507},   {MAIN_REGION_SELECTED, 1508},
    };
    // Rebuilt from the table each time, so a second call does not double the entries.
    tooltips_.clear();
    for (const auto& [region, stringId] : kTools)
        tooltips_.emplace_back(region, text(stringId));
    // Tooltips show even while the window is not the active one.
    setAttribute(Qt::WA_AlwaysShowToolTips);
}

QString MainWindow::tooltipAt(QPoint point) const {
    if (!skin_)
        return QString();
    // The first listed region that is defined and holds the point gives the tip.
    for (const auto& [regionId, tip] : tooltips_) {
        const SkinRegion* region = skin_->region(regionId);
        if (region != nullptr && region->defined && region->rect.contains(point))
            return tip;
    }
    return QString();
}

bool MainWindow::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        QString tip = tooltipAt(help->pos());
        // Over the visible skipped-songs line, its tooltip replaces any region's tip.
        if (skippedLine_->isVisible() && skippedLine_->geometry().contains(help->pos()))
            tip = skippedLine_->toolTip();
        // An empty tip hides a shown tooltip; the event is taken either way.
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QWidget::event(event);
}
