// The main window's timer steps: what it shows follows the engine's state.
#include <QLabel>
#include <vector>

#include "engine/process_results.h"
#include "engine/process_run.h"
#include "engine/selection_analysis.h"
#include "engine/zelp_engine.h"
#include "platform/status.h"
#include "ui/skin/skin_ids.h"
#include "ui/skin/skin_object.h"
#include "ui/text/engine_readouts.h"
#include "ui/text/progress_display.h"
#include "ui/text/run_outcome.h"
#include "ui/text/skipped_songs.h"
#include "ui/text/status_lines.h"
#include "ui/window/button_images.h"
#include "ui/window/details_list.h"
#include "ui/window/main_window.h"
#include "ui/window/zelg_state.h"

namespace {

// The named songs of the selection: those a run would enhance, and those it
// would skip with the reason; in selection order.
std::vector<DetailsList::Row> listRows(const std::vector<SelectedSong>& songs) {
    std::vector<DetailsList::Row> rows;
    for (const SelectedSong& song : songs) {
        // Songs without a title, and songs whose action is 0, are left out of the list. A skipped
        // song gets the reason text for its action, and a song the run would enhance gets an empty
        // reason.
        if (song.title.empty() || song.action == 0)
            continue;
        const QString reason =
            songIsSkipped(song) ? QString::fromStdString(skipReasonText(song.action)) : QString();
        rows.push_back(
            {QString::fromStdString(song.title), QString::fromStdString(song.artist), reason});
    }
    return rows;
}

// Where the run stands, as the engine reports it; false when it cannot say.
struct RunProgress {
    int32_t state = STATE_IDLE, count = 0, index = 0;
    std::string title;
    float progress = 0.0f;
};

// Only an OKAY answer counts as a reading. noteRunEnd ignores the result and uses whatever count
// is in run, which is 0 by default.
bool readRunProgress(ZelpEngine* engine, RunProgress& run) {
    return itunesZelpProcessGetProgress(engine, run.state, run.count, run.index, run.title,
                                        run.progress) == OKAY;
}

}  // namespace

bool MainWindow::refreshDetailsList() {
    // While the playback window is open, or when there is no engine, nothing is refreshed and true
    // is still returned. Only a failing engine query gives false.
    if (ui_.playbackOpen || ui_.engine == nullptr)
        return true;
    int changed = 0;
    if (itunesZelpSelectionChanged(ui_.engine, changed) != OKAY)
        return false;
    // An unchanged selection keeps the list and the skipped line as they are, so both are rebuilt
    // only on a change.
    if (changed == 0)
        return true;
    selection_ = selectedSongsOf(ui_.engine);
    detailsList_->refill(listRows(selection_));
    // The skipped-songs line only gets its text here. Whether it shows is decided on each status
    // step by showSkippedLine, which keeps it hidden while it is empty.
    skippedLine_->setText(QString::fromStdString(::skippedSongsLine(selection_)));
    skippedLine_->setToolTip(QString::fromStdString(skippedReasonsText(selection_)));
    return true;
}

// Builds the lines shown after a run from the outcome, the enhanced count and the run's song
// count, then records the selection serial at that moment. The engine calls' results are ignored,
// so a failed count query leaves enhanced at 0.
void MainWindow::noteRunEnd(int32_t outcome) {
    int32_t enhanced = 0;
    itunesZelp_LastProcessedGetCount(ui_.engine, enhanced);
    RunProgress run;
    readRunProgress(ui_.engine, run);
    runEnd_ = runEndStatusLines(outcome, enhanced, run.count);
    itunesZelpSelectionGetSerial(ui_.engine, runEndSerial_);
}

void MainWindow::noticeFailedRun(int32_t state) {
    // Any state other than idle drops the stored end-of-run lines and re-arms failureNoted_, so a
    // failure after a later run is noted again.
    if (state != STATE_IDLE) {
        runEnd_ = {};
        failureNoted_ = false;
        return;
    }
    int32_t outcome = RUN_OUTCOME_NONE;
    // This runs on every status step while idle. failureNoted_ makes a failed run noted only once,
    // so runSelection_ is not cleared and the end lines are not rebuilt on each step.
    if (failureNoted_ || itunesZelpProcessGetOutcome(ui_.engine, outcome) != OKAY ||
        outcome != RUN_OUTCOME_FAILED)
        return;
    failureNoted_ = true;
    runSelection_.clear();
    noteRunEnd(outcome);
}

StatusLines MainWindow::idleLines() {
    // For example, a run ends while the serial is 7: the end-of-run lines stay as long as the
    // engine reports 7. When the user changes the selection to serial 8, they are dropped and the
    // summary of the new selection is shown.
    if (!runEnd_.line1.empty()) {
        int32_t serial = 0;
        itunesZelpSelectionGetSerial(ui_.engine, serial);
        if (serial == runEndSerial_)
            return runEnd_;
        runEnd_ = {};
    }
    return idleStatusLines(selectionSummaryOf(ui_.engine));
}

