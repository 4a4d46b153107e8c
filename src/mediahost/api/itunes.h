#pragma once

// The media host's automation interface (version 1.5): the application
// object IiTunes and the objects reached from it. Interfaces are abstract
// classes; objects are shared through std::shared_ptr, so an object handed to
// a caller is released exactly once by construction. Strings are UTF-8 (a
// null host string is the empty string). Collections count from 1.
//
// Every method may also answer RPC_E_SERVERCALL_RETRYLATER (the host is busy),
// ITUNES_E_OBJECTLOCKED, RPC_E_DISCONNECTED (the host has quit) or a code set
// through the fault hook (api/host.h), besides the answers given below.
// A method called on a track or playlist that no longer exists answers
// ITUNES_E_OBJECTDELETED.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "mediahost/api/hresult.h"
#include "mediahost/api/object_ids.h"

// The largest picture file IITTrack::AddArtworkFromFile takes (16 MiB).
inline constexpr size_t kArtworkFileMaxBytes = size_t{16} << 20;

// ---- Published enumerations -------------------------------------------------

enum ITTrackKind : int32_t {
    ITTrackKindUnknown = 0,
    ITTrackKindFile = 1,
    ITTrackKindCD = 2,
    ITTrackKindURL = 3,  // a stream: neither a file nor a CD track
    ITTrackKindDevice = 4,
    ITTrackKindSharedLibrary = 5,
};

enum ITSourceKind : int32_t {
    ITSourceKindUnknown = 0,
    ITSourceKindLibrary = 1,
    ITSourceKindIPod = 2,
    ITSourceKindAudioCD = 3,
    ITSourceKindMP3CD = 4,
    ITSourceKindDevice = 5,
};

enum ITPlayerState : int32_t {
    ITPlayerStateStopped = 0,
    ITPlayerStatePlaying = 1,
};

enum ITPlaylistKind : int32_t {
    ITPlaylistKindUnknown = 0,
    ITPlaylistKindLibrary = 1,
    ITPlaylistKindUser = 2,
    ITPlaylistKindCD = 3,
    ITPlaylistKindDevice = 4,
};

enum ITUserPlaylistSpecialKind : int32_t {
    ITUserPlaylistSpecialKindNone = 0,
    ITUserPlaylistSpecialKindFolder = 4,
    ITUserPlaylistSpecialKindMusic = 6,
};

enum ITPlaylistSearchField : int32_t {
    ITPlaylistSearchFieldAll = 0,
    ITPlaylistSearchFieldVisible = 1,
    ITPlaylistSearchFieldArtists = 2,
    ITPlaylistSearchFieldAlbums = 3,
    ITPlaylistSearchFieldComposers = 4,
    ITPlaylistSearchFieldSongNames = 5,
};

enum ITArtworkFormat : int32_t {
    ITArtworkFormatUnknown = 0,
    ITArtworkFormatJPEG = 1,
    ITArtworkFormatPNG = 2,
    ITArtworkFormatBMP = 3,
};

// Event dispatch ids of the application (IiTunes::Advise).
enum ITEvent : int32_t {
    // The library changed. Arguments: what changed (int, ITLibraryChange
    // bits), then the ids of the tracks added, changed or removed (ints); a
    // track change with no ids means any track may have changed. Changes
    // made close together arrive as one event.
    ITEventDatabaseChanged = 1,
    ITEventPlayerPlay = 2,   // the host starts to play (no arguments)
    ITEventAboutToQuit = 9,  // the host is about to quit (no arguments)
};

// What a library-changed event reports.
enum ITLibraryChange : int32_t {
    ITLibraryChangeTracksAdded = 1,
    ITLibraryChangeTracksRemoved = 2,
    ITLibraryChangeTracksChanged = 4,   // details, size or artwork
    ITLibraryChangePlaylistTracks = 8,  // a playlist gained or lost songs
    ITLibraryChangePlaylists = 16,      // playlists or sources came, went, were renamed or moved
};

// Event dispatch ids of a conversion (IITConvertOperationStatus::Advise).
enum ITConvertOperationStatusEvent : int32_t {
    // arguments: track name (string), progress (int), maximum progress (int)
    ITConvertOperationStatusChanged = 1,
    ITConvertOperationComplete = 2,  // no arguments
};

