// The engine's list building over a large generated library, and the
// selection pass on a selection that did not change.
//
//   library_list make COUNT MUSIC_FOLDER SEED.mp3
//       Installs the media host when needed and grows its library to COUNT
//       entries: each a hard link (or copy) of SEED.mp3 named
//       MUSIC_FOLDER/song_NNNNNN.mp3, added with its details (no probing),
//       as a generated library is.
//   library_list measure [SELECTION_SIZE...]
//       Brings the engine up on that library as the window does and times
//       one entire-library list building (wall and CPU), with the peak RSS
//       before and after it; then, for each selection size, selects that
//       many songs, runs one selection pass (a rebuild) and times many
//       passes on the unchanged selection.
//
// Every figure is printed as "key value" lines for run.sh.

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "engine/engine_lifecycle.h"
#include "engine/process_worker.h"
#include "engine/selection_analysis.h"
#include "engine/zelp_engine.h"
#include "host/sdk_context.h"
#include "mediahost/api/host.h"
#include "platform/status.h"
#include "platform/trace_log.h"
#include "platform/window_messages.h"

namespace {

// Gives the engine a message window whose handleMessage answers 0 to every message and acts on
// none of them.
class QuietWindow final : public MessageWindow {
  public:
    intptr_t handleMessage(uint32_t, uintptr_t, intptr_t) override { return 0; }
};

// Seconds on the steady clock since its epoch. Only the difference between two calls means
// anything, which is how every use here takes it.
double wallNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// CPU seconds of the whole process, summed over all its threads, so work done by engine threads
// during a timed stretch counts too.
double cpuNow() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// ru_maxrss is a high-water mark and never falls, so comparing the values before and after a step
// shows whether that step raised the peak.
long peakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The second field of statm is resident pages. With 4096-byte pages, 1000 resident pages give 1000
// * 4 = 4000 KB. Gives 0 when the file cannot be opened or both numbers cannot be read.
long currentRssKb() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr)
        return 0;
    long pages = 0, resident = 0;
    const int read = std::fscanf(f, "%ld %ld", &pages, &resident);
    std::fclose(f);
    return read == 2 ? resident * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// Returns the Library playlist's track collection and its size. If any step fails or gives a null
// pointer, it returns null.
std::shared_ptr<IITTrackCollection> libraryTracks(const std::shared_ptr<IiTunes>& app,
                                                  int32_t& count) {
    // Reset first, so that a failure before get_Count leaves the count at 0 rather than the
    // caller's value.
    count = 0;
    std::shared_ptr<IITLibraryPlaylist> library;
    std::shared_ptr<IITTrackCollection> tracks;
    if (app->get_LibraryPlaylist(library) != S_OK || !library ||
        library->get_Tracks(tracks) != S_OK || !tracks || tracks->get_Count(count) != S_OK)
        return nullptr;
    return tracks;
}

