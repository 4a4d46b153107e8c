/*
 * Tests a WAV reader and writer, CWave, against files built byte by byte with the fixture helpers.
 * Writing goes through Open in write mode, then Write, then Close, and the bytes on disk are
 * compared with an expected RIFF layout. Reading goes through Open in read mode, then Format,
 * GetSize, Read and ResetFile. Each test writes its files into its own TempDir. The remaining
 * tests check which result codes Open, Read, Write, ResetFile and Close return for bad files, bad
 * arguments, an unopened object and a disk that refuses bytes.
 */
#include "audio/wav_file.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <csignal>
#include <string>
#include <vector>

#include "audio/wav_fixtures.h"

using namespace wavfix;

namespace {

// Builds a 16-bit PCM format from the channel count and rate. For example, 2 channels at 44100 Hz
// give blockAlign 4 and avgBytesPerSec 176400.
WaveFormat pcmFormat(uint16_t channels, uint32_t rate) {
    WaveFormat f;
    f.formatTag = WaveFormat::kPcm;
    f.channels = channels;
    f.samplesPerSec = rate;
    f.blockAlign = static_cast<uint16_t>(channels * 2);
    f.avgBytesPerSec = rate * f.blockAlign;
    f.bitsPerSample = 16;
    return f;
}

std::string bytesOf(const std::vector<uint8_t>& v) {
    return std::string(v.begin(), v.end());
}

// Reads the whole data chunk through Read in pieces of `step` bytes.
std::string readAll(CWave& wave, uint32_t step) {
    std::string out;
    std::vector<uint8_t> buf(step);
    for (;;) {
        // The 999 sentinel means the loop ends only when Read itself stores a count of 0.
        uint32_t got = 999;
        EXPECT_EQ(wave.Read(buf.data(), step, &got), S_OK);
        // Read returns S_OK with a count of 0 at the end of the data, so 0 marks the end rather
        // than an error.
        if (got == 0)
            break;
        out.append(reinterpret_cast<char*>(buf.data()), got);
    }
    return out;
}

// Each test gets a fresh scratch folder, which TempDir's destructor removes along with everything
// in it.
class WavFileTest : public ::testing::Test {
  protected:
    TempDir dir;
};

TEST_F(WavFileTest, WrittenFileHasExactlyRiffFmtFactData) {
    const std::string path = dir.file("out.wav");
    const WaveFormat fmt = pcmFormat(2, 44100);
    std::vector<uint8_t> data;
    for (int i = 0; i < 1001; ++i)  // odd: the data chunk gets a pad byte
        data.push_back(static_cast<uint8_t>(i * 7));
    {
        CWave w;
        ASSERT_EQ(w.Open(path.c_str(), &fmt, CWave::kModeWrite), S_OK);
        uint32_t written = 0;
        // Two writes of 500 and 501 bytes check that Write appends to what is already in the data
        // chunk.
        ASSERT_EQ(w.Write(500, data.data(), &written), S_OK);
        EXPECT_EQ(written, 500u);
        ASSERT_EQ(w.Write(501, data.data() + 500, &written), S_OK);
        EXPECT_EQ(written, 501u);
        // The file is read back only after Close has returned and the writer has gone out of
        // scope.
        ASSERT_EQ(w.Close(), S_OK);
    }
    const std::string file = readFile(path);
    // The expected file is the 12-byte RIFF header, a 24-byte fmt chunk, a 12-byte fact chunk with
    // four zero bytes, and a data chunk of 8 + 1001 bytes plus one pad byte.
    const std::string expected =
        riffWave(chunk("fmt ", fmtBody(1, 2, 44100, 16)) + chunk("fact", std::string(4, '\0')) +
                 chunk("data", bytesOf(data)));
    EXPECT_EQ(file, expected);
    // The RIFF size counts everything after its first eight bytes. Here the file is 12 + 24 + 12 +
    // 1010 = 1058 bytes, so the size is 1050.
    EXPECT_EQ(get32(file, 4), file.size() - 8);

    CWave r;
    // In read mode no format is passed; Format() then reports what was parsed from the file.
    ASSERT_EQ(r.Open(path.c_str(), nullptr, CWave::kModeRead), S_OK);
    ASSERT_NE(r.Format(), nullptr);
    EXPECT_EQ(r.Format()->channels, 2);
    EXPECT_EQ(r.Format()->samplesPerSec, 44100u);
    EXPECT_EQ(r.Format()->bitsPerSample, 16);
    EXPECT_EQ(r.Format()->extraSize, 0);
    EXPECT_EQ(r.GetSize(), 1001u);
    // Reading in steps of 333 returns 333, 333, 333 and 2 bytes, then 0.
    EXPECT_EQ(readAll(r, 333), bytesOf(data));
}

TEST_F(WavFileTest, NonPcmFormatKeepsItsExtraBytesBothWays) {
    // An extensible record: 22 extra bytes, a 40-byte "fmt " chunk.
    std::string extra;
    for (int i = 0; i < 22; ++i)
        extra += static_cast<char>(0xA0 + i);
    std::string body = fmtBody(0xFFFE, 2, 48000, 16);
    // Appends the extra-size field after the 16 common bytes, so the body is 16 + 2 + 22 = 40
    // bytes.
    put16(body, 22);
    body += extra;
    const std::string in = dir.file("ext.wav");
    writeFile(in, riffWave(chunk("fmt ", body) + chunk("data", std::string(8, '\x11'))));

    CWave r;
    ASSERT_EQ(r.Open(in.c_str(), nullptr, CWave::kModeRead), S_OK);
    const WaveFormat* f = r.Format();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->formatTag, 0xFFFE);
    EXPECT_EQ(f->extraSize, 22);
    EXPECT_EQ(bytesOf(f->extra), extra);

