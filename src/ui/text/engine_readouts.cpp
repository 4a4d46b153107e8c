/*
 * Copies what the engine reports about the current selection and the last run into plain UI
 * structs, so the text rules never call the engine themselves. Each function asks for a count
 * first, then reads entries by index from 0.
 */
#include "ui/text/engine_readouts.h"

#include <cstddef>
#include <cstdint>
#include <utility>

#include "engine/process_results.h"
#include "engine/selection_analysis.h"
#include "platform/status.h"

SelectionSummary selectionSummaryOf(ZelpEngine* engine) {
    SelectionSummary selection;
    itunesZelpSelectionGetCount(engine, SELECTION_COUNT_TO_PROCESS, selection.toProcess);
    itunesZelpSelectionGetCount(engine, SELECTION_COUNT_NOT_PROCESSABLE, selection.notProcessable);
    auto& a = selection.actions;
    // The argument order maps each reason count onto its action code. Slots 1 to 12 and 14 are
    // filled; slots 0 and 13 keep the zero they were value-initialised with.
    itunesZelpSelectionGetReasonCounts(engine, a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9],
                                       a[10], a[11], a[12], a[14]);
    return selection;
}

std::vector<SelectedSong> selectedSongsOf(ZelpEngine* engine) {
    int count = 0;
    itunesZelpSelectionGetCount(engine, SELECTION_COUNT_SELECTED, count);
    std::vector<SelectedSong> songs;
    // A negative count reserves nothing and runs no loop.
    songs.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
    for (int i = 0; i < count; ++i) {
        SelectedSong song;
        std::string album;
        int action = 0;
        // A song the engine cannot read is dropped, so the result can be shorter than the count,
        // and its positions need not match the engine's indices.
        if (itunesZelpSelectionGetSong(engine, i, song.title, song.artist, album, action) != OKAY)
            continue;
        song.action = action;
        songs.push_back(std::move(song));
    }
    return songs;
}

std::vector<NotProcessedSong> notProcessedSongsOf(ZelpEngine* engine) {
    int32_t count = 0;
    itunesZelp_LastNotProcessedGetCount(engine, count);
    // Sized up front so each slot is filled in place by index. A negative count gives an empty
    // list.
    std::vector<NotProcessedSong> songs(static_cast<std::size_t>(count > 0 ? count : 0));
    for (int32_t i = 0; i < count; ++i) {
        NotProcessedSong& song = songs[static_cast<std::size_t>(i)];
        itunesZelp_LastNotProcessedGetTitle(engine, i, song.title);
        itunesZelp_LastNotProcessedGetArtist(engine, i, song.artist);
        itunesZelp_LastNotProcessedGetReason(engine, i, song.reason);
    }
    return songs;
}
