#pragma once

// Song details: every editable detail of one track and its saved artwork,
// captured from an original track, written onto its enhanced copy and
// compared afterwards.
//
// Fixed text fields hold fewer characters than their width (511 or 1023);
// a setter refuses a longer text (NOT_OKAY) rather than cutting it, so a
// capture of such a track fails instead of shortening its details. The five
// owned texts (comment, composer, lyrics, description, long description) take
// any length.

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/host_types.h"

struct ItunesSdkContext;  // the host context, opaque outside the bridge

class CSlout;

inline constexpr size_t SONG_DETAILS_TEXT_WIDTH = 512;
inline constexpr size_t SONG_DETAILS_PATH_WIDTH = 1024;

// X(Field, member, width) for the fixed text fields with a getter.
#define SONG_DETAILS_FIXED_TEXTS(X)                              \
    X(Name, name, SONG_DETAILS_TEXT_WIDTH)                       \
    X(Album, album, SONG_DETAILS_TEXT_WIDTH)                     \
    X(Artist, artist, SONG_DETAILS_TEXT_WIDTH)                   \
    X(Genre, genre, SONG_DETAILS_TEXT_WIDTH)                     \
    X(Grouping, grouping, SONG_DETAILS_TEXT_WIDTH)               \
    X(Time, time, SONG_DETAILS_TEXT_WIDTH)                       \
    X(ArtworkFile, artworkFile, SONG_DETAILS_PATH_WIDTH)         \
    X(Category, category, SONG_DETAILS_TEXT_WIDTH)               \
    X(AlbumArtist, albumArtist, SONG_DETAILS_TEXT_WIDTH)         \
    X(ShowName, show, SONG_DETAILS_TEXT_WIDTH)                   \
    X(SortAlbum, sortAlbum, SONG_DETAILS_TEXT_WIDTH)             \
    X(SortAlbumArtist, sortAlbumArtist, SONG_DETAILS_TEXT_WIDTH) \
    X(SortArtist, sortArtist, SONG_DETAILS_TEXT_WIDTH)           \
    X(SortComposer, sortComposer, SONG_DETAILS_TEXT_WIDTH)       \
    X(SortName, sortName, SONG_DETAILS_TEXT_WIDTH)               \
    X(SortShowName, sortShow, SONG_DETAILS_TEXT_WIDTH)

// X(Field, member) for the owned texts.
#define SONG_DETAILS_OWNED_TEXTS(X) \
    X(Comment, comment)             \
    X(Composer, composer)           \
    X(Lyrics, lyrics)               \
    X(Description, description)     \
    X(LongDescription, longDescription)

// X(Field, member) for the numbers.
#define SONG_DETAILS_NUMBERS(X)           \
    X(Bitrate, bitRate)                   \
    X(Size, size)                         \
    X(BPM, bpm)                           \
    X(DiscCount, discCount)               \
    X(DiscNumber, discNumber)             \
    X(DurationInSeconds, durationSeconds) \
    X(Rating, rating)                     \
    X(SampleRate, sampleRate)             \
    X(TrackCount, trackCount)             \
    X(TrackNumber, trackNumber)           \
    X(YearRecorded, year)                 \
    X(IsCompilation, compilation)

struct SongDetails {
    CSlout* traceSink = nullptr;
    int traceOn = 0;

    std::string name, album, artist, genre, grouping, time, artworkFile, category, albumArtist,
        show, sortAlbum, sortAlbumArtist, sortArtist, sortComposer, sortName, sortShow;
    std::string location;
    std::string comment, composer, lyrics, description, longDescription;
    int32_t bitRate = 0, size = 0, bpm = 0, discCount = 0, discNumber = 0, durationSeconds = 0,
            rating = 0, sampleRate = 0, trackCount = 0, trackNumber = 0, year = 0;
    // The host's boolean as it gives it (VARIANT_TRUE -1 or 0).
    int32_t compilation = 0;
};

int songDetailsCreate(SongDetails*& record, int traceOn, CSlout* traceSink);
// Empties the owned texts; the other fields keep their values until
// overwritten.
int songDetailsClear(SongDetails* record);
// Frees the record and sets the pointer to null; a null record is accepted.
int songDetailsDestroy(SongDetails*& record);

#define SONG_DETAILS_DECLARE_FIXED(Field, member, width)                     \
    int songDetailsSet##Field(SongDetails* record, const std::string& text); \
    int songDetailsGet##Field(SongDetails* record, std::string& buffer, size_t capacity);
#define SONG_DETAILS_DECLARE_OWNED(Field, member)                            \
    int songDetailsSet##Field(SongDetails* record, const std::string& text); \
    int songDetailsGet##Field(SongDetails* record, const std::string*& text);
#define SONG_DETAILS_DECLARE_NUMBER(Field, member)                 \
    int songDetailsSet##Field(SongDetails* record, int32_t value); \
    int songDetailsGet##Field(SongDetails* record, int32_t& value);
SONG_DETAILS_FIXED_TEXTS(SONG_DETAILS_DECLARE_FIXED)
SONG_DETAILS_OWNED_TEXTS(SONG_DETAILS_DECLARE_OWNED)
SONG_DETAILS_NUMBERS(SONG_DETAILS_DECLARE_NUMBER)
#undef SONG_DETAILS_DECLARE_FIXED
#undef SONG_DETAILS_DECLARE_OWNED
#undef SONG_DETAILS_DECLARE_NUMBER
// The location has a setter only.
int songDetailsSetLocation(SongDetails* record, const std::string& text);

// Captures the track's details into the record; its first artwork is saved as
// "<artworkFolder>izel_album_art.<jpeg|png|bmp>" (artworkFolder ends with '/',
// a folder private to the run). Anything already at that name is removed and
// the file created afresh, so a link put there is never followed.
int itunesSdkGetSongDetails(ItunesSdkContext* context, const TrackIds& ids,
                            const std::string& artworkFolder, SongDetails* record);
// Writes the details onto a (new) track; a WAV track receives none of the
// file-track details.
int itunesSdkSetTrackInfoFromSongDetails(ItunesSdkContext* context, const TrackIds& ids,
                                         SongDetails* record);
int itunesSdkUtilsAddArtworkFromFile(ItunesSdkContext* context, const TrackIds& ids,
                                     const std::string& imagePath);
// Whether the name an enhanced track gets (the song's name, a blank and the
// appended text; the name alone when the text is empty) is short enough for
// the details capture, which refuses texts of SONG_DETAILS_TEXT_WIDTH
// characters or more: fits = 1 when it is. The engine asks before a song's
// work starts, so an over-long name is refused up front instead of failing
// validation at the end.
int itunesSdkEnhancedNameFits(const std::string& name, const std::string& appendText, int& fits);
// The same for a track's current name, read from the host (NOT_OKAY when
// the track cannot be read).
int itunesSdkEnhancedTrackNameFits(ItunesSdkContext* context, const TrackIds& ids,
                                   const std::string& appendText, int& fits);
// equal = 1 when the enhanced record carries the original's details.
int songDetailsCompare(SongDetails* original, SongDetails* enhanced, int& equal);
