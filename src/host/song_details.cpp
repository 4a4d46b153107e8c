/*
 * Moves a track's details between the host and a SongDetails record, and decides whether an
 * enhanced track kept an original's details. readDetails asks the host for every detail and saves
 * the first artwork into a freshly created file, then stores the results through the record's
 * setters. writeDetails first checks that every text it will write fits the record, then puts the
 * details onto the track. songDetailsCompare looks only at details marked Kept. The X-macro tables
 * list each detail once, with its interface, kind and use, and every pass expands the same tables,
 * so reading, storing, checking, writing and comparing stay in step.
 */
#include "host/song_details.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <type_traits>

#include "host/call_layer.h"
#include "platform/status.h"
#include "platform/text_utils.h"

namespace {

#define SET_TRACE "      itunesSdkSetTrackInfoFromSongDetails: "
#define GET_TRACE "      itunesSdkGetSongDetails: "

// Accepts a text only when its character count is below `width`. For example, with width 10, a
// 9-character text is stored, while a 10-character one is traced and refused, leaving the field as
// it was.
int setFixed(SongDetails* record, std::string& field, const std::string& text, size_t width,
             const char* setter) {
    if (record == nullptr)
        return NOT_OKAY;
    if (textCountChars(text) >= width) {
        itunesSdkTraceTo(record->traceSink, record->traceOn,
                         "      %s: text of %zu characters does not fit", setter,
                         textCountChars(text));
        return NOT_OKAY;
    }
    field = text;
    return OKAY;
}

// The capacity must exceed the field's character count: a 5-character field needs capacity 6.
// Otherwise the answer is NOT_OKAY and the buffer is left untouched.
int getFixed(SongDetails* record, const std::string& field, std::string& buffer, size_t capacity) {
    if (record == nullptr || textCountChars(field) >= capacity)
        return NOT_OKAY;
    buffer = field;
    return OKAY;
}

// An unknown format gives an empty extension, so the artwork file name then ends in a bare dot.
const char* artworkExtension(ITArtworkFormat format) {
    switch (format) {
        case ITArtworkFormatJPEG:
            return "jpeg";
        case ITArtworkFormatPNG:
            return "png";
        case ITArtworkFormatBMP:
            return "bmp";
        default:
            return "";
    }
}

// Makes a new, empty regular file at `path` for the host to save artwork
// into: whatever is there (an earlier run's artwork, or a link planted under
// that name) is removed, never followed, and the file is created exclusively.
int createArtworkFile(const std::string& path) {
    // A missing file (ENOENT) is fine; any other unlink failure stops here. If something reappears
    // under the name before the open, O_EXCL makes the open fail instead of using it.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        return NOT_OKAY;
    // Mode 0600 leaves the file to its owner. The descriptor is closed at once because the host
    // writes the artwork itself.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return NOT_OKAY;
    return ::close(fd) == 0 ? OKAY : NOT_OKAY;
}

// The details a track carries, once, in the order the host is asked for
// them: X(interface, host property, record field, member, kind, use).
// kind: Fixed (a text of the record's fixed width), Owned (a text the record
// holds whole), Number, or Flag (the host's boolean); use: Kept (written onto
// the enhanced track and compared with it), Copied (written, not compared)
// or Read (only read). The track's own details:
#define TRACK_DETAILS(X)                                                    \
    X(IITTrack, Name, Name, name, Fixed, Copied)                            \
    X(IITTrack, BitRate, Bitrate, bitRate, Number, Read)                    \
    X(IITTrack, BPM, BPM, bpm, Number, Kept)                                \
    X(IITTrack, Compilation, IsCompilation, compilation, Flag, Kept)        \
    X(IITTrack, DiscCount, DiscCount, discCount, Number, Kept)              \
    X(IITTrack, DiscNumber, DiscNumber, discNumber, Number, Kept)           \
    X(IITTrack, Duration, DurationInSeconds, durationSeconds, Number, Read) \
    X(IITTrack, Rating, Rating, rating, Number, Kept)                       \
    X(IITTrack, SampleRate, SampleRate, sampleRate, Number, Read)           \
    X(IITTrack, Size, Size, size, Number, Read)                             \
    X(IITTrack, TrackCount, TrackCount, trackCount, Number, Kept)           \
    X(IITTrack, TrackNumber, TrackNumber, trackNumber, Number, Kept)        \
    X(IITTrack, Year, YearRecorded, year, Number, Kept)                     \
    X(IITTrack, Album, Album, album, Fixed, Kept)                           \
    X(IITTrack, Artist, Artist, artist, Fixed, Kept)                        \
    X(IITTrack, Comment, Comment, comment, Owned, Copied)                   \
    X(IITTrack, Composer, Composer, composer, Owned, Kept)                  \
    X(IITTrack, Genre, Genre, genre, Fixed, Kept)                           \
    X(IITTrack, Grouping, Grouping, grouping, Fixed, Copied)                \
    X(IITTrack, Time, Time, time, Fixed, Read)
// The file track's details (a WAV track is given none of them); the lyrics
// come apart, after these when read and before them when written.
#define FILE_TRACK_DETAILS(X)                                                             \
    X(IITFileOrCDTrack, Category, Category, category, Fixed, Copied)                      \
    X(IITFileOrCDTrack, Description, Description, description, Owned, Kept)               \
    X(IITFileOrCDTrack, LongDescription, LongDescription, longDescription, Owned, Kept)   \
    X(IITFileOrCDTrack, AlbumArtist, AlbumArtist, albumArtist, Fixed, Kept)               \
    X(IITFileOrCDTrack, Show, ShowName, show, Fixed, Kept)                                \
    X(IITFileOrCDTrack, SortAlbum, SortAlbum, sortAlbum, Fixed, Copied)                   \
    X(IITFileOrCDTrack, SortAlbumArtist, SortAlbumArtist, sortAlbumArtist, Fixed, Copied) \
    X(IITFileOrCDTrack, SortArtist, SortArtist, sortArtist, Fixed, Copied)                \
    X(IITFileOrCDTrack, SortComposer, SortComposer, sortComposer, Fixed, Copied)          \
    X(IITFileOrCDTrack, SortName, SortName, sortName, Fixed, Copied)                      \
    X(IITFileOrCDTrack, SortShow, SortShowName, sortShow, Fixed, Copied)
// readDetails expands this only when the upper-cased extension is neither WAV nor CDA, while
// writeDetails skips it only for WAV.
#define LYRICS_DETAIL(X) X(IITFileOrCDTrack, Lyrics, Lyrics, lyrics, Owned, Kept)

// What each kind of detail is while it travels between host and record.
struct Fixed {
    using Host = std::string;
    static std::string fromHost(const std::string& v) { return v; }
};
// Owned reuses Fixed's host type and conversion but is a distinct type: fitsRecord's is_same_v
// test matches Fixed only, so an Owned text of any length fits.
struct Owned : Fixed {};
struct Number {
    using Host = int32_t;
    static int32_t fromHost(int32_t v) { return v; }
};
struct Flag {
    using Host = VARIANT_BOOL;
    // The host's boolean is kept as it comes (VARIANT_TRUE is -1), and PUT_DETAIL casts it back to
    // VARIANT_BOOL when writing.
    static int32_t fromHost(VARIANT_BOOL v) { return v; }
};

// Per use: what is written back (Kept, Copied) and what is compared (Kept).
#define DETAIL_IF_WRITTEN_Kept(...) __VA_ARGS__
#define DETAIL_IF_WRITTEN_Copied(...) __VA_ARGS__
// The use name is pasted onto these macro names, so a Read detail's check and put expand to
// nothing in writeDetails.
#define DETAIL_IF_WRITTEN_Read(...)
#define DETAIL_IF_COMPARED_Kept(...) __VA_ARGS__
// Copied details are written but left out of songDetailsCompare, so a changed Name or Comment
// never makes the tracks differ.
#define DETAIL_IF_COMPARED_Copied(...)
#define DETAIL_IF_COMPARED_Read(...)

// The original's text begins the enhanced one, without regard to case.
bool beginsWith(const std::string& enhanced, const std::string& original) {
    // An empty original matches anything; otherwise only the first n characters of the enhanced
    // text are compared, so "Song" matches "SONG live".
    const size_t n = textCountChars(original);
    return n == 0 || textCompare(original, enhanced, n, false) == 0;
}

// The enhanced track keeps the original's detail: a text may have more at
// its end (the name's suffix, a comment's note), a number is the same.
template <class Kind>
bool sameDetail(const std::string& original, const std::string& enhanced) {
    return beginsWith(enhanced, original);
}
template <class Kind>
bool sameDetail(int32_t original, int32_t enhanced) {
    return original == enhanced;
}

// Whether the record can hand the detail out: a fixed-width text must be
// shorter than its width.
template <class Kind>
bool fitsRecord(const std::string& text) {
    return !std::is_same_v<Kind, Fixed> || textCountChars(text) < SONG_DETAILS_TEXT_WIDTH;
}
template <class Kind>
bool fitsRecord(int32_t) {
    return true;
}

// The object a detail is read from or written to.
template <class I>
I* objectOf(IITTrack* track, IITFileOrCDTrack* fileTrack) {
    // Chosen at compile time: details of IITTrack go to the track, and those of any other
    // interface (here IITFileOrCDTrack) go to the file track.
    if constexpr (std::is_same_v<I, IITTrack>)
        return track;
    else
        return fileTrack;
}

}  // namespace

