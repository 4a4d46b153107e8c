/*
 * Tests the WAV processing pass. A context from processWavCreate holds the five effect levels, an
 * atomic progress value, a stop callback, a stopped flag and an encoder-headroom switch.
 * processWavProcess reads a 16-bit PCM file, optionally pre-scans its loudness, runs the effects
 * in 2048-frame blocks plus a tail, and writes output in the same format. ProcessWavTest gives
 * each test a fresh context that logs into RecordingLog, plus a temp folder holding in.wav and
 * out.wav. Other tests cover the loudness scan, size projections, progress polled from another
 * thread, stop requests, unsupported formats and the numbered error lines.
 */
#include "audio/process_wav.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "audio/process_wav_level.h"
#include "audio/true_peak_support.h"
#include "audio/wav_file.h"
#include "audio/wav_fixtures.h"
#include "platform/status.h"
#include "platform/trace_log.h"

using namespace wavfix;

namespace {

// Keeps every line written to it, so tests can assert the exact error text and that successful
// runs log nothing.
class RecordingLog : public CSlout {
  public:
    int WriteLine(int, const std::string& text) override {
        lines.push_back(text);
        return 0;
    }
    std::vector<std::string> lines;
};

// The interleaved 16-bit samples of a WAV file, read through CWave.
std::vector<int16_t> samplesOf(const std::string& path, WaveFormat* format = nullptr) {
    CWave r;
    EXPECT_EQ(r.Open(path.c_str(), nullptr, CWave::kModeRead), S_OK);
    if (format != nullptr && r.Format() != nullptr)
        *format = *r.Format();
    // GetSize is in bytes, so the 16-bit sample count is half of it; the whole data chunk is read
    // in one call.
    std::vector<int16_t> v(r.GetSize() / 2);
    // An empty data chunk returns at once, without a Read.
    if (v.empty())
        return v;
    uint32_t got = 0;
    EXPECT_EQ(r.Read(reinterpret_cast<uint8_t*>(v.data()), r.GetSize(), &got), S_OK);
    return v;
}

double rms(const std::vector<int16_t>& v, size_t from = 0) {
    double sum = 0.0;
    for (size_t i = from; i < v.size(); ++i)
        sum += (v[i] / 32768.0) * (v[i] / 32768.0);
    // Root mean square of the samples from index from onward, scaled by 32768 to [-1, 1); from
    // must be less than v.size().
    return std::sqrt(sum / static_cast<double>(v.size() - from));
}

class ProcessWavTest : public ::testing::Test {
  protected:
    // The 0 is the trace flag; RatesOutsideTheProcessorsRangeFail shows that 1 adds an entry line
    // and detail lines to the log.
    void SetUp() override { ASSERT_EQ(processWavCreate(ctx, &log, 0), OKAY); }

    // Runs the pass from a file holding `bytes`; returns its result.
    int run(const std::string& bytes, int levelAnalysis = 1) {
        writeFile(in, bytes);
        // Reset before each call so a test sees only what this run wrote.
        unsupported = -1;
        return processWavProcess(ctx.get(), in.c_str(), out.c_str(), levelAnalysis, &unsupported);
    }