// ---- Events -------------------------------------------------------------------

using EventArg = std::variant<int32_t, std::string>;
using EventArgs = std::vector<EventArg>;

// A sink receives events from the host's own event thread, one call per event,
// never while the host holds its lock: Invoke may call back into the host and
// may block (for example on a synchronous message to the UI thread).
class IEventSink {
  public:
    virtual ~IEventSink() = default;
    virtual HRESULT Invoke(int32_t dispid, const EventArgs& args) = 0;
};

// ---- Base ---------------------------------------------------------------------

class IUnknown : public std::enable_shared_from_this<IUnknown> {
  public:
    virtual ~IUnknown() = default;

    // Checked cast to another interface of the same object: S_OK, or
    // E_NOINTERFACE with `out` null. Interfaces name themselves through
    // their kInterfaceName.
    template <class T>
    HRESULT QueryInterface(std::shared_ptr<T>& out) {
        out.reset();
        std::shared_ptr<IUnknown> object;
        const HRESULT hr = queryObject(T::kInterfaceName, object);
        if (hr != S_OK)
            return hr;
        out = std::dynamic_pointer_cast<T>(object);
        return out ? S_OK : E_NOINTERFACE;
    }

  protected:
    // The object that offers the named interface (usually this one), or the
    // answer that refuses it (E_NOINTERFACE, a fault, a deleted object).
    virtual HRESULT queryObject(const char* interfaceName, std::shared_ptr<IUnknown>& object) = 0;
};

class IITTrack;
class IITFileOrCDTrack;
class IITPlaylist;
class IITUserPlaylist;
class IITLibraryPlaylist;
class IITSource;
class IITArtwork;
class IITEncoder;
class IITTrackCollection;
class IITPlaylistCollection;
class IITSourceCollection;
class IITArtworkCollection;
class IITEncoderCollection;
class IITOperationStatus;
class IITConvertOperationStatus;

// Every source, playlist and track carries four ids: source, playlist, track
// and database id. A source has (source, 0, 0, 0), a playlist
// (source, playlist, 0, 0), a track reached through a playlist
// (source, playlist, track, database id). Ids are stable across restarts and
// never reused.
class IITObject : public IUnknown {
  public:
    static constexpr const char* kInterfaceName = "IITObject";
    virtual HRESULT GetITObjectIDs(int32_t& sourceID, int32_t& playlistID, int32_t& trackID,
                                   int32_t& databaseID) = 0;
    virtual HRESULT get_Name(std::string& name) = 0;
    virtual HRESULT put_Name(const std::string& name) = 0;
    virtual HRESULT get_SourceID(int32_t& id) = 0;
    virtual HRESULT get_PlaylistID(int32_t& id) = 0;
    virtual HRESULT get_TrackID(int32_t& id) = 0;
    virtual HRESULT get_TrackDatabaseID(int32_t& id) = 0;
};

// ---- Tracks -------------------------------------------------------------------

class IITTrack : public IITObject {
  public:
    static constexpr const char* kInterfaceName = "IITTrack";

    // Through the library playlist (or "Music"): removes the track from the
    // library and from every playlist (the file stays on disk). Through a
    // user playlist: removes this entry from that playlist only. Through a
    // smart playlist, an audio CD or a device: E_FAIL. A library that cannot
    // be written answers STG_E_MEDIUMFULL (full disk) or E_ACCESSDENIED.
    virtual HRESULT Delete() = 0;
    // Adds a JPEG, PNG or BMP picture read from a regular file of at most
    // kArtworkFileMaxBytes; E_INVALIDARG for anything else (a FIFO, a
    // device, a larger file, not a picture), read no further than the limit.
    virtual HRESULT AddArtworkFromFile(const std::string& path,
                                       std::shared_ptr<IITArtwork>& artwork) = 0;
    virtual HRESULT get_Kind(ITTrackKind& kind) = 0;
    // The playlist this track object was reached through.
    virtual HRESULT get_Playlist(std::shared_ptr<IITPlaylist>& playlist) = 0;
    virtual HRESULT get_Duration(int32_t& seconds) = 0;
    virtual HRESULT get_BitRate(int32_t& kbps) = 0;
    virtual HRESULT get_Size(int32_t& bytes) = 0;
    virtual HRESULT get_SampleRate(int32_t& hz) = 0;
    // "m:ss" ("h:mm:ss" from one hour on).
    virtual HRESULT get_Time(std::string& time) = 0;
    virtual HRESULT get_Artwork(std::shared_ptr<IITArtworkCollection>& artwork) = 0;

