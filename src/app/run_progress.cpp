/*
 * Turns engine run snapshots into progress output on a Console. On a terminal, RunProgress redraws
 * one status line holding a cell bar, a percent and the processing status lines; otherwise it
 * prints each status line as its own line, only when that line's text changes. It keeps the last
 * printed text of each line for that comparison. close ends the status line, first drawing a full
 * bar at 100% when the run finished on a terminal.
 */
#include "app/run_progress.h"

#include "app/console.h"
#include "engine/zelp_engine.h"
#include "ui/text/progress_display.h"
#include "ui/text/status_lines.h"

namespace {

constexpr const char* kFilledCell = "\u2588";
constexpr const char* kEmptyCell = "\u2591";

// Fills the first frame cells. If kProgressFrameCount were 5, frame 2 gives "[██░░░]"; frame 0 or
// less gives all empty cells, and more than the count gives all filled.
std::string bar(int frame) {
    std::string cells = "[";
    for (int i = 1; i <= kProgressFrameCount; ++i)
        cells += i <= frame ? kFilledCell : kEmptyCell;
    return cells + "]";
}

}  // namespace

std::string runProgressLine(const RunSnapshot& run) {
    const bool idle = run.state == STATE_IDLE;
    const int percent = progressPercent(idle, run.progress);
    const StatusLines lines = processingStatusLines(run.state, run.count, run.index, run.title);
    std::string text = bar(progressFrame(percent)) + " " + progressPercentText(idle, percent);
    // Empty status lines are skipped, so no double spaces appear.
    for (const std::string* part : {&lines.line1, &lines.line2})
        if (!part->empty())
            text += " " + *part;
    return text;
}

RunProgress::RunProgress(Console& console) : console_(console) {}

void RunProgress::show(const RunSnapshot& run) {
    if (run.state == STATE_IDLE)
        return;
    if (console_.terminal()) {
        console_.redraw(runProgressLine(run));
        return;
    }
    const StatusLines lines = processingStatusLines(run.state, run.count, run.index, run.title);
    // Each line has its own last text, so a change in line2 alone prints only line2.
    printChanged(lines.line1, lastLine1_);
    printChanged(lines.line2, lastLine2_);
}

void RunProgress::close(bool finished) {
    if (finished && console_.terminal())
        console_.redraw(bar(kProgressFrameCount) + " 100%");
    console_.endStatusLine();
}

void RunProgress::printChanged(const std::string& line, std::string& last) {
    // An empty line leaves last unchanged, so the same text after a gap is not printed again.
    if (line.empty() || line == last)
        return;
    last = line;
    console_.line(line);
}
