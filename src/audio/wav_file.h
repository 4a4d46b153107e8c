#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/hresult.h"

// The wave-format record of a "fmt " chunk. On disk it is the standard
// little-endian layout: 16 bytes from formatTag to bitsPerSample, then (for
// anything but PCM) the 16-bit extra-byte count and that many extra bytes.
struct WaveFormat {
    static constexpr uint16_t kPcm = 1;

    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint16_t extraSize = 0;      // 0 for PCM
    std::vector<uint8_t> extra;  // extraSize bytes
};

// One RIFF chunk as the chunk walker sees it.
struct RiffChunk {
    uint32_t id = 0;
    uint32_t size = 0;        // data bytes, without the 8-byte header and pad byte
    uint32_t formType = 0;    // "RIFF" / "LIST" only
    uint32_t dataOffset = 0;  // file offset of the chunk's data
    bool dirty = false;       // written to: the size is fixed up on ascent
};

// A 16-bit PCM (or other) WAV file, read or written through a small RIFF
// chunk walker of its own. Read mode finds "fmt " and "data" anywhere in the
// RIFF/WAVE form; write mode produces "RIFF" "WAVE", "fmt ", "fact", "data".
class CWave {
  public:
    static constexpr uint32_t kModeRead = 1;
    static constexpr uint32_t kModeWrite = 2;

    CWave();
    ~CWave();
    CWave(const CWave&) = delete;
    CWave& operator=(const CWave&) = delete;

    // Opens `path` for reading (mode 1; `format` ignored) or creates it for
    // writing (mode 2; `format` goes into the header).
    HRESULT Open(const char* path, const WaveFormat* format, uint32_t mode);
    // Size in bytes of the "data" chunk (read mode).
    uint32_t GetSize() const { return dataSize; }
    // Copies up to byteCount bytes of sample data; fewer at the end of the data.
    HRESULT Read(uint8_t* buffer, uint32_t byteCount, uint32_t* bytesRead);
    // Appends byteCount bytes of sample data.
    HRESULT Write(uint32_t byteCount, const uint8_t* buffer, uint32_t* bytesWritten);
    // Read mode: back to the first byte of the sample data. Write mode: opens
    // the "data" chunk.
    HRESULT ResetFile();
    // Write mode: fixes up the chunk sizes and the "fact" value; then closes.
    HRESULT Close();

    // The format read from the file; null until a read-mode Open succeeded.
    const WaveFormat* Format() const { return format.get(); }
    bool IsOpen() const { return file != nullptr; }

  private:
    HRESULT readFormat();
    HRESULT writeHeader(const WaveFormat& fmt);
    void closeHandle();

    // Chunk walking over `file`.
    bool descend(RiffChunk& chunk, const RiffChunk* parent, uint32_t findId, bool findRiff);
    bool ascend(RiffChunk& chunk);
    bool createChunk(RiffChunk& chunk, bool riff);
    bool readExact(void* buffer, size_t count);
    bool writeExact(const void* buffer, size_t count);
    bool seekTo(uint64_t offset);
    uint64_t position();

    std::unique_ptr<WaveFormat> format;
    FILE* file;
    RiffChunk dataChunk;  // while reading, size counts the bytes still unread
    RiffChunk riffChunk;
    RiffChunk factChunk;
    uint32_t dataSize;
    uint64_t dataBytesWritten;  // write mode: sample bytes in the "data" chunk so far
    uint32_t mode;
    bool fromMemory;   // never set on this platform: there are no program resources
    bool writeFailed;  // a write to the file failed; Close then reports E_FAIL
};
