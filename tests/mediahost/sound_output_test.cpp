// Playback's sound: the pipeline pulled by hand as the device's callback
// pulls it, from tones ffmpeg makes; and the PortAudio output's answers on a
// machine without a sound device.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

#include "mediahost/codec_tools.h"
#include "mediahost/sound_decoder.h"
#include "mediahost/sound_output.h"

namespace mediahost {
namespace {

using namespace codectest;

constexpr int kRate = 44100;

class SoundPlayback : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder_ = std::filesystem::path(::testing::TempDir()) /
                  ("izel_sound_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        ffmpegMake(toneSource(2.0), "-c:a pcm_s16le", file("tone.wav"));
        ffmpegMake(toneSource(2.0), "-c:a libmp3lame -b:a 192k", file("tone.mp3"));
        ffmpegMake(toneSource(1.0, 22050, 1), "-c:a pcm_s16le", file("mono.wav"));
        ffmpegMake(toneSource(1.0, 48000, 6), "-c:a pcm_s16le", file("six.wav"));
        writeBytes(file("words.txt"), "these are words, not sound\n");
        writeBytes(file("empty.mp3"), "");
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(folder_); }
    static std::string file(const std::string& name) { return (folder_ / name).string(); }

    // Opens a file of the suite, stereo, at `rate` (0: the file's own).
    static std::unique_ptr<SoundPipeline> open(const std::string& name, int64_t positionMs = 0,
                                               int rate = 0, int volume = 100) {
        std::string why;
        auto p = SoundPipeline::open(
            file(name), positionMs, [rate](int own) { return rate > 0 ? rate : own; }, 2, volume,
            why);
        EXPECT_TRUE(p) << why;
        return p;
    }

    // Pulls as the device would, in buffers of `frames`, until the end;
    // `paced`: a pause after every buffer, so that the feeder refills the ring
    // while it is partly read.
    static std::vector<int16_t> drain(SoundPipeline& p, size_t frames = 512, bool paced = false) {
        std::vector<int16_t> all;
        std::vector<int16_t> buffer(frames * 2);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!p.finished() && std::chrono::steady_clock::now() < deadline) {
            const size_t got = p.pull(buffer.data(), frames);
            all.insert(all.end(), buffer.begin(), buffer.begin() + static_cast<long>(got * 2));
            if (got == 0 || paced)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(p.finished());
        return all;
    }

    // What ffmpeg itself decodes from a file of the suite, as 16-bit stereo.
    static std::vector<int16_t> reference(const std::string& name) {
        const ToolRun r = run("ffmpeg -nostdin -v error -i " + quote(file(name)) +
                              " -ac 2 -f s16le - 2>/dev/null");
        EXPECT_EQ(r.code, 0);
        std::vector<int16_t> samples(r.out.size() / 2);
        std::memcpy(samples.data(), r.out.data(), samples.size() * 2);
        return samples;
    }

    static std::filesystem::path folder_;
};
std::filesystem::path SoundPlayback::folder_;

TEST_F(SoundPlayback, PlaysTheWholeFileAtTheOutputRate) {
    struct Case {
        const char* name;
        int rate;          // asked for; 0: the file's own
        int outRate;       // played at
        int64_t frames;    // expected at the output rate
        int64_t slack;     // decoder padding and resampler edges
        int64_t lengthMs;  // the position at the end
    };
    const Case cases[] = {
        {"tone.wav", 0, kRate, 2 * kRate, 0, 2000},
        {"tone.mp3", 0, kRate, 2 * kRate, 0, 2000},
        {"mono.wav", 48000, 48000, 48000, 32, 1000},  // resampled and doubled to stereo
        {"six.wav", 0, 48000, 48000, 0, 1000},        // mixed down to stereo
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = open(c.name, 0, c.rate);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->rate(), c.rate > 0                         ? c.rate
                             : c.name == std::string("six.wav") ? 48000
                                                                : kRate);
        EXPECT_EQ(p->channels(), 2);
        EXPECT_EQ(p->positionMs(), 0);
        const std::vector<int16_t> out = drain(*p);
        EXPECT_NEAR(static_cast<double>(out.size() / 2), static_cast<double>(c.frames),
                    static_cast<double>(c.slack));
        EXPECT_NEAR(static_cast<double>(p->positionMs()), static_cast<double>(c.lengthMs), 1.0);
        int peak = 0;
        for (size_t i = 0; i + 1 < out.size(); i += 2) {
            peak = std::max(peak, std::abs(static_cast<int>(out[i])));
            if (c.name == std::string("mono.wav")) {
                ASSERT_EQ(out[i], out[i + 1]) << "frame " << i / 2;
            }
        }
        EXPECT_GT(peak, 3000);  // sound, not silence
    }
}