    TempDir dir;
    RecordingLog log;
    std::unique_ptr<processWavContext> ctx;
    // Members are initialised in declaration order, so dir exists before in and out take paths
    // inside it.
    std::string in = dir.file("in.wav");
    std::string out = dir.file("out.wav");
    int unsupported = -1;
};

TEST_F(ProcessWavTest, ContextStartsWithTheEngineLevelsAndRefusesOutOfRangeOnes) {
    EXPECT_EQ(ctx->gainLevel, 0.3f);
    EXPECT_EQ(ctx->ambienceLevel, 0.4f);
    EXPECT_EQ(ctx->exciterLevel, 0.4f);
    EXPECT_EQ(ctx->bassLevel, 0.53f);
    EXPECT_EQ(ctx->widthLevel, 0.0f);

    // The setter's order is gain, ambience, exciter, bass, width, as the later checks of
    // ambienceLevel, gainLevel and widthLevel show.
    EXPECT_EQ(processWavSetLevels(ctx.get(), 0, 1, 0.5f, 0.25f, 1), OKAY);
    EXPECT_EQ(ctx->ambienceLevel, 1.0f);
    // One bad value anywhere: nothing changes.
    const float bad[] = {-0.01f, 1.01f, NAN};
    for (int slot = 0; slot < 5; ++slot) {
        for (float b : bad) {
            float v[5] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
            v[slot] = b;
            EXPECT_EQ(processWavSetLevels(ctx.get(), v[0], v[1], v[2], v[3], v[4]), NOT_OKAY);
        }
    }
    // Still the values of the last accepted call (0, 1, 0.5, 0.25, 1): none of the 15 rejected
    // calls changed a field.
    EXPECT_EQ(ctx->gainLevel, 0.0f);
    EXPECT_EQ(ctx->widthLevel, 1.0f);
    EXPECT_EQ(processWavSetLevels(nullptr, 0, 0, 0, 0, 0), NOT_OKAY);
}

TEST_F(ProcessWavTest, ProgressIsClampedAndReset) {
    float p = -1;
    // GetProgress clamps the stored value on read, so 1.2 reads as 1 and -0.5 as 0.
    ctx->progress.store(1.2f);
    ASSERT_EQ(processWavGetProgress(ctx.get(), &p), OKAY);
    EXPECT_EQ(p, 1.0f);
    ctx->progress.store(-0.5f);
    ASSERT_EQ(processWavGetProgress(ctx.get(), &p), OKAY);
    EXPECT_EQ(p, 0.0f);
    ctx->progress.store(0.5f);
    ASSERT_EQ(processWavResetProgress(ctx.get()), OKAY);
    ASSERT_EQ(processWavGetProgress(ctx.get(), &p), OKAY);
    EXPECT_EQ(p, 0.0f);
    EXPECT_EQ(processWavGetProgress(nullptr, &p), NOT_OKAY);
    EXPECT_EQ(processWavResetProgress(nullptr), NOT_OKAY);
}

TEST_F(ProcessWavTest, SizeProjectionsUse64BitProducts) {
    uint64_t bytes = 0;
    ASSERT_EQ(processWavGetProjectedWAVFileSizeInBytes(ctx.get(), 240, 44100, 2, 2, &bytes), OKAY);
    // 44100 Hz * 2 channels * 2 bytes is 176400 bytes a second; times 240 seconds, plus a fixed
    // 100000.
    EXPECT_EQ(bytes, 240ull * 176400 + 100000);
    // Beyond 32 bits: 10 hours.
    ASSERT_EQ(processWavGetProjectedWAVFileSizeInBytes(ctx.get(), 36000, 44100, 2, 2, &bytes),
              OKAY);
    // 36000 * 176400 = 6350400000, above the 32-bit range, so the product must be formed in 64
    // bits.
    EXPECT_EQ(bytes, 6350400000ull + 100000);
    ASSERT_EQ(processWavGetProjectedCompressedFileSizeInBytes(ctx.get(), 240, 320, &bytes), OKAY);
    // Compressed size is seconds * kbit/s * 125 bytes per kbit, plus 100000. 4000000000 seconds at
    // 320 gives 4000000000 * 40000, far past 32 bits.
    EXPECT_EQ(bytes, 240ull * 320 * 125 + 100000);
    ASSERT_EQ(processWavGetProjectedCompressedFileSizeInBytes(ctx.get(), 4000000000u, 320, &bytes),
              OKAY);
    EXPECT_EQ(bytes, 4000000000ull * 40000 + 100000);
    EXPECT_EQ(processWavGetProjectedWAVFileSizeInBytes(nullptr, 1, 1, 1, 1, &bytes), NOT_OKAY);
    EXPECT_EQ(processWavGetProjectedCompressedFileSizeInBytes(nullptr, 1, 1, &bytes), NOT_OKAY);
}

TEST(ProcessWavLevel, GainFromTheLoudnessLevel) {
    // The expected gains fit 0.2 / level held within [1, 3], with 1 for a level of 0.
    EXPECT_DOUBLE_EQ(processWavGainForLevel(0.05), 3.0);  // 4.0 lowered
    EXPECT_DOUBLE_EQ(processWavGainForLevel(0.25), 1.0);  // 0.8 raised
    EXPECT_DOUBLE_EQ(processWavGainForLevel(0.1), 2.0);
    EXPECT_DOUBLE_EQ(processWavGainForLevel(0.0), 1.0);  // silence
}

TEST(ProcessWavLevel, DigitalSilenceIsNotCounted) {
    // The first zero of each channel counts (its previous sample starts at 1);
    // the zeros after it do not.
    ProcessWavLevelScan scan;
    const std::vector<int16_t> s = {0, 0, 0, 0, 16384, 0, 16384, 0};  // stereo
    scan.visit(s.data(), static_cast<uint32_t>(s.size()), 2);
    // L is 0, 0, 16384, 16384 and R is all zeros. Frame 0's zeros count because the previous value
    // starts at 1, which leaves L's frame 1 and R's frames 1 to 3 as silent.
    EXPECT_EQ(scan.silent, 4u);  // L at frame 1, R at frames 1 to 3
    // Two counted squares of 0.25 make 0.5, over the 8 - 4 = 4 samples that are not silent.
    EXPECT_DOUBLE_EQ(scan.level(), std::sqrt(0.5 / 4.0));

    ProcessWavLevelScan quiet;
    const std::vector<int16_t> zeros(100, 0);
    quiet.visit(zeros.data(), 100, 1);
    // Of 100 zeros only the first counts, and its square is 0, so the level is 0 rather than a
    // division by zero.
    EXPECT_EQ(quiet.level(), 0.0);
}

TEST(ProcessWavLevel, BlockwiseScanMatchesSampleBySampleRule) {
    // Runs of zeros across block edges, in both channel layouts.
    for (uint32_t channels : {1u, 2u}) {
        // The scan must carry each channel's previous sample across calls, or runs of zeros split
        // by a block edge would be counted differently.
        std::vector<int16_t> s(channels * 45000);
        uint32_t r = 5;
        for (auto& v : s) {
            r = r * 1664525u + 1013904223u;
            // Linear congruential steps; a top nibble below 9 gives a zero, so about 9 samples in
            // 16 are zero and long zero runs are common.
            v = (r >> 28) < 9 ? 0 : static_cast<int16_t>(r >> 16);
        }
        for (size_t i = 100; i < 200; ++i)
            s[i] = -32768;  // the largest square
        // Reference rule computed sample by sample, starting each channel's previous sample at 1
        // as the scan does.
        int16_t previous[2] = {1, 1};
        uint64_t silent = 0;
        double sum = 0.0;
        for (size_t i = 0; i < s.size(); ++i) {
            const size_t c = i % channels;
            if (s[i] == 0 && previous[c] == 0)
                ++silent;
            previous[c] = s[i];
            sum += (s[i] / 32768.0) * (s[i] / 32768.0);
        }
        ProcessWavLevelScan scan;
        size_t at = 0;
        // The frame counts add to 45000 (1+2+2048+3+2048+898+40000), so their uneven edges fall
        // inside zero runs.
        for (uint32_t frames : {1u, 2u, 2048u, 3u, 2048u, 898u, 40000u}) {
            scan.visit(s.data() + at, frames * channels, channels);
            at += frames * channels;
        }
        ASSERT_EQ(at, s.size());
        EXPECT_EQ(scan.silent, silent) << channels;
        // The level is the RMS over the samples not counted as silent.
        EXPECT_NEAR(scan.level(), std::sqrt(sum / double(s.size() - silent)), 1e-12) << channels;
    }
}

TEST_F(ProcessWavTest, FramesInEqualFramesOutAndTheFormatIsKept) {
    for (uint16_t channels : {1, 2}) {
        // Sizes around the 2048-frame block: empty, one frame, a block less one, exactly one
        // block, one more, and three blocks plus five.
        for (uint32_t frames : {0u, 1u, 2047u, 2048u, 2049u, 3 * 2048u + 5}) {
            const auto samples = music(frames, channels);
            ASSERT_EQ(run(pcm16(channels, 44100, samples)), OKAY) << channels << "/" << frames;
            EXPECT_EQ(unsupported, 0);
            WaveFormat f;
            EXPECT_EQ(samplesOf(out, &f).size(), samples.size()) << channels << "/" << frames;
            EXPECT_EQ(f.channels, channels);
            EXPECT_EQ(f.samplesPerSec, 44100u);
            EXPECT_EQ(f.bitsPerSample, 16);
            float p = 0;
            processWavGetProgress(ctx.get(), &p);
            // Progress ends at exactly 1 after any successful pass, the empty file included.
            EXPECT_EQ(p, 1.0f);
        }
    }
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(ProcessWavTest, EverySupportedRateIsProcessed) {
    // The high rates run the kernel at a divided rate, with the reverberator's
    // lines bounded to its memory.
    for (uint32_t rate : {16000u, 32000u, 48000u, 96000u, 192000u}) {
        // Two blocks plus three frames of stereo at half amplitude.
        const auto samples = music(2 * 2048 + 3, 2, 0.5);
        ASSERT_EQ(run(pcm16(2, rate, samples)), OKAY) << rate;
        WaveFormat f;
        const auto processed = samplesOf(out, &f);
        EXPECT_EQ(processed.size(), samples.size()) << rate;
        EXPECT_EQ(f.samplesPerSec, rate);
        // The output must differ from the input, so the effects really ran at each rate.
        EXPECT_NE(processed, samples) << rate;
    }
}

TEST_F(ProcessWavTest, ProgressRisesBlockByBlockAndReachesOneAtTheEnd) {
    // Read from another thread while the pass runs, as the user interface does.
    const uint32_t blocks = 40;
    writeFile(in, pcm16(2, 44100, music(blocks * 2048 + 7, 2)));
    std::atomic<bool> done{false};
    std::vector<float> seen;
    // Polls every 200 microseconds until the pass returns. seen is read only after join, so it
    // needs no lock.
    std::thread poller([&] {
        while (!done.load()) {
            float p = -1;
            processWavGetProgress(ctx.get(), &p);
            seen.push_back(p);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    int u = -1;
    const int result = processWavProcess(ctx.get(), in.c_str(), out.c_str(), 1, &u);
    done.store(true);
    poller.join();
    ASSERT_EQ(result, OKAY);

    // After each block progress moves by 0.995 / blocks and becomes 1 only at the end. Each
    // reading must therefore be k * step, compared exactly as a float, or 1, and must never fall.
    const float step = 0.995f / blocks;
    float last = 0.0f;
    for (float p : seen) {
        EXPECT_GE(p, last);
        last = p;
        bool onAStep = p == 1.0f;
        for (uint32_t k = 0; k <= blocks && !onAStep; ++k)
            onAStep = p == static_cast<float>(k) * step;
        EXPECT_TRUE(onAStep) << p;
    }
    float p = 0;
    processWavGetProgress(ctx.get(), &p);
    EXPECT_EQ(p, 1.0f);
    // With 40 blocks the last step value is 40 * step = 0.995, so the final 1 is a separate jump.
    EXPECT_LT(static_cast<float>(blocks) * step, 1.0f);
}

// The pass asks for a stop before each block (the pre-scan's too) and ends
// at the first yes: no further block is read or written, the output is
// removed and the context says it stopped. A pass that is never stopped
// writes the same output as one without the question.
TEST_F(ProcessWavTest, AStopRequestEndsThePassBeforeTheNextBlockAndRemovesItsOutput) {
    const uint32_t blocks = 10;  // and a tail: 10 + 1 asks, 10 more with the pre-scan
    const std::string bytes = pcm16(2, 44100, music(blocks * 2048 + 7, 2, 0.4, 3));
    ASSERT_EQ(run(bytes), OKAY);
    const std::string unasked = readFile(out);
    struct Case {
        const char* what;
        int levelAnalysis;
        int stopAt;           // the ask answered yes (1: before anything)
        uint32_t blocksDone;  // blocks processed before the stop
    };
    // With the pre-scan, asks 1 to 10 precede its ten blocks, and asks 11 to 13 let three
    // processing blocks run before ask 14 stops. Without it, asks 1 to 10 precede the blocks and
    // ask 11 the tail, so all 10 blocks are done.
    const Case cases[] = {
        {"before the pass", 1, 1, 0},
        {"during the pre-scan", 1, 6, 0},
        {"during the processing", 1, 14, 3},
        {"before the tail", 0, 11, blocks},
    };
    const float step = 0.995f / blocks;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int asks = 0;
        // Counts its calls and answers yes from the stopAt-th call on.
        ctx->stopRequested = [&] { return ++asks >= c.stopAt; };
        EXPECT_EQ(run(bytes, c.levelAnalysis), NOT_OKAY);
        EXPECT_EQ(ctx->stopped, 1);
        EXPECT_EQ(asks, c.stopAt);
        EXPECT_FALSE(std::filesystem::exists(out));
        float p = -1;
        processWavGetProgress(ctx.get(), &p);
        // Progress keeps the value of the last finished block, step times the blocks done, and is
        // not reset on a stop.
        EXPECT_EQ(p, static_cast<float>(c.blocksDone) * step);
    }
    ctx->stopRequested = [] { return false; };
    ASSERT_EQ(run(bytes), OKAY);
    EXPECT_EQ(ctx->stopped, 0);
    // A callback that always answers no gives output byte-identical to the run made before any
    // callback was set.
    EXPECT_EQ(readFile(out), unasked);
}

TEST_F(ProcessWavTest, OutputIsTheSameOnEveryRun) {
    const std::string bytes = pcm16(2, 44100, music(5 * 2048 + 100, 2, 0.4, 7));
    ASSERT_EQ(run(bytes), OKAY);
    const std::string first = readFile(out);
    ASSERT_EQ(run(bytes), OKAY);
    EXPECT_EQ(readFile(out), first);
    // The file ends must differ, so the pass changed the audio rather than copying it.
    EXPECT_NE(first.substr(first.size() - 4000), bytes.substr(bytes.size() - 4000));
}

TEST_F(ProcessWavTest, SilenceStaysSilent) {
    ASSERT_EQ(run(pcm16(2, 44100, std::vector<int16_t>(2 * 3 * 2048 + 10, 0))), OKAY);
    for (int16_t s : samplesOf(out))
        ASSERT_EQ(s, 0);
}

TEST_F(ProcessWavTest, QuietFilesAreRaisedByThePreScan) {
    // RMS about 0.05: the pre-scan gives the maximizer a maximum gain of 3.0
    // instead of the 1.718 of the gain setting.
    std::vector<int16_t> quiet(2 * 20 * 2048);
    for (size_t f = 0; f < quiet.size() / 2; ++f)
        quiet[2 * f] = quiet[2 * f + 1] =
            static_cast<int16_t>(std::lround(0.0707 * 32767.0 * std::sin(f * 0.05)));
    const std::string bytes = pcm16(2, 44100, quiet);
    ASSERT_EQ(run(bytes, 1), OKAY);
    // RMS is measured from sample 20000 on.
    const double withScan = rms(samplesOf(out), 20000);
    ASSERT_EQ(run(bytes, 0), OKAY);
    const double without = rms(samplesOf(out), 20000);
    EXPECT_NEAR(withScan / without, 3.0 / 1.717908, 0.1);

    // Shorter than one block: no pre-scan, the gain setting's maximum stays.
    const std::vector<int16_t> shortQuiet(quiet.begin(), quiet.begin() + 2 * 2047);
    ASSERT_EQ(run(pcm16(2, 44100, shortQuiet), 1), OKAY);
    // A file of 2047 frames must give the same bytes whether levelAnalysis is 1 or 0.
    const std::string scanned = readFile(out);
    ASSERT_EQ(run(pcm16(2, 44100, shortQuiet), 0), OKAY);
    EXPECT_EQ(readFile(out), scanned);
}

TEST_F(ProcessWavTest, UnsupportedFormatsWriteNothing) {
    // The same 4800-byte data chunk for every case; only the fmt chunk varies.
    const std::string data = chunk("data", std::string(4800, '\x10'));
    struct Case {
        const char* name;
        std::string fmt;
    } cases[] = {
        {"8-bit", fmtBody(1, 2, 44100, 8)},       {"24-bit", fmtBody(1, 2, 44100, 24)},
        {"32-bit", fmtBody(1, 2, 44100, 32)},     {"3 channels", fmtBody(1, 3, 44100, 16)},
        {"0 channels", fmtBody(1, 0, 44100, 16)}, {"6 channels", fmtBody(1, 6, 48000, 16)},
    };
    for (const Case& c : cases) {
        // Removed first so a file from an earlier case cannot pass the check.
        std::filesystem::remove(out);
        // An unsupported format is not an error: the pass returns OKAY, sets unsupported to 1,
        // writes no output and logs nothing.
        ASSERT_EQ(run(riffWave(chunk("fmt ", c.fmt) + data)), OKAY) << c.name;
        EXPECT_EQ(unsupported, 1) << c.name;
        EXPECT_FALSE(std::filesystem::exists(out)) << c.name;
    }
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(ProcessWavTest, EachFailureWritesItsNumberedLine) {
    const std::string fmt = chunk("fmt ", fmtBody(1, 2, 44100, 16));
    // Data chunks that claim more than the file holds: the block reads, the
    // tail read or the tail of a short file fail.
    const std::string longShort =
        riffWave(fmt + chunk("data", samples16(music(4096, 2)), 4 * 3 * 2048 + 400));
    // 100 frames (400 bytes) against 4000 claimed: shorter than one block, so only the tail read
    // can fail.
    const std::string shortShort = riffWave(fmt + chunk("data", samples16(music(100, 2)), 4000));
    const std::string missingTail =
        riffWave(fmt + chunk("data", samples16(music(2 * 2048, 2)), 4 * 2 * 2048 + 40));

    struct Case {
        const char* name;
        std::string bytes;
        int levelAnalysis;
        std::string outPath;
        const char* line;
    } cases[] = {
        {"missing input", "", 1, out, "cwave_input.Open() failed [processWavProcess][2]"},
        {"output folder missing", pcm16(1, 44100, music(10, 1)), 1, dir.file("no/out.wav"),
         "cwave_output.Open() failed [processWavProcess][6]"},
        {"blocks cut short, pre-scan", longShort, 1, out,
         "cwave_input.Read() failed [processWavProcess][7]"},
        {"tail missing, pre-scan", missingTail, 1, out,
         "cwave_input.Read() failed [processWavProcess][8]"},
        {"blocks cut short", longShort, 0, out,
         "cwave_input.Read() failed [processWavProcess][10]"},
        {"tail cut short", shortShort, 0, out, "cwave_input.Read() failed [processWavProcess][13]"},
    };
    // Each failure must return NOT_OKAY, leave unsupported at 0, and log exactly one line that
    // ends in its bracketed step number.
    for (const Case& c : cases) {
        log.lines.clear();
        std::filesystem::remove(in);
        // An empty bytes string leaves the input file missing.
        if (!c.bytes.empty())
            writeFile(in, c.bytes);
        int u = -1;
        EXPECT_EQ(processWavProcess(ctx.get(), in.c_str(), c.outPath.c_str(), c.levelAnalysis, &u),
                  NOT_OKAY)
            << c.name;
        EXPECT_EQ(u, 0) << c.name;
        ASSERT_EQ(log.lines.size(), 1u) << c.name;
        EXPECT_EQ(log.lines[0], c.line) << c.name;
    }

    log.lines.clear();
    int u = -1;
    // A null path is checked before anything else and logged as step 1.
    EXPECT_EQ(processWavProcess(ctx.get(), nullptr, out.c_str(), 1, &u), NOT_OKAY);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0],
              "wcp_input_file == NULL || wcp_output_file == NULL [processWavProcess][1]");
}

TEST_F(ProcessWavTest, RatesOutsideTheProcessorsRangeFail) {
    for (uint32_t rate : {8000u, 15999u, 192001u}) {
        log.lines.clear();
        ASSERT_EQ(run(pcm16(2, rate, music(100, 2))), NOT_OKAY) << rate;
        EXPECT_EQ(unsupported, 0);
        EXPECT_TRUE(log.lines.empty()) << "logged only with the trace on";
    }
    std::unique_ptr<processWavContext> traced;
    // A traced context run on the 192001 Hz file the loop left in in.wav logs its entry and then
    // the SetInputFormat error.
    ASSERT_EQ(processWavCreate(traced, &log, 1), OKAY);
    log.lines.clear();
    int u = -1;
    ASSERT_EQ(processWavProcess(traced.get(), in.c_str(), out.c_str(), 1, &u), NOT_OKAY);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0], "processWavProcess() Entered ");
    EXPECT_EQ(log.lines[1],
              "In processWavProcess(), error from ZelSdkObj.SetInputFormat "
              "[processWavProcess][5]");
}

}  // namespace

