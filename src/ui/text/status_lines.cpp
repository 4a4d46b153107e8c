/*
 * Picks the two numbered strings for the status area. While idle it follows a fixed order of rules
 * over the selection's counts. During a run it describes the engine's state and the current song.
 * Each idle rule reads string n and n + 1 as its lines.
 */
#include "ui/text/status_lines.h"

#include <cstdio>

#include "engine/zelp_engine.h"
#include "ui/text/ui_strings.h"

namespace {

StatusLines pair(int first, int second) {
    return {uiString(first), uiString(second)};
}

// The pair for songs that would be processed: a copy or a replacement, one
// song or several.
StatusLines toProcessPair(const SelectionSummary& s) {
    // One song set to replace its original (action 2) is enough to switch the whole pair to the
    // replace wording.
    const bool replaces = s.actions[2] > 0;
    if (s.toProcess == 1)
        return replaces ? pair(1210, 1211) : pair(1206, 1207);
    return replaces ? pair(1212, 1213) : pair(1208, 1209);
}

}  // namespace

StatusLines idleStatusLines(const SelectionSummary& s) {
    const auto& a = s.actions;
    if (s.toProcess > 0)
        return toProcessPair(s);
    // Nothing to process and nothing refused means nothing is selected. String 1205 is not in the
    // table, so the second line is empty.
    if (s.notProcessable == 0)
        return pair(1204, 1205);
    if (a[4] > 0)
        return pair(1214, 1215);
    // Actions 7 and 8 both mean an enhanced copy already exists.
    if (a[7] > 0 || a[8] > 0)
        return pair(1216, 1217);
    if (a[5] > 0)
        return pair(1218, 1219);
    if (a[6] > 0)
        return pair(1220, 1221);
    if (a[9] > 0)
        return pair(1222, 1223);
    if (a[10] > 0)
        return pair(1224, 1225);
    if (a[11] > 0 || a[12] > 0)
        return pair(1226, 1227);
    if (a[14] > 0)
        return pair(1231, 1232);
    // Reached when the refused songs are counted only under codes with no rule here, such as 13.
    return {};
}

StatusLines processingStatusLines(int32_t state, int32_t count, int32_t index,
                                  const std::string& title) {
    if (state == STATE_BUILDING_LIST)
        return {uiString(STR_LIBRARY_ANALYSIS), ""};
    if (state != STATE_PROCESSING)
        return {};
    StatusLines lines{uiString(STR_PROCESSING_IN_PROGRESS), ""};
    if (title.empty())
        return lines;
    const std::string song = uiString(STR_SONG);
    // A single song reads "Song : title", without numbering.
    if (count < 2) {
        lines.line2 = song + " : " + title;
        return lines;
    }
    char numbers[48];
    // The index is zero-based: index 2 of 12 gives "Song 3 of 12 : title".
    std::snprintf(numbers, sizeof numbers, " %d of %d : ", index + 1, count);
    lines.line2 = song + numbers + title;
    return lines;
}
