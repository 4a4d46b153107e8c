/*
 * Builds the demo home by running the media host's `izel library` commands inside this process,
 * after makeDemoHome has pointed HOME and the XDG folders at the new directory. Each song in
 * kSongs is synthesized, written as WAV or straight to FLAC, imported, converted and tagged. Two
 * songs are then altered: one is signed as already enhanced, and one is replaced by a .m4p copy.
 * LibraryDriver is the only channel to the host, and findTrackLine reads track ids and file
 * locations back out of what each command prints, which later steps need. demo.env is written
 * last, so its presence marks a finished home.
 */
#include "app/demo_library.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/demo_cover.h"
#include "app/demo_flac.h"
#include "app/demo_music.h"
#include "app/library_command.h"
#include "audio/wav_file.h"
#include "engine/settings.h"
#include "engine/zelp_engine.h"
#include "mediahost/api/host.h"
#include "platform/status.h"
#include "tags/mp4_signature.h"
#include "tags/signature.h"

namespace fs = std::filesystem;

namespace {

// The lossless song is written as FLAC by the demo itself (the host has no
// FLAC encoder) and enhanced only with the setting for other formats on.
constexpr const char* kFlac = "FLAC";

// One demo song. The text fields go to `izel library set`. encoder is passed to `convert`, or is
// kFlac, which sends the song down the FLAC path instead. rate, seconds and groove feed
// synthesizeSong. hue colours its album's cover, whose second gradient colour is hue + 150.
struct DemoSong {
    const char* title;
    const char* artist;
    const char* album;
    const char* genre;
    int year;
    int trackNumber;
    const char* encoder;  // "AAC Encoder", "MP3 Encoder", or kFlac
    int rate;
    double seconds;
    DemoGroove groove;
    double hue;
    // An empty string means no lyrics: detailArgs checks only the first character.
    const char* lyrics;
};

// Thirteen songs by two made-up bands and a solo act; the last ones are the
// cases the window and the summary explain: another rate, a protected song,
// a lossless song in another format.
// clang-format off
const DemoSong kSongs[] = {
    {"Morning Drive", "The Paper Lanterns", "Open Roads", "Pop", 2024, 1, "AAC Encoder", 44100,
     32, {112, 57, false, {0, 4, 5, 3}, false, true, 11}, 28,
     "Windows down and the sun is rising\nEvery mile a little lighter\n"},
    {"Coastline", "The Paper Lanterns", "Open Roads", "Pop", 2024, 2, "AAC Encoder", 44100, 28,
     {96, 60, false, {0, 5, 3, 4}, true, false, 12}, 28,
     "Salt on the air and the tide coming in\n"},
    {"Neon Rain", "Kite Circuit", "Night Signals", "Electronic", 2023, 1, "MP3 Encoder", 44100,
     30, {124, 50, true, {0, 5, 2, 6}, false, true, 21}, 265,
     "City lights in the puddles\nWe dance where the rain falls\n"},
    {"Satellites", "Kite Circuit", "Night Signals", "Electronic", 2023, 2, "AAC Encoder", 44100,
     26, {128, 53, true, {0, 3, 4, 4}, false, true, 22}, 265, ""},
    {"Low Tide", "Kite Circuit", "Night Signals", "Electronic", 2023, 3, "MP3 Encoder", 44100, 24,
     {90, 55, true, {0, 6, 5, 4}, true, false, 23}, 265, ""},
    {"Paper Boats", "Ada Brook", "Small Hours", "Singer/Songwriter", 2022, 1, "AAC Encoder",
     44100, 34, {84, 62, false, {0, 3, 0, 4}, true, false, 31}, 160,
     "Paper boats on a river of rain\nCarry my letters back again\n"},
    {"Harbour Lights", "Ada Brook", "Small Hours", "Singer/Songwriter", 2022, 2, "MP3 Encoder",
     44100, 22, {76, 59, false, {0, 5, 1, 4}, true, false, 32}, 160, ""},
    {"Golden Hour", "The Paper Lanterns", "Open Roads", "Pop", 2024, 3, "MP3 Encoder", 44100, 20,
     {104, 64, false, {3, 4, 0, 5}, false, false, 13}, 28, ""},
    {"Already Bright", "Ada Brook", "Small Hours", "Singer/Songwriter", 2022, 3, "AAC Encoder",
     44100, 20, {92, 57, false, {0, 4, 3, 4}, true, false, 33}, 160,
     "This one was enhanced before\n"},
    {"Studio Forty-Eight", "Kite Circuit", "Night Signals", "Electronic", 2023, 4, "AAC Encoder",
     48000, 22, {118, 52, true, {0, 2, 5, 4}, false, true, 24}, 265, ""},
    {"Old Radio", "Ada Brook", "Small Hours", "Singer/Songwriter", 2022, 4, "MP3 Encoder", 22050,
     22, {88, 60, false, {0, 5, 3, 4}, true, false, 34}, 160, ""},
    {"Locked Groove", "The Paper Lanterns", "Open Roads", "Pop", 2024, 4, "AAC Encoder", 44100,
     20, {100, 55, false, {0, 3, 4, 0}, false, true, 14}, 28, ""},
    {"Afterglow", "The Paper Lanterns", "Open Roads", "Pop", 2024, 5, kFlac, 44100, 24,
     {108, 62, false, {0, 5, 3, 4}, false, true, 15}, 28, "Hold the light a little longer\n"},
};
// clang-format on
constexpr const char* kAlreadyEnhanced = "Already Bright";
// Both names are compared against song titles in makeSongs, which then signs or swaps that one
// song.
constexpr const char* kProtected = "Locked Groove";

// The demo home's folders.
struct DemoFolders {
    // makeDemoHome creates every folder here except root itself. root/cache is only named in the
    // environment and is not created here.
    fs::path root, home, config, data, music, disc, work;
    explicit DemoFolders(const fs::path& dir)
        : root(dir), home(dir / "home"), config(dir / "config"), data(dir / "data"),
          music(dir / "Music"), disc(dir / "Disc"), work(dir / "work") {}
};

// Writes interleaved 16-bit stereo as PCM WAV. One block is 2 channels × 2 bytes = 4, so bytes per
// second is rate × 4, which is 176400 at 44100 Hz. Each step of the && chain runs only if the one
// before answered S_OK, and a short write counts as failure.
bool writeWav(const fs::path& path, const std::vector<std::int16_t>& samples, int rate) {
    WaveFormat format;
    format.formatTag = WaveFormat::kPcm;
    format.channels = 2;
    format.samplesPerSec = static_cast<std::uint32_t>(rate);
    format.bitsPerSample = 16;
    format.blockAlign = 4;
    format.avgBytesPerSec = format.samplesPerSec * 4;
    CWave wave;
    std::uint32_t written = 0;
    const auto bytes = static_cast<std::uint32_t>(samples.size() * 2);
    return wave.Open(path.c_str(), &format, CWave::kModeWrite) == S_OK &&
           wave.ResetFile() == S_OK &&
           wave.Write(bytes, reinterpret_cast<const std::uint8_t*>(samples.data()), &written) ==
               S_OK &&
           written == bytes && wave.Close() == S_OK;
}

// Answers the stream's state after writing. An empty `bytes` gives an empty file, which is how
// Empty Song.mp3 is made.
bool writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

// Runs one `izel library` command in this process; what it prints goes to
// the log and, when asked, back to the caller.
class LibraryDriver {
  public:
    LibraryDriver(std::FILE* log, std::FILE* err) : log_(log), err_(err) {}