// Adds entries starting after those already in the library, so running it again with a larger
// COUNT only adds the missing ones. With 5000 entries present and COUNT 8000, songs 5000 to 7999
// are added.
int make(long count, const std::filesystem::path& music, const std::filesystem::path& seed) {
    std::string error;
    if (hostInstall(HostOptions{}, error) != 0) {
        std::fprintf(stderr, "library_list: cannot install the host: %s\n", error.c_str());
        return 1;
    }
    std::shared_ptr<IiTunes> app;
    if (hostCreateInstance(app) != S_OK) {
        std::fprintf(stderr, "library_list: cannot start the host: %s\n", hostLastError().c_str());
        return 1;
    }
    std::shared_ptr<IMediaHostControl> control;
    if (app->QueryInterface(control) != S_OK) {
        app->Quit();
        return 1;
    }
    int32_t have = 0;
    libraryTracks(app, have);
    std::filesystem::create_directories(music);
    // Every entry is given the seed's size, because each file is a link to the seed or a copy of
    // it.
    const auto seedSize = static_cast<int64_t>(std::filesystem::file_size(seed));
    const double start = wallNow();
    int status = 0;
    // The status check ends the loop at the first entry the host refuses.
    for (long i = have; i < count && status == 0; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "song_%06ld.mp3", i);
        const std::filesystem::path file = music / name;
        std::error_code ec;
        // A hard link is tried first. If it fails (another filesystem, or a file left by an
        // earlier run), the seed is copied instead, overwriting any file already there.
        std::filesystem::create_hard_link(seed, file, ec);
        if (ec)
            std::filesystem::copy_file(seed, file,
                                       std::filesystem::copy_options::overwrite_existing);
        TrackInfo info;
        info.kind = ITTrackKindFile;
        info.location = file.string();
        char text[64];
        std::snprintf(text, sizeof text, "Song %06ld", i);
        info.name = text;
        std::snprintf(text, sizeof text, "Artist %04ld", i % 2000);
        info.artist = text;
        std::snprintf(text, sizeof text, "Album %05ld", i / 12);
        info.album = text;
        // Genres cycle with i: 0 gives Rock, 1 Jazz, 2 Pop, 3 Rock again.
        info.genre = i % 3 == 0 ? "Rock" : (i % 3 == 1 ? "Jazz" : "Pop");
        info.trackNumber = static_cast<int32_t>(i % 12 + 1);
        info.trackCount = 12;
        info.year = static_cast<int32_t>(1960 + i % 60);
        info.durationMs = 1000;
        info.bitRate = 128;
        info.sampleRate = 44100;
        info.channels = 2;
        info.size = seedSize;
        std::shared_ptr<IITTrack> track;
        if (control->AddTrackInfo(info, track) != S_OK) {
            std::fprintf(stderr, "library_list: AddTrackInfo failed at %ld\n", i);
            status = 1;
        }
    }
    int32_t now = 0;
    libraryTracks(app, now);
    // The added figure is the count after the loop minus the count before it, so it includes
    // nothing that was already there.
    std::printf("entries %d\nadded %ld\nmake_wall_s %.3f\n", now, static_cast<long>(now - have),
                wallNow() - start);
    app->Quit();
    return status;
}