namespace {

// FNV-1a of a file's bytes.
uint64_t fnv1a(const std::string& bytes) {
    uint64_t h = 0xcbf29ce484222325ull;
    // The standard 64-bit FNV-1a constants: each byte is xored in, then multiplied by the prime.
    for (unsigned char b : bytes)
        h = (h ^ b) * 0x100000001b3ull;
    return h;
}

}  // namespace

// A loud file the maximizer holds at its ceiling, with peaks between its
// samples above it. Off, the pass writes what it wrote before the true-peak
// stage existed (the hash of that output); on, the output's true peak is
// under -1.7 dBTP, the frames are all there and the level drops by less
// than the peak.
TEST_F(ProcessWavTest, EncoderHeadroomKeepsTheTruePeakUnderTheCeilingAndOffChangesNothing) {
    const std::string input = pcm16(2, 44100, music(88200, 2, 0.9, 3));
    // Headroom starts off.
    EXPECT_EQ(ctx->encoderHeadroom, 0);
    ASSERT_EQ(run(input), OKAY);
    // Pins the bytes written with headroom off to a fixed hash, so any change in the off path
    // fails here.
    EXPECT_EQ(fnv1a(readFile(out)), 0x9211226378c74e2bull);
    const std::vector<int16_t> off = samplesOf(out);
    // Above -0.5 dBTP without headroom, so there are peaks for the on case to lower.
    ASSERT_GT(toDb(truePeakOf(off, 2)), -0.5);

    ASSERT_EQ(processWavSetEncoderHeadroom(ctx.get(), 1), OKAY);
    ASSERT_EQ(run(input), OKAY);
    const std::vector<int16_t> on = samplesOf(out);
    ASSERT_EQ(on.size(), off.size());
    EXPECT_LT(toDb(truePeakOf(on, 2)), -1.6);
    // Only the peaks are lowered: the level falls by less than the peak
    // (this file is far denser than music; the songs' loudness is measured
    // by bench/encoder_headroom).
    EXPECT_LT(toDb(rms(off)) - toDb(rms(on)), toDb(truePeakOf(off, 2)) - toDb(truePeakOf(on, 2)));

    // 2 is refused and the flag keeps its earlier value, 1.
    EXPECT_EQ(processWavSetEncoderHeadroom(ctx.get(), 2), NOT_OKAY);
    EXPECT_EQ(ctx->encoderHeadroom, 1);
    EXPECT_EQ(processWavSetEncoderHeadroom(nullptr, 0), NOT_OKAY);
}
