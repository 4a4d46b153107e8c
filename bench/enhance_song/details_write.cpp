// Times the media host writing a track's details into a song file, as it
// does for an enhanced copy: details_write FILE [RUNS] [PICTURE]. Every run
// writes a full set of details (and the picture, when given) with another
// name, so each is a real change. Prints the median and the slowest run in
// milliseconds of wall and CPU time.

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mediahost/details_file.h"

namespace {

double cpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [RUNS] [PICTURE]\n", argv[0]);
        return 2;
    }
    const int runs = argc > 2 ? std::atoi(argv[2]) : 11;
    std::vector<mediahost::ArtworkRec> artwork;
    if (argc > 3) {
        std::ifstream in(argv[3], std::ios::binary);
        mediahost::ArtworkRec art;
        art.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        art.format =
            art.bytes.compare(0, 4, "\x89PNG") == 0 ? ITArtworkFormatPNG : ITArtworkFormatJPEG;
        artwork.push_back(art);
    }
    TrackInfo info;
    info.artist = "Bench Artist";
    info.album = "Bench Album";
    info.albumArtist = "Bench Album Artist";
    info.composer = "Bench Composer";
    info.genre = "Electronic";
    info.comment = "A comment     ZEL Enhanced - izel.example";
    info.lyrics = "First line\nSecond line";
    info.year = 2024;
    info.trackNumber = 3;
    info.trackCount = 12;
    info.bpm = 120;
    std::vector<double> wall, cpu;
    for (int i = 0; i < runs; ++i) {
        info.name = "Bench Song " + std::to_string(i);
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = cpuMs();
        const mediahost::DetailsWriteResult r =
            mediahost::writeTrackDetails(argv[1], info, artwork);
        cpu.push_back(cpuMs() - cpuStart);
        wall.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        if (r.outcome != mediahost::DetailsWrite::kWritten) {
            std::fprintf(stderr, "not written: %s\n", r.why.c_str());
            return 1;
        }
    }
    std::printf("details write: median %.1f ms wall, %.1f ms CPU; slowest %.1f ms wall (%d runs)\n",
                median(wall), median(cpu), *std::max_element(wall.begin(), wall.end()), runs);
    return 0;
}
