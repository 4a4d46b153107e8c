/*
 * Tests the enhance-wav command's two entry points. enhanceWavParse turns an argument list into
 * EnhanceWavOptions, or returns a usage status with a message. enhanceWavRun reads the input WAV
 * and writes the output. The run tests share a temporary folder through EnhanceWavRunTest:
 * options() writes the input bytes as in.wav and points the output at out.wav beside it, and
 * others() lists every other file there, so each test can check that a run leaves exactly the
 * expected files.
 */
#include "app/enhance_wav_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "audio/wav_fixtures.h"

using namespace wavfix;

namespace {

// The first call gives the defaults. The second mixes flags before, between and after the paths,
// in both the "--flag value" and "--flag=value" spellings, and shows that the two non-flag
// arguments become input and output in order wherever they fall.
TEST(EnhanceWavParse, DefaultsOptionsAndRefusals) {
    EnhanceWavOptions o;
    std::string msg;
    ASSERT_EQ(enhanceWavParse({"in.wav", "out.wav"}, o, msg), kEnhanceWavOk);
    EXPECT_EQ(o.input, "in.wav");
    EXPECT_EQ(o.output, "out.wav");
    EXPECT_EQ(o.gain, 0.3f);
    EXPECT_EQ(o.ambience, 0.4f);
    EXPECT_EQ(o.exciter, 0.4f);
    EXPECT_EQ(o.bass, 0.53f);
    EXPECT_EQ(o.width, 0.0f);
    EXPECT_TRUE(o.levelAnalysis);
    EXPECT_FALSE(o.encoderHeadroom);

    EnhanceWavOptions s;
    ASSERT_EQ(
        enhanceWavParse({"--gain", "1", "a.wav", "--ambience=0", "--exciter", "0.25", "--bass", "0",
                         "--width", "1", "b.wav", "--no-level-analysis", "--encoder-headroom"},
                        s, msg),
        kEnhanceWavOk)
        << msg;
    EXPECT_EQ(s.gain, 1.0f);
    EXPECT_EQ(s.ambience, 0.0f);
    EXPECT_EQ(s.exciter, 0.25f);
    EXPECT_EQ(s.bass, 0.0f);
    EXPECT_EQ(s.width, 1.0f);
    EXPECT_FALSE(s.levelAnalysis);
    EXPECT_TRUE(s.encoderHeadroom);
    EXPECT_EQ(s.input, "a.wav");
    EXPECT_EQ(s.output, "b.wav");

    // Each list must give kEnhanceWavUsage with a non-empty message. The cases are a value above
    // 1, a value below 0, nan, a trailing junk character, an empty value, a flag with no value, an
    // unknown flag, one path, three paths and no arguments at all.
    const std::vector<std::vector<std::string>> refused = {
        {"a.wav", "b.wav", "--gain", "1.01"}, {"a.wav", "b.wav", "--bass", "-0.1"},
        {"a.wav", "b.wav", "--width", "nan"}, {"a.wav", "b.wav", "--exciter", "0.5x"},
        {"a.wav", "b.wav", "--ambience", ""}, {"a.wav", "b.wav", "--gain"},
        {"a.wav", "b.wav", "--loud", "1"},    {"a.wav"},
        {"a.wav", "b.wav", "c.wav"},          {},
    };
    for (const auto& args : refused) {
        EnhanceWavOptions r;
        std::string m;
        // The argument count is printed only to tell the cases apart in a failure report.
        EXPECT_EQ(enhanceWavParse(args, r, m), kEnhanceWavUsage) << args.size();
        EXPECT_FALSE(m.empty());
    }
}

class EnhanceWavRunTest : public ::testing::Test {
  protected:
    // Each call overwrites in.wav and returns options with every other field at its default, so
    // one test can run several inputs in turn.
    EnhanceWavOptions options(const std::string& bytes) {
        writeFile(dir.file("in.wav"), bytes);
        EnhanceWavOptions o;
        o.input = dir.file("in.wav");
        o.output = dir.file("out.wav");
        return o;
    }
    // Files in the folder other than the input.
    std::vector<std::string> others() {
        std::vector<std::string> names;
        // Only file names are compared, in iterator order, which is unspecified; the tests expect
        // at most one name, so the order never matters.
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
            if (e.path().filename() != "in.wav")
                names.push_back(e.path().filename().string());
        }
        return names;
    }
    TempDir dir;
};

TEST_F(EnhanceWavRunTest, SuccessLeavesOnlyTheOutput) {
    const auto samples = music(3000, 2);
    std::string msg;
    ASSERT_EQ(enhanceWavRun(options(pcm16(2, 44100, samples)), msg), kEnhanceWavOk) << msg;
    EXPECT_EQ(others(), std::vector<std::string>{"out.wav"});
    const std::string out = readFile(dir.file("out.wav"));
    // For the run over itself, music(100, 1) gives 200 bytes of 16-bit samples, so the file must
    // be 44 + 12 + 200 = 256 bytes.
    EXPECT_EQ(out.size(), 44 + 12 + samples.size() * 2);  // header with "fact"

    // Over itself: the input is read whole before it is replaced.
    EnhanceWavOptions same = options(pcm16(1, 44100, music(100, 1)));
    same.output = same.input;
    ASSERT_EQ(enhanceWavRun(same, msg), kEnhanceWavOk) << msg;
    EXPECT_EQ(readFile(same.input).size(), 44 + 12 + 200u);
}

