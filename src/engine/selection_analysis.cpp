#include "engine/selection_analysis.h"

#include <string>
#include <utility>
#include <vector>

#include "engine/process_decision.h"
#include "engine/settings.h"
#include "engine/zelp_engine.h"
#include "host/tracks.h"
#include "platform/status.h"
#include "platform/text_utils.h"

namespace {

// Titles, artists and albums are handed out with at most this many
// characters.
constexpr size_t kSongTextMaxChars = 511;

// The song's title, artist and album, cut to the length handed out; a song
// the host cannot name stays unnamed (the user interface leaves it out).
void nameSong(ZelpEngine* engine, SelectionSnapshotEntry& entry) {
    std::string title, artist, album;
    if (itunesSdkGetSongBasicInfo(engine->host, entry.song.ids, title, artist, album) != OKAY)
        return;
    entry.title = textCutToChars(title, kSongTextMaxChars);
    entry.artist = textCutToChars(artist, kSongTextMaxChars);
    entry.album = textCutToChars(album, kSongTextMaxChars);
    entry.named = true;
}

// A song refused for its format or rate that "Enhance other formats" would
// take; a host call that fails here only leaves the song uncounted.
bool wouldAllow(ZelpEngine* engine, const TrackIds& ids, int action) {
    if (action != ACTION_UNSUPPORTED_FORMAT && action != ACTION_RATE_TOO_HIGH)
        return false;
    int allowed = 0;
    return itunesZelpProcess_OtherFormatsWouldAllow(engine, ids, allowed) == OKAY && allowed != 0;
}

// Decides every selected song with the current settings.
int analyse(ZelpEngine* engine, SelectionResults& results) {
    int replaceOriginal = 0;
    int conversionFormat = 0;
    int bitWidth = 0;
    int useAppendText = 0;
    std::string appendText;
    if (itunesZelpSettingsGetRemoveOriginal(engine, replaceOriginal) != OKAY ||
        itunesZelpSettingsGetConversionFormat(engine, conversionFormat) != OKAY ||
        itunesZelpSettingsGetConversionBitWidth(engine, bitWidth) != OKAY ||
        itunesZelpSettingsGetAppendingTrackNameString(engine, useAppendText, appendText) != OKAY)
        return NOT_OKAY;
    ItunesSdkSongList selection;
    int count = 0;
    if (itunesSdkGetSelectedSongs(engine->host, selection, count) != OKAY)
        return NOT_OKAY;
    results.entries.assign(static_cast<size_t>(count), SelectionSnapshotEntry{});
    for (size_t i = 0; i < results.entries.size(); ++i) {
        // A large selection takes a while: a watcher asked to stop (the
        // window is shutting down) gives the pass up between songs.
        if (engine->selection.watcherStopped())
            return NOT_OKAY;
        ProcessListEntry& entry = results.entries[i].song;
        entry.ids = selection[i].ids;
        int action = 0;
        if (itunesZelpProcess_DetermineProcessingAction(engine, entry.ids, replaceOriginal,
                                                        appendText, bitWidth, conversionFormat,
                                                        action, entry.matchedIds) != OKAY)
            return NOT_OKAY;
        entry.action = action;
        nameSong(engine, results.entries[i]);
        if (zelpActionIsProcessed(action)) {
            ++results.actionCounts[static_cast<size_t>(action)];
            ++results.toProcess;
        } else if (zelpActionIsNotProcessable(action)) {
            ++results.actionCounts[static_cast<size_t>(action)];
            ++results.notProcessable;
            if (wouldAllow(engine, entry.ids, action))
                ++results.otherFormats;
        }
    }
    return OKAY;
}

// Rebuilds the analysed selection. The queries answer empty meanwhile. A pass
// that gives up leaves no results at all rather than half of them; the next
// pass with songs selected then rebuilds again.
int rebuild(ZelpEngine* engine) {
    engine->selection.beginRebuild();
    SelectionResults results;
    if (analyse(engine, results) != OKAY) {
        engine->selection.publish(SelectionResults{});
        return NOT_OKAY;
    }
    engine->selection.publish(std::move(results));
    return OKAY;
}

}  // namespace