    // Sends the command's printed output to a temporary file so it can be copied into the log and
    // also handed to the caller; log_ is passed as the command's second stream. `args` must not be
    // empty, because its first word names the command in the error line. Answers true only for
    // exit status 0.
    bool run(const std::vector<std::string>& args, std::string* output = nullptr) {
        std::FILE* capture = std::tmpfile();
        if (capture == nullptr)
            return false;
        const int status = libraryCommand(args, capture, log_);
        std::string text;
        std::rewind(capture);
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, capture)) > 0)
            text.append(buffer, n);
        std::fclose(capture);
        std::fputs(text.c_str(), log_);
        if (output != nullptr)
            *output = text;
        // Failures are reported on err_ unless refused() has marked this run as expected to fail.
        if (status != 0 && !mayFail_)
            std::fprintf(err_, "izel demo: \"izel library %s\" failed (see the log)\n",
                         args.front().c_str());
        return status == 0;
    }
    // A command the host is meant to refuse (exit 1, what it says logged).
    bool refused(const std::vector<std::string>& args) {
        // mayFail_ is set only around this one run, so the expected failure writes nothing to err_
        // and later failures are reported again.
        mayFail_ = true;
        const bool ran = run(args);
        mayFail_ = false;
        return !ran;
    }

  private:
    std::FILE* log_;
    std::FILE* err_;
    bool mayFail_ = false;
};