    virtual HRESULT get_Comment(std::string& v) = 0;
    virtual HRESULT put_Comment(const std::string& v) = 0;
    virtual HRESULT get_Artist(std::string& v) = 0;
    virtual HRESULT put_Artist(const std::string& v) = 0;
    virtual HRESULT get_Album(std::string& v) = 0;
    virtual HRESULT put_Album(const std::string& v) = 0;
    virtual HRESULT get_Composer(std::string& v) = 0;
    virtual HRESULT put_Composer(const std::string& v) = 0;
    virtual HRESULT get_Genre(std::string& v) = 0;
    virtual HRESULT put_Genre(const std::string& v) = 0;
    virtual HRESULT get_Grouping(std::string& v) = 0;
    virtual HRESULT put_Grouping(const std::string& v) = 0;
    virtual HRESULT get_BPM(int32_t& v) = 0;
    virtual HRESULT put_BPM(int32_t v) = 0;
    virtual HRESULT get_Compilation(VARIANT_BOOL& v) = 0;
    virtual HRESULT put_Compilation(VARIANT_BOOL v) = 0;
    virtual HRESULT get_DiscCount(int32_t& v) = 0;
    virtual HRESULT put_DiscCount(int32_t v) = 0;
    virtual HRESULT get_DiscNumber(int32_t& v) = 0;
    virtual HRESULT put_DiscNumber(int32_t v) = 0;
    // 0 to 100; other values answer E_INVALIDARG.
    virtual HRESULT get_Rating(int32_t& v) = 0;
    virtual HRESULT put_Rating(int32_t v) = 0;
    virtual HRESULT get_TrackCount(int32_t& v) = 0;
    virtual HRESULT put_TrackCount(int32_t v) = 0;
    virtual HRESULT get_TrackNumber(int32_t& v) = 0;
    virtual HRESULT put_TrackNumber(int32_t v) = 0;
    virtual HRESULT get_Year(int32_t& v) = 0;
    virtual HRESULT put_Year(int32_t v) = 0;
};

// File and CD tracks (kinds 1 and 2) offer this interface too; streams do not.
class IITFileOrCDTrack : public IITTrack {
  public:
    static constexpr const char* kInterfaceName = "IITFileOrCDTrack";

    // The file's full path; S_FALSE with an empty text when the track has none.
    virtual HRESULT get_Location(std::string& path) = 0;
    // The user playlists (ordinary and smart, not folders) that hold the track,
    // each as its playlist object.
    virtual HRESULT get_Playlists(std::shared_ptr<IITPlaylistCollection>& playlists) = 0;

    virtual HRESULT get_Lyrics(std::string& v) = 0;
    virtual HRESULT put_Lyrics(const std::string& v) = 0;
    virtual HRESULT get_Category(std::string& v) = 0;
    virtual HRESULT put_Category(const std::string& v) = 0;
    virtual HRESULT get_Description(std::string& v) = 0;
    virtual HRESULT put_Description(const std::string& v) = 0;
    virtual HRESULT get_LongDescription(std::string& v) = 0;
    virtual HRESULT put_LongDescription(const std::string& v) = 0;
    virtual HRESULT get_AlbumArtist(std::string& v) = 0;
    virtual HRESULT put_AlbumArtist(const std::string& v) = 0;
    virtual HRESULT get_Show(std::string& v) = 0;
    virtual HRESULT put_Show(const std::string& v) = 0;
    virtual HRESULT get_SortAlbum(std::string& v) = 0;
    virtual HRESULT put_SortAlbum(const std::string& v) = 0;
    virtual HRESULT get_SortAlbumArtist(std::string& v) = 0;
    virtual HRESULT put_SortAlbumArtist(const std::string& v) = 0;
    virtual HRESULT get_SortArtist(std::string& v) = 0;
    virtual HRESULT put_SortArtist(const std::string& v) = 0;
    virtual HRESULT get_SortComposer(std::string& v) = 0;
    virtual HRESULT put_SortComposer(const std::string& v) = 0;
    virtual HRESULT get_SortName(std::string& v) = 0;
    virtual HRESULT put_SortName(const std::string& v) = 0;
    virtual HRESULT get_SortShow(std::string& v) = 0;
    virtual HRESULT put_SortShow(const std::string& v) = 0;
};

