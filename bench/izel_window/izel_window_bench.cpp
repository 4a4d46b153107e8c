// The iZEL window on a large host library: how long a timer tick takes when
// nothing changed, how long refilling the details list takes for 1,000
// selected songs, and how long the program takes from its start to the
// window shown and painted.
//
//   izel_window_bench make COUNT MUSIC FILES SHARE
//       Installs the media host when needed, grows its library to COUNT
//       entries added from stored details, the first FILES of them with a
//       small MP3 file in MUSIC (songs a run would enhance), the rest with
//       locations that do not exist; points the data folder (top folder) at
//       SHARE (the build's share/iZEL), whose default skin the window loads.
//   izel_window_bench start program|alone
//       From the process start to the main window shown and painted, as the
//       program starts it: with the media host's window beside it
//       ("program") or without it ("alone", as the tests make it).
//   izel_window_bench host
//       Brings the media host up alone with the library: its share of the
//       start-up.
//   izel_window_bench measure
//       Starts the window alone, stops its timer and drives the steps itself:
//       timer ticks with nothing changed (nothing selected, then 1,000 songs
//       selected and analysed) and the details list refilled after 1,000
//       songs were selected in the host.
//
// Every figure is printed as a "key value" line for run.sh.

#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QPaintEvent>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/zelp_engine.h"
#include "mediahost/api/host.h"
#include "platform/settings_paths.h"
#include "platform/status.h"
#include "ui/window/details_list.h"
#include "ui/window/main_window.h"
#include "ui/window/zelg_startup.h"
#include "ui/window/zelg_state.h"

