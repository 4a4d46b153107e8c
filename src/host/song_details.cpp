#include "host/song_details.h"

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
#define READ(call)                                             \
    if ((call) != S_OK) {                                      \
        itunesSdkTrace(context, GET_TRACE "%s failed", #call); \
        return NOT_OKAY;                                       \
    }
    READ(itunesSdk_IITTrack_get_Name(context, t, name))
    READ(itunesSdk_IITTrack_get_BitRate(context, t, bitRate))
    READ(itunesSdk_IITTrack_get_BPM(context, t, bpm))
    READ(itunesSdk_IITTrack_get_Compilation(context, t, compilation))
    READ(itunesSdk_IITTrack_get_DiscCount(context, t, discCount))
    READ(itunesSdk_IITTrack_get_DiscNumber(context, t, discNumber))
    READ(itunesSdk_IITTrack_get_Duration(context, t, duration))
    READ(itunesSdk_IITTrack_get_Rating(context, t, rating))
    READ(itunesSdk_IITTrack_get_SampleRate(context, t, sampleRate))
    READ(itunesSdk_IITTrack_get_Size(context, t, size))
    READ(itunesSdk_IITTrack_get_TrackCount(context, t, trackCount))
    READ(itunesSdk_IITTrack_get_TrackNumber(context, t, trackNumber))
    READ(itunesSdk_IITTrack_get_Year(context, t, year))
    READ(itunesSdk_IITTrack_get_Album(context, t, album))
    READ(itunesSdk_IITTrack_get_Artist(context, t, artist))
    READ(itunesSdk_IITTrack_get_Comment(context, t, comment))
    READ(itunesSdk_IITTrack_get_Composer(context, t, composer))
    READ(itunesSdk_IITTrack_get_Genre(context, t, genre))
    READ(itunesSdk_IITTrack_get_Grouping(context, t, grouping))
    READ(itunesSdk_IITTrack_get_Time(context, t, time))
    READ(itunesSdk_IITTrack_get_Artwork(context, t, artworks))
    READ(itunesSdk_IITArtworkCollection_get_Count(context, artworks.get(), artworkCount))

    std::string artworkFile;
    if (artworkCount >= 1) {
        std::shared_ptr<IITArtwork> artwork;
        ITArtworkFormat format = ITArtworkFormatUnknown;
        READ(itunesSdk_IITArtworkCollection_get_Item(context, artworks.get(), 1, artwork))
        READ(itunesSdk_IITArtwork_get_Format(context, artwork.get(), format))
        artworkFile = artworkFolder + "izel_album_art." + artworkExtension(format);
        READ(itunesSdk_IITArtwork_SaveArtworkToFile(context, artwork.get(), artworkFile))
    }

    std::string category, description, longDescription, albumArtist, show, sortAlbum,
        sortAlbumArtist, sortArtist, sortComposer, sortName, sortShow, lyrics;
    READ(itunesSdk_IITFileOrCDTrack_get_Category(context, f, category))
    READ(itunesSdk_IITFileOrCDTrack_get_Description(context, f, description))
    READ(itunesSdk_IITFileOrCDTrack_get_LongDescription(context, f, longDescription))
    READ(itunesSdk_IITFileOrCDTrack_get_AlbumArtist(context, f, albumArtist))
    READ(itunesSdk_IITFileOrCDTrack_get_Show(context, f, show))
    READ(itunesSdk_IITFileOrCDTrack_get_SortAlbum(context, f, sortAlbum))
    READ(itunesSdk_IITFileOrCDTrack_get_SortAlbumArtist(context, f, sortAlbumArtist))
    READ(itunesSdk_IITFileOrCDTrack_get_SortArtist(context, f, sortArtist))
    READ(itunesSdk_IITFileOrCDTrack_get_SortComposer(context, f, sortComposer))
    READ(itunesSdk_IITFileOrCDTrack_get_SortName(context, f, sortName))
    READ(itunesSdk_IITFileOrCDTrack_get_SortShow(context, f, sortShow))
    const std::string upper = textToUpper(extension);
    if (upper != "WAV" && upper != "CDA") {
        READ(itunesSdk_IITFileOrCDTrack_get_Lyrics(context, f, lyrics))
    }
#undef READ

#define STORE(call)                                            \
    if ((call) != OKAY) {                                      \
        itunesSdkTrace(context, GET_TRACE "%s failed", #call); \
        return NOT_OKAY;                                       \
    }
    STORE(songDetailsSetName(record, name))
    STORE(songDetailsSetAlbum(record, album))
    STORE(songDetailsSetArtist(record, artist))
    STORE(songDetailsSetComment(record, comment))
    STORE(songDetailsSetComposer(record, composer))
    STORE(songDetailsSetGenre(record, genre))
    STORE(songDetailsSetGrouping(record, grouping))
    STORE(songDetailsSetTime(record, time))
    STORE(songDetailsSetBitrate(record, bitRate))
    STORE(songDetailsSetSize(record, size))
    STORE(songDetailsSetBPM(record, bpm))
    STORE(songDetailsSetDiscCount(record, discCount))
    STORE(songDetailsSetDiscNumber(record, discNumber))
    STORE(songDetailsSetDurationInSeconds(record, duration))
    STORE(songDetailsSetRating(record, rating))
    STORE(songDetailsSetSampleRate(record, sampleRate))
    STORE(songDetailsSetTrackCount(record, trackCount))
    STORE(songDetailsSetTrackNumber(record, trackNumber))
    STORE(songDetailsSetYearRecorded(record, year))
    STORE(songDetailsSetIsCompilation(record, compilation))
    STORE(songDetailsSetArtworkFile(record, artworkFile))
    STORE(songDetailsSetLocation(record, location))
    STORE(songDetailsSetCategory(record, category))
    STORE(songDetailsSetDescription(record, description))
    STORE(songDetailsSetLongDescription(record, longDescription))
    STORE(songDetailsSetAlbumArtist(record, albumArtist))
    STORE(songDetailsSetShowName(record, show))
    STORE(songDetailsSetSortAlbum(record, sortAlbum))
    STORE(songDetailsSetSortAlbumArtist(record, sortAlbumArtist))
    STORE(songDetailsSetSortArtist(record, sortArtist))
    STORE(songDetailsSetSortComposer(record, sortComposer))
    STORE(songDetailsSetSortName(record, sortName))
    STORE(songDetailsSetSortShowName(record, sortShow))
    STORE(songDetailsSetLyrics(record, lyrics))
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
