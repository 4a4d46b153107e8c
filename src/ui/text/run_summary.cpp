/*
 * Builds the finished-run message. It merges the selection's skipped songs, using their action
 * codes as reasons, with the songs the run gave up on. It then names the first three and counts
 * the rest, taking each song's sentence from the string table.
 */
#include "ui/text/run_summary.h"

#include <cstdio>

#include "ui/text/skipped_songs.h"
#include "ui/text/ui_strings.h"

namespace {

// Songs named in the message; the rest are only counted.
constexpr size_t kSongsListed = 3;

// The trailing newline, plus the "\n" put between blocks, leaves a blank line between songs.
std::string songBlock(const NotProcessedSong& song) {
    return notProcessedReasonText(song.reason) + "\n\n     " + uiString(STR_NAME) + ": " +
           song.title + "\n     " + uiString(STR_ARTIST) + ": " + song.artist + "\n";
}

std::string moreSongsLine(size_t more) {
    // Exactly one extra song gets its own sentence. Otherwise the number is put before the plural
    // sentence, as in "4 more songs were not processed."
    if (more == 1)
        return uiString(STR_ONE_MORE_NOT_PROCESSED);
    char count[24];
    std::snprintf(count, sizeof count, "%zu ", more);
    return count + uiString(STR_MORE_NOT_PROCESSED);
}

}  // namespace

std::vector<NotProcessedSong> withSkippedSongs(const std::vector<SelectedSong>& selection,
                                               const std::vector<NotProcessedSong>& givenUp) {
    std::vector<NotProcessedSong> songs;
    for (const SelectedSong& song : selection) {
        if (songIsSkipped(song))
            songs.push_back({song.title, song.artist, song.action});
    }
    songs.insert(songs.end(), givenUp.begin(), givenUp.end());
    return songs;
}

std::string notProcessedReasonText(int32_t reason) {
    switch (reason) {
        case 4:
            // Codes 4, 6, 8, 10, 11 and 12 have their own sentence. Codes 7, 9 and 14, for
            // example, fall to the general one.
            return uiString(STR_NOT_PROCESSED_ALREADY_ENHANCED);
        case 6:
            return uiString(STR_NOT_PROCESSED_UNSUPPORTED_FORMAT);
        case 8:
            return uiString(STR_NOT_PROCESSED_COPY_EXISTS);
        case 10:
            return uiString(STR_NOT_PROCESSED_ON_IPOD);
        case 11:
            return uiString(STR_NOT_PROCESSED_SAMPLING);
        case 12:
            return uiString(STR_NOT_PROCESSED_DATA_RATE);
        default:
            return uiString(STR_NOT_PROCESSED);
    }
}

std::string finishedRunSummary(const std::vector<NotProcessedSong>& songs) {
    std::string message;
    for (size_t i = 0; i < songs.size() && i < kSongsListed; ++i) {
        if (i > 0)
            message += "\n";
        message += songBlock(songs[i]);
    }
    if (songs.size() > kSongsListed)
        message += "\n" + moreSongsLine(songs.size() - kSongsListed);
    return message;
}
