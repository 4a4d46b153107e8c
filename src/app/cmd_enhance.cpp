// izel enhance selected|library|cd [--yes]: a processing run at the terminal,
// as the window runs one: its progress, the issues it raises, and at the end
// the songs it did not process and where the enhanced files went.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

#include "app/commands.h"
#include "app/confirm.h"
#include "app/console.h"
#include "app/engine_session.h"
#include "app/exit_codes.h"
#include "app/help.h"
#include "app/run_progress.h"
#include "app/stop_signal.h"
#include "engine/process_results.h"
#include "engine/process_run.h"
#include "engine/process_worker.h"
#include "engine/selection_analysis.h"
#include "engine/settings.h"
#include "engine/zelp_engine.h"
#include "platform/status.h"
#include "ui/text/engine_readouts.h"
#include "ui/text/run_outcome.h"
#include "ui/text/run_summary.h"
#include "ui/text/skipped_songs.h"
#include "ui/text/status_lines.h"
#include "ui/text/ui_strings.h"

namespace {

// The window's timer period.
constexpr auto kTick = std::chrono::milliseconds(100);

struct EnhanceArgs {
    int32_t runKind = 0;
    bool yes = false;
};

std::optional<EnhanceArgs> parseArgs(const std::vector<std::string>& args) {
    EnhanceArgs parsed;
    for (const std::string& arg : args) {
        if (arg == "--yes" && !parsed.yes)
            parsed.yes = true;
        else if (arg == "selected" && parsed.runKind == 0)
            parsed.runKind = RUN_SELECTED_SONGS;
        else if (arg == "library" && parsed.runKind == 0)
            parsed.runKind = RUN_ENTIRE_LIBRARY;
        else if (arg == "cd" && parsed.runKind == 0)
            parsed.runKind = RUN_AUDIO_CD;
        else
            return std::nullopt;
    }
    if (parsed.runKind == 0)
        return std::nullopt;
    return parsed;
}

std::string checkBox(int on, const std::string& label) {
    return std::string(on != 0 ? "[x] " : "[ ] ") + label;
}

// The Enhance Entire Library dialog: its texts and the choices it shows.
bool confirmLibraryRun(Console& console, ZelpEngine* engine) {
    int replace = 0, backup = 0, append = 0;
    std::string appendText;
    itunesZelpSettingsGetRemoveOriginal(engine, replace);
    itunesZelpSettingsGetBackupBeforeReplace(engine, backup);
    itunesZelpSettingsGetAppendingTrackNameString(engine, append, appendText);
    console.line(dialogText(6300) + "\n\n" + enhanceLibraryIntroText() + "\n\n" +
                 enhanceLibraryDurationText() + "\n");
    console.line(checkBox(replace, dialogText(6302)));
    console.line(checkBox(replace != 0 && backup != 0, dialogText(6308)));
    console.line(checkBox(append, dialogText(6303)) + (append != 0 ? ": " + appendText : ""));
    return confirmOnTerminal(console, "\n" + dialogText(6306) + "?");
}

// The selected songs a run will leave alone, and why, before it starts.
void reportSkippedSongs(Console& console, const std::vector<SelectedSong>& songs) {
    const std::string line = skippedSongsLine(songs);
    if (line.empty())
        return;
    console.line(line);
    for (const SelectedSong& song : songs) {
        if (songIsSkipped(song))
            console.line("  " + song.title + " (" + song.artist +
                         "): " + skipReasonText(song.action));
    }
}

// Before a run of the selected songs: the selection as the window analyses
// it (kept in `songs` for the summary). Empty when there is something to
// enhance, else the exit status after saying why not.
std::optional<int> checkSelection(Console& console, ZelpEngine* engine,
                                  std::vector<SelectedSong>& songs) {
    if (itunesZelpAnalyseSelection(engine) != OKAY) {
        console.line("izel enhance: the host's selection could not be read");
        return kExitNotAll;
    }
    SelectionSummary selection;
    itunesZelpSelectionGetCount(engine, SELECTION_COUNT_TO_PROCESS, selection.toProcess);
    itunesZelpSelectionGetCount(engine, SELECTION_COUNT_NOT_PROCESSABLE, selection.notProcessable);
    if (selection.toProcess > 0) {
        songs = selectedSongsOf(engine);
        reportSkippedSongs(console, songs);
        return std::nullopt;
    }
    if (selection.notProcessable == 0) {
        console.line(uiString(STR_SELECT_A_SONG_FIRST));
        return kExitNotAll;
    }
    auto& a = selection.actions;
    itunesZelpSelectionGetReasonCounts(engine, a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9],
                                       a[10], a[11], a[12], a[14]);
    const StatusLines lines = idleStatusLines(selection);
    console.line(lines.line1 + "\n" + lines.line2);
    return kExitNotAll;
}

