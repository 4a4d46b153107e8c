// izel status: what the window shows for the host's current selection: the
// two status lines, and each selected song with what a run would do with it.
#include <unistd.h>

#include <cstdio>
#include <optional>

#include "app/commands.h"
#include "app/console.h"
#include "app/engine_session.h"
#include "app/exit_codes.h"
#include "app/help.h"
#include "engine/selection_analysis.h"
#include "platform/status.h"
#include "ui/text/action_texts.h"
#include "ui/text/engine_readouts.h"
#include "ui/text/status_lines.h"
#include "ui/text/ui_strings.h"

namespace {

// Prints one tab-separated row per selected song, under a header row that appears only when
// something is selected. A song whose details cannot be fetched is left out, so there may be fewer
// rows than the count.
void printSongs(Console& console, ZelpEngine* engine) {
    int count = 0;
    itunesZelpSelectionGetCount(engine, SELECTION_COUNT_SELECTED, count);
    if (count > 0)
        console.line(uiString(STR_NAME) + "\t" + uiString(STR_ARTIST) + "\tAction");
    for (int i = 0; i < count; ++i) {
        std::string title, artist, album;
        int action = 0;
        if (itunesZelpSelectionGetSong(engine, i, title, artist, album, action) == OKAY)
            console.line(title + "\t" + artist + "\t" + selectionActionText(action));
    }
}

}  // namespace

// Takes no arguments. Once the engine session starts and the selection is analysed, it prints the
// non-empty status lines, a hint when songs of other formats are selected, and then the song
// table.
int cmdStatus(const std::vector<std::string>& args) {
    if (!args.empty()) {
        printCommandUsage("status", stderr);
        return kExitUsage;
    }
    // Not treated as a terminal, so the output is whole lines only, never a redrawn status line,
    // even when stdout is a terminal.
    Console console(stdout, false);
    EngineSession session(console);
    if (const std::optional<int> status = session.start())
        return *status;
    ZelpEngine* engine = session.engine();
    if (itunesZelpAnalyseSelection(engine) != OKAY) {
        console.line("izel status: the host's selection could not be read");
        return kExitNotAll;
    }
    const StatusLines lines = idleStatusLines(selectionSummaryOf(engine));
    for (const std::string* line : {&lines.line1, &lines.line2})
        if (!line->empty())
            console.line(*line);
    int otherFormats = 0;
    itunesZelpSelectionGetOtherFormatsCount(engine, otherFormats);
    if (otherFormats > 0)
        console.line(otherFormatsHint(otherFormats));
    printSongs(console, engine);
    return kExitOk;
}
