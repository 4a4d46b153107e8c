// libFuzzer target for the WAV reader: any bytes opened as a WAV file must
// give a result code, never a crash, a hang or a huge allocation. A file that
// opens is read to its end (in pieces whose size the input chooses), read
// again after ResetFile, and written back through the writer, whose output
// must read back to the same format and samples.
#include <sys/mman.h>
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/wav_file.h"

namespace {

// An in-memory file reachable by path.
struct MemFile {
    int fd = -1;
    std::string path;
    explicit MemFile(const char* name) {
        fd = memfd_create(name, 0);
        if (fd < 0)
            std::abort();
        path = "/proc/self/fd/" + std::to_string(fd);
    }
    void fill(const uint8_t* data, size_t size) {
        if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
            std::abort();
    }
};

// Reads the data to its end; false when a read fails.
bool readAll(CWave& wave, uint32_t step, std::vector<uint8_t>& out) {
    std::vector<uint8_t> buf(step);
    for (;;) {
        uint32_t got = 0;
        if (wave.Read(buf.data(), step, &got) != S_OK)
            return false;
        if (got == 0)
            return true;
        if (got > step)
            std::abort();
        out.insert(out.end(), buf.begin(), buf.begin() + got);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemFile input("wav-in");
    static MemFile output("wav-out");
    input.fill(data, size);

    CWave reader;
    if (reader.Open(input.path.c_str(), nullptr, CWave::kModeRead) != S_OK)
        return 0;
    const WaveFormat* format = reader.Format();
    if (format == nullptr)
        std::abort();
    const uint32_t step = 1 + (size > 0 ? data[size - 1] : 0) * 37u;
    std::vector<uint8_t> first;
    const bool complete = readAll(reader, step, first);
    if (first.size() > reader.GetSize() || first.size() > size)
        std::abort();
    if (reader.ResetFile() != S_OK)
        std::abort();
    std::vector<uint8_t> again;
    const bool completeAgain = readAll(reader, 4096, again);
    if (complete && (!completeAgain || again != first))
        std::abort();
    if (!complete)
        return 0;

    // Write back and read the copy.
    const WaveFormat kept = *format;
    {
        CWave writer;
        if (writer.Open(output.path.c_str(), &kept, CWave::kModeWrite) != S_OK)
            std::abort();
        uint32_t written = 0;
        if (!first.empty() &&
            (writer.Write(static_cast<uint32_t>(first.size()), first.data(), &written) != S_OK ||
             written != first.size()))
            std::abort();
        if (writer.Close() != S_OK)
            std::abort();
    }
    CWave copy;
    if (copy.Open(output.path.c_str(), nullptr, CWave::kModeRead) != S_OK)
        std::abort();
    std::vector<uint8_t> copied;
    if (!readAll(copy, 8192, copied) || copied != first)
        std::abort();
    const WaveFormat& f = *copy.Format();
    if (f.formatTag != kept.formatTag || f.channels != kept.channels ||
        f.samplesPerSec != kept.samplesPerSec || f.bitsPerSample != kept.bitsPerSample ||
        f.extraSize != kept.extraSize || f.extra != kept.extra)
        std::abort();
    return 0;
}