// The record is allocated with new; the caller owns it and releases it with songDetailsDestroy.
int songDetailsCreate(SongDetails*& record, int traceOn, CSlout* traceSink) {
    record = new SongDetails;
    record->traceOn = traceOn;
    record->traceSink = traceSink;
    return OKAY;
}

// Empties only the five owned texts. Fixed texts, numbers and location keep their values until a
// later readDetails stores over them.
int songDetailsClear(SongDetails* record) {
    if (record == nullptr)
        return NOT_OKAY;
    record->comment.clear();
    record->composer.clear();
    record->lyrics.clear();
    record->description.clear();
    record->longDescription.clear();
    return OKAY;
}

// Deleting null does nothing, and the caller's pointer is set to null, so a second call deletes
// nothing.
int songDetailsDestroy(SongDetails*& record) {
    delete record;
    record = nullptr;
    return OKAY;
}

// The setter passes its own name so that a refused text is traced under the accessor that refused
// it.
#define SONG_DETAILS_DEFINE_FIXED(Field, member, width)                                        \
    int songDetailsSet##Field(SongDetails* record, const std::string& text) {                  \
        return record ? setFixed(record, record->member, text, width, "songDetailsSet" #Field) \
                      : NOT_OKAY;                                                              \
    }                                                                                          \
    int songDetailsGet##Field(SongDetails* record, std::string& buffer, size_t capacity) {     \
        return record ? getFixed(record, record->member, buffer, capacity) : NOT_OKAY;         \
    }
