// The enhancement step of a song reads the encoder-headroom setting before
// each pass: on, the enhanced WAV's true peak is held under the limiter's
// ceiling; off, the WAV is the pass's output without it, byte for byte.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audio/process_wav.h"
#include "audio/true_peak_support.h"
#include "audio/wav_fixtures.h"
#include "engine/settings.h"
#include "engine/song_pipeline.h"
#include "engine/work_folder.h"
#include "engine/zelp_engine.h"
#include "platform/settings_paths.h"
#include "platform/status.h"
#include "support/settings_sandbox.h"

namespace fs = std::filesystem;

namespace {

class EnhanceSongTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(itunesZelpSettingsWriteValue(SETTINGS_KEY_TOP_FOLDER, "",
                                               (sandbox.root() / "share").string()),
                  OKAY);
        ASSERT_EQ(processWavCreate(enhancer, nullptr, 0), OKAY);
        engine.enhancer = enhancer.get();
        // Loud enough that the maximizer holds it at its ceiling, with peaks
        // between the samples above it.
        input = wavfix::pcm16(2, 44100, wavfix::music(3 * 44100, 2, 0.9));
    }
    void TearDown() override { itunesZelpWorkFolderClose(&engine); }

    // The song enhanced as a run enhances it, with the setting at `headroom`.
    std::string enhanced(int headroom) {
        EXPECT_EQ(itunesZelpSettingsSetEncoderHeadroom(&engine, headroom), OKAY);
        const std::string wav = (sandbox.root() / "song.wav").string();
        wavfix::writeFile(wav, input);
        EXPECT_EQ(itunesZelpProcess_EnhanceSong(&engine, wav), OKAY);
        return wavfix::readFile(wav);
    }

    // The true peak of a 16-bit stereo WAV's samples, in dBTP.
    static double truePeakDb(const std::string& wav) {
        const size_t data = wav.find("data");
        std::vector<int16_t> samples((wav.size() - data - 8) / 2);
        std::memcpy(samples.data(), wav.data() + data + 8, samples.size() * 2);
        return toDb(truePeakOf(samples, 2));
    }

    SettingsSandbox sandbox;
    ZelpEngine engine;
    std::unique_ptr<processWavContext> enhancer;
    std::string input;
};

TEST_F(EnhanceSongTest, TheEncoderHeadroomSettingReachesThePass) {
    // The pass as it is without the stage, run directly.
    std::unique_ptr<processWavContext> plain;
    ASSERT_EQ(processWavCreate(plain, nullptr, 0), OKAY);
    const std::string in = (sandbox.root() / "in.wav").string();
    const std::string out = (sandbox.root() / "out.wav").string();
    wavfix::writeFile(in, input);
    int unsupported = 0;
    ASSERT_EQ(processWavProcess(plain.get(), in.c_str(), out.c_str(), 1, &unsupported), OKAY);
    const std::string withoutStage = wavfix::readFile(out);
    ASSERT_GT(truePeakDb(withoutStage), -1.0);

    // On, then off, then on again: each pass follows the setting of its time.
    const std::string on = enhanced(1);
    EXPECT_EQ(on.size(), withoutStage.size());
    EXPECT_LT(truePeakDb(on), -1.6);
    EXPECT_EQ(enhanced(0), withoutStage);
    EXPECT_EQ(enhanced(1), on);
}

}  // namespace