// A printed track line is "S:P:T:D<tab>kind<tab>name...<tab>location".
struct TrackLine {
    // ids is the first tab-separated field and location the last.
    std::string ids, location;
};

// The track line in `text` whose location is `location` (or, when empty,
// the last line that looks like a track line).
TrackLine findTrackLine(const std::string& text, const std::string& location = {}) {
    // Every line is scanned, and a later match replaces an earlier one, so the last match wins.
    // When nothing matches, ids stays empty, which callers treat as failure.
    TrackLine found;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        const std::size_t colon = line.find(": ");
        // `convert` prints its new track after a "created: " prefix; dropping it lets that line
        // parse like a listed one. For example, "created: 1:2:3:4<tab>kind<tab>name<tab>/m/a.m4a"
        // gives ids "1:2:3:4" and location "/m/a.m4a".
        if (colon != std::string::npos && line.compare(0, colon, "created") == 0)
            line.erase(0, colon + 2);
        const std::size_t firstTab = line.find('\t'), lastTab = line.rfind('\t');
        // A track line needs a tab, and a colon before that tab as in its S:P:T:D ids. A line with
        // no colon gets npos from find, which is also greater than firstTab, so it is skipped as
        // well.
        if (firstTab == std::string::npos || line.find(':') > firstTab)
            continue;
        TrackLine candidate{line.substr(0, firstTab), line.substr(lastTab + 1)};
        if (location.empty() || candidate.location == location)
            found = candidate;
    }
    return found;
}

// One cover file per album in the work folder. Songs of one album share the file written by the
// first of them, since makeSong and makeFlacSong write it only when it is absent.
fs::path coverOf(const DemoSong& song, const DemoFolders& folders) {
    return folders.work / (std::string(song.album) + ".png");
}

// Counts kSongs entries whose album matches by string comparison, for the "n/total" track field.
// Open Roads has 5 entries, so Morning Drive gets 1/5.
int albumTracks(const DemoSong& song) {
    int count = 0;
    for (const DemoSong& other : kSongs)
        count += std::strcmp(other.album, song.album) == 0 ? 1 : 0;
    return count;
}

// `izel library set` arguments giving a song its details; with `extras`,
// its lyrics and artwork.
std::vector<std::string> detailArgs(const DemoSong& song, const std::string& ids,
                                    const fs::path& cover, bool extras) {
    std::vector<std::string> set = {
        "set",      ids,
        "--name",   song.title,
        "--artist", song.artist,
        "--album",  song.album,
        "--genre",  song.genre,
        "--year",   std::to_string(song.year),
        "--track",  std::to_string(song.trackNumber) + "/" + std::to_string(albumTracks(song))};
    // makeSong's first call passes extras false, so artwork and lyrics go only onto the finished
    // track.
    if (extras)
        set.insert(set.end(), {"--artwork", cover.string()});
    if (extras && song.lyrics[0] != 0)
        set.insert(set.end(), {"--lyrics", song.lyrics});
    return set;
}

// Makes one song: synthesized to WAV, imported, converted by the host's
// encoder, the WAV's track removed, and the details, lyrics and artwork set.
bool makeSong(const DemoSong& song, const DemoFolders& folders, LibraryDriver& library,
              std::string* location) {
    const fs::path wav = folders.work / (std::string(song.title) + ".wav");
    const fs::path cover = coverOf(song, folders);
    if (!writeWav(wav, synthesizeSong(song.groove, song.rate, song.seconds), song.rate))
        return false;
    if (!fs::exists(cover) && !writeFile(cover, demoCoverPng(300, song.hue, song.hue + 150)))
        return false;
    std::string listed, created;
    // The new track is found in the full listing by the WAV's path; import's own output is not
    // read.
    if (!library.run({"import", wav.string()}) || !library.run({"list"}, &listed))
        return false;
    // The details go on the source first, so that the encoded file carries
    // them and the host files it under its artist and album.
    const TrackLine source = findTrackLine(listed, wav.string());
    if (source.ids.empty() || !library.run(detailArgs(song, source.ids, cover, false)) ||
        !library.run({"convert", source.ids, "--encoder", song.encoder}, &created))
        return false;
    // The last track line of the convert output is taken as the new track, with no location to
    // match. Its location is what the caller gets back.
    const TrackLine made = findTrackLine(created);
    *location = made.location;
    std::error_code ec;
    // The source track is removed only after the converted one has its details. The WAV is deleted
    // whatever the outcome.
    const bool done = library.run(detailArgs(song, made.ids, cover, true)) &&
                      library.run({"remove", source.ids});
    fs::remove(wav, ec);
    return done;
}

