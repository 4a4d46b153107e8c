// izel enhance-wav run as a user runs it: exit codes, messages and the output
// file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/command_runner.h"
#include "support/wav_writer.h"

using testkit::CommandResult;
using testkit::runCommand;

namespace fs = std::filesystem;

namespace {

// Writes the value little-endian, low byte first: 0x1234 appends 0x34 then 0x12, as WAV sample
// data expects.
void put16(std::string& b, uint16_t v) {
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>(v >> 8);
}

// A PCM WAV of `frames` frames of a 440 Hz tone.
void writeWav(const fs::path& path, int bits, int channels, int frames) {
    std::string data;
    for (int i = 0; i < frames; ++i) {
        // Sample i of a 440 Hz sine at 44100 Hz, the same rate the header declares, at 0.4 of full
        // scale so no sample clips.
        double s = 0.4 * std::sin(2 * M_PI * 440.0 * i / 44100.0);
        for (int c = 0; c < channels; ++c) {
            if (bits == 16) {
                // The signed sample is cast to unsigned only to split its two's-complement bits
                // into bytes; 0.4 gives 13106.
                put16(data, static_cast<uint16_t>(static_cast<int16_t>(s * 32767)));
            } else {
                // 8-bit PCM is unsigned and centred on 128, so a peak of 0.4 becomes 128 + 50.8,
                // stored as 178.
                data += static_cast<char>(static_cast<uint8_t>(128 + s * 127));
            }
        }
    }
    // The header's data size is the bytes written: 5000 stereo 16-bit frames make 20000 bytes.
    std::ofstream(path, std::ios::binary)
        << testkit::wavHeader(static_cast<uint32_t>(data.size()), 44100,
                              static_cast<uint16_t>(channels), static_cast<uint16_t>(bits))
        << data;
}

CommandResult enhance(const std::string& args) {
    return runCommand(std::string(IZEL_BINARY) + " enhance-wav " + args + " 2>&1");
}

class EnhanceWavCli : public ::testing::Test {
  protected:
    void SetUp() override {
        // The folder is named by process id so separate test processes do not share it, and it is
        // emptied first.
        dir_ = fs::path(::testing::TempDir()) / ("izel_enhance_cli_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string at(const char* name) { return (dir_ / name).string(); }
    fs::path dir_;
};

}  // namespace

TEST_F(EnhanceWavCli, EnhancesRefusesBadLevelsAndReportsUnsupportedInput) {
    writeWav(at("in.wav"), 16, 2, 5000);
    CommandResult ok = enhance(at("in.wav") + " " + at("out.wav") + " --bass 0.8");
    EXPECT_EQ(ok.status, 0) << ok.output;
    // The 12 bytes are an 8-byte chunk header plus a 4-byte frame count.
    EXPECT_EQ(fs::file_size(at("out.wav")), fs::file_size(at("in.wav")) + 12);  // + "fact"

    CommandResult usage = enhance(at("in.wav") + " " + at("out2.wav") + " --gain 1.5");
    EXPECT_EQ(usage.status, 2);
    EXPECT_FALSE(usage.output.empty());
    EXPECT_FALSE(fs::exists(at("out2.wav")));

    writeWav(at("eight.wav"), 8, 2, 100);
    CommandResult unsupported = enhance(at("eight.wav") + " " + at("out3.wav"));
    EXPECT_EQ(unsupported.status, 3);
    EXPECT_NE(unsupported.output.find("unsupported format: "), std::string::npos)
        << unsupported.output;
    EXPECT_FALSE(fs::exists(at("out3.wav")));

    CommandResult missing = enhance(at("nothing.wav") + " " + at("out4.wav"));
    EXPECT_EQ(missing.status, 1);
    EXPECT_FALSE(fs::exists(at("out4.wav")));
    // Nothing but the inputs and the one output is left in the folder.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir_))
        files += entry.is_regular_file();
    // in.wav, eight.wav and out.wav; any other file left by the failed runs raises the count.
    EXPECT_EQ(files, 3);
}
