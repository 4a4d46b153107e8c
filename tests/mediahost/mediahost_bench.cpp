// Media host with a library of 50,000 generated entries (no audio): time to
// bring the host up, to search by song name, to find an object by its ids,
// and to enumerate the whole library playlist through the interface.
//
// usage: mediahost_bench [TRACKS]   (default 50000)

#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "mediahost/api/host.h"
#include "mediahost/library_model.h"
#include "mediahost/library_store.h"

namespace {

using Steady = std::chrono::steady_clock;

// CPU time of this thread, in ms: what the work costs when other processes
// share the cores.
double threadCpuMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

struct Stats {
    double median, p99, max;
};

Stats stats(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v[v.size() * 99 / 100], v.back()};
}

double msSince(Steady::time_point start) {
    return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

int fail(const char* what) {
    std::fprintf(stderr, "mediahost_bench: %s: %s\n", what, hostLastError().c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 50000;
    char pattern[] = "/tmp/izel-mh-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr)
        return 1;
    const std::string root = std::string(pattern) + "/";
    HostOptions options;
    options.dataFolder = root + "data/";
    options.prefsFolder = root + "prefs/";
    hostSetOptions(options);
    std::string error;
    if (hostInstall(options, error) != 0) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }

    // A first bring-up creates the library; then the entries are generated
    // straight into its file in one transaction.
    std::shared_ptr<IiTunes> app;
    if (hostCreateInstance(app) != S_OK)
        return fail("bring-up");
    app->Quit();
    {
        mediahost::Library lib;
        mediahost::LibraryStore store;
        if (!store.open(options.dataFolder + "Library.sqlite", lib, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        const auto start = Steady::now();
        mediahost::LibraryStore::Transaction change(store);
        for (int i = 0; i < count; ++i) {
            mediahost::TrackRec t;
            t.id = lib.nextId++;
            t.dbId = lib.nextId++;
            t.sourceId = lib.librarySourceId;
            char name[96];
            std::snprintf(name, sizeof name, "Song %06d of Album %d", i, i / 12);
            t.info.name = name;
            t.info.artist = "Artist " + std::to_string(i / 120);
            t.info.album = "Album " + std::to_string(i / 12);
            t.info.genre = i % 3 == 0 ? "Rock" : "Pop";
            t.info.location = "/music/Artist " + std::to_string(i / 120) + "/" + name + ".m4a";
            t.info.durationMs = 180000 + i % 60000;
            t.info.bitRate = 256;
            t.info.sampleRate = 44100;
            t.info.size = 6000000;
            if (!store.insertTrack(t)) {
                std::fprintf(stderr, "insert: %s\n", store.lastError().c_str());
                return 1;
            }
        }
        store.setMeta("next_id", lib.nextId);
        change.commit();
        std::printf("generated %d entries in %.0f ms\n", count, msSince(start));
    }

    auto start = Steady::now();
    const double cpuStart = threadCpuMs();
    if (hostCreateInstance(app) != S_OK)
        return fail("bring-up");
    const double bringUp = msSince(start);
    std::printf("bring-up with loading: %.1f ms (%.1f ms CPU)\n", bringUp,
                threadCpuMs() - cpuStart);

    std::shared_ptr<IITLibraryPlaylist> lib;
    app->get_LibraryPlaylist(lib);

    // Enumerating every track: count, item, ids and name.
    start = Steady::now();
    std::shared_ptr<IITTrackCollection> tracks;
    lib->get_Tracks(tracks);
    int32_t n = 0;
    tracks->get_Count(n);
    std::vector<std::array<int32_t, 4>> ids(static_cast<size_t>(n));
    for (int32_t i = 1; i <= n; ++i) {
        std::shared_ptr<IITTrack> t;
        std::string name;
        auto& q = ids[static_cast<size_t>(i) - 1];
        if (tracks->get_Item(i, t) != S_OK || t->GetITObjectIDs(q[0], q[1], q[2], q[3]) != S_OK ||
            t->get_Name(name) != S_OK)
            return fail("enumeration");
    }
    const double enumerate = msSince(start);
    std::printf("enumerating %d tracks (item, ids, name): %.1f ms\n", n, enumerate);

    // Search by song name: a first search builds the index (counted apart).
    std::mt19937 random(7);
    start = Steady::now();
    std::shared_ptr<IITTrackCollection> found;
    lib->Search("warm-up", ITPlaylistSearchFieldSongNames, found);
    std::printf("first search (builds the name index): %.2f ms\n", msSince(start));
    std::vector<double> searchTimes, searchCpu;
    for (int i = 0; i < 500; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "song %06d", static_cast<int>(random() % count));
        const auto s = Steady::now();
        const double c = threadCpuMs();
        if (lib->Search(text, ITPlaylistSearchFieldSongNames, found) != S_OK)
            return fail("search");
        searchCpu.push_back(threadCpuMs() - c);
        searchTimes.push_back(msSince(s));
    }
    const Stats search = stats(searchTimes);
    const Stats searchC = stats(searchCpu);
    std::printf(
        "Search by name: median %.3f ms, p99 %.3f ms, max %.3f ms; CPU median %.3f ms, "
        "p99 %.3f ms (%zu searches)\n",
        search.median, search.p99, search.max, searchC.median, searchC.p99, searchTimes.size());

    std::vector<double> byIdTimes, byIdCpu;
    for (int i = 0; i < 5000; ++i) {
        const auto& q = ids[random() % ids.size()];
        std::shared_ptr<IITObject> object;
        const auto s = Steady::now();
        const double c = threadCpuMs();
        if (app->GetITObjectByID(q[0], q[1], q[2], q[3], object) != S_OK)
            return fail("GetITObjectByID");
        byIdCpu.push_back(threadCpuMs() - c);
        byIdTimes.push_back(msSince(s));
    }
    const Stats byId = stats(byIdTimes);
    const Stats byIdC = stats(byIdCpu);
    std::printf(
        "GetITObjectByID: median %.4f ms, p99 %.4f ms, max %.4f ms; CPU median %.4f ms, "
        "p99 %.4f ms (%zu lookups)\n",
        byId.median, byId.p99, byId.max, byIdC.median, byIdC.p99, byIdTimes.size());

    app->Quit();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    // On a shared machine single wall-clock maxima measure the scheduler:
    // each call is held to 1 ms of CPU (99th percentile) and a median under
    // 1 ms of wall time.
    const bool ok = bringUp < 2000 && enumerate < 2000 && search.median < 1.0 &&
                    searchC.p99 < 1.0 && byId.median < 1.0 && byIdC.p99 < 1.0;
    std::printf("%s\n", ok ? "all within bounds" : "OUT OF BOUNDS");
    return ok ? 0 : 1;
}