// Makes the lossless song: synthesized straight to a FLAC file in the host's
// media folder (where the host files what it converts), imported, and its
// details, lyrics and artwork set, which the host writes into the file.
bool makeFlacSong(const DemoSong& song, const DemoFolders& folders, LibraryDriver& library) {
    // For example <media folder>/The Paper Lanterns/Open Roads/Afterglow.flac.
    const fs::path folder = fs::path(hostMediaFolder(hostOptions())) / song.artist / song.album;
    const fs::path flac = folder / (std::string(song.title) + ".flac");
    const fs::path cover = coverOf(song, folders);
    std::error_code ec;
    // create_directories reports an existing folder without an error, so only a real failure stops
    // here.
    fs::create_directories(folder, ec);
    if (ec || !writeFile(flac, flacFromPcm(synthesizeSong(song.groove, song.rate, song.seconds),
                                           song.rate)))
        return false;
    if (!fs::exists(cover) && !writeFile(cover, demoCoverPng(300, song.hue, song.hue + 150)))
        return false;
    std::string listed;
    if (!library.run({"import", flac.string()}) || !library.run({"list"}, &listed))
        return false;
    const TrackLine imported = findTrackLine(listed, flac.string());
    // There is no convert or remove step here: the imported file is the song, and one set call
    // gives it all its details.
    return !imported.ids.empty() && library.run(detailArgs(song, imported.ids, cover, true));
}

// Songs in other formats are enhanced in the demo home.
bool enhanceOtherFormats() {
    // The setting is changed through a local engine instance. OKAY is the only success, and `why`
    // is not shown.
    ZelpEngine engine;
    std::string why;
    return itunesZelpSettingsSetEnhanceOtherFormats(&engine, 1, &why) == OKAY;
}

// The song that was enhanced before: its file carries the signature.
bool signInPlace(const std::string& path) {
    // The signature is written into a copy beside the file, and rename then puts the copy in the
    // original's place. Both OKAY and kMp4Inserted are required before the original is touched.
    const std::string signedCopy = path + ".signing";
    std::int32_t code = 0;
    if (TagsMp4InsertZELTag(path, signedCopy, std::string(kTagsMarkerText), 1, &code) != OKAY ||
        code != kMp4Inserted)
        return false;
    std::error_code ec;
    fs::rename(signedCopy, path, ec);
    return !ec;
}

// The protected song: its encoded file, named as a store's protected
// download, in place of the track the host made.
bool makeProtected(const DemoSong& song, const std::string& location,
                   const DemoFolders& folders, LibraryDriver& library) {
    // The host's converted file is copied first, for example to Music/Locked Groove.m4p, so its
    // bytes survive the removal of its track.
    const fs::path protectedFile = folders.music / (std::string(song.title) + ".m4p");
    std::error_code ec;
    fs::copy_file(location, protectedFile, fs::copy_options::overwrite_existing, ec);
    std::string listed;
    if (ec || !library.run({"list"}, &listed))
        return false;
    const TrackLine made = findTrackLine(listed, location);
    // The order is: remove the host's track, import the copy, then list again so the new track can
    // be found by the copy's path.
    if (made.ids.empty() || !library.run({"remove", made.ids}) ||
        !library.run({"import", protectedFile.string()}) || !library.run({"list"}, &listed))
        return false;
    // The converted file is deleted only after its track is gone; this call's error is not
    // checked.
    fs::remove(location, ec);
    const TrackLine imported = findTrackLine(listed, protectedFile.string());
    return !imported.ids.empty() &&
           library.run(detailArgs(song, imported.ids, coverOf(song, folders), true));
}

