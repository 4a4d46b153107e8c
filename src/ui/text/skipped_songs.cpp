/*
 * Decides which analysed songs a run would skip and words that for the user. Reasons reuse the
 * action texts with their "skip: " prefix removed, then are tallied by phrase in the order they
 * first appear.
 */
#include "ui/text/skipped_songs.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "engine/process_decision.h"
#include "ui/text/action_texts.h"

namespace {

constexpr const char* kSkipPrefix = "skip: ";

size_t skippedCount(const std::vector<SelectedSong>& songs) {
    return static_cast<size_t>(std::count_if(songs.begin(), songs.end(), songIsSkipped));
}

}  // namespace

bool songIsSkipped(const SelectedSong& song) {
    // Action 0 is never a skip. For every other code, zelpActionIsProcessed decides.
    return song.action != 0 && !zelpActionIsProcessed(song.action);
}

std::string skipReasonText(int32_t action) {
    std::string text = selectionActionText(action);
    // rfind at position 0 is a starts-with test, so "skip: protected" becomes "protected". A text
    // without the prefix is kept whole.
    if (text.rfind(kSkipPrefix, 0) == 0)
        text.erase(0, std::char_traits<char>::length(kSkipPrefix));
    // An unknown code (empty action text) falls back to a general phrase.
    return text.empty() ? "could not be processed" : text;
}

std::string skippedSongsLine(const std::vector<SelectedSong>& songs) {
    const size_t skipped = skippedCount(songs);
    if (skipped == 0)
        return "";
    char line[96];
    // Only a selection of exactly one song, which is skipped, gets this sentence. For 3 skipped of
    // 8 the line reads "3 of 8 selected songs will be skipped."
    if (skipped == songs.size() && skipped == 1)
        return "The selected song will be skipped.";
    if (skipped == songs.size())
        std::snprintf(line, sizeof line, "All %zu selected songs will be skipped.", skipped);
    else
        std::snprintf(line, sizeof line, "%zu of %zu selected songs will be skipped.", skipped,
                      songs.size());
    return line;
}

std::string skippedReasonsText(const std::vector<SelectedSong>& songs) {
    std::vector<std::pair<std::string, int>> reasons;
    for (const SelectedSong& song : songs) {
        if (!songIsSkipped(song))
            continue;
        const std::string reason = skipReasonText(song.action);
        // A linear search over the reasons seen so far keeps first-appearance order. Codes that
        // give the same phrase, such as every unknown code, share one line.
        auto known = std::find_if(reasons.begin(), reasons.end(),
                                  [&](const auto& entry) { return entry.first == reason; });
        if (known == reasons.end())
            reasons.emplace_back(reason, 1);
        else
            ++known->second;
    }
    std::string text;
    for (const auto& [reason, count] : reasons)
        text += (text.empty() ? "" : "\n") + std::to_string(count) + " " + reason;
    return text;
}