// The getter hands out a pointer into the record, not a copy; it stays valid only while the record
// lives.
#define SONG_DETAILS_DEFINE_OWNED(Field, member)                               \
    int songDetailsSet##Field(SongDetails* record, const std::string& text) {  \
        if (record == nullptr)                                                 \
            return NOT_OKAY;                                                   \
        record->member = text;                                                 \
        return OKAY;                                                           \
    }                                                                          \
    int songDetailsGet##Field(SongDetails* record, const std::string*& text) { \
        if (record == nullptr)                                                 \
            return NOT_OKAY;                                                   \
        text = &record->member;                                                \
        return OKAY;                                                           \
    }
// Numbers are stored and returned as they are, with no range check.
#define SONG_DETAILS_DEFINE_NUMBER(Field, member)                    \
    int songDetailsSet##Field(SongDetails* record, int32_t value) {  \
        if (record == nullptr)                                       \
            return NOT_OKAY;                                         \
        record->member = value;                                      \
        return OKAY;                                                 \
    }                                                                \
    int songDetailsGet##Field(SongDetails* record, int32_t& value) { \
        if (record == nullptr)                                       \
            return NOT_OKAY;                                         \
        value = record->member;                                      \
        return OKAY;                                                 \
    }
// Each list macro from the header calls its definer once per field, generating the songDetailsSet
// and songDetailsGet accessors that STORE_DETAIL and the checks name by field.
SONG_DETAILS_FIXED_TEXTS(SONG_DETAILS_DEFINE_FIXED)
SONG_DETAILS_OWNED_TEXTS(SONG_DETAILS_DEFINE_OWNED)
SONG_DETAILS_NUMBERS(SONG_DETAILS_DEFINE_NUMBER)