// Runs in order: engine start-up, one entire-library list, then for each selection size in turn a
// rebuild followed by the unchanged passes. Memory is read before and after the list.
int measure(const std::vector<long>& selectionSizes) {
    QuietWindow window;
    CSlout trace;  // discards every line: the trace log is off
    ZelpEngine* engine = nullptr;
    int hostStarted = 0;
    const double upStart = wallNow();
    // Start-up counts as failed unless init returns OKAY, an engine is set and the host is
    // reported started.
    if (itunesZelpInit(engine, 1, nullptr, 0, &window, hostStarted, &trace) != OKAY ||
        engine == nullptr || hostStarted == 0) {
        std::fprintf(stderr, "library_list: the engine did not come up: %s\n",
                     hostLastError().c_str());
        return 1;
    }
    const std::shared_ptr<IiTunes> app = engine->host->application();
    int32_t entries = 0;
    const std::shared_ptr<IITTrackCollection> tracks = libraryTracks(app, entries);
    std::printf("entries %d\nengine_up_wall_s %.3f\n", entries, wallNow() - upStart);

    // The entire library's list, as the worker builds it.
    const long rssBefore = currentRssKb();
    const long peakBefore = peakRssKb();
    // Stores the entire-library run kind on the engine before the list is built, as a run of that
    // kind has it.
    engine->runKind.store(RUN_ENTIRE_LIBRARY);
    std::vector<ProcessListEntry> list;
    // The CPU readings sit inside the wall readings, so both clocks cover the same call.
    const double wall0 = wallNow();
    const double cpu0 = cpuNow();
    const int built = itunesZelpProcess_CreateListOfSongToProcess(engine, list);
    const double cpu1 = cpuNow();
    const double wall1 = wallNow();
    std::printf("list_status %s\nlist_songs %zu\nlist_wall_s %.3f\nlist_cpu_s %.3f\n",
                built == OKAY ? "OKAY" : "NOT_OKAY", list.size(), wall1 - wall0, cpu1 - cpu0);
    std::printf("rss_before_kb %ld\nrss_after_kb %ld\npeak_before_kb %ld\npeak_after_kb %ld\n",
                rssBefore, currentRssKb(), peakBefore, peakRssKb());
    // Uses the vector's capacity, so reserved but unused slots are counted. Memory that entries
    // own outside the vector is not.
    std::printf("list_bytes %zu\n", list.capacity() * sizeof(ProcessListEntry));
    // Asks for the list's storage to be released before the selection figures are taken.
    list.clear();
    list.shrink_to_fit();

    // The selection pass: one rebuild, then passes on the same selection.
    std::shared_ptr<IMediaHostControl> control;
    // The selection needs both the track collection and the control interface.
    if (!tracks || app->QueryInterface(control) != S_OK)
        return 1;
    for (const long size : selectionSizes) {
        std::vector<std::shared_ptr<IITTrack>> selected;
        // Takes the first `size` tracks by 1-based index. The selection is smaller when the
        // library has fewer entries or get_Item fails. A size of 0 gives an empty selection.
        for (int32_t i = 1; i <= entries && static_cast<long>(selected.size()) < size; ++i) {
            std::shared_ptr<IITTrack> track;
            if (tracks->get_Item(i, track) == S_OK)
                selected.push_back(track);
        }
        if (control->SetSelection(selected) != S_OK)
            return 1;
        double start = wallNow();
        // The first pass after a new selection is the one that rebuilds. Its time is reported on
        // its own as rebuild_ms.
        if (itunesZelpAnalyseSelection(engine) != OKAY)
            return 1;
        const double rebuild = wallNow() - start;
        int32_t analysed = 0;
        // The engine's own count of selected songs is printed beside the requested size, so a
        // shortfall shows in the output.
        itunesZelpSelectionGetCount(engine, SELECTION_COUNT_SELECTED, analysed);
        // Unchanged passes: timed one by one; the median and the slowest.
        constexpr int kPasses = 201;
        std::vector<double> passes;
        const double cpuStart = cpuNow();
        for (int n = 0; n < kPasses; ++n) {
            start = wallNow();
            if (itunesZelpAnalyseSelection(engine) != OKAY)
                return 1;
            passes.push_back(wallNow() - start);
        }
        // The CPU figure is the mean over all 201 passes, while the wall figures are the median
        // and the slowest pass.
        const double cpuPerPass = (cpuNow() - cpuStart) / kPasses;
        std::sort(passes.begin(), passes.end());
        std::printf(
            "selection %ld analysed %d rebuild_ms %.3f unchanged_median_ms %.4f "
            "unchanged_max_ms %.4f unchanged_cpu_ms %.4f\n",
            size, analysed, rebuild * 1e3, passes[kPasses / 2] * 1e3, passes.back() * 1e3,
            cpuPerPass * 1e3);
    }
    std::printf("peak_end_kb %ld\n", peakRssKb());
    // Writes out every figure before the engine is shut down.
    std::fflush(stdout);
    // The exit code reports the shutdown's result, even though all the figures are already
    // printed.
    return itunesZelpShutdown(engine, 1) == OKAY ? 0 : 1;
}

}  // namespace

// Arguments are taken without the program name. make needs exactly three of them. measure with no
// sizes times only the list building. atol reads text that is not a number as 0.
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 4 && args[0] == "make")
        return make(std::atol(args[1].c_str()), args[2], args[3]);
    if (!args.empty() && args[0] == "measure") {
        std::vector<long> sizes;
        for (size_t i = 1; i < args.size(); ++i)
            sizes.push_back(std::atol(args[i].c_str()));
        return measure(sizes);
    }
    std::fprintf(stderr,
                 "usage: library_list make COUNT MUSIC_FOLDER SEED.mp3\n"
                 "       library_list measure [SELECTION_SIZE...]\n");
    return 2;
}
