#pragma once

// The iZEL window: a borderless window painted from the main skin, with the
// list of songs that would be enhanced and the percentage text as child
// controls. It drains the engine's messages (the end of a run, issues) on
// its own thread, in order, and answers each once it has dealt with it; the
// host bridge's notifications reach it as messages from the host's event
// thread, which are handed on without making that thread wait.

#include <QPoint>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine_messages.h"
#include "platform/window_messages.h"
#include "ui/text/skipped_songs.h"
#include "ui/text/status_lines.h"
#include "ui/window/dialog_hooks.h"

class DetailsList;
class QLabel;
class QMenu;
class QPainter;
class SkinButton;
class SkinObject;
class SkinProgress;
class SkinText;
struct ZelgState;

class MainWindow : public QWidget, public MessageWindow {
    Q_OBJECT
  public:
    explicit MainWindow(ZelgState& ui);
    ~MainWindow() override;

    // MessageWindow: any thread.
    intptr_t handleMessage(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
    // Takes and handles the engine's queued messages one after the other;
    // on the user-interface thread. A call made while a message is handled
    // (its box open) leaves the rest to the drain already under way.
    void drainEngineMessages();

    // Loads the main skin `name`; on a failure shows its message (when it
    // has one; into `failure` instead of a box when that is given) and keeps
    // the current skin. Placement and size follow the new skin.
    bool loadMainSkin(const QString& skinsFolder, const QString& name, QString* failure = nullptr);
    SkinObject* skin() const { return skin_.get(); }
    // The name of the main skin loaded last (the playback skin goes with it).
    const QString& skinName() const { return skinName_; }
    void dropSkin();

    DetailsList* detailsList() const { return detailsList_; }
    QLabel* percentageText() const { return percentage_; }
    // The line under the status lines that says how many selected songs a
    // run would skip (its tooltip says why); hidden when none would be.
    QLabel* skippedSongsLine() const { return skippedLine_; }
    QTimer& timer() { return timer_; }
    DialogHooks& dialogs() { return dialogs_; }

    // The timer's steps (each answers false when it failed).
    bool refreshDetailsList();
    bool refreshStatusLines();
    bool refreshAnimation();
    bool refreshProgress();
    bool refreshButtonImages();
    // Shows two status lines of the caller's (the playback window's).
    void setStatusLines(const QString& line1, const QString& line2);

    // What a click at `point` (window coordinates) does.
    void clickAt(QPoint point);
    // The main menu as it would pop up now (the caller owns it).
    QMenu* buildMenu();
    // Makes the window topmost or not, without moving it.
    void applyAlwaysOnTop(bool onTop);
    // Binds the eight tooltips to their skin regions (those the skin defines).
    void createTooltips();
    // The tooltip shown at `point`; empty where there is none.
    QString tooltipAt(QPoint point) const;

    // The keyboard's and screen readers' stand-in for the painted button of
    // skin region `regionId` (null for a region without one).
    SkinButton* button(int regionId) const;
    // What pressing the button of a region does (the menu opens under its
    // button).
    void pressRegion(int regionId);
    // Opens the main menu under its button (F10, Shift+F10, the Menu key).
    void openMenuFromKeyboard();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void dispatch(const EngineMessage& message);
    void onProcessingFinished();
    void onIssue(int32_t code, const std::string& text);
    void pressAt(QPoint point, const char* messageName);
    void hoverFrameButtons(QPoint point);
    void showMenuAt(QPoint point);
    void openManual();
    void openWebSite();
    void startRun(int runKind);
    void trace(const std::string& line) const;
    void applySkin();
    int toProcessCount() const;
    int selectedCount() const;
    // How the run that just ended is shown until the person selects other
    // songs or starts another run: stopped or failed, and how many songs it
    // enhanced.
    void noteRunEnd(int32_t outcome);
    // A failed run ends without the finished message: the tick notices it.
    void noticeFailedRun(int32_t state);
    // The idle lines: the run-end lines while they stand, else the
    // selection's.
    StatusLines idleLines();
    void showSkippedLine(bool shown);
    void placeSkippedLine();
    // The stand-ins (main_window_controls.cpp).
    void createControls();
    void placeControls();
    void updateControlStates(bool idle, bool playbackOpen, int toProcess);
    void showStatusForReaders(const QString& line1, const QString& line2);
    void showProgressForReaders(int percent);
    QRect listRingArea() const;
    void paintListRing(QPainter& painter);

    ZelgState& ui_;
    std::unique_ptr<SkinObject> skin_;
    QString skinName_;
    DetailsList* detailsList_ = nullptr;
    QLabel* percentage_ = nullptr;
    QLabel* skippedLine_ = nullptr;
    // The analysed selection as last shown, and as it stood when a run of
    // the selected songs was started (its skipped songs join the summary).
    std::vector<SelectedSong> selection_;
    std::vector<SelectedSong> runSelection_;
    // The lines of the run that ended last, shown while the selection is the
    // one it had then (runEndSerial_); empty when not shown.
    StatusLines runEnd_;
    int32_t runEndSerial_ = 0;
    bool failureNoted_ = false;
    QTimer timer_;
    DialogHooks dialogs_;
    // Tooltip texts by the region they are bound to, in the tools' order.
    std::vector<std::pair<int, QString>> tooltips_;
    QPoint pointer_{-1, -1};
    bool manualFailed_ = false;
    // Stand-ins over the painted parts, by skin region for the buttons.
    std::vector<std::pair<int, SkinButton*>> buttons_;
    SkinText* status1_ = nullptr;
    SkinText* status2_ = nullptr;
    SkinProgress* progress_ = nullptr;
    bool listRingShown_ = false;
    bool draining_ = false;
};