TEST_F(SoundPlayback, SamplesAreWhatTheFileHolds) {
    for (size_t ring : {SoundPipeline::kRingFrames, size_t{4000}}) {
        for (const char* name : {"tone.wav", "tone.mp3"}) {
            SCOPED_TRACE(std::string(name) + " through a ring of " + std::to_string(ring));
            std::string why;
            auto p = SoundPipeline::open(file(name), 0, nullptr, 2, 100, why, ring);
            ASSERT_TRUE(p) << why;
            // Read in odd buffers while the feeder writes: through the small
            // ring, both go round many times and cross its end mid-buffer.
            EXPECT_EQ(drain(*p, 333, ring < SoundPipeline::kRingFrames), reference(name));
        }
    }
}

TEST_F(SoundPlayback, StartPositionSkipsThatMuchOfTheFile) {
    struct Case {
        const char* name;
        int64_t startMs;
        int rate;        // 0: the file's own
        int64_t frames;  // expected at the output rate
        int64_t slack;
        bool sameSamples;  // the samples are the full decode's from that point
    };
    const Case cases[] = {
        {"tone.wav", 1000, 0, kRate, 0, true},
        {"tone.wav", 1234, 0, 2 * kRate - 1234 * kRate / 1000, 0, true},
        {"tone.mp3", 500, 0, 2 * kRate - kRate / 2, 0, false},
        {"tone.wav", 500, 48000, 72000, 32, false},  // counted at the output rate
        {"tone.wav", 5000, 0, 0, 0, false},          // past the end: over at once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " from " + std::to_string(c.startMs));
        auto p = open(c.name, c.startMs, c.rate);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->positionMs(), c.startMs);
        const std::vector<int16_t> out = drain(*p);
        const int64_t frames = static_cast<int64_t>(out.size() / 2);
        EXPECT_NEAR(static_cast<double>(frames), static_cast<double>(c.frames),
                    static_cast<double>(c.slack));
        EXPECT_EQ(p->positionMs(), c.startMs + frames * 1000 / p->rate());
        if (c.sameSamples) {
            const std::vector<int16_t> full = reference(c.name);
            ASSERT_EQ(full.size(), out.size() + static_cast<size_t>(c.startMs * kRate / 1000) * 2);
            EXPECT_TRUE(std::equal(out.begin(), out.end(), full.end() - out.size()));
        }
    }
}

TEST_F(SoundPlayback, VolumeScalesTheSamplesGoingOut) {
    const std::vector<int16_t> full = reference("tone.wav");
    for (int volume : {0, 50, 100}) {
        SCOPED_TRACE(volume);
        auto p = open("tone.wav", 0, 0, volume);
        ASSERT_TRUE(p);
        const std::vector<int16_t> out = drain(*p);
        ASSERT_EQ(out.size(), full.size());
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR(out[i], full[i] * volume / 100, 1) << "sample " << i;
    }
}

