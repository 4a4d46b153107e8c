/*
 * Holds the last published result of the selection analysis, shared between the watcher that
 * writes it and the readers that query it. A pass calls beginRebuild and then publish. In between,
 * rebuilding_ makes counts, songCount and takeChanged answer empty. The songs and counts are read
 * and replaced only under mutex_, so a reader sees one pass's results whole. The flags are atomics
 * that are read without the lock.
 */
#include "engine/analysed_selection.h"

#include <algorithm>
#include <utility>

void AnalysedSelection::beginRebuild() {
    // changed_ is raised as soon as a pass starts, so changedPending reports work for the whole
    // rebuild, while takeChanged keeps answering 0 until publish.
    rebuilding_.store(1);
    changed_.store(1);
}

void AnalysedSelection::publish(SelectionResults&& results) {
    std::lock_guard<std::mutex> lock(mutex_);
    results_ = std::move(results);
    // The flag drops while the lock is still held, after results_ is replaced, so a reader that
    // sees it at 0 and then locks gets the new results.
    rebuilding_.store(0);
    // Set again after the rebuild: a changed-query that cleared the flag
    // while the rebuild ran must not hide these results.
    changed_.store(1);
}

void AnalysedSelection::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    results_ = {};
}

int AnalysedSelection::takeChanged() {
    if (rebuilding())
        return 0;
    // exchange reads and clears in one step, so of two concurrent callers only one gets 1.
    return changed_.exchange(0);
}

SelectionResults AnalysedSelection::counts() const {
    // Only the four count fields are copied; entries stays empty, so a counts query never copies
    // the song list.
    SelectionResults counts;
    if (rebuilding())
        return counts;
    std::lock_guard<std::mutex> lock(mutex_);
    counts.actionCounts = results_.actionCounts;
    counts.toProcess = results_.toProcess;
    counts.notProcessable = results_.notProcessable;
    counts.otherFormats = results_.otherFormats;
    return counts;
}

int32_t AnalysedSelection::songCount() const {
    if (rebuilding())
        return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int32_t>(results_.entries.size());
}

bool AnalysedSelection::song(int index, SelectionSnapshotEntry& entry) const {
    entry = {};
    std::lock_guard<std::mutex> lock(mutex_);
    // This does not check rebuilding, so during a pass it still returns entries of the last
    // published results.
    if (index < 0 || static_cast<size_t>(index) >= results_.entries.size())
        return false;
    entry = results_.entries[static_cast<size_t>(index)];
    return true;
}

bool AnalysedSelection::differsFrom(const std::vector<ProcessListEntry>& selection,
                                    int count) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::vector<SelectionSnapshotEntry>& entries = results_.entries;
    // A length mismatch answers true without looking at ids, e.g. count 3 against 2 entries. When
    // the lengths match, selection must hold at least count entries, since it is indexed up to
    // that size.
    if (static_cast<size_t>(count) != entries.size())
        return true;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!(selection[i].ids == entries[i].song.ids))
            return true;
    }
    return false;
}

std::vector<ProcessListEntry> AnalysedSelection::songsAmong(
    const std::vector<ProcessListEntry>& selection) const {
    std::vector<ProcessListEntry> songs;
    std::lock_guard<std::mutex> lock(mutex_);
    // Each analysed entry scans the whole selection. An analysed song is added once however often
    // the selection repeats it.
    for (const SelectionSnapshotEntry& analysed : results_.entries) {
        const bool among = std::any_of(
            selection.begin(), selection.end(),
            [&](const ProcessListEntry& selected) { return selected.ids == analysed.song.ids; });
        if (among)
            songs.push_back(analysed.song);
    }
    return songs;
}