    const std::string out = dir.file("ext-out.wav");
    {
        CWave w;
        // The parsed format is passed straight to the writer, and its fmt chunk must come out byte
        // for byte as the body read in.
        ASSERT_EQ(w.Open(out.c_str(), f, CWave::kModeWrite), S_OK);
        ASSERT_EQ(w.Close(), S_OK);
    }
    const std::string file = readFile(out);
    // substr(12) skips the RIFF header. No Write was made, so the data chunk is empty.
    EXPECT_EQ(file.substr(12),
              chunk("fmt ", body) + chunk("fact", std::string(4, '\0')) + chunk("data", ""));
}

TEST_F(WavFileTest, ChunksAreFoundAnywhereAndOddChunksArePadded) {
    const std::string data = "0123456789";
    const std::string path = dir.file("scattered.wav");
    // The odd-sized LIST and junk chunks each carry a pad byte that must be skipped to reach the
    // next chunk. The chunk after data does not change GetSize.
    writeFile(path, riffWave(chunk("LIST", "odd") + chunk("fmt ", fmtBody(1, 1, 22050, 16)) +
                             chunk("junk", std::string(7, 'j')) + chunk("data", data) +
                             chunk("tail", "x")));
    CWave r;
    ASSERT_EQ(r.Open(path.c_str(), nullptr, CWave::kModeRead), S_OK);
    EXPECT_EQ(r.Format()->samplesPerSec, 22050u);
    EXPECT_EQ(r.GetSize(), data.size());
    EXPECT_EQ(readAll(r, 4), data);
}

TEST_F(WavFileTest, ReadsStopAtTheEndOfTheDataAndResetStartsOver) {
    const std::string path = dir.file("short.wav");
    writeFile(path, pcm16(1, 44100, {1, 2, 3, 4, 5}));
    CWave r;
    ASSERT_EQ(r.Open(path.c_str(), nullptr, CWave::kModeRead), S_OK);
    std::vector<uint8_t> buf(64);
    uint32_t got = 0;
    ASSERT_EQ(r.Read(buf.data(), 6, &got), S_OK);
    EXPECT_EQ(got, 6u);
    // After 6 bytes, only 4 of the 10 remain. Byte 6 is the low byte of the fourth sample, which
    // is 4.
    ASSERT_EQ(r.Read(buf.data(), 64, &got), S_OK);
    EXPECT_EQ(got, 4u);
    EXPECT_EQ(buf[0], 4);
    ASSERT_EQ(r.Read(buf.data(), 64, &got), S_OK);
    EXPECT_EQ(got, 0u);

    // ResetFile goes back to the start of the data, so the next read returns all 10 bytes again.
    ASSERT_EQ(r.ResetFile(), S_OK);
    ASSERT_EQ(r.Read(buf.data(), 64, &got), S_OK);
    EXPECT_EQ(got, 10u);
    EXPECT_EQ(buf[0], 1);
    EXPECT_EQ(r.GetSize(), 10u);
}

TEST_F(WavFileTest, MalformedFilesFailToOpen) {
    const std::string fmt16 = chunk("fmt ", fmtBody(1, 2, 44100, 16));
    const std::string data = chunk("data", std::string(16, '\0'));
    // Cutting the body to 14 bytes leaves it below the 16-byte minimum.
    std::string tooShortFmt = fmtBody(1, 2, 44100, 16).substr(0, 14);
    std::string extraPastChunk = fmtBody(3, 2, 44100, 32);
    put16(extraPastChunk, 40);  // 40 extra bytes claimed, none present
    std::string absurdFmt = "fmt ";
    // The fmt chunk declares 0xFFFFFFF0 bytes but only 16 follow.
    put32(absurdFmt, 0xFFFFFFF0u);
    absurdFmt += fmtBody(1, 2, 44100, 16);

    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"only part of a header", "RIFF\x10\0"},
        {"not RIFF", "RIFX" + riffWave(fmt16 + data).substr(4)},
        {"not WAVE", "RIFF" + riffWave(fmt16 + data).substr(4, 4) + "AVI " + fmt16 + data},
        {"no fmt chunk", riffWave(data)},
        {"fmt shorter than 16", riffWave(chunk("fmt ", tooShortFmt) + data)},
        {"extra bytes past the fmt chunk", riffWave(chunk("fmt ", extraPastChunk) + data)},
        {"absurdly long fmt", riffWave(absurdFmt + data)},
        {"no data chunk", riffWave(fmt16)},
        {"data chunk outside the RIFF size",
         [&] {
             // The RIFF size covers only the fmt chunk, so the data chunk is appended past the
             // declared end.
             std::string s = riffWave(fmt16);
             return s + data;
         }()},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file("bad.wav");
        writeFile(path, c.bytes);
        CWave r;
        // Every case must fail and leave the object neither open nor holding a format.
        EXPECT_EQ(r.Open(path.c_str(), nullptr, CWave::kModeRead), E_FAIL) << c.name;
        EXPECT_FALSE(r.IsOpen()) << c.name;
        EXPECT_EQ(r.Format(), nullptr) << c.name;
    }
}