namespace {

using Clock = std::chrono::steady_clock;

// Taken before main runs anything of its own (static initialisation of this
// file; the libraries' own came a little earlier).
const Clock::time_point kMainStart = Clock::now();

double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double cpuMs(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

double processCpuMs() {
    return cpuMs(CLOCK_PROCESS_CPUTIME_ID);
}
double threadCpuMs() {
    return cpuMs(CLOCK_THREAD_CPUTIME_ID);
}

// How long ago the kernel started this process, in ms (its start time is kept
// in clock ticks, 10 ms here).
double msSinceProcessStart() {
    std::ifstream stat("/proc/self/stat");
    std::string line;
    std::getline(stat, line);
    const size_t close = line.rfind(')');
    if (close == std::string::npos)
        return -1;
    // Fields after the command: state is field 3, starttime field 22.
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    for (int n = 3; n <= 22 && rest >> field; ++n) {
    }
    const double startTicks = std::strtod(field.c_str(), nullptr);
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowMs =
        static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    return nowMs - startTicks * 1e3 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A timed stretch: wall, the whole process's CPU, this thread's CPU.
struct Stretch {
    Clock::time_point wall = Clock::now();
    double process = processCpuMs();
    double thread = threadCpuMs();
};
struct Spent {
    double wall, process, thread;
};
Spent spentSince(const Stretch& s) {
    return {msBetween(s.wall, Clock::now()), processCpuMs() - s.process, threadCpuMs() - s.thread};
}

double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}
double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

int libraryCount(IiTunes& app) {
    std::shared_ptr<IITLibraryPlaylist> library;
    std::shared_ptr<IITTrackCollection> tracks;
    int32_t count = 0;
    if (app.get_LibraryPlaylist(library) == S_OK && library->get_Tracks(tracks) == S_OK)
        tracks->get_Count(count);
    return count;
}

// A small MP3 file: an ID3v2.3 tag with a title and padding, then audio-like
// bytes. Enough for the decision: the file is there, has a size and carries
// no signature.
void writeMp3(const std::filesystem::path& path) {
    static const std::string bytes = [] {
        std::string frame = std::string("TIT2") + std::string("\0\0\0\x07", 4) +
                            std::string("\0\0\0", 3) + "A song";
        const std::string tag = frame + std::string(200, '\0');
        const auto size = static_cast<unsigned>(tag.size());
        std::string out = "ID3";
        out += std::string("\x03\0\0", 3);
        out += static_cast<char>((size >> 21) & 0x7f);
        out += static_cast<char>((size >> 14) & 0x7f);
        out += static_cast<char>((size >> 7) & 0x7f);
        out += static_cast<char>(size & 0x7f);
        out += tag;
        unsigned state = 12345;
        for (int i = 0; i < 3000; ++i) {
            state = state * 1103515245u + 12345u;
            out += static_cast<char>((state >> 16) & 0xfe);
        }
        return out;
    }();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

int make(long count, const std::filesystem::path& music, long files, const std::string& share) {
    if (itunesZelpSettingsWriteValue(SETTINGS_KEY_TOP_FOLDER, "", share) != OKAY) {
        std::fprintf(stderr, "izel_window_bench: cannot write the top folder\n");
        return 1;
    }
    std::string error;
    if (hostInstall(HostOptions{}, error) != 0) {
        std::fprintf(stderr, "izel_window_bench: %s\n", error.c_str());
        return 1;
    }
    std::shared_ptr<IiTunes> app;
    std::shared_ptr<IMediaHostControl> control;
    if (hostCreateInstance(app) != S_OK || app->QueryInterface(control) != S_OK) {
        std::fprintf(stderr, "izel_window_bench: %s\n", hostLastError().c_str());
        return 1;
    }
    std::filesystem::create_directories(music);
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
        info.durationMs = static_cast<int32_t>(120000 + (i * 7919) % 240000);
        if (i < files) {
            // Formats a run takes: MP3 at 44.1 kHz, 128 to 256 kbit/s.
            info.bitRate = static_cast<int32_t>(128 + 64 * (i % 3));
            info.sampleRate = 44100;
            std::snprintf(text, sizeof text, "song_%06ld.mp3", i);
            const std::filesystem::path file = music / text;
            writeMp3(file);
            info.location = file.string();
        } else {
            info.bitRate = static_cast<int32_t>(128 + 64 * (i % 4));
            info.sampleRate = i % 5 == 0 ? 48000 : 44100;
            std::snprintf(text, sizeof text, "/music/generated/song_%06ld.mp3", i);
            info.location = text;
        }
        std::shared_ptr<IITTrack> track;
        if (control->AddTrackInfo(info, track) != S_OK) {
            std::fprintf(stderr, "izel_window_bench: AddTrackInfo failed at %ld\n", i);
            app->Quit();
            return 1;
        }
    }
    std::printf("entries %d\n", libraryCount(*app));
    app->Quit();
    return 0;
}

// Notes the window's first paint. The filter sees the event before the
// window paints; the caller reads the clock once the event loop has
// delivered it, the paint included.
class FirstPaint : public QObject {
  public:
    bool painted = false;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};

bool processEventsUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (Clock::now() > end)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

int start(int argc, char** argv, bool withHostWindow) {
    const double beforeMain = msSinceProcessStart() - msBetween(kMainStart, Clock::now());
    const Stretch fromMain;
    // The process's CPU includes what the loader and the libraries' static
    // initialisation spent before main.
    const double cpuBeforeMain = fromMain.process;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("iZEL"));
    QApplication::setQuitOnLastWindowClosed(false);
    const Spent appMade = spentSince(fromMain);

    ZelgState ui;
    ui.withHostWindow = withHostWindow;
    MainWindow window(ui);
    ui.mainWindow = &window;
    FirstPaint paint;
    window.installEventFilter(&paint);
    if (!itunesZelgCreate(ui)) {
        std::fprintf(stderr, "izel_window_bench: the window did not start\n");
        return 1;
    }
    const Spent shown = spentSince(fromMain);
    if (!window.isVisible()) {
        std::fprintf(stderr, "izel_window_bench: the window is not shown\n");
        return 1;
    }
    if (!processEventsUntil([&] { return paint.painted; }, 20000)) {
        std::fprintf(stderr, "izel_window_bench: the window was never painted\n");
        return 1;
    }
    const Spent painted = spentSince(fromMain);
    timespec paintedAt{};
    clock_gettime(CLOCK_REALTIME, &paintedAt);

    std::printf("before_main_ms %.0f\n", beforeMain);
    std::printf("app_made_ms %.1f\n", appMade.wall);
    std::printf("shown_ms %.1f\n", shown.wall);
    std::printf("painted_ms %.1f\n", painted.wall);
    std::printf("painted_from_process_start_ms %.0f\n", painted.wall + beforeMain);
    // The wall clock at the paint, for run.sh to subtract the moment it
    // launched this process.
    std::printf("painted_at_ns %lld%09ld\n", static_cast<long long>(paintedAt.tv_sec),
                paintedAt.tv_nsec);
    std::printf("painted_cpu_ms %.1f\n", painted.process);
    std::printf("painted_cpu_with_before_main_ms %.1f\n", painted.process + cpuBeforeMain);
    std::printf("painted_thread_cpu_ms %.1f\n", painted.thread);
    std::printf("skin_width %d\nskin_height %d\n", window.width(), window.height());

    itunesZelgShutdown(ui);
    QApplication::processEvents();
    return 0;
}

// The media host brought up alone with the library: the part of the start-up
// that is the host's.
int hostUp() {
    const Stretch up;
    std::shared_ptr<IiTunes> app;
    if (hostCreateInstance(app) != S_OK) {
        std::fprintf(stderr, "izel_window_bench: %s\n", hostLastError().c_str());
        return 1;
    }
    const Spent spent = spentSince(up);
    std::printf("host_up_ms %.1f\nhost_up_cpu_ms %.1f\n", spent.wall, spent.process);
    app->Quit();
    return 0;
}

// The library's tracks from..to (1-based, inclusive).
std::vector<std::shared_ptr<IITTrack>> libraryTracks(IiTunes& app, int from, int to) {
    std::shared_ptr<IITLibraryPlaylist> library;
    std::shared_ptr<IITTrackCollection> tracks;
    std::vector<std::shared_ptr<IITTrack>> out;
    if (app.get_LibraryPlaylist(library) != S_OK || library->get_Tracks(tracks) != S_OK)
        return out;
    for (int i = from; i <= to; ++i) {
        std::shared_ptr<IITTrack> track;
        if (tracks->get_Item(i, track) == S_OK)
            out.push_back(track);
    }
    return out;
}

// Waits (at most a minute) until the watcher is between passes and its
// published results hold `count` songs; `fresh` also asks for results not
// yet taken (with the window's timer stopped nobody else takes the flag).
bool waitForAnalysis(ZelpEngine* engine, int count, bool fresh = true) {
    const auto end = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < end) {
        const AnalysedSelection& analysed = engine->selection;
        if (!analysed.rebuilding() && analysed.songCount() == count &&
            (!fresh || analysed.changedPending()) && !analysed.rebuilding())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// After the watcher's next pass, its results hold no song (an empty
// selection may be no change at all, so no fresh results are asked for).
bool waitForNoSelection(ZelpEngine* engine) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return waitForAnalysis(engine, 0, false);
}

void ticks(ZelgState& ui, const char* what, int n) {
    std::vector<double> wall, cpu;
    const Stretch all;
    for (int i = 0; i < n; ++i) {
        const Stretch one;
        itunesZelgOnTimer(ui);
        const Spent spent = spentSince(one);
        wall.push_back(spent.wall);
        cpu.push_back(spent.process);
    }
    const Spent total = spentSince(all);
    std::printf("tick_%s_median_ms %.4f\n", what, median(wall));
    std::printf("tick_%s_p99_ms %.4f\n", what, percentile(wall, 0.99));
    std::printf("tick_%s_max_ms %.4f\n", what, percentile(wall, 1.0));
    std::printf("tick_%s_cpu_median_ms %.4f\n", what, median(cpu));
    std::printf("tick_%s_thread_cpu_mean_ms %.4f\n", what, total.thread / n);
}

int measure(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ZelgState ui;
    MainWindow window(ui);
    ui.mainWindow = &window;
    if (!itunesZelgCreate(ui)) {
        std::fprintf(stderr, "izel_window_bench: the window did not start\n");
        return 1;
    }
    // The benchmark runs the ticks itself.
    window.timer().stop();
    QApplication::processEvents();
    std::shared_ptr<IiTunes> host;
    std::shared_ptr<IMediaHostControl> control;
    if (hostCreateInstance(host) != S_OK || host->QueryInterface(control) != S_OK) {
        std::fprintf(stderr, "izel_window_bench: %s\n", hostLastError().c_str());
        return 1;
    }
    std::printf("library %d\n", libraryCount(*host));
    // The host gives back the selection it had when it last quit (an earlier
    // run's): start from none, and take the results of its analysis.
    if (control->SetSelection({}) != S_OK || !waitForNoSelection(ui.engine)) {
        std::fprintf(stderr, "izel_window_bench: the selection could not be emptied\n");
        return 1;
    }
    itunesZelgOnTimer(ui);
    // Every step of a tick answers true here; a tick that ends at a failing
    // step would be cheaper than a real one.
    const bool stepsOk = window.refreshDetailsList() && window.refreshStatusLines() &&
                         window.refreshAnimation() && window.refreshProgress() &&
                         window.refreshButtonImages();
    std::printf("tick_steps_ok %d\n", stepsOk ? 1 : 0);
    ticks(ui, "none_selected", 2000);

    // The details list refilled: 1,000 songs selected in the host, their
    // analysis published by the watcher thread, then the step that refills
    // the list (reading the songs from the engine, filling, sorting), and
    // apart from it the list's repaint. Two sets of songs take turns so that
    // each selection is a new one.
    const auto first = libraryTracks(*host, 1, 1000);
    const auto second = libraryTracks(*host, 1001, 2000);
    if (first.size() != 1000 || second.size() != 1000) {
        std::fprintf(stderr, "izel_window_bench: the library has fewer than 2,000 songs\n");
        return 1;
    }
    DetailsList* list = window.detailsList();
    std::vector<double> refillWall, refillCpu, refillThread, paintWall;
    for (int round = 0; round < 8; ++round) {
        const bool odd = round % 2 == 1;
        if (control->SetSelection(odd ? second : first) != S_OK) {
            std::fprintf(stderr, "izel_window_bench: SetSelection failed\n");
            return 1;
        }
        const Stretch analysis;
        if (!waitForAnalysis(ui.engine, 1000)) {
            std::fprintf(stderr, "izel_window_bench: no analysis of the selection\n");
            return 1;
        }
        const double analysed = spentSince(analysis).wall;
        QApplication::processEvents();
        const Stretch refill;
        const bool ok = window.refreshDetailsList();
        const Spent refilled = spentSince(refill);
        const Stretch paint;
        list->viewport()->repaint();
        const Spent painted = spentSince(paint);
        const QString top = list->text(0, 0);
        const QString expected =
            odd ? QStringLiteral("Song 001000") : QStringLiteral("Song 000000");
        std::printf(
            "refill %d rows %d top \"%s\" analysis_wait_ms %.0f refill_ms %.2f cpu %.2f paint_ms "
            "%.2f\n",
            round, list->rowCount(), top.toStdString().c_str(), analysed, refilled.wall,
            refilled.process, painted.wall);
        // A round in which the list did not show the new songs is left out.
        if (!ok || list->rowCount() != 1000 || top != expected)
            continue;
        refillWall.push_back(refilled.wall);
        refillCpu.push_back(refilled.process);
        refillThread.push_back(refilled.thread);
        paintWall.push_back(painted.wall);
    }
    std::printf("refill_rounds %zu\n", refillWall.size());
    std::printf("refill_1000_ms %.2f\n", median(refillWall));
    std::printf("refill_1000_max_ms %.2f\n", percentile(refillWall, 1.0));
    std::printf("refill_1000_cpu_ms %.2f\n", median(refillCpu));
    std::printf("refill_1000_thread_cpu_ms %.2f\n", median(refillThread));
    std::printf("list_paint_ms %.2f\n", median(paintWall));

    // Ticks with the 1,000 songs selected and analysed, nothing changed.
    itunesZelgOnTimer(ui);
    ticks(ui, "1000_selected", 2000);

    // The host keeps its selection for its next start: the start-up figures
    // that follow are taken with nothing selected, as a first start has it.
    control->SetSelection({});
    itunesZelgShutdown(ui);
    QApplication::processEvents();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (argc == 6 && command == "make")
        return make(std::strtol(argv[2], nullptr, 10), argv[3], std::strtol(argv[4], nullptr, 10),
                    argv[5]);
    if (argc == 3 && command == "start" &&
        (std::string(argv[2]) == "program" || std::string(argv[2]) == "alone"))
        return start(argc, argv, std::string(argv[2]) == "program");
    if (argc == 2 && command == "host")
        return hostUp();
    if (argc == 2 && command == "measure")
        return measure(argc, argv);
    std::fprintf(stderr,
                 "usage: izel_window_bench make COUNT MUSIC FILES SHARE | start program|alone | "
                 "host | measure\n");
    return 2;
}