void MainWindow::showSkippedLine(bool shown) {
    // The line shows only when the caller allows it, it has text and it has a width above zero.
    // setVisible is called only when this differs from its current state.
    const bool visible = shown && !skippedLine_->text().isEmpty() && skippedLine_->width() > 0;
    if (skippedLine_->isVisible() != visible)
        skippedLine_->setVisible(visible);
}

bool MainWindow::refreshStatusLines() {
    if (!skin_ || ui_.engine == nullptr)
        return false;
    RunProgress run;
    if (!readRunProgress(ui_.engine, run))
        return false;
    // This runs before the lines are chosen, so a failed run's end lines are already in runEnd_
    // when idleLines reads them in the same step.
    noticeFailedRun(run.state);
    StatusLines lines;
    if (run.state == STATE_IDLE) {
        // The playback window sets the lines itself while it is open.
        if (ui_.playbackOpen) {
            showSkippedLine(false);
            return true;
        }
        lines = idleLines();
        // The skipped line shows only while no end-of-run lines are displayed, so the two never
        // appear together.
        showSkippedLine(runEnd_.line1.empty());
    } else {
        showSkippedLine(false);
        lines = processingStatusLines(run.state, run.count, run.index, run.title);
    }
    setStatusLines(QString::fromStdString(lines.line1), QString::fromStdString(lines.line2));
    return true;
}

void MainWindow::setStatusLines(const QString& line1, const QString& line2) {
    if (!skin_)
        return;
    skin_->setElementText(MAIN_TEXT_STATUS1, line1);
    skin_->setElementText(MAIN_TEXT_STATUS2, line2);
    showStatusForReaders(line1, line2);
}

bool MainWindow::refreshAnimation() {
    if (!skin_ || ui_.engine == nullptr)
        return false;
    int32_t state = STATE_IDLE, runKind = 0;
    if (itunesZelpProcessGetState(ui_.engine, state, runKind) != OKAY)
        return false;
    // The current frame is hidden on every step. When idle, no frame is shown again, so the
    // animation disappears. While running, the frame advances and wraps from kLastAnimationFrame
    // back to kFirstAnimationFrame.
    skin_->setElementVisible(ui_.animationFrame, false);
    if (state != STATE_IDLE) {
        ui_.animationFrame = ui_.animationFrame >= kLastAnimationFrame ? kFirstAnimationFrame
                                                                       : ui_.animationFrame + 1;
        skin_->setElementVisible(ui_.animationFrame, true);
    }
    return true;
}

bool MainWindow::refreshProgress() {
    if (!skin_ || ui_.engine == nullptr)
        return false;
    RunProgress run;
    if (!readRunProgress(ui_.engine, run))
        return false;
    const bool idle = run.state == STATE_IDLE;
    const int percent = progressPercent(idle, run.progress);
    const QString shown = QString::fromStdString(progressPercentText(idle, percent));
    // The label text is set only when it differs.
    if (percentage_->text() != shown)
        percentage_->setText(shown);
    showProgressForReaders(percent);
    // The bar's frames are touched only when the percent changes. Of the elements
    // MAIN_PROGRESS_BASE+1 to MAIN_PROGRESS_BASE+kMainProgressFrames, only the one numbered
    // progressFrame(percent) is visible; a frame outside that range leaves none showing.
    if (percent != ui_.lastPercent) {
        const int frame = progressFrame(percent);
        for (int n = 1; n <= kMainProgressFrames; ++n)
            skin_->setElementVisible(MAIN_PROGRESS_BASE + n, n == frame);
        ui_.lastPercent = percent;
    }
    return true;
}

bool MainWindow::refreshButtonImages() {
    if (!skin_ || ui_.engine == nullptr)
        return false;
    ButtonImageInputs inputs;
    inputs.playbackOpen = ui_.playbackOpen;
    if (itunesZelpProcessGetState(ui_.engine, inputs.state, inputs.runKind) != OKAY)
        return false;
    inputs.toProcess = toProcessCount();
    // The pointer and the skin pointer are captured by value, so pointerIn tests this step's
    // pointer position. A region counts only when it exists and is defined.
    const QPoint pointer = pointer_;
    const SkinObject* skin = skin_.get();
    inputs.pointerIn = [skin, pointer](int regionId) {
        const SkinRegion* region = skin->region(regionId);
        return region != nullptr && region->defined && region->rect.contains(pointer);
    };
    for (const auto& [id, visible] : buttonImageVisibility(inputs)) {
        const SkinElement* element = skin_->element(id);
        // Ids the skin has no element for are skipped, and visibility is set only when it differs.
        if (element != nullptr && element->visible != visible)
            skin_->setElementVisible(id, visible);
    }
    updateControlStates(inputs.state == STATE_IDLE, inputs.playbackOpen, inputs.toProcess);
    return true;
}
