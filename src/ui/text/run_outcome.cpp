/*
 * Builds the two status lines shown after a run that was stopped or failed, stating its outcome
 * and how many songs it enhanced.
 */
#include "ui/text/run_outcome.h"

#include <cstdio>
#include <string>

#include "engine/zelp_engine.h"

namespace {

std::string enhancedLine(int32_t enhanced, int32_t listed) {
    if (enhanced <= 0)
        return "No song was enhanced.";
    // A list of one song, or none, gets the singular sentence whatever `enhanced` is, once it is
    // above 0.
    if (listed <= 1)
        return "The song was enhanced.";
    char line[64];
    std::snprintf(line, sizeof line, "%d of %d songs were enhanced.", static_cast<int>(enhanced),
                  static_cast<int>(listed));
    return line;
}

}  // namespace

StatusLines runEndStatusLines(int32_t outcome, int32_t enhanced, int32_t listed) {
    if (outcome == RUN_OUTCOME_STOPPED)
        return {"Processing was stopped.", enhancedLine(enhanced, listed)};
    if (outcome == RUN_OUTCOME_FAILED)
        return {"Processing failed.", enhancedLine(enhanced, listed)};
    // Any other outcome gives two empty lines.
    return {};
}