RunSnapshot snapshot(ZelpEngine* engine) {
    RunSnapshot run;
    itunesZelpProcessGetProgress(engine, run.state, run.count, run.index, run.title, run.progress);
    return run;
}

// Follows the run until it ends or a stop is signalled; answers its outcome.
int32_t followRun(Console& console, EngineSession& session) {
    ZelpEngine* engine = session.engine();
    RunProgress progress(console);
    int32_t outcome = RUN_OUTCOME_NONE;
    while (outcome == RUN_OUTCOME_NONE) {
        if (stopSignalled() || session.window().hostQuitting()) {
            itunesZelpProcessStop(engine);
            break;
        }
        progress.show(snapshot(engine));
        std::this_thread::sleep_for(kTick);
        itunesZelpProcessGetOutcome(engine, outcome);
    }
    itunesZelpProcessWait(engine, outcome);
    progress.close(outcome == RUN_OUTCOME_FINISHED);
    return outcome;
}

void reportEnhancedFiles(Console& console, ZelpEngine* engine) {
    int32_t count = 0;
    itunesZelp_LastProcessedGetCount(engine, count);
    for (int32_t i = 0; i < count; ++i) {
        std::string originalPath, enhancedPath, originalTitle, enhancedTitle;
        itunesZelp_LastProcessedGetFullpaths(engine, i, originalPath, enhancedPath);
        itunesZelp_LastProcessedGetTitles(engine, i, originalTitle, enhancedTitle);
        // A replaced original has left the library: name the song by its copy.
        const std::string& title = originalTitle.empty() ? enhancedTitle : originalTitle;
        console.line("Enhanced \"" + title + "\": " + enhancedPath);
    }
}

// What the window says once a run has ended: the songs of the selection it
// left alone and those it gave up on, and how a run that did not go through
// its list ended. Answers the exit status.
int reportRun(Console& console, EngineSession& session, int32_t outcome,
              const std::vector<SelectedSong>& selection) {
    ZelpEngine* engine = session.engine();
    const std::vector<NotProcessedSong> givenUp = notProcessedSongsOf(engine);
    const std::string summary = finishedRunSummary(withSkippedSongs(selection, givenUp));
    if (!summary.empty())
        console.line(summary);
    int32_t enhanced = 0;
    itunesZelp_LastProcessedGetCount(engine, enhanced);
    const StatusLines ended = runEndStatusLines(outcome, enhanced, snapshot(engine).count);
    if (!ended.line1.empty())
        console.line(ended.line1 + " " + ended.line2);
    const bool clean =
        outcome == RUN_OUTCOME_FINISHED && givenUp.empty() && session.window().issueCount() == 0;
    if (clean)
        console.line(uiString(STR_PROCESSING_COMPLETE));
    reportEnhancedFiles(console, engine);
    return clean ? kExitOk : kExitNotAll;
}

int enhance(Console& console, EngineSession& session, const EnhanceArgs& args) {
    ZelpEngine* engine = session.engine();
    if (args.runKind == RUN_ENTIRE_LIBRARY && !args.yes && !confirmLibraryRun(console, engine))
        return notConfirmed(console);
    std::vector<SelectedSong> selection;
    if (args.runKind == RUN_SELECTED_SONGS) {
        if (const std::optional<int> status = checkSelection(console, engine, selection))
            return *status;
    }
    if (stopSignalled())
        return kExitInterrupted;
    if (itunesZelpProcessStart(engine, args.runKind) != OKAY) {
        console.line("izel enhance: the run could not be started");
        return kExitCannotStart;
    }
    const int32_t outcome = followRun(console, session);
    const int status = reportRun(console, session, outcome, selection);
    return stopSignalled() ? kExitInterrupted : status;
}

}  // namespace

int cmdEnhance(const std::vector<std::string>& args) {
    const std::optional<EnhanceArgs> parsed = parseArgs(args);
    if (!parsed) {
        printCommandUsage("enhance", stderr);
        return kExitUsage;
    }
    installStopSignals();
    Console console(stdout, ::isatty(::fileno(stdout)) != 0);
    EngineSession session(console);
    if (const std::optional<int> status = session.start())
        return *status;
    if (stopSignalled())
        return kExitInterrupted;
    return enhance(console, session, *parsed);
}