// ---- Artwork ------------------------------------------------------------------

class IITArtwork : public IUnknown {
  public:
    static constexpr const char* kInterfaceName = "IITArtwork";
    virtual HRESULT get_Format(ITArtworkFormat& format) = 0;
    // Writes the image bytes unchanged to `path`.
    virtual HRESULT SaveArtworkToFile(const std::string& path) = 0;
    virtual HRESULT Delete() = 0;
};

// ---- Playlists and sources ----------------------------------------------------

class IITPlaylist : public IITObject {
  public:
    static constexpr const char* kInterfaceName = "IITPlaylist";

    // Adds a file to the library (and, for a user playlist, to that playlist).
    // The operation is finished when it returns; its status holds the one
    // track (the existing one when the file is already in the library), or no
    // track when the file is missing or not audio.
    virtual HRESULT AddFile(const std::string& path,
                            std::shared_ptr<IITOperationStatus>& status) = 0;
    // Tracks of this playlist whose field contains `text`, without regard to
    // case. S_FALSE with a null collection when nothing matches.
    virtual HRESULT Search(const std::string& text, ITPlaylistSearchField field,
                           std::shared_ptr<IITTrackCollection>& tracks) = 0;
    virtual HRESULT get_Tracks(std::shared_ptr<IITTrackCollection>& tracks) = 0;
    virtual HRESULT get_Kind(ITPlaylistKind& kind) = 0;
    virtual HRESULT get_Source(std::shared_ptr<IITSource>& source) = 0;
    // Deletes a user playlist (a folder with everything inside it); the
    // library playlist answers E_FAIL.
    virtual HRESULT Delete() = 0;
};

class IITLibraryPlaylist : public IITPlaylist {
  public:
    static constexpr const char* kInterfaceName = "IITLibraryPlaylist";
};

class IITUserPlaylist : public IITPlaylist {
  public:
    static constexpr const char* kInterfaceName = "IITUserPlaylist";

    // Adds a track; `added` is the track as reached through this playlist.
    // A smart playlist or a folder answers E_FAIL and is left unchanged.
    virtual HRESULT AddTrack(const std::shared_ptr<IITTrack>& track,
                             std::shared_ptr<IITTrack>& added) = 0;
    virtual HRESULT get_Smart(VARIANT_BOOL& smart) = 0;
    virtual HRESULT get_SpecialKind(ITUserPlaylistSpecialKind& kind) = 0;
    // The folder that holds this playlist; S_FALSE with null when none.
    virtual HRESULT get_Parent(std::shared_ptr<IITUserPlaylist>& parent) = 0;
    // Moves the playlist into a folder (null: to the top level). A parent
    // that is not a folder, or a folder into itself or its own descendant,
    // answers E_INVALIDARG.
    virtual HRESULT put_Parent(const std::shared_ptr<IITUserPlaylist>& parent) = 0;
};

class IITSource : public IITObject {
  public:
    static constexpr const char* kInterfaceName = "IITSource";
    virtual HRESULT get_Kind(ITSourceKind& kind) = 0;
    virtual HRESULT get_Playlists(std::shared_ptr<IITPlaylistCollection>& playlists) = 0;
};

// ---- Encoders -----------------------------------------------------------------

