/*
 * Serves `izel library` against the media host. "init" installs the host without starting it.
 * Every other subcommand is looked up in kSessionCommands and its argument count checked before a
 * Session starts the host and gets its control interface; the host is quit when the Session is
 * destroyed. Tracks named on the command line are resolved by Session::findTrack, from four ids or
 * a name, and printed by printTrack as one tab-separated record. Each handler returns kOk, kFail
 * or kUsage. import, playlist add and remove carry on past a failed item and fail at the end;
 * select and set stop at the first one.
 */
#include "app/library_command.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "mediahost/api/host.h"
#include "platform/files.h"
#include "platform/text_fold.h"
#include "platform/text_utils.h"

namespace {

// Statuses libraryCommand returns: 0 done, 1 failed, 2 bad command line.
constexpr int kOk = 0;
constexpr int kFail = 1;
constexpr int kUsage = 2;

// Printed for every usage error and also returned by libraryUsage for `izel help library`.
const char* const kUsageText =
    "usage: izel library init\n"
    "       izel library import PATH...\n"
    "       izel library list [--playlist NAME]\n"
    "       izel library playlists\n"
    "       izel library playlist create NAME [--folder NAME] [--smart RULE]\n"
    "       izel library playlist add NAME TRACK...\n"
    "       izel library select TRACK... | select --none | selection\n"
    "       izel library remove TRACK...\n"
    "       izel library set TRACK [--name|--artist|--album|--album-artist|--genre|--comment|\n"
    "                               --lyrics TEXT] [--year N] [--track N[/M]] [--artwork FILE]\n"
    "       izel library convert TRACK --encoder \"WAV Encoder\"|\"AAC Encoder\"|\"MP3 Encoder\"\n"
    "       izel library cd insert IMAGE.cue|DEVICE | cd list | cd eject\n"
    "       izel library device attach FOLDER [--name NAME] | device detach [NAME]\n"
    "       izel library window\n"
    "TRACK is the four ids S:P:T:D or a track name.\n";

// A name, path or other text of the library as it goes to the terminal: one
// record a line, whatever it holds.
std::string shown(const std::string& text) {
    return textEscapeControls(text);
}

// Dereferences the pointer, so it must not be given a null object.
template <class T>
ITObjectIDs idsOf(const std::shared_ptr<T>& object) {
    return objectIdsOf(*object);
}

// Prints an HRESULT as eight hex digits. The unsigned cast keeps negative failure codes as plain
// hex, and "0x" plus eight digits plus NUL fits in 16 bytes.
std::string text(HRESULT hr) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08x", static_cast<uint32_t>(hr));
    return buf;
}

// A session with the host for one command.
class Session {
  public:
    // Does not start the host. start() must succeed before app() or control() are used.
    Session(std::FILE* out, std::FILE* err) : out_(out), err_(err) {}
    // Quits only when an instance was created; a failed create resets app_, so nothing is quit.
    ~Session() {
        if (app_)
            app_->Quit();
    }

    // False when the instance cannot be created, with a message and, for REGDB_E_CLASSNOTREG, the
    // hint to run init. It is also false, with no message, when the host does not give
    // IMediaHostControl; app_ then stays set, so the destructor still quits the host.
    bool start() {
        const HRESULT hr = hostCreateInstance(app_);
        if (hr != S_OK) {
            std::fprintf(err_, "izel library: cannot start the media host: %s\n",
                         hostLastError().c_str());
            if (hr == REGDB_E_CLASSNOTREG)
                std::fprintf(err_, "izel library: run \"izel library init\" first\n");
            app_.reset();
            return false;
        }
        return app_->QueryInterface(control_) == S_OK;
    }

    std::shared_ptr<IiTunes> app() { return app_; }
    std::shared_ptr<IMediaHostControl> control() { return control_; }

    // An empty list when the playlist's tracks cannot be had, so listing commands then print
    // nothing.
    std::vector<std::shared_ptr<IITTrack>> tracksOf(const std::shared_ptr<IITPlaylist>& p) {
        std::shared_ptr<IITTrackCollection> tracks;
        if (p->get_Tracks(tracks) != S_OK)
            return {};
        return itemsOf(tracks);
    }

    // The library playlist, handed out as a plain IITPlaylist for the shared helpers. The result
    // of get_LibraryPlaylist is not checked.
    std::shared_ptr<IITPlaylist> libraryPlaylist() {
        std::shared_ptr<IITLibraryPlaylist> lib;
        app_->get_LibraryPlaylist(lib);
        return lib;
    }

    // Every playlist of every source, in order.
    std::vector<std::shared_ptr<IITPlaylist>> allPlaylists() {
        std::vector<std::shared_ptr<IITPlaylist>> out;
        std::shared_ptr<IITSourceCollection> sources;
        if (app_->get_Sources(sources) != S_OK)
            return out;
        for (const auto& src : itemsOf(sources)) {
            std::shared_ptr<IITPlaylistCollection> playlists;
            if (src->get_Playlists(playlists) != S_OK)
                continue;
            for (auto& p : itemsOf(playlists))
                out.push_back(std::move(p));
        }
        return out;
    }