int songDetailsSetLocation(SongDetails* record, const std::string& text) {
    // Location is bounded by SONG_DETAILS_PATH_WIDTH instead of the text width.
    return record ? setFixed(record, record->location, text, SONG_DETAILS_PATH_WIDTH,
                             "songDetailsSetLocation")
                  : NOT_OKAY;
}

namespace {

// The details of a track the host gave, into `record` (cleared already).
int readDetails(ItunesSdkContext* context, IITTrack* t, const std::string& artworkFolder,
                SongDetails* record) {
    std::shared_ptr<IITFileOrCDTrack> fileTrack;
    std::string location, extension;
    // The track must be a file track with a location whose extension can be taken; that extension
    // later decides whether lyrics are read.
    if (itunesSdk_IITTrack_QueryInterface(context, t, fileTrack) != S_OK || !fileTrack ||
        itunesSdk_IITFileOrCDTrack_get_Location(context, fileTrack.get(), location) != S_OK ||
        pstrCalcExtension_Wide(location, extension) != OKAY) {
        itunesSdkTrace(context, GET_TRACE "the track has no file with an extension");
        return NOT_OKAY;
    }
    IITFileOrCDTrack* f = fileTrack.get();

    // Everything is read first, then kept in the record.
    SongDetails values;
    std::shared_ptr<IITArtworkCollection> artworks;
    int32_t artworkCount = 0;
// Any failed host call is traced by wrapper name and returns from readDetails before anything is
// stored into `record`.
#define READ(wrapper, ...)                                          \
    if (wrapper(context, __VA_ARGS__) != S_OK) {                    \
        itunesSdkTrace(context, GET_TRACE "%s() failed", #wrapper); \
        return NOT_OKAY;                                            \
    }
// Reads into the kind's host type, then converts into the local values. For example, Compilation
// arrives as a VARIANT_BOOL and is kept as an int32_t.
#define READ_DETAIL(I, Property, Field, member, Kind, use)             \
    {                                                                  \
        Kind::Host value{};                                            \
        READ(itunesSdk_##I##_get_##Property, objectOf<I>(t, f), value) \
        values.member = Kind::fromHost(value);                         \
    }
    // Host calls follow the table order: track details, then artwork, then file-track details,
    // then lyrics.
    TRACK_DETAILS(READ_DETAIL)
    READ(itunesSdk_IITTrack_get_Artwork, t, artworks)
    READ(itunesSdk_IITArtworkCollection_get_Count, artworks.get(), artworkCount)

    std::string artworkFile;
    // Only one artwork is saved: item 1 of the collection.
    if (artworkCount >= 1) {
        std::shared_ptr<IITArtwork> artwork;
        ITArtworkFormat format = ITArtworkFormatUnknown;
        READ(itunesSdk_IITArtworkCollection_get_Item, artworks.get(), 1, artwork)
        READ(itunesSdk_IITArtwork_get_Format, artwork.get(), format)
        artworkFile = artworkFolder + "izel_album_art." + artworkExtension(format);
        // The host is asked to save only after a new, empty regular file exists under the name.
        if (createArtworkFile(artworkFile) != OKAY) {
            itunesSdkTrace(context, GET_TRACE "unable to create %s", artworkFile.c_str());
            return NOT_OKAY;
        }
        READ(itunesSdk_IITArtwork_SaveArtworkToFile, artwork.get(), artworkFile)
    }
    FILE_TRACK_DETAILS(READ_DETAIL)
    const std::string upper = textToUpper(extension);
    // The extension is compared in upper case, so "wav" also matches. A CDA track still gets its
    // file-track details read; only lyrics are skipped.
    if (upper != "WAV" && upper != "CDA") {
        LYRICS_DETAIL(READ_DETAIL)
    }
#undef READ_DETAIL
#undef READ

// Storing can still fail after every read succeeded, when a setter refuses a fixed text at its
// width. The read then ends with the record only partly filled.
#define STORE(setter, ...)                                         \
    if (setter(record, __VA_ARGS__) != OKAY) {                     \
        itunesSdkTrace(context, GET_TRACE "%s() failed", #setter); \
        return NOT_OKAY;                                           \
    }
#define STORE_DETAIL(I, Property, Field, member, Kind, use) \
    STORE(songDetailsSet##Field, values.member)
    // Artwork file and location are stored between the track and file-track details. A track
    // without artwork stores an empty artworkFile.
    TRACK_DETAILS(STORE_DETAIL)
    STORE(songDetailsSetArtworkFile, artworkFile)
    STORE(songDetailsSetLocation, location)
    FILE_TRACK_DETAILS(STORE_DETAIL)
    LYRICS_DETAIL(STORE_DETAIL)
#undef STORE_DETAIL
#undef STORE
    return OKAY;
}

}  // namespace

int itunesSdkGetSongDetails(ItunesSdkContext* context, const TrackIds& ids,
                            const std::string& artworkFolder, SongDetails* record) {
    if (record == nullptr)
        return NOT_OKAY;
    // ReachesBody lets the body run with a null track, so the owned texts are cleared even for a
    // missing track before the null is traced and refused.
    return withTrack(context, ids, AbsentTrack::ReachesBody, [&](IITTrack* track) {
        songDetailsClear(record);
        if (track == nullptr) {
            itunesSdkTrace(context, GET_TRACE "Itrack is NULL");
            return NOT_OKAY;
        }
        return readDetails(context, track, artworkFolder, record);
    });
}

namespace {

// The record's details onto a track the host gave.
int writeDetails(ItunesSdkContext* context, IITTrack* track, SongDetails* record) {
    std::shared_ptr<IITFileOrCDTrack> fileTrack;
    // Unlike readDetails, each preparatory step is traced on its own failure.
    if (itunesSdk_IITTrack_QueryInterface(context, track, fileTrack) != S_OK) {
        itunesSdkTrace(context, SET_TRACE "itunesSdk_IITTrack_QueryInterface() failed");
        return NOT_OKAY;
    }
    if (!fileTrack) {
        itunesSdkTrace(context, SET_TRACE "IFileOrCDTrack is NULL");
        return NOT_OKAY;
    }
    std::string location, extension;
    if (itunesSdk_IITFileOrCDTrack_get_Location(context, fileTrack.get(), location) != S_OK) {
        itunesSdkTrace(context, SET_TRACE "itunesSdk_IITFileOrCDTrack_get_Location() failed");
        return NOT_OKAY;
    }
    if (pstrCalcExtension_Wide(location, extension) != OKAY) {
        itunesSdkTrace(context, SET_TRACE "pstrCalcExtension_Wide() failed");
        return NOT_OKAY;
    }

    // Every detail to be written must be one the record can give.
#define CHECK_DETAIL(I, Property, Field, member, Kind, use)                        \
    DETAIL_IF_WRITTEN_##use(if (!fitsRecord<Kind>(record->member)) {               \
        itunesSdkTrace(context, SET_TRACE "%s() failed", "songDetailsGet" #Field); \
        return NOT_OKAY;                                                           \
    })
    // Every written detail is checked before the first put, so a fixed text too long for the
    // record fails the write with the track untouched. The trace names the matching getter.
    TRACK_DETAILS(CHECK_DETAIL)
    FILE_TRACK_DETAILS(CHECK_DETAIL)
#undef CHECK_DETAIL

    IITTrack* t = track;
    IITFileOrCDTrack* f = fileTrack.get();
// A failed put ends the write there, leaving the details already written on the track.
#define PUT(wrapper, ...)                                           \
    if (wrapper(context, __VA_ARGS__) != S_OK) {                    \
        itunesSdkTrace(context, SET_TRACE "%s() failed", #wrapper); \
        return NOT_OKAY;                                            \
    }
// A Flag is cast from the record's int32_t back to VARIANT_BOOL, a Number passes as int32_t, and
// texts pass as std::string.
#define PUT_DETAIL(I, Property, Field, member, Kind, use)                          \
    DETAIL_IF_WRITTEN_##use(PUT(itunesSdk_##I##_put_##Property, objectOf<I>(t, f), \
                                static_cast<Kind::Host>(record->member)))
    // Track details are written before the extension check, so a WAV track still receives them.
    TRACK_DETAILS(PUT_DETAIL)

    std::string upper;
    if (pstrToUpper_Wide(extension, upper) != OKAY) {
        itunesSdkTrace(context, SET_TRACE "pstrToUpper_Wide(%s) failed", extension.c_str());
        return NOT_OKAY;
    }
    // A WAV track stops here, with no lyrics and no file-track details. A CDA track, whose lyrics
    // readDetails skips, does get them written.
    if (upper == "WAV")
        return OKAY;

    // Lyrics go onto the track before the file-track details, the reverse of the read order.
    LYRICS_DETAIL(PUT_DETAIL)
    FILE_TRACK_DETAILS(PUT_DETAIL)
#undef PUT_DETAIL
#undef PUT
    return OKAY;
}

}  // namespace

int itunesSdkSetTrackInfoFromSongDetails(ItunesSdkContext* context, const TrackIds& ids,
                                         SongDetails* record) {
    if (record == nullptr)
        return NOT_OKAY;
    // A missing track fails here, while the read's body handles a null track itself.
    return withTrack(
        context, ids, AbsentTrack::Fails,
        [&](IITTrack* track) { return writeDetails(context, track, record); }, SET_TRACE);
}

int itunesSdkUtilsAddArtworkFromFile(ItunesSdkContext* context, const TrackIds& ids,
                                     const std::string& imagePath) {
    return withTrack(context, ids, AbsentTrack::Fails, [&](IITTrack* track) {
        std::shared_ptr<IITArtwork> artwork;
        // The artwork object the host returns is dropped; only the call's result counts.
        return itunesSdk_IITTrack_AddArtworkFromFile(context, track, imagePath, artwork) == S_OK
                   ? OKAY
                   : NOT_OKAY;
    });
}

int songDetailsCompare(SongDetails* original, SongDetails* enhanced, int& equal) {
    // equal starts at 0, so a null record answers NOT_OKAY with equal 0.
    equal = 0;
    if (original == nullptr || enhanced == nullptr)
        return NOT_OKAY;
    const SongDetails& o = *original;
    const SongDetails& e = *enhanced;
    bool same = true;
// Once a detail differs, && stops calling sameDetail. For example, Album "Blue" against "Blue
// (Deluxe)" stays equal, while BPM 120 against 121 does not.
#define COMPARE_DETAIL(I, Property, Field, member, Kind, use) \
    DETAIL_IF_COMPARED_##use(same = same && sameDetail<Kind>(o.member, e.member);)
    TRACK_DETAILS(COMPARE_DETAIL)
    FILE_TRACK_DETAILS(COMPARE_DETAIL)
    LYRICS_DETAIL(COMPARE_DETAIL)
#undef COMPARE_DETAIL
    equal = same ? 1 : 0;
    return OKAY;
}

int itunesSdkEnhancedNameFits(const std::string& name, const std::string& appendText, int& fits) {
    // The name alone is used for an empty appendText; otherwise a space is added. A 20-character
    // name with a 10-character text gives 31 characters, which fits only when
    // SONG_DETAILS_TEXT_WIDTH is above 31.
    const std::string enhanced = appendText.empty() ? name : name + " " + appendText;
    fits = textCountChars(enhanced) < SONG_DETAILS_TEXT_WIDTH ? 1 : 0;
    return OKAY;
}

int itunesSdkEnhancedTrackNameFits(ItunesSdkContext* context, const TrackIds& ids,
                                   const std::string& appendText, int& fits) {
    // fits stays 0 unless the host's current name was read; it is then judged by the same rule as
    // itunesSdkEnhancedNameFits.
    fits = 0;
    return withTrack(context, ids, AbsentTrack::Fails, [&](IITTrack* track) {
        std::string name;
        if (itunesSdk_IITTrack_get_Name(context, track, name) != S_OK)
            return NOT_OKAY;
        return itunesSdkEnhancedNameFits(name, appendText, fits);
    });
}