// Each case runs twice. The first run goes over an out.wav holding "old", which must keep its
// contents and stay the only other file. The second runs with out.wav removed and must leave no
// file beside the input. The truncated case declares more data than it holds, so the read stage
// fails.
TEST_F(EnhanceWavRunTest, UnsupportedOrFailedRunsLeaveNothingAndKeepAnOldOutput) {
    const std::string fmt = chunk("fmt ", fmtBody(1, 2, 44100, 16));
    struct Case {
        const char* name;
        std::string bytes;
        int status;
        const char* messageStart;
    } cases[] = {
        {"24-bit", riffWave(chunk("fmt ", fmtBody(1, 2, 44100, 24)) + chunk("data", "abcdef")),
         kEnhanceWavUnsupported, "unsupported format: 24-bit, 2 channels, 44100 Hz"},
        {"5 channels", riffWave(chunk("fmt ", fmtBody(1, 5, 48000, 16)) + chunk("data", "ab")),
         kEnhanceWavUnsupported, "unsupported format: 16-bit, 5 channels, 48000 Hz"},
        {"truncated", riffWave(fmt + chunk("data", std::string(9000, '\1'), 90000)),
         kEnhanceWavFailed, "cwave_input.Read() failed [processWavProcess][7]"},
        {"not a WAV", "hello", kEnhanceWavFailed,
         "cwave_input.Open() failed [processWavProcess][2]"},
        {"8000 Hz", pcm16(1, 8000, music(10, 1)), kEnhanceWavFailed,
         "In processWavProcess(), error from ZelSdkObj.SetInputFormat [processWavProcess][5]"},
    };
    for (const Case& c : cases) {
        writeFile(dir.file("out.wav"), "old");
        std::string msg;
        EXPECT_EQ(enhanceWavRun(options(c.bytes), msg), c.status) << c.name;
        // rfind from position 0 can only match at the start, so it returns 0 exactly when msg
        // begins with messageStart.
        EXPECT_EQ(msg.rfind(c.messageStart, 0), 0u) << c.name << ": " << msg;
        EXPECT_EQ(others(), std::vector<std::string>{"out.wav"}) << c.name;
        EXPECT_EQ(readFile(dir.file("out.wav")), "old") << c.name;

        std::filesystem::remove(dir.file("out.wav"));
        EXPECT_EQ(enhanceWavRun(options(c.bytes), msg), c.status) << c.name;
        EXPECT_TRUE(others().empty()) << c.name;
    }
}

TEST_F(EnhanceWavRunTest, FailureMessagesSayWhatWentWrong) {
    // Four bytes of "RIFF" cannot open as a WAV, and the full message adds a parenthesised reason
    // after the stage tag.
    EnhanceWavOptions o = options("RIFF");
    std::string msg;
    ASSERT_EQ(enhanceWavRun(o, msg), kEnhanceWavFailed);
    EXPECT_EQ(msg,
              "cwave_input.Open() failed [processWavProcess][2] (the input cannot be opened as a "
              "WAV file)");
}

TEST_F(EnhanceWavRunTest, AnInputThatIsNotARegularFileIsRefusedAtOnce) {
    // A FIFO without a writer would block the read for ever; a folder and a
    // missing file fail with the reason too. Nothing is left behind.
    ASSERT_EQ(::mkfifo(dir.file("fifo.mp3").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.file("folder.wav"));
    const struct {
        std::string input;
        const char* reason;
    } cases[] = {{dir.file("fifo.mp3"), "not a regular file"},
                 {dir.file("folder.wav"), "not a regular file"},
                 {dir.file("absent.wav"), "No such file or directory"}};
    for (const auto& c : cases) {
        EnhanceWavOptions o;
        o.input = c.input;
        o.output = dir.file("out.wav");
        std::string msg;
        // The whole message equals the bare reason, with none of the stage tags that the WAV
        // reader's messages carry.
        EXPECT_EQ(enhanceWavRun(o, msg), kEnhanceWavFailed) << c.input;
        EXPECT_EQ(msg, c.reason);
        EXPECT_FALSE(std::filesystem::exists(o.output)) << c.input;
    }
}

TEST_F(EnhanceWavRunTest, AnOutputFolderThatDoesNotExistFails) {
    // The input is valid; only the output's parent folder is missing, and the test asks just for
    // some message.
    EnhanceWavOptions o = options(pcm16(1, 44100, music(10, 1)));
    o.output = dir.file("missing/out.wav");
    std::string msg;
    EXPECT_EQ(enhanceWavRun(o, msg), kEnhanceWavFailed);
    EXPECT_FALSE(msg.empty());
}

}  // namespace