    // Takes the first playlist, across all sources, whose name matches exactly and with case.
    // Prints the error itself when there is none.
    std::shared_ptr<IITPlaylist> playlistByName(const std::string& name) {
        for (const auto& p : allPlaylists()) {
            std::string n;
            if (p->get_Name(n) == S_OK && n == name)
                return p;
        }
        std::fprintf(err_, "izel library: no playlist named \"%s\"\n", name.c_str());
        return nullptr;
    }

    // A track named on the command line: four ids or a name (exact first,
    // then without regard to case). Null after an error message.
    std::shared_ptr<IITTrack> findTrack(const std::string& spec) {
        ITObjectIDs ids;
        char sep1 = 0, sep2 = 0, sep3 = 0;
        int used = 0;
        // %n stores how many characters were read, so trailing text fails the used == size test.
        // All three separators must be the same, ':' or ','. "1:2:3:4" and "1,2,3,4" parse as ids;
        // "1:2,3:4" and "1:2:3:4x" go on to the name search.
        if (std::sscanf(spec.c_str(), "%d%c%d%c%d%c%d%n", &ids.sourceID, &sep1, &ids.playlistID,
                        &sep2, &ids.trackID, &sep3, &ids.databaseID, &used) == 7 &&
            used == static_cast<int>(spec.size()) && sep1 == sep2 && sep2 == sep3 &&
            (sep1 == ':' || sep1 == ',')) {
            // Text that parses as ids but matches no object is an error; it is not tried as a
            // name.
            if (auto track = objectByIdsAs<IITTrack>(*app_, ids))
                return track;
            std::fprintf(err_, "izel library: no track with the ids %s\n", spec.c_str());
            return nullptr;
        }
        // Search results are filtered again by the whole name. Exact matches win, and names equal
        // after foldCase are used only when there is no exact one. With tracks "Song" and "SONG",
        // the spec "Song" picks the first. With only "song" and "SONG", both are loose matches and
        // their ids are listed. A failed search leaves both lists empty, giving "no track named".
        std::vector<std::shared_ptr<IITTrack>> exact, loose;
        const std::string folded = foldCase(spec);
        std::shared_ptr<IITTrackCollection> found;
        if (libraryPlaylist()->Search(spec, ITPlaylistSearchFieldSongNames, found) == S_OK) {
            for (const auto& t : itemsOf(found)) {
                std::string name;
                if (t->get_Name(name) != S_OK)
                    continue;
                if (name == spec)
                    exact.push_back(t);
                else if (foldCase(name) == folded)
                    loose.push_back(t);
            }
        }
        const auto& matches = exact.empty() ? loose : exact;
        if (matches.size() == 1)
            return matches.front();
        if (matches.empty()) {
            std::fprintf(err_, "izel library: no track named \"%s\"\n", spec.c_str());
        } else {
            std::fprintf(err_, "izel library: %zu tracks are named \"%s\"; use their ids:\n",
                         matches.size(), spec.c_str());
            for (const auto& t : matches) {
                const ITObjectIDs i = idsOf(t);
                std::fprintf(err_, "  %d:%d:%d:%d\n", i.sourceID, i.playlistID, i.trackID,
                             i.databaseID);
            }
        }
        return nullptr;
    }

    // The getters' results are not checked, so a field that cannot be read keeps its default
    // (empty, 0 or unknown). The location exists only for file and CD tracks. A record looks like
    // "1:2:3:4\tfile\tName\tArtist\tAlbum\t256 kbps\t44100 Hz\tTIME\tPATH".
    void printTrack(const std::shared_ptr<IITTrack>& t) {
        const ITObjectIDs ids = idsOf(t);
        ITTrackKind kind = ITTrackKindUnknown;
        std::string name, artist, album, time, location;
        int32_t bitRate = 0, sampleRate = 0;
        t->get_Kind(kind);
        t->get_Name(name);
        t->get_Artist(artist);
        t->get_Album(album);
        t->get_BitRate(bitRate);
        t->get_SampleRate(sampleRate);
        t->get_Time(time);
        std::shared_ptr<IITFileOrCDTrack> file;
        if (t->QueryInterface(file) == S_OK)
            file->get_Location(location);
        static const char* kinds[] = {"unknown", "file", "cd", "url", "device", "shared"};
        // kind indexes the six-name table only when it is within 0..5; any other value prints
        // "unknown".
        const char* kindText = (kind >= 0 && kind <= 5) ? kinds[kind] : "unknown";
        std::fprintf(out_, "%d:%d:%d:%d\t%s\t%s\t%s\t%s\t%d kbps\t%d Hz\t%s\t%s\n", ids.sourceID,
                     ids.playlistID, ids.trackID, ids.databaseID, kindText, shown(name).c_str(),
                     shown(artist).c_str(), shown(album).c_str(), bitRate, sampleRate,
                     shown(time).c_str(), shown(location).c_str());
    }

    std::FILE* out() { return out_; }
    std::FILE* err() { return err_; }

  private:
    std::FILE* out_;
    std::FILE* err_;
    std::shared_ptr<IiTunes> app_;
    std::shared_ptr<IMediaHostControl> control_;
};