TEST_F(WavFileTest, DataClaimingMoreThanTheFileFailsWhenReadPastTheEnd) {
    std::string bytes = riffWave(chunk("fmt ", fmtBody(1, 1, 44100, 16)) +
                                 chunk("data", std::string(100, '\x01'), 1000000));
    const std::string path = dir.file("truncated.wav");
    writeFile(path, bytes);
    CWave r;
    ASSERT_EQ(r.Open(path.c_str(), nullptr, CWave::kModeRead), S_OK);
    EXPECT_EQ(r.GetSize(), 1000000u);
    std::vector<uint8_t> buf(4096);
    uint32_t got = 7;
    EXPECT_EQ(r.Read(buf.data(), 64, &got), S_OK);
    EXPECT_EQ(got, 64u);
    // A read that runs past the bytes actually present fails, and the count is set back to 0.
    EXPECT_EQ(r.Read(buf.data(), 4096, &got), E_FAIL);
    EXPECT_EQ(got, 0u);
}

TEST_F(WavFileTest, ResultCodesForMissingFilesArgumentsAndState) {
    CWave w;
    std::vector<uint8_t> buf(4);
    uint32_t n = 0;
    EXPECT_EQ(w.Open(nullptr, nullptr, CWave::kModeRead), E_INVALIDARG);
    EXPECT_EQ(w.Open(dir.file("missing.wav").c_str(), nullptr, CWave::kModeRead), E_FAIL);
    EXPECT_EQ(w.Open(dir.path().c_str(), nullptr, CWave::kModeRead), E_FAIL);
    const WaveFormat fmt = pcmFormat(1, 44100);
    EXPECT_EQ(w.Open(dir.file("no/such/folder.wav").c_str(), &fmt, CWave::kModeWrite), E_FAIL);
    // On an object that was never opened, state checks give CO_E_NOTINITIALIZED. Read with a null
    // argument still gives E_INVALIDARG.
    EXPECT_EQ(w.ResetFile(), CO_E_NOTINITIALIZED);
    EXPECT_EQ(w.Write(4, buf.data(), &n), CO_E_NOTINITIALIZED);
    EXPECT_EQ(w.Read(nullptr, 4, &n), E_INVALIDARG);
    EXPECT_EQ(w.Read(buf.data(), 4, nullptr), E_INVALIDARG);

    // The same object still opens after all the failed calls above.
    ASSERT_EQ(w.Open(dir.file("ok.wav").c_str(), &fmt, CWave::kModeWrite), S_OK);
    EXPECT_EQ(w.Write(4, nullptr, &n), E_INVALIDARG);
    EXPECT_EQ(w.Write(4, buf.data(), nullptr), E_INVALIDARG);
    EXPECT_EQ(w.Close(), S_OK);
}

TEST_F(WavFileTest, AWriteThatDoesNotReachTheDiskIsNeverReportedAsSuccess) {
    // A file-size limit makes the file system refuse bytes past 20000.
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    small.rlim_cur = 20000;
    // SIGXFSZ is ignored so that going past the limit makes the write fail instead of ending the
    // process.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    const WaveFormat fmt = pcmFormat(2, 44100);
    std::vector<uint8_t> block(8192, 0x55);
    HRESULT open = E_FAIL;
    HRESULT writes = S_OK;
    HRESULT close = S_OK;
    {
        CWave w;
        open = w.Open(dir.file("big.wav").c_str(), &fmt, CWave::kModeWrite);
        uint32_t n = 0;
        // Eight blocks of 8192 bytes, 65536 in all, go past the 20000-byte limit during the third
        // block.
        for (int i = 0; i < 8 && open == S_OK; ++i) {
            if (w.Write(static_cast<uint32_t>(block.size()), block.data(), &n) != S_OK)
                writes = E_FAIL;
        }
        if (open == S_OK)
            close = w.Close();
    }
    // The limit and the signal handler are restored before the assertions, because a failing
    // ASSERT returns early.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    ASSERT_EQ(open, S_OK);
    EXPECT_EQ(writes, E_FAIL);
    // Close must also report the failure.
    EXPECT_EQ(close, E_FAIL);
}

}  // namespace
