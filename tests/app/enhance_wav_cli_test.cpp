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

#include "cli_run.h"

namespace fs = std::filesystem;

namespace {

void put16(std::string& b, uint16_t v) {
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>(v >> 8);
}
void put32(std::string& b, uint32_t v) {
    put16(b, static_cast<uint16_t>(v & 0xFFFF));
    put16(b, static_cast<uint16_t>(v >> 16));
}

// A PCM WAV of `frames` frames of a 440 Hz tone.
void writeWav(const fs::path& path, int bits, int channels, int frames) {
    const int blockAlign = channels * bits / 8;
    std::string data;
    for (int i = 0; i < frames; ++i) {
        double s = 0.4 * std::sin(2 * M_PI * 440.0 * i / 44100.0);
        for (int c = 0; c < channels; ++c) {
            if (bits == 16) {
                put16(data, static_cast<uint16_t>(static_cast<int16_t>(s * 32767)));
            } else {
                data += static_cast<char>(static_cast<uint8_t>(128 + s * 127));
            }
        }
    }
    std::string b = "RIFF";
    put32(b, static_cast<uint32_t>(36 + data.size()));
    b += "WAVEfmt ";
    put32(b, 16);
    put16(b, 1);
    put16(b, static_cast<uint16_t>(channels));
    put32(b, 44100);
    put32(b, static_cast<uint32_t>(44100 * blockAlign));
    put16(b, static_cast<uint16_t>(blockAlign));
    put16(b, static_cast<uint16_t>(bits));
    b += "data";
    put32(b, static_cast<uint32_t>(data.size()));
    std::ofstream(path, std::ios::binary) << b << data;
}

CliResult enhance(const std::string& args) {
    return runCommand(std::string(IZEL_BINARY) + " enhance-wav " + args + " 2>&1");
}

class EnhanceWavCli : public ::testing::Test {
  protected:
    void SetUp() override {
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
    CliResult ok = enhance(at("in.wav") + " " + at("out.wav") + " --bass 0.8");
    EXPECT_EQ(ok.status, 0) << ok.output;
    EXPECT_EQ(fs::file_size(at("out.wav")), fs::file_size(at("in.wav")) + 12);  // + "fact"

    CliResult usage = enhance(at("in.wav") + " " + at("out2.wav") + " --gain 1.5");
    EXPECT_EQ(usage.status, 2);
    EXPECT_FALSE(usage.output.empty());
    EXPECT_FALSE(fs::exists(at("out2.wav")));

    writeWav(at("eight.wav"), 8, 2, 100);
    CliResult unsupported = enhance(at("eight.wav") + " " + at("out3.wav"));
    EXPECT_EQ(unsupported.status, 3);
    EXPECT_NE(unsupported.output.find("unsupported format: "), std::string::npos)
        << unsupported.output;
    EXPECT_FALSE(fs::exists(at("out3.wav")));

    CliResult missing = enhance(at("nothing.wav") + " " + at("out4.wav"));
    EXPECT_EQ(missing.status, 1);
    EXPECT_FALSE(fs::exists(at("out4.wav")));
    // Nothing but the inputs and the one output is left in the folder.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir_))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 3);
}
