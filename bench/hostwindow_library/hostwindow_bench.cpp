// The media host's window over a large generated library: how soon the
// Library playlist is shown once the host is up, sorting, searching while
// typing, scrolling, and the process's memory.
//
//   hostwindow_bench make COUNT
//       Installs the media host when needed and grows its library to COUNT
//       entries added from stored details (no files: the window never reads
//       them), with different names, 2,000 artists and albums of 12 songs.
//   hostwindow_bench measure
//       Brings the host up, opens its window (offscreen) and prints every
//       figure as a "key value" line for run.sh.

#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "mediahost/api/host.h"
#include "ui/hostwindow/host_window.h"
#include "ui/hostwindow/track_table_model.h"

namespace {

long peakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

long currentRssKb() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr)
        return 0;
    long pages = 0, resident = 0;
    const int read = std::fscanf(f, "%ld %ld", &pages, &resident);
    std::fclose(f);
    return read == 2 ? resident * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

double msSince(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

int libraryCount(IiTunes& app) {
    std::shared_ptr<IITLibraryPlaylist> library;
    std::shared_ptr<IITTrackCollection> tracks;
    int32_t count = 0;
    if (app.get_LibraryPlaylist(library) == S_OK && library->get_Tracks(tracks) == S_OK)
        tracks->get_Count(count);
    return count;
}

int make(long count) {
    std::string error;
    if (hostInstall(HostOptions{}, error) != 0) {
        std::fprintf(stderr, "hostwindow_bench: %s\n", error.c_str());
        return 1;
    }
    std::shared_ptr<IiTunes> app;
    std::shared_ptr<IMediaHostControl> control;
    if (hostCreateInstance(app) != S_OK || app->QueryInterface(control) != S_OK) {
        std::fprintf(stderr, "hostwindow_bench: %s\n", hostLastError().c_str());
        return 1;
    }
    static const char* const kGenres[] = {"Rock",       "Pop",  "Jazz",    "Classical",
                                          "Electronic", "Folk", "Hip-Hop", "Blues"};
    const long have = libraryCount(*app);
    for (long i = have; i < count; ++i) {
        TrackInfo info;
        char text[64];
        std::snprintf(text, sizeof text, "Song %06ld", i);
        info.name = text;
        std::snprintf(text, sizeof text, "Artist %04ld", i % 2000);
        info.artist = text;
        std::snprintf(text, sizeof text, "Album %05ld", i / 12);
        info.album = text;
        info.genre = kGenres[i % 8];
        info.year = static_cast<int32_t>(1960 + i % 60);
        info.bitRate = static_cast<int32_t>(128 + 64 * (i % 4));
        info.sampleRate = i % 5 == 0 ? 48000 : 44100;
        info.durationMs = static_cast<int32_t>(120000 + (i * 7919) % 240000);
        std::snprintf(text, sizeof text, "/music/generated/song_%06ld.mp3", i);
        info.location = text;
        std::shared_ptr<IITTrack> track;
        if (control->AddTrackInfo(info, track) != S_OK) {
            std::fprintf(stderr, "hostwindow_bench: AddTrackInfo failed at %ld\n", i);
            app->Quit();
            return 1;
        }
    }
    std::printf("entries %d\n", libraryCount(*app));
    app->Quit();
    return 0;
}

// Repaints the table now, as the screen would show it.
void paint(QTableView* table) {
    table->viewport()->repaint();
}

int measure(int argc, char** argv) {
    QApplication qapp(argc, argv);
    std::printf("rss_start_kb %ld\n", currentRssKb());
    QElapsedTimer timer;
    timer.start();
    std::shared_ptr<IiTunes> app;
    if (hostCreateInstance(app) != S_OK) {
        std::fprintf(stderr, "hostwindow_bench: %s\n", hostLastError().c_str());
        return 1;
    }
    std::printf("host_up_ms %.1f\n", msSince(timer));
    std::printf("rss_host_kb %ld\n", currentRssKb());

    // From the host being up to the Library playlist on screen.
    timer.restart();
    auto* window = new hostwindow::HostWindow(app);
    window->show();
    QTableView* table = window->trackView();
    QApplication::processEvents();
    paint(table);
    std::printf("library_shown_ms %.1f\n", msSince(timer));
    auto* model = window->trackModel();
    std::printf("rows %d\n", model->rowCount());

    // The rest of the rows are read in chunks between events.
    timer.restart();
    while (!model->allLoaded())
        QApplication::processEvents();
    std::printf("all_rows_read_ms %.1f\n", msSince(timer));
    std::printf("rss_all_read_kb %ld\n", currentRssKb());

    // The host's own search alone, for the same texts.
    std::shared_ptr<IITLibraryPlaylist> library;
    app->get_LibraryPlaylist(library);
    for (const char* text : {"s", "song 0", "song 01234"}) {
        for (ITPlaylistSearchField field :
             {ITPlaylistSearchFieldVisible, ITPlaylistSearchFieldSongNames}) {
            std::shared_ptr<IITTrackCollection> found;
            timer.restart();
            library->Search(text, field, found);
            std::printf("host_search %d \"%s\" %.2f\n", static_cast<int>(field), text,
                        msSince(timer));
        }
    }

    // Typing a search into the unsorted Library, then with a sort order.
    const char* const typed[] = {"s",       "so",       "son",       "song",      "song 0",
                                 "song 01", "song 012", "song 0123", "song 01234"};
    for (const char* sortedBy : {"none", "name"}) {
        if (std::string(sortedBy) == "name")
            table->sortByColumn(hostwindow::ColumnName, Qt::AscendingOrder);
        for (const char* text : typed) {
            timer.restart();
            window->searchBox()->setText(QString::fromLatin1(text));
            paint(table);
            std::printf("search %s \"%s\" %.2f rows %d\n", sortedBy, text, msSince(timer),
                        model->rowCount());
        }
        window->searchBox()->clear();
    }

    // Sorting all rows by each column, shown.
    for (int column = 0; column < hostwindow::ColumnCount; ++column) {
        for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            timer.restart();
            table->sortByColumn(column, order);
            paint(table);
            std::printf("sort %d %d %.1f\n", column, order == Qt::AscendingOrder ? 0 : 1,
                        msSince(timer));
        }
    }

    // Scrolling: 200 pages down from the top, each painted.
    QScrollBar* bar = table->verticalScrollBar();
    bar->setValue(0);
    timer.restart();
    for (int page = 0; page < 200; ++page) {
        bar->setValue(bar->value() + bar->pageStep());
        paint(table);
    }
    std::printf("scroll_page_ms %.3f\n", msSince(timer) / 200);

    std::printf("rss_end_kb %ld\n", currentRssKb());
    std::printf("peak_rss_kb %ld\n", peakRssKb());
    window->close();  // quits the host
    delete window;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "make")
        return make(std::strtol(argv[2], nullptr, 10));
    if (argc == 2 && std::string(argv[1]) == "measure")
        return measure(argc, argv);
    std::fprintf(stderr, "usage: hostwindow_bench make COUNT | measure\n");
    return 2;
}