class IITEncoder : public IUnknown {
  public:
    static constexpr const char* kInterfaceName = "IITEncoder";
    // "WAV Encoder", "AAC Encoder" or "MP3 Encoder".
    virtual HRESULT get_Name(std::string& name) = 0;
    // The container it writes: "WAV", "AAC" or "MP3".
    virtual HRESULT get_Format(std::string& format) = 0;
};

// ---- Collections (1-based; an index outside 1..count answers E_INVALIDARG) ----
// A collection is a snapshot taken when it was handed out.

class IITTrackCollection : public IUnknown {
  public:
    static constexpr const char* kInterfaceName = "IITTrackCollection";
    using Item = IITTrack;  // what get_Item gives (itemsOf, object_ids.h)
    virtual HRESULT get_Count(int32_t& count) = 0;
    virtual HRESULT get_Item(int32_t index, std::shared_ptr<IITTrack>& track) = 0;
};

class IITPlaylistCollection : public IUnknown {
  public:
    static constexpr const char* kInterfaceName = "IITPlaylistCollection";
    using Item = IITPlaylist;  // what get_Item gives (itemsOf, object_ids.h)
    virtual HRESULT get_Count(int32_t& count) = 0;
    virtual HRESULT get_Item(int32_t index, std::shared_ptr<IITPlaylist>& playlist) = 0;
    // S_FALSE with null when no playlist has that name.
    virtual HRESULT get_ItemByName(const std::string& name,
                                   std::shared_ptr<IITPlaylist>& playlist) = 0;
};

class IITSourceCollection : public IUnknown {
  public:
    static constexpr const char* kInterfaceName = "IITSourceCollection";
    using Item = IITSource;  // what get_Item gives (itemsOf, object_ids.h)
    virtual HRESULT get_Count(int32_t& count) = 0;
    virtual HRESULT get_Item(int32_t index, std::shared_ptr<IITSource>& source) = 0;
};

class IITArtworkCollection : public IUnknown {
  public:
    static constexpr const char* kInterfaceName = "IITArtworkCollection";
    virtual HRESULT get_Count(int32_t& count) = 0;
    virtual HRESULT get_Item(int32_t index, std::shared_ptr<IITArtwork>& artwork) = 0;
};

class IITEncoderCollection : public IUnknown {
  public:
    static constexpr const char* kInterfaceName = "IITEncoderCollection";
    virtual HRESULT get_Count(int32_t& count) = 0;
    virtual HRESULT get_Item(int32_t index, std::shared_ptr<IITEncoder>& encoder) = 0;
    // S_FALSE with null when no encoder has that name.
    virtual HRESULT get_ItemByName(const std::string& name,
                                   std::shared_ptr<IITEncoder>& encoder) = 0;
};

// ---- Asynchronous operations --------------------------------------------------

class IITOperationStatus : public IUnknown {
  public:
    static constexpr const char* kInterfaceName = "IITOperationStatus";
    // VARIANT_TRUE while the operation runs.
    virtual HRESULT get_InProgress(VARIANT_BOOL& inProgress) = 0;
    // The resulting tracks (library playlist entries): one after a successful
    // conversion or import, none after a failure or while in progress.
    virtual HRESULT get_Tracks(std::shared_ptr<IITTrackCollection>& tracks) = 0;
};

class IITConvertOperationStatus : public IITOperationStatus {
  public:
    static constexpr const char* kInterfaceName = "IITConvertOperationStatus";
    virtual HRESULT GetConversionStatus(std::string& trackName, int32_t& progress,
                                        int32_t& maxProgress) = 0;
    virtual HRESULT StopConversion() = 0;
    // Status events (ITConvertOperationStatusEvent). A sink advised after the
    // conversion finished receives nothing.
    virtual HRESULT Advise(const std::shared_ptr<IEventSink>& sink, uint32_t& cookie) = 0;
    virtual HRESULT Unadvise(uint32_t cookie) = 0;
};

// ---- The application ----------------------------------------------------------

class IiTunes : public IUnknown {
  public:
    static constexpr const char* kInterfaceName = "IiTunes";

    // Fires "about to quit" to every sink and waits until they return, saves
    // the library and ends the host. Afterwards every object answers
    // RPC_E_DISCONNECTED.
    virtual HRESULT Quit() = 0;