// Two short songs as the raw 16-bit little-endian sectors of an audio CD,
// with the cue sheet that names them.
bool makeDiscImage(const DemoFolders& folders) {
    // One CD audio sector holds 2352 bytes, which is 588 stereo 16-bit frames; 75 sectors make one
    // second at 44100 Hz.
    constexpr std::size_t kSector = 2352;
    std::string bin, cue = "PERFORMER \"Kite Circuit\"\nTITLE \"Demo Disc\"\n"
                           "FILE \"Demo Disc.bin\" BINARY\n";
    const DemoGroove grooves[] = {{120, 52, true, {0, 5, 3, 4}, false, true, 41},
                                  {94, 60, false, {0, 3, 4, 0}, true, false, 42}};
    const char* titles[] = {"Disc Opener", "Disc Closer"};
    for (int track = 0; track < 2; ++track) {
        // Each track starts where the image so far ends, and that sector count becomes the cue's
        // mm:ss:ff time at 75 frames per second. The first track is at 00:00:00. The second
        // follows 14 s = 617400 frames = 2469600 bytes = 1050 sectors, so it is at 00:14:00.
        const std::size_t sectors = bin.size() / kSector;
        char line[160];
        std::snprintf(line, sizeof line,
                      "  TRACK %02d AUDIO\n    TITLE \"%s\"\n    INDEX 01 %02zu:%02zu:%02zu\n",
                      track + 1, titles[track], sectors / 75 / 60, sectors / 75 % 60,
                      sectors % 75);
        cue += line;
        const std::vector<std::int16_t> samples = synthesizeSong(grooves[track], 44100, 14);
        // The bytes are split by hand so the image is little-endian whatever the machine's byte
        // order.
        for (std::int16_t sample : samples) {
            bin.push_back(static_cast<char>(sample & 0xff));
            bin.push_back(static_cast<char>((sample >> 8) & 0xff));
        }
        // Pads with zero bytes up to a whole sector so the next track starts on a sector boundary.
        // 14 s of audio already fills exactly 1050 sectors.
        bin.resize((bin.size() + kSector - 1) / kSector * kSector, 0);
    }
    return writeFile(folders.disc / "Demo Disc.bin", bin) &&
           writeFile(folders.disc / "Demo Disc.cue", cue);
}

std::string envFile(const DemoFolders& folders) {
    // Each path is wrapped in single quotes for the shell. The opening lines are shell comments
    // showing how to source the file.
    return "# Source this file to use the iZEL demo home in a shell:\n"
           "#   . '" + (folders.root / "demo.env").string() + "'\n"
           "export HOME='" + folders.home.string() + "'\n"
           "export XDG_CONFIG_HOME='" + folders.config.string() + "'\n"
           "export XDG_DATA_HOME='" + folders.data.string() + "'\n"
           "export XDG_CACHE_HOME='" + (folders.root / "cache").string() + "'\n";
}

// Playlist entries name songs by title, so this must run after makeSongs. Each command runs only
// if the one before succeeded, and the smart playlist's rule is passed as one argument.
bool makePlaylists(LibraryDriver& library) {
    return library.run({"playlist", "create", "Road Trip"}) &&
           library.run({"playlist", "add", "Road Trip", "Morning Drive", "Coastline",
                        "Neon Rain", "Golden Hour", "Satellites"}) &&
           library.run({"playlist", "create", "Quiet Evening", "--folder", "Moods"}) &&
           library.run({"playlist", "add", "Quiet Evening", "Paper Boats", "Harbour Lights",
                        "Low Tide"}) &&
           library.run({"playlist", "create", "All Electronic", "--folder", "Moods", "--smart",
                        "genre is Electronic"});
}

}  // namespace