// Needs no Session: it installs the host's files, then prints where its data and preferences are.
int cmdInit(std::FILE* out, std::FILE* err) {
    const HostOptions options = hostOptions();
    std::string error;
    if (hostInstall(options, error) != 0) {
        std::fprintf(err, "izel library: %s\n", error.c_str());
        return kFail;
    }
    std::fprintf(out, "media host installed in %s\npreferences: %siTunesPrefs.xml\n",
                 hostDataFolder(options).c_str(), hostPrefsFolder(options).c_str());
    return kOk;
}

// Imports files and folders. A file named on the command line that cannot
// be imported fails the command; files found in a folder that are not songs
// are skipped without failing it.
int cmdImport(Session& s, const std::vector<std::string>& paths) {
    int status = kOk;
    int added = 0, skipped = 0;
    // Counts and reports each file and returns the HRESULT. Only imports of paths named on the
    // command line use that result to decide the status.
    const auto importOne = [&](const std::string& path) {
        std::shared_ptr<IITTrack> track;
        std::string reason;
        const HRESULT hr = s.control()->ImportFile(path, track, reason);
        if (hr == S_OK) {
            ++added;
            std::fprintf(s.out(), "added: %s\n", shown(path).c_str());
        } else {
            ++skipped;
            std::fprintf(s.out(), "skipped: %s (%s)\n", shown(path).c_str(),
                         reason.empty() ? text(hr).c_str() : reason.c_str());
        }
        return hr;
    };
    for (const std::string& path : paths) {
        std::error_code ec;
        // With the error_code form, a path that cannot be examined counts as "not a folder" and
        // goes on to the exists test.
        if (std::filesystem::is_directory(path, ec)) {
            std::vector<std::string> files;
            // Subfolders that cannot be read are skipped. Any other iteration error sets ec, which
            // ends the walk with the files found so far.
            for (auto it = std::filesystem::recursive_directory_iterator(
                     path, std::filesystem::directory_options::skip_permission_denied, ec);
                 !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
                if (it->is_regular_file(ec))
                    files.push_back(it->path().string());
            // Sorted so that a folder imports in the same order on every run, whatever order the
            // file system lists it in.
            std::sort(files.begin(), files.end());
            for (const std::string& file : files)
                importOne(file);
        } else if (std::filesystem::exists(path, ec)) {
            if (FAILED(importOne(path)))
                status = kFail;
        } else {
            ++skipped;
            std::fprintf(s.out(), "skipped: %s (no such file or folder)\n", shown(path).c_str());
            status = kFail;
        }
    }
    std::fprintf(s.out(), "%d added, %d skipped\n", added, skipped);
    return status;
}

// No arguments lists the whole library; "--playlist NAME" lists one playlist. An empty name is a
// usage error, and anything else prints the usage text.
int cmdList(Session& s, const std::vector<std::string>& args) {
    std::shared_ptr<IITPlaylist> playlist;
    if (args.empty()) {
        playlist = s.libraryPlaylist();
    } else if (args.size() == 2 && args[0] == "--playlist" && args[1].empty()) {
        std::fprintf(s.err(), "izel library: a playlist needs a name\n");
        return kUsage;
    } else if (args.size() == 2 && args[0] == "--playlist") {
        playlist = s.playlistByName(args[1]);
        if (!playlist)
            return kFail;
    } else {
        std::fputs(kUsageText, s.err());
        return kUsage;
    }
    for (const auto& t : s.tracksOf(playlist))
        s.printTrack(t);
    return kOk;
}

// Prints each source, then its playlists as a tree. Each node records its own playlist id and its
// parent folder's id; 0 means top level. print walks down from 0 and indents 2 + 2*depth spaces.
int cmdPlaylists(Session& s) {
    std::shared_ptr<IITSourceCollection> sources;
    if (s.app()->get_Sources(sources) != S_OK)
        return kFail;
    for (const auto& src : itemsOf(sources)) {
        std::shared_ptr<IITPlaylistCollection> playlists;
        if (src->get_Playlists(playlists) != S_OK)
            continue;
        std::string sourceName;
        ITSourceKind kind = ITSourceKindUnknown;
        src->get_Name(sourceName);
        src->get_Kind(kind);
        std::fprintf(s.out(), "%s (source %d, kind %d)\n", shown(sourceName).c_str(),
                     idsOf(src).sourceID, static_cast<int>(kind));
        struct Node {
            std::shared_ptr<IITPlaylist> playlist;
            int32_t id = 0, parent = 0;
        };
        std::vector<Node> nodes;
        for (auto& playlist : itemsOf(playlists)) {
            Node node;
            node.playlist = std::move(playlist);
            node.id = idsOf(node.playlist).playlistID;
            std::shared_ptr<IITUserPlaylist> user, parent;
            // Only user playlists can have a parent. The library playlist, and any playlist
            // without IITUserPlaylist, stays at top level.
            if (node.playlist->QueryInterface(user) == S_OK && user->get_Parent(parent) == S_OK)
                node.parent = idsOf(parent).playlistID;
            nodes.push_back(node);
        }
        // std::function is used because the lambda calls itself, which a lambda stored in auto
        // cannot do.
        std::function<void(int32_t, int)> print = [&](int32_t parent, int depth) {
            for (const Node& node : nodes) {
                if (node.parent != parent)
                    continue;
                std::string name, flags;
                node.playlist->get_Name(name);
                std::shared_ptr<IITUserPlaylist> user;
                if (node.playlist->QueryInterface(user) == S_OK) {
                    ITUserPlaylistSpecialKind special = ITUserPlaylistSpecialKindNone;
                    VARIANT_BOOL smart = VARIANT_FALSE;
                    user->get_SpecialKind(special);
                    user->get_Smart(smart);
                    if (special == ITUserPlaylistSpecialKindFolder)
                        flags += " [folder]";
                    if (smart == VARIANT_TRUE)
                        flags += " [smart]";
                } else {
                    // A playlist that is not a user playlist is marked [library].
                    flags = " [library]";
                }
                const ITObjectIDs ids = idsOf(node.playlist);
                std::fprintf(s.out(), "%*s%s%s  %d:%d:0:0\n", 2 + 2 * depth, "",
                             shown(name).c_str(), flags.c_str(), ids.sourceID, ids.playlistID);
                print(node.id, depth + 1);
            }
        };
        print(0, 0);
    }
    return kOk;
}

// "create NAME" takes --folder and --smart options as pairs after the name; "add NAME TRACK..."
// adds tracks to a user playlist. Any other form prints the usage text.
int cmdPlaylist(Session& s, const std::vector<std::string>& args) {
    if (args.size() >= 2 && args[0] == "create") {
        const std::string name = args[1];
        std::string folder, rule;
        for (size_t i = 2; i < args.size(); i += 2) {
            // Options come in pairs, so an odd option left at the end, or an unknown option, is a
            // usage error.
            if (i + 1 >= args.size() || (args[i] != "--folder" && args[i] != "--smart")) {
                std::fputs(kUsageText, s.err());
                return kUsage;
            }
            (args[i] == "--folder" ? folder : rule) = args[i + 1];
            if (args[i + 1].empty()) {
                std::fprintf(s.err(), "izel library: %s needs a value\n", args[i].c_str());
                return kUsage;
            }
        }
        if (name.empty()) {
            std::fprintf(s.err(), "izel library: a playlist needs a name\n");
            return kUsage;
        }
        std::shared_ptr<IITUserPlaylist> parent;
        if (!folder.empty()) {
            std::shared_ptr<IITPlaylist> existing;
            // An existing folder of that name is reused, from any source. A playlist of that name
            // that is not a folder does not count, and a new folder is created.
            for (const auto& p : s.allPlaylists()) {
                std::string n;
                std::shared_ptr<IITUserPlaylist> user;
                ITUserPlaylistSpecialKind special = ITUserPlaylistSpecialKindNone;
                if (p->get_Name(n) == S_OK && n == folder && p->QueryInterface(user) == S_OK &&
                    user->get_SpecialKind(special) == S_OK &&
                    special == ITUserPlaylistSpecialKindFolder) {
                    parent = user;
                    break;
                }
            }
            if (!parent) {
                std::shared_ptr<IITPlaylist> created;
                if (s.app()->CreateFolder(folder, created) != S_OK ||
                    created->QueryInterface(parent) != S_OK) {
                    std::fprintf(s.err(), "izel library: cannot create the folder \"%s\"\n",
                                 folder.c_str());
                    return kFail;
                }
                std::fprintf(s.out(), "created folder: %s\n", shown(folder).c_str());
            }
        }
        std::shared_ptr<IITPlaylist> playlist;
        // Without --smart, a plain playlist is made by the host. With it, the control interface
        // builds a smart playlist from the rule, and E_INVALIDARG there means the rule was not
        // understood. It is reported as a usage error with the rule's forms.
        const HRESULT hr = rule.empty() ? s.app()->CreatePlaylist(name, playlist)
                                        : s.control()->CreateSmartPlaylist(name, rule, playlist);
        if (hr != S_OK) {
            std::fprintf(
                s.err(), "izel library: cannot create the playlist \"%s\"%s\n", name.c_str(),
                hr == E_INVALIDARG ? " (rule: FIELD is VALUE or FIELD contains VALUE)" : "");
            return hr == E_INVALIDARG ? kUsage : kFail;
        }
        std::shared_ptr<IITUserPlaylist> user;
        if (parent && (playlist->QueryInterface(user) != S_OK || user->put_Parent(parent) != S_OK))
            return kFail;
        const ITObjectIDs ids = idsOf(playlist);
        std::fprintf(s.out(), "created playlist: %s  %d:%d:0:0\n", shown(name).c_str(),
                     ids.sourceID, ids.playlistID);
        return kOk;
    }
    if (args.size() >= 3 && args[0] == "add") {
        if (args[1].empty()) {
            std::fprintf(s.err(), "izel library: a playlist needs a name\n");
            return kUsage;
        }
        // The playlist is found before any track, so a missing playlist fails before any track is
        // looked up.
        const auto playlist = s.playlistByName(args[1]);
        std::shared_ptr<IITUserPlaylist> user;
        if (!playlist)
            return kFail;
        if (playlist->QueryInterface(user) != S_OK) {
            std::fprintf(s.err(), "izel library: \"%s\" is not a user playlist\n", args[1].c_str());
            return kFail;
        }
        int status = kOk;
        for (size_t i = 2; i < args.size(); ++i) {
            const auto track = s.findTrack(args[i]);
            std::shared_ptr<IITTrack> added;
            if (!track) {
                status = kFail;
                continue;
            }
            const HRESULT hr = user->AddTrack(track, added);
            if (hr != S_OK) {
                // E_FAIL is read as the target being a smart playlist or a folder; other codes are
                // shown in hex.
                std::fprintf(s.err(), "izel library: the playlist \"%s\" refused %s (%s)\n",
                             args[1].c_str(), args[i].c_str(),
                             hr == E_FAIL ? "smart playlist or folder" : text(hr).c_str());
                status = kFail;
                continue;
            }
            std::fprintf(s.out(), "added to %s: ", shown(args[1]).c_str());
            // Prints the entry as the playlist holds it, with that playlist's ids, not those of
            // the track that was named.
            s.printTrack(added);
        }
        return status;
    }
    std::fputs(kUsageText, s.err());
    return kUsage;
}

int cmdSelect(Session& s, const std::vector<std::string>& args) {
    std::vector<std::shared_ptr<IITTrack>> tracks;
    // "--none" alone gives an empty list, which clears the selection. Any name that cannot be
    // resolved stops the command before the selection changes.
    if (!(args.size() == 1 && args[0] == "--none")) {
        for (const std::string& spec : args) {
            const auto track = s.findTrack(spec);
            if (!track)
                return kFail;
            tracks.push_back(track);
        }
    }
    if (s.control()->SetSelection(tracks) != S_OK)
        return kFail;
    std::fprintf(s.out(), "%zu track(s) selected\n", tracks.size());
    return kOk;
}

int cmdSelection(Session& s) {
    std::shared_ptr<IITTrackCollection> selected;
    const HRESULT hr = s.app()->get_SelectedTracks(selected);
    // S_FALSE means nothing is selected; that is a normal answer, not a failure.
    if (hr == S_FALSE) {
        std::fprintf(s.out(), "nothing selected\n");
        return kOk;
    }
    if (hr != S_OK)
        return kFail;
    for (const auto& t : itemsOf(selected))
        s.printTrack(t);
    return kOk;
}

int cmdRemove(Session& s, const std::vector<std::string>& args) {
    int status = kOk;
    for (const std::string& spec : args) {
        auto track = s.findTrack(spec);
        if (!track) {
            status = kFail;
            continue;
        }
        // Removing means removing from the library: go through the library
        // playlist's entry even when the ids named a playlist entry.
        const ITObjectIDs ids = idsOf(track);
        // The track is looked up again under the library's source and playlist ids, keeping its
        // own track and database ids. For example, "1:7:12:300" with the library at 1:5 becomes
        // 1:5:12:300, so deleting it removes the song from the library rather than from playlist
        // 7.
        const ITObjectIDs lib = idsOf(s.libraryPlaylist());
        const auto libraryTrack = objectByIdsAs<IITTrack>(
            *s.app(), ITObjectIDs{lib.sourceID, lib.playlistID, ids.trackID, ids.databaseID});
        if (!libraryTrack || libraryTrack->Delete() != S_OK) {
            std::fprintf(s.err(), "izel library: cannot remove %s\n", spec.c_str());
            status = kFail;
            continue;
        }
        std::fprintf(s.out(), "removed: %s (the file stays on disk)\n", shown(spec).c_str());
    }
    return status;
}

// Converts one track as a player's "create version" command does: through
// the current encoder, waiting for the host, with progress on a terminal.
int cmdConvert(Session& s, const std::vector<std::string>& args) {
    // Exactly TRACK --encoder NAME. An unknown encoder name is reported as a usage error.
    if (args.size() != 3 || args[1] != "--encoder") {
        std::fputs(kUsageText, s.err());
        return kUsage;
    }
    const auto track = s.findTrack(args[0]);
    if (!track)
        return kFail;
    std::shared_ptr<IITEncoderCollection> encoders;
    std::shared_ptr<IITEncoder> encoder;
    if (s.app()->get_Encoders(encoders) != S_OK ||
        encoders->get_ItemByName(args[2], encoder) != S_OK) {
        std::fprintf(s.err(),
                     "izel library: no encoder named \"%s\" (\"WAV Encoder\", \"AAC Encoder\" or "
                     "\"MP3 Encoder\")\n",
                     args[2].c_str());
        return kUsage;
    }
    std::shared_ptr<IITConvertOperationStatus> status;
    // The encoder becomes the host's current encoder before the conversion starts; ConvertTrack2
    // is not called when that is refused.
    HRESULT hr = s.app()->put_CurrentEncoder(encoder);
    if (hr == S_OK)
        hr = s.app()->ConvertTrack2(track, status);
    if (hr != S_OK) {
        std::fprintf(s.err(), "izel library: the host refused to convert %s (%s)\n",
                     args[0].c_str(),
                     hr == E_INVALIDARG ? "not a file or CD track" : text(hr).c_str());
        return kFail;
    }
    // Progress is drawn only when stderr is a terminal, so redirected output gets no carriage
    // returns.
    const bool terminal = ::isatty(::fileno(s.err())) == 1;
    VARIANT_BOOL running = VARIANT_TRUE;
    // From here to the end of cmdConvert, this int hides the function shown(), so calling shown()
    // in the rest of this function would not compile.
    int shown = -1;
    while (status->get_InProgress(running) == S_OK && running == VARIANT_TRUE) {
        std::string name;
        int32_t done = 0, maximum = 0;
        status->GetConversionStatus(name, done, maximum);
        // Computed in 64 bits so that done * 100 cannot overflow: 3 of 7 gives 42. A maximum of 0
        // shows 0%. The line is redrawn, over itself with \r, only when the percentage changes,
        // and the host is polled every 50 ms.
        const int percent = maximum > 0 ? static_cast<int>(int64_t{done} * 100 / maximum) : 0;
        if (terminal && percent != shown) {
            std::fprintf(s.err(), "\rconverting %s: %3d%%", name.c_str(), percent);
            std::fflush(s.err());
            shown = percent;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (terminal)
        std::fputs("\n", s.err());
    std::shared_ptr<IITTrackCollection> made;
    std::shared_ptr<IITTrack> result;
    // The new track is item 1 of the operation's track collection. When there is none, the host's
    // last conversion error gives the reason.
    if (status->get_Tracks(made) != S_OK || made->get_Item(1, result) != S_OK) {
        std::string reason;
        s.control()->get_LastConversionError(reason);
        std::fprintf(s.err(), "izel library: the conversion failed: %s\n",
                     reason.empty() ? "no track was made" : reason.c_str());
        return kFail;
    }
    std::fprintf(s.out(), "created: ");
    s.printTrack(result);
    return kOk;
}

// The attached sources of one kind, in order.
std::vector<std::shared_ptr<IITSource>> sourcesOfKind(Session& s, ITSourceKind wanted) {
    std::vector<std::shared_ptr<IITSource>> out;
    std::shared_ptr<IITSourceCollection> sources;
    if (s.app()->get_Sources(sources) != S_OK)
        return out;
    for (auto& src : itemsOf(sources)) {
        ITSourceKind kind = ITSourceKindUnknown;
        if (src->get_Kind(kind) == S_OK && kind == wanted)
            out.push_back(std::move(src));
    }
    return out;
}

// "NAME (source S, kind K)" and the tracks of the source's playlist.
void printSource(Session& s, const std::shared_ptr<IITSource>& src) {
    std::string name;
    ITSourceKind kind = ITSourceKindUnknown;
    src->get_Name(name);
    src->get_Kind(kind);
    std::fprintf(s.out(), "%s (source %d, kind %d)\n", shown(name).c_str(), idsOf(src).sourceID,
                 static_cast<int>(kind));
    std::shared_ptr<IITPlaylistCollection> playlists;
    std::shared_ptr<IITPlaylist> playlist;
    // Item 1 of the source's playlists is taken as the list of its tracks. Without it, only the
    // header line is printed.
    if (src->get_Playlists(playlists) != S_OK || playlists->get_Item(1, playlist) != S_OK)
        return;
    for (const auto& t : s.tracksOf(playlist))
        s.printTrack(t);
}

// verb is the word printed on success: "ejected" or "detached".
int detach(Session& s, const std::shared_ptr<IITSource>& src, const char* verb) {
    std::string name;
    src->get_Name(name);
    if (s.control()->DetachSource(src) != S_OK) {
        std::fprintf(s.err(), "izel library: cannot remove \"%s\"\n", name.c_str());
        return kFail;
    }
    std::fprintf(s.out(), "%s: %s\n", verb, shown(name).c_str());
    return kOk;
}

int cmdCd(Session& s, const std::vector<std::string>& args) {
    // args[0] exists because "cd" is registered with Arguments::Some, which refuses an empty list
    // before this runs.
    const std::string& action = args[0];
    if (action == "insert" && args.size() == 2) {
        std::shared_ptr<IITSource> disc;
        std::string reason;
        if (s.control()->InsertDisc(args[1], disc, reason) != S_OK) {
            std::fprintf(s.err(), "izel library: cannot insert %s: %s\n", args[1].c_str(),
                         reason.c_str());
            return kFail;
        }
        printSource(s, disc);
        return kOk;
    }
    if ((action == "list" || action == "eject") && args.size() == 1) {
        // list and eject act on the first audio CD source only.
        const auto discs = sourcesOfKind(s, ITSourceKindAudioCD);
        if (discs.empty()) {
            std::fprintf(s.err(), "izel library: no disc is inserted\n");
            return kFail;
        }
        if (action == "eject")
            return detach(s, discs.front(), "ejected");
        printSource(s, discs.front());
        return kOk;
    }
    std::fputs(kUsageText, s.err());
    return kUsage;
}

int cmdDevice(Session& s, const std::vector<std::string>& args) {
    const std::string& action = args[0];
    // "attach FOLDER" or "attach FOLDER --name NAME". Without a name, an empty string is passed to
    // AttachDevice.
    if (action == "attach" && (args.size() == 2 || (args.size() == 4 && args[2] == "--name"))) {
        std::shared_ptr<IITSource> device;
        std::string reason;
        if (s.control()->AttachDevice(args[1], args.size() == 4 ? args[3] : "", device, reason) !=
            S_OK) {
            std::fprintf(s.err(), "izel library: cannot attach %s: %s\n", args[1].c_str(),
                         reason.c_str());
            return kFail;
        }
        printSource(s, device);
        return kOk;
    }
    // With no name, exactly one attached iPod must exist. With a name, exactly one iPod must have
    // that exact name. Several with the same name are refused too.
    if (action == "detach" && args.size() <= 2) {
        std::vector<std::shared_ptr<IITSource>> matches;
        for (const auto& src : sourcesOfKind(s, ITSourceKindIPod)) {
            std::string name;
            src->get_Name(name);
            if (args.size() == 1 || name == args[1])
                matches.push_back(src);
        }
        if (matches.size() != 1) {
            std::fprintf(s.err(), "izel library: %s\n",
                         matches.empty() ? "no such iPod is attached"
                                         : "several iPods are attached; name the one to detach");
            return kFail;
        }
        return detach(s, matches.front(), "detached");
    }
    std::fputs(kUsageText, s.err());
    return kUsage;
}

// A track's details from the command line: --name, --artist, --album,
// --album-artist, --genre, --comment, --lyrics (text), --year, --track N[/M]
// (numbers) and --artwork FILE (a JPEG, PNG or BMP picture, added).
const char* const kTextDetails[] = {"--name",    "--artist", "--album",       "--genre",
                                    "--comment", "--lyrics", "--album-artist"};

bool isTextDetail(const std::string& field) {
    return std::find(std::begin(kTextDetails), std::end(kTextDetails), field) !=
           std::end(kTextDetails);
}

// "N" or "N/M": the track number and the count (-1 when not given).
bool parseTrackNumber(const std::string& value, int& number, int& count) {
    const size_t slash = value.find('/');
    count = -1;
    if (!textParseDecimal(value.substr(0, slash), number) || number < 0)
        return false;
    return slash == std::string::npos ||
           (textParseDecimal(value.substr(slash + 1), count) && count >= 0);
}

// Why a value cannot be set, checked before anything is changed: empty when
// it can. An unknown option answers "?".
std::string refusedValue(const std::string& field, const std::string& value) {
    // Only the name must be non-empty; the other text details accept "" as a value. The track
    // count is checked against the number only when it is above 0, so "3/0" passes and "5/3" is
    // refused. --artwork only needs a path here; the file itself is checked in setDetail.
    if (field == "--name")
        return value.empty() ? "a track needs a name" : "";
    if (isTextDetail(field))
        return "";
    if (field == "--year") {
        int year = 0;
        return textParseDecimal(value, year) && year >= 0 && year <= 9999
                   ? ""
                   : "--year takes a year from 0 to 9999, not \"" + shown(value) + "\"";
    }
    if (field == "--track") {
        int number = 0, count = 0;
        if (!parseTrackNumber(value, number, count))
            return "--track takes N or N/M (numbers from 0), not \"" + shown(value) + "\"";
        if (count > 0 && number > count)
            return "--track " + shown(value) + ": the track number is above the track count";
        return "";
    }
    if (field == "--artwork")
        return value.empty() ? "--artwork needs a picture file" : "";
    // "?" is a marker for an unknown option, kept apart from real reasons, which are sentences.
    return "?";
}

// Why the picture file cannot be added (empty when it can): a regular file
// within the host's limit.
std::string pictureProblem(const std::string& path) {
    // When the size cannot be read, the file is let through and the host decides. The limit is
    // printed in MiB by shifting the byte count right by 20.
    if (!files::exists(path))
        return "no such file";
    if (!files::isFile(path))
        return "not a regular file";
    const std::optional<int64_t> size = files::fileSize(path);
    if (size && static_cast<uint64_t>(*size) > kArtworkFileMaxBytes)
        return "larger than " + std::to_string(kArtworkFileMaxBytes >> 20) + " MiB";
    return "";
}

HRESULT setText(const std::shared_ptr<IITTrack>& t, const std::string& field,
                const std::string& value) {
    using TextSetter = HRESULT (IITTrack::*)(const std::string&);
    // The five plain text fields map to IITTrack setters through member-function pointers.
    static const struct {
        const char* field;
        TextSetter set;
    } kTexts[] = {{"--name", &IITTrack::put_Name},
                  {"--artist", &IITTrack::put_Artist},
                  {"--album", &IITTrack::put_Album},
                  {"--genre", &IITTrack::put_Genre},
                  {"--comment", &IITTrack::put_Comment}};
    for (const auto& text : kTexts)
        if (field == text.field)
            return ((*t).*text.set)(value);
    // Lyrics and the album artist belong to file and CD tracks.
    std::shared_ptr<IITFileOrCDTrack> file;
    if (t->QueryInterface(file) != S_OK)
        return E_FAIL;
    // Called only for text details, so a field that reaches this line is --lyrics or
    // --album-artist; any other field is treated as the album artist.
    return field == "--lyrics" ? file->put_Lyrics(value) : file->put_AlbumArtist(value);
}

// Sets one checked detail: kOk, or kFail after a message.
int setDetail(Session& s, const std::shared_ptr<IITTrack>& t, const std::string& field,
              const std::string& value) {
    // The year and track results are not parsed with checks here, because refusedValue has already
    // checked every value. Any field that is not text, year or track can only be --artwork.
    HRESULT hr = S_OK;
    if (isTextDetail(field)) {
        hr = setText(t, field, value);
    } else if (field == "--year") {
        int year = 0;
        textParseDecimal(value, year);
        hr = t->put_Year(year);
    } else if (field == "--track") {
        int number = 0, count = 0;
        parseTrackNumber(value, number, count);
        hr = t->put_TrackNumber(number);
        if (hr == S_OK && count >= 0)
            hr = t->put_TrackCount(count);
    } else {
        const std::string problem = pictureProblem(value);
        std::shared_ptr<IITArtwork> artwork;
        // AddArtworkFromFile is called, and hr set, only when pictureProblem found nothing.
        // E_INVALIDARG is shown as an unsupported picture type.
        if (!problem.empty() || (hr = t->AddArtworkFromFile(value, artwork)) != S_OK) {
            std::fprintf(s.err(), "izel library: cannot add the picture %s: %s\n",
                         shown(value).c_str(),
                         !problem.empty()     ? problem.c_str()
                         : hr == E_INVALIDARG ? "not a JPEG, PNG or BMP picture"
                                              : text(hr).c_str());
            return kFail;
        }
    }
    if (hr != S_OK) {
        std::fprintf(s.err(), "izel library: the host refused %s \"%s\" (%s)\n", field.c_str(),
                     shown(value).c_str(), text(hr).c_str());
        return kFail;
    }
    return kOk;
}

int cmdSet(Session& s, const std::vector<std::string>& args) {
    // TRACK followed by FIELD VALUE pairs makes an odd count of at least 3. "set T --year" (2) or
    // "set T --year 1 --x" (4) is a usage error.
    if (args.size() < 3 || args.size() % 2 == 0) {
        std::fputs(kUsageText, s.err());
        return kUsage;
    }
    // Every value is checked before the first one is set.
    for (size_t i = 1; i + 1 < args.size(); i += 2) {
        const std::string why = refusedValue(args[i], args[i + 1]);
        if (why == "?") {
            std::fputs(kUsageText, s.err());
            return kUsage;
        }
        if (!why.empty()) {
            std::fprintf(s.err(), "izel library: %s\n", why.c_str());
            return kUsage;
        }
    }
    // The track is looked up only after every value passed. Details are then set in order and the
    // command stops at the first refusal, so the details set before it stay changed.
    const auto track = s.findTrack(args[0]);
    if (!track)
        return kFail;
    for (size_t i = 1; i + 1 < args.size(); i += 2)
        if (setDetail(s, track, args[i], args[i + 1]) != kOk)
            return kFail;
    s.printTrack(track);
    return kOk;
}

// The commands that work on a running host, with the arguments each takes.
enum class Arguments { Any, Some, None };
// Some needs at least one argument, None needs none, Any takes either. libraryCommand checks this
// before the host is started.
struct SessionCommand {
    const char* name;
    Arguments arguments;
    int (*run)(Session& session, const std::vector<std::string>& args);
};

// The lambdas fit the commands without arguments to the shared signature; lambdas that capture
// nothing convert to plain function pointers.
const SessionCommand kSessionCommands[] = {
    {"import", Arguments::Some, cmdImport},
    {"list", Arguments::Any, cmdList},
    {"playlists", Arguments::None,
     [](Session& s, const std::vector<std::string>&) { return cmdPlaylists(s); }},
    {"playlist", Arguments::Some, cmdPlaylist},
    {"select", Arguments::Some, cmdSelect},
    {"selection", Arguments::None,
     [](Session& s, const std::vector<std::string>&) { return cmdSelection(s); }},
    {"remove", Arguments::Some, cmdRemove},
    {"convert", Arguments::Some, cmdConvert},
    {"set", Arguments::Some, cmdSet},
    {"cd", Arguments::Some, cmdCd},
    {"device", Arguments::Some, cmdDevice},
};

}  // namespace

const char* libraryUsage() {
    return kUsageText;
}

// init is handled before the table, without a Session. For the other commands, the name and
// argument count are checked before the host starts, so a usage error never brings the host up.
int libraryCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    if (args.empty()) {
        std::fputs(kUsageText, err);
        return kUsage;
    }
    const std::string& command = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "init")
        return rest.empty() ? cmdInit(out, err) : (std::fputs(kUsageText, err), kUsage);
    const SessionCommand* found = nullptr;
    // The last matching row wins; every name in the table is different.
    for (const SessionCommand& c : kSessionCommands)
        if (command == c.name)
            found = &c;
    if (found == nullptr || (found->arguments == Arguments::Some && rest.empty()) ||
        (found->arguments == Arguments::None && !rest.empty())) {
        std::fputs(kUsageText, err);
        return kUsage;
    }
    Session session(out, err);
    if (!session.start())
        return kFail;
    return found->run(session, rest);
}
