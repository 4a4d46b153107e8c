#include "host/song_details.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "host/call_layer.h"
#include "platform/status.h"
#include "platform/text_utils.h"

namespace {

#define SET_TRACE "      itunesSdkSetTrackInfoFromSongDetails: "
#define GET_TRACE "      itunesSdkGetSongDetails: "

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

int getFixed(SongDetails* record, const std::string& field, std::string& buffer, size_t capacity) {
    if (record == nullptr || textCountChars(field) >= capacity)
        return NOT_OKAY;
    buffer = field;
    return OKAY;
}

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
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        return NOT_OKAY;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return NOT_OKAY;
    return ::close(fd) == 0 ? OKAY : NOT_OKAY;
}

// The original's text begins the enhanced one, without regard to case.
bool beginsWith(const std::string& enhanced, const std::string& original) {
    const size_t n = textCountChars(original);
    return n == 0 || textCompare(original, enhanced, n, false) == 0;
}

}  // namespace

int songDetailsCreate(SongDetails*& record, int traceOn, CSlout* traceSink) {
    record = new SongDetails;
    record->traceOn = traceOn;
    record->traceSink = traceSink;
    return OKAY;
}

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

int songDetailsDestroy(SongDetails*& record) {
    delete record;
    record = nullptr;
    return OKAY;
}

#define SONG_DETAILS_DEFINE_FIXED(Field, member, width)                                        \
    int songDetailsSet##Field(SongDetails* record, const std::string& text) {                  \
        return record ? setFixed(record, record->member, text, width, "songDetailsSet" #Field) \
                      : NOT_OKAY;                                                              \
    }                                                                                          \
    int songDetailsGet##Field(SongDetails* record, std::string& buffer, size_t capacity) {     \
        return record ? getFixed(record, record->member, buffer, capacity) : NOT_OKAY;         \
    }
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
SONG_DETAILS_FIXED_TEXTS(SONG_DETAILS_DEFINE_FIXED)
SONG_DETAILS_OWNED_TEXTS(SONG_DETAILS_DEFINE_OWNED)
SONG_DETAILS_NUMBERS(SONG_DETAILS_DEFINE_NUMBER)

int songDetailsSetLocation(SongDetails* record, const std::string& text) {
    return record ? setFixed(record, record->location, text, SONG_DETAILS_PATH_WIDTH,
                             "songDetailsSetLocation")
                  : NOT_OKAY;
}