// The final argument 1 overwrites any value already set. The cache path root/cache is the same one
// demo.env exports.
void useDemoHome(const std::string& dir) {
    const DemoFolders folders{fs::path(dir)};
    ::setenv("HOME", folders.home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", folders.config.c_str(), 1);
    ::setenv("XDG_DATA_HOME", folders.data.c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (folders.root / "cache").c_str(), 1);
}

namespace {

// Makes the songs in kSongs order. Each title is printed and flushed before its slow work starts,
// and the first failure stops the rest.
bool makeSongs(const DemoFolders& folders, LibraryDriver& library, std::FILE* out) {
    for (const DemoSong& song : kSongs) {
        const bool flac = std::strcmp(song.encoder, kFlac) == 0;
        const char* format = flac                                            ? "FLAC"
                             : std::strcmp(song.encoder, "AAC Encoder") == 0 ? "AAC"
                                                                             : "MP3";
        std::fprintf(out, "  %s (%s, %d Hz)\n", song.title, format, song.rate);
        std::fflush(out);
        if (flac) {
            if (!makeFlacSong(song, folders, library))
                return false;
            continue;
        }
        std::string location;
        if (!makeSong(song, folders, library, &location))
            return false;
        // The title comparisons pick out the two special songs; both rely on the converted file's
        // location that makeSong filled in.
        if (std::strcmp(song.title, kAlreadyEnhanced) == 0 && !signInPlace(location))
            return false;
        if (std::strcmp(song.title, kProtected) == 0 &&
            !makeProtected(song, location, folders, library))
            return false;
    }
    return true;
}

void printWhatIsThere(const DemoFolders& folders, std::FILE* out) {
    // The text is fixed and does not count what was made. It describes kSongs and the steps of
    // makeDemoHome.
    std::fprintf(out,
                 "The demo home is ready: %s\n"
                 "  13 songs in the media host's library (AAC and MP3, one at 48 kHz, one at\n"
                 "  22.05 kHz, one protected, one enhanced before; one FLAC, enhanced because\n"
                 "  the setting enhanceOtherFormats is on), playlists \"Road Trip\" and,\n"
                 "  in the folder \"Moods\", \"Quiet Evening\" and the smart \"All Electronic\";\n"
                 "  an empty file in Music/ to import; a CUE/BIN disc image in Disc/.\n"
                 "Use it from a shell:  . '%s'\n",
                 folders.root.c_str(), (folders.root / "demo.env").c_str());
}

}  // namespace

int makeDemoHome(const std::string& dir, std::FILE* out, std::FILE* err) {
    std::error_code ec;
    // The directory is made absolute because its paths go into the environment and into demo.env,
    // and must not depend on the working directory.
    const DemoFolders folders{fs::absolute(dir, ec)};
    // demo.env is written last, so finding it means an earlier run finished. A run that failed
    // leaves no demo.env, and the next run starts over.
    if (fs::exists(folders.root / "demo.env", ec)) {
        std::fprintf(out, "The demo home is already there: %s\n", folders.root.c_str());
        return 0;
    }
    for (const fs::path& folder : {folders.home, folders.config, folders.data, folders.music,
                                   folders.disc, folders.work})
        if (!fs::create_directories(folder, ec) && ec) {
            std::fprintf(err, "izel demo: cannot make %s: %s\n", folder.c_str(),
                         ec.message().c_str());
            return 1;
        }
    // The environment must point at the demo home before the first library command, so the host
    // reads and writes only there.
    useDemoHome(folders.root.string());
    const fs::path logPath = folders.root / "demo.log";
    std::FILE* log = std::fopen(logPath.c_str(), "w");
    if (log == nullptr) {
        std::fprintf(err, "izel demo: cannot write %s: %s\n", logPath.c_str(), std::strerror(errno));
        return 1;
    }
    std::fprintf(out, "Making the demo home in %s\n", folders.root.c_str());
    LibraryDriver library(log, err);
    // Each step runs only if the one before succeeded: init, the setting, the songs, an empty .mp3
    // whose import the host must refuse, the playlists, the disc image, and demo.env last.
    const bool made = library.run({"init"}) && enhanceOtherFormats() &&
                      makeSongs(folders, library, out) &&
                      writeFile(folders.music / "Empty Song.mp3", "") &&
                      library.refused({"import", (folders.music / "Empty Song.mp3").string()}) &&
                      makePlaylists(library) && makeDiscImage(folders) &&
                      writeFile(folders.root / "demo.env", envFile(folders));
    std::fclose(log);
    // The work folder, which holds the covers and leftover WAVs, is removed whether or not the
    // home was made. The log is kept.
    fs::remove_all(folders.work, ec);
    if (!made) {
        std::fprintf(err, "izel demo: the demo home could not be made; what happened is in %s\n",
                     logPath.c_str());
        return 1;
    }
    printWhatIsThere(folders, out);
    return 0;
}
