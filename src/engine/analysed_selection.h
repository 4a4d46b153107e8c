#pragma once

// The analysed selection: what the last pass of the selection analysis
// decided for each selected song, with its counts, as the user interface and
// a run of the selected songs read it. The selection watcher writes it;
// the user interface and the run worker read it, so every part is guarded:
// the songs and counts by one mutex, the flags as atomics.

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "host/host_types.h"

// Action codes 1 to 14 index the action counts (0 unused).
constexpr int kActionCodeCount = 15;

// One song of the analysed selection: its decision, and its title, artist
// and album as the host named them when the selection was analysed (named
// false when the host could not say), so that the user interface shows the
// selection without asking the host.
struct SelectionSnapshotEntry {
    ProcessListEntry song;
    std::string title;
    std::string artist;
    std::string album;
    bool named = false;
};

// What one pass found.
struct SelectionResults {
    std::vector<SelectionSnapshotEntry> entries;
    std::array<int32_t, kActionCodeCount> actionCounts{};
    int32_t toProcess = 0;
    int32_t notProcessable = 0;
    // Songs refused for their format or sample rate that "Enhance other
    // formats" would take (0 while it is on).
    int32_t otherFormats = 0;
};

class AnalysedSelection {
  public:
    // A pass starts rebuilding: until it publishes, the queries answer empty.
    void beginRebuild();
    // Makes `results` the analysed selection and ends the rebuild; the user
    // interface is told there is something new. Songs and counts change
    // together, so no reader sees the new songs with the old counts.
    void publish(SelectionResults&& results);
    // Forgets the songs (at shutdown).
    void clear();

    bool rebuilding() const { return rebuilding_.load() != 0; }
    // 1 when results were published since the last time this answered 1
    // (asking clears it); 0 while a rebuild runs, which keeps the flag.
    int takeChanged();
    // Whether results wait to be taken, without taking them.
    bool changedPending() const { return changed_.load() != 0; }

    // The last results' counts (the songs left empty); all 0 while a
    // rebuild runs.
    SelectionResults counts() const;
    int32_t songCount() const;
    // The analysed song at `index`; false outside the results.
    bool song(int index, SelectionSnapshotEntry& entry) const;
    // True when `selection` (its first `count` songs) is another selection
    // than the analysed one: its length or any song's ids differ.
    bool differsFrom(const std::vector<ProcessListEntry>& selection, int count) const;
    // The analysed songs that are among `selection`, in analysed order.
    std::vector<ProcessListEntry> songsAmong(const std::vector<ProcessListEntry>& selection) const;

    // Counts the rebuilds for another selection than the analysed one.
    void nextSerial() { serial_.fetch_add(1); }
    int32_t serial() const { return serial_.load(); }

    // The watcher's stop request.
    void stopWatcher() { watcherStop_.store(1); }
    void resumeWatcher() { watcherStop_.store(0); }
    bool watcherStopped() const { return watcherStop_.load() != 0; }

  private:
    mutable std::mutex mutex_;
    SelectionResults results_;
    std::atomic<int32_t> rebuilding_{0};
    // 1 after every rebuild until the user interface has read it.
    std::atomic<int32_t> changed_{1};
    std::atomic<int32_t> serial_{0};
    std::atomic<int32_t> watcherStop_{0};
};