TEST_F(SoundPlayback, VolumeChangeTakesEffectWithinOneBuffer) {
    auto p = open("tone.wav");
    ASSERT_TRUE(p);
    std::vector<int16_t> buffer(1024 * 2);
    ASSERT_EQ(p->pull(buffer.data(), 1024), 1024u);
    p->setVolume(0);
    ASSERT_EQ(p->pull(buffer.data(), 1024), 1024u);  // ramps down over this one
    EXPECT_NE(buffer[0], 0);
    EXPECT_EQ(buffer[2046], 0);
    EXPECT_EQ(buffer[2047], 0);
    ASSERT_EQ(p->pull(buffer.data(), 1024), 1024u);
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0), 2048);
}

TEST_F(SoundPlayback, PositionAndEndWaitForWhatTheDeviceHolds) {
    auto p = open("tone.wav", 1000);
    ASSERT_TRUE(p);
    constexpr int64_t kHeld = kRate / 10;  // 100 ms in the device
    p->setLatencyFrames(kHeld);
    // Pulls `frames` frames of the file, waiting for the feeder when it lags.
    std::vector<int16_t> buffer(512 * 2);
    auto take = [&](int64_t frames) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (frames > 0 && std::chrono::steady_clock::now() < deadline) {
            const size_t got = p->pull(buffer.data(), std::min<size_t>(512, frames));
            frames -= static_cast<int64_t>(got);
            if (got == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(frames, 0);
    };
    take(kHeld);
    EXPECT_EQ(p->positionMs(), 1000);  // handed over, not heard yet
    take(kHeld);
    EXPECT_EQ(p->positionMs(), 1100);
    take(kRate - 2 * kHeld);
    // All of it handed over; the last 100 ms are still in the device.
    EXPECT_FALSE(p->finished());
    EXPECT_EQ(p->positionMs(), 1900);
    for (int64_t silence = 0; silence < kHeld; silence += 512) {
        EXPECT_FALSE(p->finished());
        EXPECT_EQ(p->pull(buffer.data(), 512), 0u);
    }
    EXPECT_TRUE(p->finished());
    EXPECT_EQ(p->positionMs(), 2000);
}

TEST_F(SoundPlayback, StopEndsTheFeederWhileItWaitsForRoom) {
    auto p = open("tone.wav");  // longer than the ring: the feeder waits for room
    ASSERT_TRUE(p);
    std::vector<int16_t> buffer(4410 * 2);
    p->pull(buffer.data(), 4410);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto before = std::chrono::steady_clock::now();
    p->stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500));
    EXPECT_EQ(p->positionMs(), 100);
    EXPECT_FALSE(p->finished());
}

TEST_F(SoundPlayback, FilesThatCannotPlayFailWithAReason) {
    for (const char* name : {"missing.wav", "words.txt", "empty.mp3"}) {
        SCOPED_TRACE(name);
        std::string why;
        auto p = SoundPipeline::open(file(name), 0, nullptr, 2, 100, why);
        EXPECT_FALSE(p);
        EXPECT_NE(why.find(name), std::string::npos) << why;
    }
}

// Sets an environment variable for one scope.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_.has_value())
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(SoundOutput, OffInTheEnvironmentGivesNoOutput) {
    ScopedEnv off("IZEL_SOUND", "off");
    EXPECT_FALSE(openSoundOutput());
}

TEST(SoundOutput, WithoutADeviceGivesNoOutputAndPrintsNothing) {
    ScopedEnv on("IZEL_SOUND", nullptr);
    ScratchDir dir;
    const std::string captured = dir.file("stderr.txt");
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int into = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(into, 0);
    ::dup2(into, 2);
    ::close(into);
    std::unique_ptr<SoundOutput> output = openSoundOutput();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    const std::vector<uint8_t> printed = readBytes(captured);
    EXPECT_EQ(std::string(printed.begin(), printed.end()), "");
    if (output)
        GTEST_SKIP() << "this machine has a sound output device";
}

}  // namespace
}  // namespace mediahost
