#include "audio/wav_file.h"

#include <sys/types.h>
#include <cstring>
#include <limits>

namespace {

constexpr uint32_t fourcc(char a, char b, char c, char d) {
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
           (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}

constexpr uint32_t kRiff = fourcc('R', 'I', 'F', 'F');
constexpr uint32_t kWave = fourcc('W', 'A', 'V', 'E');
constexpr uint32_t kFmt = fourcc('f', 'm', 't', ' ');
constexpr uint32_t kFact = fourcc('f', 'a', 'c', 't');
constexpr uint32_t kData = fourcc('d', 'a', 't', 'a');

// A RIFF file never grows beyond what its 32-bit sizes can describe.
constexpr uint64_t kMaxRiffBytes = std::numeric_limits<uint32_t>::max();

uint16_t le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

CWave::CWave()
    : format(nullptr),
      file(nullptr),
      dataSize(0),
      dataBytesWritten(0),
      mode(0),
      fromMemory(false),
      writeFailed(false) {}

CWave::~CWave() {
    Close();
    // A write-mode Close that failed leaves the handle open; do not leak it.
    closeHandle();
    format.reset();
}

// ---------------------------------------------------------------------------
// Low-level file access

bool CWave::readExact(void* buffer, size_t count) {
    return count == 0 || std::fread(buffer, 1, count, file) == count;
}

bool CWave::writeExact(const void* buffer, size_t count) {
    if (count == 0)
        return true;
    if (std::fwrite(buffer, 1, count, file) != count) {
        writeFailed = true;
        return false;
    }
    return true;
}

bool CWave::seekTo(uint64_t offset) {
    if (offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max()))
        return false;
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

uint64_t CWave::position() {
    off_t at = ftello(file);
    return at < 0 ? 0 : static_cast<uint64_t>(at);
}

void CWave::closeHandle() {
    if (file != nullptr) {
        std::fclose(file);
        file = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Chunk walking

// Reads the chunk header at the current position. With findId (and a
// parent), walks the parent's chunks until one with that id; with findRiff,
// the chunk must also be a RIFF chunk of form type findId. On success the
// position is at the chunk's data (past the form type for RIFF chunks).
bool CWave::descend(RiffChunk& chunk, const RiffChunk* parent, uint32_t findId, bool findRiff) {
    const uint64_t parentEnd = parent != nullptr
                                   ? static_cast<uint64_t>(parent->dataOffset) + parent->size
                                   : std::numeric_limits<uint64_t>::max();
    for (;;) {
        const uint64_t at = position();
        if (at + 8 > parentEnd)
            return false;
        uint8_t header[8];
        if (!readExact(header, sizeof header))
            return false;
        chunk = RiffChunk{};
        chunk.id = le32(header);
        chunk.size = le32(header + 4);
        chunk.dataOffset = static_cast<uint32_t>(at + 8);
        if (at + 8 > kMaxRiffBytes)
            return false;
        if (chunk.id == kRiff) {
            uint8_t form[4];
            if (!readExact(form, sizeof form))
                return false;
            chunk.formType = le32(form);
        }
        if (findId == 0)
            return true;
        if (findRiff ? (chunk.id == kRiff && chunk.formType == findId) : chunk.id == findId)
            return true;
        // Skip this chunk, including the pad byte of an odd size.
        const uint64_t next =
            static_cast<uint64_t>(chunk.dataOffset) + chunk.size + (chunk.size & 1u);
        if (next >= parentEnd || !seekTo(next))
            return false;
    }
}

// Leaves a chunk: a chunk written to gets its true size and, for an odd size,
// a pad byte; the position moves past the chunk's end.
bool CWave::ascend(RiffChunk& chunk) {
    if (chunk.dirty) {
        const uint64_t end = position();
        if (end < chunk.dataOffset || end > kMaxRiffBytes)
            return false;
        const uint64_t written = end - chunk.dataOffset;
        if ((written & 1u) != 0) {
            const uint8_t pad = 0;
            if (!writeExact(&pad, 1))
                return false;
        }
        if (written != chunk.size) {
            uint8_t size[4];
            put32(size, static_cast<uint32_t>(written));
            if (!seekTo(static_cast<uint64_t>(chunk.dataOffset) - 4) || !writeExact(size, 4))
                return false;
            chunk.size = static_cast<uint32_t>(written);
        }
        chunk.dirty = false;
    }
    const uint64_t next = static_cast<uint64_t>(chunk.dataOffset) + chunk.size + (chunk.size & 1u);
    return seekTo(next);
}

// Writes a chunk header (id, size and, for RIFF, the form type) at the
// current position.
bool CWave::createChunk(RiffChunk& chunk, bool riff) {
    const uint64_t at = position();
    uint8_t header[12];
    put32(header, chunk.id);
    put32(header + 4, chunk.size);
    put32(header + 8, chunk.formType);
    if (at + 12 > kMaxRiffBytes || !writeExact(header, riff ? 12 : 8))
        return false;
    chunk.dataOffset = static_cast<uint32_t>(at + 8);
    chunk.dirty = true;
    return true;
}

// ---------------------------------------------------------------------------
// Operations

HRESULT CWave::Open(const char* path, const WaveFormat* fmt, uint32_t openMode) {
    if (path == nullptr || (openMode != kModeRead && openMode != kModeWrite))
        return E_INVALIDARG;
    if (file != nullptr)
        Close();
    closeHandle();
    mode = openMode;
    fromMemory = false;
    writeFailed = false;
    dataSize = 0;
    dataChunk = RiffChunk{};
    riffChunk = RiffChunk{};
    factChunk = RiffChunk{};

    if (openMode == kModeWrite) {
        if (fmt == nullptr)
            return E_INVALIDARG;
        file = std::fopen(path, "w+b");
        if (file == nullptr)
            return E_FAIL;
        if (writeHeader(*fmt) != S_OK) {
            closeHandle();
            return E_FAIL;
        }
        if (ResetFile() != S_OK) {
            closeHandle();
            return E_FAIL;
        }
        return S_OK;
    }

    format.reset();
    // Only plain files: there are no program resources to fall back on here.
    file = std::fopen(path, "rb");
    if (file == nullptr)
        return E_FAIL;
    if (readFormat() != S_OK) {
        closeHandle();
        return E_FAIL;
    }
    if (ResetFile() != S_OK) {
        closeHandle();
        format.reset();
        return E_FAIL;
    }
    dataSize = dataChunk.size;
    return S_OK;
}

HRESULT CWave::readFormat() {
    if (!seekTo(0) || !descend(riffChunk, nullptr, 0, false))
        return E_FAIL;
    if (riffChunk.id != kRiff || riffChunk.formType != kWave)
        return E_FAIL;
    RiffChunk fmtChunk;
    if (!descend(fmtChunk, &riffChunk, kFmt, false))
        return E_FAIL;
    if (fmtChunk.size < 16)
        return E_FAIL;
    uint8_t raw[16];
    if (!readExact(raw, sizeof raw))
        return E_FAIL;
    auto record = std::make_unique<WaveFormat>();
    record->formatTag = le16(raw);
    record->channels = le16(raw + 2);
    record->samplesPerSec = le32(raw + 4);
    record->avgBytesPerSec = le32(raw + 8);
    record->blockAlign = le16(raw + 12);
    record->bitsPerSample = le16(raw + 14);
    record->extraSize = 0;
    if (record->formatTag != WaveFormat::kPcm && fmtChunk.size >= 18) {
        // The extra bytes must lie inside the "fmt " chunk: a count that
        // reaches past it is a damaged record, not a reason to read on into
        // the next chunk. A chunk of exactly 16 bytes has no extra bytes.
        uint8_t count[2];
        if (!readExact(count, sizeof count))
            return E_FAIL;
        const uint16_t n = le16(count);
        if (n > fmtChunk.size - 18)
            return E_FAIL;
        record->extraSize = n;
        record->extra.resize(n);
        if (!readExact(record->extra.data(), n))
            return E_FAIL;
    }
    if (!ascend(fmtChunk))
        return E_FAIL;
    format = std::move(record);
    return S_OK;
}

HRESULT CWave::writeHeader(const WaveFormat& fmt) {
    riffChunk = RiffChunk{};
    riffChunk.id = kRiff;
    riffChunk.formType = kWave;
    if (!createChunk(riffChunk, true))
        return E_FAIL;

    RiffChunk fmtChunk;
    fmtChunk.id = kFmt;
    fmtChunk.size = 16;
    if (!createChunk(fmtChunk, false))
        return E_FAIL;
    uint8_t raw[18];
    put16(raw, fmt.formatTag);
    put16(raw + 2, fmt.channels);
    put32(raw + 4, fmt.samplesPerSec);
    put32(raw + 8, fmt.avgBytesPerSec);
    put16(raw + 12, fmt.blockAlign);
    put16(raw + 14, fmt.bitsPerSample);
    if (fmt.formatTag == WaveFormat::kPcm) {
        if (!writeExact(raw, 16))
            return E_FAIL;
    } else {
        // The record's own count decides how many extra bytes follow; bytes
        // the record does not hold are written as zeros.
        put16(raw + 16, fmt.extraSize);
        if (!writeExact(raw, 18))
            return E_FAIL;
        for (size_t i = 0; i < fmt.extraSize; ++i) {
            const uint8_t b = i < fmt.extra.size() ? fmt.extra[i] : 0;
            if (!writeExact(&b, 1))
                return E_FAIL;
        }
    }
    if (!ascend(fmtChunk))
        return E_FAIL;

    factChunk = RiffChunk{};
    factChunk.id = kFact;
    factChunk.size = 0;
    if (!createChunk(factChunk, false))
        return E_FAIL;
    uint8_t value[4];
    put32(value, 0xFFFFFFFFu);
    if (!writeExact(value, 4) || !ascend(factChunk))
        return E_FAIL;
    return S_OK;
}

HRESULT CWave::ResetFile() {
    if (file == nullptr)
        return CO_E_NOTINITIALIZED;
    if (mode == kModeWrite) {
        dataChunk = RiffChunk{};
        dataChunk.id = kData;
        dataChunk.size = 0;
        dataBytesWritten = 0;
        return createChunk(dataChunk, false) ? S_OK : E_FAIL;
    }
    if (!seekTo(static_cast<uint64_t>(riffChunk.dataOffset) + 4))
        return E_FAIL;
    if (!descend(dataChunk, &riffChunk, kData, false))
        return E_FAIL;
    return S_OK;
}

HRESULT CWave::Read(uint8_t* buffer, uint32_t byteCount, uint32_t* bytesRead) {
    if (buffer == nullptr || bytesRead == nullptr)
        return E_INVALIDARG;
    *bytesRead = 0;
    if (file == nullptr)
        return CO_E_NOTINITIALIZED;
    if (mode != kModeRead)
        return byteCount == 0 ? S_OK : E_FAIL;
    if (byteCount > dataChunk.size)
        byteCount = dataChunk.size;
    dataChunk.size -= byteCount;
    if (!readExact(buffer, byteCount))
        return E_FAIL;
    *bytesRead = byteCount;
    return S_OK;
}

HRESULT CWave::Write(uint32_t byteCount, const uint8_t* buffer, uint32_t* bytesWritten) {
    if (fromMemory)
        return E_NOTIMPL;
    if (file == nullptr)
        return CO_E_NOTINITIALIZED;
    if (buffer == nullptr || bytesWritten == nullptr)
        return E_INVALIDARG;
    *bytesWritten = 0;
    if (mode != kModeWrite)
        return E_FAIL;
    // Room for the data and its pad byte within the 32-bit RIFF size.
    if (static_cast<uint64_t>(dataChunk.dataOffset) + dataBytesWritten + byteCount + 1 >
        kMaxRiffBytes)
        return E_FAIL;
    if (!writeExact(buffer, byteCount))
        return E_FAIL;
    dataBytesWritten += byteCount;
    *bytesWritten = byteCount;
    return S_OK;
}

HRESULT CWave::Close() {
    if (file == nullptr)
        return S_OK;
    if (mode != kModeWrite) {
        closeHandle();
        return S_OK;
    }
    if (writeFailed || !ascend(dataChunk) || !ascend(riffChunk))
        return E_FAIL;
    // Find the "fact" chunk again and give it its final value.
    RiffChunk riff;
    RiffChunk fact;
    uint8_t zero[4] = {0, 0, 0, 0};
    if (!seekTo(0) || !descend(riff, nullptr, kWave, true) || !descend(fact, &riff, kFact, false) ||
        fact.size < 4 || !seekTo(fact.dataOffset) || !writeExact(zero, sizeof zero) ||
        !ascend(fact) || !ascend(riff))
        return E_FAIL;
    if (std::fflush(file) != 0)
        return E_FAIL;
    const int closed = std::fclose(file);
    file = nullptr;
    return closed == 0 ? S_OK : E_FAIL;
}