    virtual HRESULT get_Encoders(std::shared_ptr<IITEncoderCollection>& encoders) = 0;
    virtual HRESULT get_CurrentEncoder(std::shared_ptr<IITEncoder>& encoder) = 0;
    virtual HRESULT put_CurrentEncoder(const std::shared_ptr<IITEncoder>& encoder) = 0;

    virtual HRESULT get_LibraryPlaylist(std::shared_ptr<IITLibraryPlaylist>& playlist) = 0;
    virtual HRESULT get_LibrarySource(std::shared_ptr<IITSource>& source) = 0;
    virtual HRESULT get_Sources(std::shared_ptr<IITSourceCollection>& sources) = 0;
    // The tracks selected in the host window, each with the ids of the
    // playlist it was selected in. S_FALSE with null when nothing is selected.
    virtual HRESULT get_SelectedTracks(std::shared_ptr<IITTrackCollection>& tracks) = 0;
    // S_FALSE with null when the object no longer exists (or never did).
    virtual HRESULT GetITObjectByID(int32_t sourceID, int32_t playlistID, int32_t trackID,
                                    int32_t databaseID, std::shared_ptr<IITObject>& object) = 0;
    // A new user playlist at the top level of the library.
    virtual HRESULT CreatePlaylist(const std::string& name,
                                   std::shared_ptr<IITPlaylist>& playlist) = 0;
    // A new playlist folder at the top level of the library.
    virtual HRESULT CreateFolder(const std::string& name, std::shared_ptr<IITPlaylist>& folder) = 0;

    // Conversions with the current encoder, run on the host's worker. One at
    // a time: another one while one runs answers
    // ITUNES_E_CONVERSIONINPROGRESS. The new file goes into the host's media
    // folder and the new track into the library.
    virtual HRESULT ConvertFile2(const std::string& path,
                                 std::shared_ptr<IITConvertOperationStatus>& status) = 0;
    virtual HRESULT ConvertTrack2(const std::shared_ptr<IITTrack>& track,
                                  std::shared_ptr<IITConvertOperationStatus>& status) = 0;

    // Player. The file becomes the current track (the library track of that
    // file when it is in the library) and starts to play.
    virtual HRESULT PlayFile(const std::string& path) = 0;
    virtual HRESULT Play() = 0;
    virtual HRESULT Pause() = 0;
    // Stops and rewinds to 0.
    virtual HRESULT Stop() = 0;
    virtual HRESULT get_PlayerState(ITPlayerState& state) = 0;
    // Seconds.
    virtual HRESULT get_PlayerPosition(int32_t& seconds) = 0;
    virtual HRESULT put_PlayerPosition(int32_t seconds) = 0;
    // 0 to 100; other values answer E_INVALIDARG.
    virtual HRESULT get_SoundVolume(int32_t& volume) = 0;
    virtual HRESULT put_SoundVolume(int32_t volume) = 0;
    // S_FALSE with null when there is no current track.
    virtual HRESULT get_CurrentTrack(std::shared_ptr<IITTrack>& track) = 0;

    // "1.5": the interface version this host implements.
    virtual HRESULT get_Version(std::string& version) = 0;
    // VARIANT_TRUE when this host is compatible with the version asked for
    // (same major version, minor not above ours).
    virtual HRESULT CheckVersion(int32_t major, int32_t minor, VARIANT_BOOL& compatible) = 0;

    // Application events (ITEvent). Cookies are never 0.
    virtual HRESULT Advise(const std::shared_ptr<IEventSink>& sink, uint32_t& cookie) = 0;
    virtual HRESULT Unadvise(uint32_t cookie) = 0;
};

// ---- The host's own extras ----------------------------------------------------
// What a person does in the host window or through `izel library`: selecting,
// importing with a reason, folders and smart playlists, extra sources. The
// application object offers this interface too (QueryInterface).