int itunesZelpAnalyseSelection(ZelpEngine* engine) {
    if (engine == nullptr || engine->host == nullptr)
        return NOT_OKAY;
    // A finished run changes what is enhanced: decide everything again.
    if (engine->resultsChanged.exchange(0) != 0)
        return rebuild(engine);
    ItunesSdkSongList selection;
    int count = 0;
    if (itunesSdkGetSelectedSongs(engine->host, selection, count) != OKAY)
        return NOT_OKAY;
    // Nothing selected and nothing playing: nothing to enhance. (Keeping the
    // last results would show, and let a run enhance, songs that are no
    // longer selected.)
    if (engine->selection.differsFrom(selection, count)) {
        engine->selection.nextSerial();
        return rebuild(engine);
    }
    return OKAY;
}

int itunesZelpSelectionChanged(ZelpEngine* engine, int& flag) {
    flag = 0;
    if (engine == nullptr)
        return NOT_OKAY;
    flag = engine->selection.takeChanged();
    return OKAY;
}

int itunesZelpSelectionGetCount(ZelpEngine* engine, int kind, int& count) {
    count = 0;
    if (engine == nullptr)
        return NOT_OKAY;
    switch (kind) {
        case SELECTION_COUNT_SELECTED:
            count = engine->selection.songCount();
            return OKAY;
        case SELECTION_COUNT_TO_PROCESS:
            count = engine->selection.counts().toProcess;
            return OKAY;
        case SELECTION_COUNT_NOT_PROCESSABLE:
            count = engine->selection.counts().notProcessable;
            return OKAY;
        default:
            return NOT_OKAY;
    }
}

int itunesZelpSelectionGetReasonCounts(ZelpEngine* engine, int& count1, int& count2, int& count3,
                                       int& count4, int& count5, int& count6, int& count7,
                                       int& count8, int& count9, int& count10, int& count11,
                                       int& count12, int& count14) {
    int* const counts[] = {&count1, &count2, &count3,  &count4,  &count5,  &count6, &count7,
                           &count8, &count9, &count10, &count11, &count12, &count14};
    const size_t codes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14};
    for (int* count : counts)
        *count = 0;
    if (engine == nullptr)
        return NOT_OKAY;
    // Read together, so that they belong to one rebuild.
    const SelectionResults analysed = engine->selection.counts();
    for (size_t i = 0; i < std::size(codes); ++i)
        *counts[i] = analysed.actionCounts[codes[i]];
    return OKAY;
}

int itunesZelpSelectionGetOtherFormatsCount(ZelpEngine* engine, int& count) {
    count = 0;
    if (engine == nullptr)
        return NOT_OKAY;
    count = engine->selection.counts().otherFormats;
    return OKAY;
}

int itunesZelpSelectionGetSong(ZelpEngine* engine, int index, std::string& title,
                               std::string& artist, std::string& album, int& action) {
    title.clear();
    artist.clear();
    album.clear();
    action = 0;
    if (engine == nullptr)
        return NOT_OKAY;
    // The names were taken with the analysis: no host call here.
    if (engine->selection.rebuilding())
        return OKAY;
    SelectionSnapshotEntry entry;
    if (!engine->selection.song(index, entry))
        return NOT_OKAY;
    if (!entry.named)
        return NOT_OKAY;
    title = entry.title;
    artist = entry.artist;
    album = entry.album;
    action = entry.song.action;
    return OKAY;
}

int itunesZelpSelectionGetSerial(ZelpEngine* engine, int32_t& serial) {
    serial = 0;
    if (engine == nullptr)
        return NOT_OKAY;
    serial = engine->selection.serial();
    return OKAY;
}

int itunesZelpStopSelectionWatcher(ZelpEngine* engine) {
    if (engine == nullptr)
        return NOT_OKAY;
    engine->selection.stopWatcher();
    return OKAY;
}

int itunesZelpSelectionWatcherStopped(ZelpEngine* engine, int& flag) {
    flag = 0;
    if (engine == nullptr)
        return NOT_OKAY;
    flag = engine->selection.watcherStopped() ? 1 : 0;
    return OKAY;
}