int itunesSdkGetSongDetails(ItunesSdkContext* context, const TrackIds& ids,
                            const std::string& artworkFolder, SongDetails* record) {
    if (context == nullptr || record == nullptr)
        return NOT_OKAY;
    std::shared_ptr<IITTrack> track;
    if (itunesSdkGet_ITrackByIDs(context, ids, track) != OKAY)
        return NOT_OKAY;
    songDetailsClear(record);
    if (!track) {
        itunesSdkTrace(context, GET_TRACE "Itrack is NULL");
        return NOT_OKAY;
    }
    IITTrack* t = track.get();
    std::shared_ptr<IITFileOrCDTrack> fileTrack;
    std::string location, extension;
    if (itunesSdk_IITTrack_QueryInterface(context, t, fileTrack) != S_OK || !fileTrack ||
        itunesSdk_IITFileOrCDTrack_get_Location(context, fileTrack.get(), location) != S_OK ||
        pstrCalcExtension_Wide(location, extension) != OKAY) {
        itunesSdkTrace(context, GET_TRACE "the track has no file with an extension");
        return NOT_OKAY;
    }
    IITFileOrCDTrack* f = fileTrack.get();

    std::string name, album, artist, comment, composer, genre, grouping, time;
    int32_t bitRate = 0, bpm = 0, discCount = 0, discNumber = 0, duration = 0, rating = 0,
            sampleRate = 0, size = 0, trackCount = 0, trackNumber = 0, year = 0;
    VARIANT_BOOL compilation = VARIANT_FALSE;
    std::shared_ptr<IITArtworkCollection> artworks;
    int32_t artworkCount = 0;
#define READ(wrapper, ...)                                          \
    if (wrapper(context, __VA_ARGS__) != S_OK) {                    \
        itunesSdkTrace(context, GET_TRACE "%s() failed", #wrapper); \
        return NOT_OKAY;                                            \
    }
    READ(itunesSdk_IITTrack_get_Name, t, name)
    READ(itunesSdk_IITTrack_get_BitRate, t, bitRate)
    READ(itunesSdk_IITTrack_get_BPM, t, bpm)
    READ(itunesSdk_IITTrack_get_Compilation, t, compilation)
    READ(itunesSdk_IITTrack_get_DiscCount, t, discCount)
    READ(itunesSdk_IITTrack_get_DiscNumber, t, discNumber)
    READ(itunesSdk_IITTrack_get_Duration, t, duration)
    READ(itunesSdk_IITTrack_get_Rating, t, rating)
    READ(itunesSdk_IITTrack_get_SampleRate, t, sampleRate)
    READ(itunesSdk_IITTrack_get_Size, t, size)
    READ(itunesSdk_IITTrack_get_TrackCount, t, trackCount)
    READ(itunesSdk_IITTrack_get_TrackNumber, t, trackNumber)
    READ(itunesSdk_IITTrack_get_Year, t, year)
    READ(itunesSdk_IITTrack_get_Album, t, album)
    READ(itunesSdk_IITTrack_get_Artist, t, artist)
    READ(itunesSdk_IITTrack_get_Comment, t, comment)
    READ(itunesSdk_IITTrack_get_Composer, t, composer)
    READ(itunesSdk_IITTrack_get_Genre, t, genre)
    READ(itunesSdk_IITTrack_get_Grouping, t, grouping)
    READ(itunesSdk_IITTrack_get_Time, t, time)
    READ(itunesSdk_IITTrack_get_Artwork, t, artworks)
    READ(itunesSdk_IITArtworkCollection_get_Count, artworks.get(), artworkCount)

    std::string artworkFile;
    if (artworkCount >= 1) {
        std::shared_ptr<IITArtwork> artwork;
        ITArtworkFormat format = ITArtworkFormatUnknown;
        READ(itunesSdk_IITArtworkCollection_get_Item, artworks.get(), 1, artwork)
        READ(itunesSdk_IITArtwork_get_Format, artwork.get(), format)
        artworkFile = artworkFolder + "izel_album_art." + artworkExtension(format);
        if (createArtworkFile(artworkFile) != OKAY) {
            itunesSdkTrace(context, GET_TRACE "unable to create %s", artworkFile.c_str());
            return NOT_OKAY;
        }
        READ(itunesSdk_IITArtwork_SaveArtworkToFile, artwork.get(), artworkFile)
    }

    std::string category, description, longDescription, albumArtist, show, sortAlbum,
        sortAlbumArtist, sortArtist, sortComposer, sortName, sortShow, lyrics;
    READ(itunesSdk_IITFileOrCDTrack_get_Category, f, category)
    READ(itunesSdk_IITFileOrCDTrack_get_Description, f, description)
    READ(itunesSdk_IITFileOrCDTrack_get_LongDescription, f, longDescription)
    READ(itunesSdk_IITFileOrCDTrack_get_AlbumArtist, f, albumArtist)
    READ(itunesSdk_IITFileOrCDTrack_get_Show, f, show)
    READ(itunesSdk_IITFileOrCDTrack_get_SortAlbum, f, sortAlbum)
    READ(itunesSdk_IITFileOrCDTrack_get_SortAlbumArtist, f, sortAlbumArtist)
    READ(itunesSdk_IITFileOrCDTrack_get_SortArtist, f, sortArtist)
    READ(itunesSdk_IITFileOrCDTrack_get_SortComposer, f, sortComposer)
    READ(itunesSdk_IITFileOrCDTrack_get_SortName, f, sortName)
    READ(itunesSdk_IITFileOrCDTrack_get_SortShow, f, sortShow)
    const std::string upper = textToUpper(extension);
    if (upper != "WAV" && upper != "CDA") {
        READ(itunesSdk_IITFileOrCDTrack_get_Lyrics, f, lyrics)
    }
#undef READ

#define STORE(setter, ...)                                         \
    if (setter(record, __VA_ARGS__) != OKAY) {                     \
        itunesSdkTrace(context, GET_TRACE "%s() failed", #setter); \
        return NOT_OKAY;                                           \
    }
    STORE(songDetailsSetName, name)
    STORE(songDetailsSetAlbum, album)
    STORE(songDetailsSetArtist, artist)
    STORE(songDetailsSetComment, comment)
    STORE(songDetailsSetComposer, composer)
    STORE(songDetailsSetGenre, genre)
    STORE(songDetailsSetGrouping, grouping)
    STORE(songDetailsSetTime, time)
    STORE(songDetailsSetBitrate, bitRate)
    STORE(songDetailsSetSize, size)
    STORE(songDetailsSetBPM, bpm)
    STORE(songDetailsSetDiscCount, discCount)
    STORE(songDetailsSetDiscNumber, discNumber)
    STORE(songDetailsSetDurationInSeconds, duration)
    STORE(songDetailsSetRating, rating)
    STORE(songDetailsSetSampleRate, sampleRate)
    STORE(songDetailsSetTrackCount, trackCount)
    STORE(songDetailsSetTrackNumber, trackNumber)
    STORE(songDetailsSetYearRecorded, year)
    STORE(songDetailsSetIsCompilation, compilation)
    STORE(songDetailsSetArtworkFile, artworkFile)
    STORE(songDetailsSetLocation, location)
    STORE(songDetailsSetCategory, category)
    STORE(songDetailsSetDescription, description)
    STORE(songDetailsSetLongDescription, longDescription)
    STORE(songDetailsSetAlbumArtist, albumArtist)
    STORE(songDetailsSetShowName, show)
    STORE(songDetailsSetSortAlbum, sortAlbum)
    STORE(songDetailsSetSortAlbumArtist, sortAlbumArtist)
    STORE(songDetailsSetSortArtist, sortArtist)
    STORE(songDetailsSetSortComposer, sortComposer)
    STORE(songDetailsSetSortName, sortName)
    STORE(songDetailsSetSortShowName, sortShow)
    STORE(songDetailsSetLyrics, lyrics)
#undef STORE
    return OKAY;
}

int itunesSdkSetTrackInfoFromSongDetails(ItunesSdkContext* context, const TrackIds& ids,
                                         SongDetails* record) {
    if (context == nullptr || record == nullptr)
        return NOT_OKAY;
    std::shared_ptr<IITTrack> track;
    if (itunesSdkGet_ITrackByIDs(context, ids, track) != OKAY) {
        itunesSdkTrace(context, SET_TRACE "itunesSdkGet_ITrackByIDs() failed");
        return NOT_OKAY;
    }
    if (!track) {
        itunesSdkTrace(context, SET_TRACE "Itrack is NULL");
        return NOT_OKAY;
    }
    std::shared_ptr<IITFileOrCDTrack> fileTrack;
    if (itunesSdk_IITTrack_QueryInterface(context, track.get(), fileTrack) != S_OK) {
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

    std::string name, album, artist, genre, grouping, time, category, albumArtist, show, sortAlbum,
        sortAlbumArtist, sortArtist, sortComposer, sortName, sortShow;
    const std::string *comment = nullptr, *composer = nullptr, *description = nullptr,
                      *longDescription = nullptr, *lyrics = nullptr;
    int32_t bitRate = 0, bpm = 0, discCount = 0, discNumber = 0, duration = 0, rating = 0,
            sampleRate = 0, trackCount = 0, trackNumber = 0, year = 0, compilation = 0;
    constexpr size_t W = SONG_DETAILS_TEXT_WIDTH;
#define GET(getter, ...)                                           \
    if (getter(record, __VA_ARGS__) != OKAY) {                     \
        itunesSdkTrace(context, SET_TRACE "%s() failed", #getter); \
        return NOT_OKAY;                                           \
    }
    GET(songDetailsGetName, name, W)
    GET(songDetailsGetAlbum, album, W)
    GET(songDetailsGetArtist, artist, W)
    GET(songDetailsGetComment, comment)
    GET(songDetailsGetComposer, composer)
    GET(songDetailsGetGenre, genre, W)
    GET(songDetailsGetGrouping, grouping, W)
    GET(songDetailsGetTime, time, W)
    GET(songDetailsGetBitrate, bitRate)
    GET(songDetailsGetBPM, bpm)
    GET(songDetailsGetDiscCount, discCount)
    GET(songDetailsGetDiscNumber, discNumber)
    GET(songDetailsGetDurationInSeconds, duration)
    GET(songDetailsGetRating, rating)
    GET(songDetailsGetSampleRate, sampleRate)
    GET(songDetailsGetTrackCount, trackCount)
    GET(songDetailsGetTrackNumber, trackNumber)
    GET(songDetailsGetYearRecorded, year)
    GET(songDetailsGetIsCompilation, compilation)
    GET(songDetailsGetCategory, category, W)
    GET(songDetailsGetDescription, description)
    GET(songDetailsGetLongDescription, longDescription)
    GET(songDetailsGetAlbumArtist, albumArtist, W)
    GET(songDetailsGetShowName, show, W)
    GET(songDetailsGetSortAlbum, sortAlbum, W)
    GET(songDetailsGetSortAlbumArtist, sortAlbumArtist, W)
    GET(songDetailsGetSortArtist, sortArtist, W)
    GET(songDetailsGetSortComposer, sortComposer, W)
    GET(songDetailsGetSortName, sortName, W)
    GET(songDetailsGetSortShowName, sortShow, W)
    GET(songDetailsGetLyrics, lyrics)
#undef GET

    IITTrack* t = track.get();
#define PUT(wrapper, ...)                                           \
    if (wrapper(context, __VA_ARGS__) != S_OK) {                    \
        itunesSdkTrace(context, SET_TRACE "%s() failed", #wrapper); \
        return NOT_OKAY;                                            \
    }
    PUT(itunesSdk_IITTrack_put_Name, t, name)
    PUT(itunesSdk_IITTrack_put_BPM, t, bpm)
    PUT(itunesSdk_IITTrack_put_Compilation, t, static_cast<VARIANT_BOOL>(compilation))
    PUT(itunesSdk_IITTrack_put_DiscCount, t, discCount)
    PUT(itunesSdk_IITTrack_put_DiscNumber, t, discNumber)
    PUT(itunesSdk_IITTrack_put_Rating, t, rating)
    PUT(itunesSdk_IITTrack_put_TrackCount, t, trackCount)
    PUT(itunesSdk_IITTrack_put_TrackNumber, t, trackNumber)
    PUT(itunesSdk_IITTrack_put_Year, t, year)
    PUT(itunesSdk_IITTrack_put_Album, t, album)
    PUT(itunesSdk_IITTrack_put_Artist, t, artist)
    PUT(itunesSdk_IITTrack_put_Comment, t, *comment)
    PUT(itunesSdk_IITTrack_put_Composer, t, *composer)
    PUT(itunesSdk_IITTrack_put_Genre, t, genre)
    PUT(itunesSdk_IITTrack_put_Grouping, t, grouping)

    std::string upper;
    if (pstrToUpper_Wide(extension, upper) != OKAY) {
        itunesSdkTrace(context, SET_TRACE "pstrToUpper_Wide(%s) failed", extension.c_str());
        return NOT_OKAY;
    }
    if (upper == "WAV")
        return OKAY;

    IITFileOrCDTrack* f = fileTrack.get();
    PUT(itunesSdk_IITFileOrCDTrack_put_Lyrics, f, *lyrics)
    PUT(itunesSdk_IITFileOrCDTrack_put_Category, f, category)
    PUT(itunesSdk_IITFileOrCDTrack_put_Description, f, *description)
    PUT(itunesSdk_IITFileOrCDTrack_put_LongDescription, f, *longDescription)
    PUT(itunesSdk_IITFileOrCDTrack_put_AlbumArtist, f, albumArtist)
    PUT(itunesSdk_IITFileOrCDTrack_put_Show, f, show)
    PUT(itunesSdk_IITFileOrCDTrack_put_SortAlbum, f, sortAlbum)
    PUT(itunesSdk_IITFileOrCDTrack_put_SortAlbumArtist, f, sortAlbumArtist)
    PUT(itunesSdk_IITFileOrCDTrack_put_SortArtist, f, sortArtist)
    PUT(itunesSdk_IITFileOrCDTrack_put_SortComposer, f, sortComposer)
    PUT(itunesSdk_IITFileOrCDTrack_put_SortName, f, sortName)
    PUT(itunesSdk_IITFileOrCDTrack_put_SortShow, f, sortShow)
#undef PUT
    return OKAY;
}

int itunesSdkUtilsAddArtworkFromFile(ItunesSdkContext* context, const TrackIds& ids,
                                     const std::string& imagePath) {
    if (context == nullptr)
        return NOT_OKAY;
    std::shared_ptr<IITTrack> track;
    if (itunesSdkGet_ITrackByIDs(context, ids, track) != OKAY || !track)
        return NOT_OKAY;
    std::shared_ptr<IITArtwork> artwork;
    return itunesSdk_IITTrack_AddArtworkFromFile(context, track.get(), imagePath, artwork) == S_OK
               ? OKAY
               : NOT_OKAY;
}

int songDetailsCompare(SongDetails* original, SongDetails* enhanced, int& equal) {
    equal = 0;
    if (original == nullptr || enhanced == nullptr)
        return NOT_OKAY;
    const SongDetails& o = *original;
    const SongDetails& e = *enhanced;
    const bool texts = beginsWith(e.album, o.album) && beginsWith(e.artist, o.artist) &&
                       beginsWith(e.composer, o.composer) && beginsWith(e.genre, o.genre) &&
                       beginsWith(e.albumArtist, o.albumArtist) && beginsWith(e.show, o.show) &&
                       beginsWith(e.lyrics, o.lyrics) && beginsWith(e.description, o.description) &&
                       beginsWith(e.longDescription, o.longDescription);
    const bool numbers = o.bpm == e.bpm && o.discCount == e.discCount &&
                         o.discNumber == e.discNumber && o.rating == e.rating &&
                         o.trackCount == e.trackCount && o.trackNumber == e.trackNumber &&
                         o.year == e.year && o.compilation == e.compilation;
    equal = texts && numbers ? 1 : 0;
    return OKAY;
}

int itunesSdkEnhancedNameFits(const std::string& name, const std::string& appendText, int& fits) {
    const std::string enhanced = appendText.empty() ? name : name + " " + appendText;
    fits = textCountChars(enhanced) < SONG_DETAILS_TEXT_WIDTH ? 1 : 0;
    return OKAY;
}

int itunesSdkEnhancedTrackNameFits(ItunesSdkContext* context, const TrackIds& ids,
                                   const std::string& appendText, int& fits) {
    fits = 0;
    if (context == nullptr)
        return NOT_OKAY;
    std::shared_ptr<IITTrack> track;
    std::string name;
    if (itunesSdkGet_ITrackByIDs(context, ids, track) != OKAY || !track ||
        itunesSdk_IITTrack_get_Name(context, track.get(), name) != S_OK)
        return NOT_OKAY;
    return itunesSdkEnhancedNameFits(name, appendText, fits);
}