// Every stored detail of a track, as the host keeps it.
struct TrackInfo {
    ITTrackKind kind = ITTrackKindFile;
    std::string location;  // empty for a stream (kind 3 keeps its address here)
    std::string name, artist, album, albumArtist, composer, genre, grouping, comment;
    std::string lyrics, category, description, longDescription, show;
    std::string sortName, sortArtist, sortAlbum, sortAlbumArtist, sortComposer, sortShow;
    int32_t bpm = 0, discCount = 0, discNumber = 0, rating = 0;
    int32_t trackCount = 0, trackNumber = 0, year = 0;
    bool compilation = false;
    int32_t durationMs = 0, bitRate = 0, sampleRate = 0, channels = 0;
    int64_t size = 0;
};

class IMediaHostControl : public IUnknown {
  public:
    static constexpr const char* kInterfaceName = "IMediaHostControl";

    // Replaces the selection with these tracks, in this order; each keeps the
    // playlist it was reached through. An empty list clears the selection.
    virtual HRESULT SetSelection(const std::vector<std::shared_ptr<IITTrack>>& tracks) = 0;
    // Imports one file: S_OK and the new library track; S_FALSE and the
    // existing track when the file is already in the library; E_FAIL with a
    // reason a person can read when it is missing or not audio.
    virtual HRESULT ImportFile(const std::string& path, std::shared_ptr<IITTrack>& track,
                               std::string& reason) = 0;
    // Adds a library entry from stored details, without probing any file
    // (streams, generated libraries, entries whose file went missing).
    virtual HRESULT AddTrackInfo(const TrackInfo& info, std::shared_ptr<IITTrack>& track) = 0;
    // A smart playlist: rule "FIELD is VALUE" or "FIELD contains VALUE"
    // (FIELD: name, artist, album, albumartist, composer, genre, grouping,
    // comment, year), compared without regard to case. A malformed rule
    // answers E_INVALIDARG.
    virtual HRESULT CreateSmartPlaylist(const std::string& name, const std::string& rule,
                                        std::shared_ptr<IITPlaylist>& playlist) = 0;
    // Attaches an iPod (kind 2) or an audio CD (kind 3) as a source with one
    // playlist named `name`; detaching removes it and everything in it.
    virtual HRESULT AttachSource(ITSourceKind kind, const std::string& name,
                                 std::shared_ptr<IITSource>& source) = 0;
    virtual HRESULT DetachSource(const std::shared_ptr<IITSource>& source) = 0;
    // Inserts an audio CD from a drive (its device) or a disc image (a cue
    // sheet, or another image libcdio reads): a source of kind 3 whose one
    // playlist holds the disc's tracks (kind 2), named from CD-Text or the
    // cue sheet, else "Track NN". One disc at a time; eject with
    // DetachSource. E_FAIL with `reason` when the disc cannot be read.
    virtual HRESULT InsertDisc(const std::string& discSource, std::shared_ptr<IITSource>& disc,
                               std::string& reason) = 0;
    // Attaches an iPod: a source of kind 2 holding the songs under `folder`.
    virtual HRESULT AttachDevice(const std::string& folder, const std::string& name,
                                 std::shared_ptr<IITSource>& device, std::string& reason) = 0;
    // Adds an entry to an attached source's playlist.
    virtual HRESULT AddSourceTrack(const std::shared_ptr<IITSource>& source, const TrackInfo& info,
                                   std::shared_ptr<IITTrack>& track) = 0;
    // The host's folders, ending with '/'.
    virtual HRESULT get_DataFolder(std::string& folder) = 0;
    virtual HRESULT get_MediaFolder(std::string& folder) = 0;
    // The full stored details of a track.
    virtual HRESULT GetTrackInfo(const std::shared_ptr<IITTrack>& track, TrackInfo& info) = 0;
    // Why the last finished conversion made no track; empty when it made one.
    virtual HRESULT get_LastConversionError(std::string& reason) = 0;
    // The ids of every track of a collection, in its order, in one call (as
    // get_Item and GetITObjectIDs give them one by one): for a window that
    // shows, sorts and searches playlists of many thousand songs.
    // E_INVALIDARG for a null collection or one that is not this host's.
    virtual HRESULT GetCollectionIds(const std::shared_ptr<IITTrackCollection>& tracks,
                                     std::vector<ITObjectIDs>& ids) = 0;
};
