// The media host at the terminal, end to end through the izel binary: a song
// is imported, converted to AAC and MP3 by the host, and the files it makes
// take the enhancement signature.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/command_runner.h"

using testkit::CommandResult;
using testkit::runCommand;

namespace fs = std::filesystem;

namespace {

class LibraryCli : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) / ("izel_library_cli_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs izel with the host's folders inside the test's folder (`prefix`:
    // more of the command line before the binary).
    CommandResult izel(const std::string& args, const std::string& prefix = "") {
        const std::string env = "XDG_DATA_HOME='" + (dir_ / "data").string() +
                                "' XDG_CONFIG_HOME='" + (dir_ / "config").string() +
                                "' IZEL_SOUND=off ";
        return runCommand(env + prefix + " " + IZEL_BINARY + " " + args + " 2>&1");
    }

    std::string at(const char* name) { return (dir_ / name).string(); }
    fs::path dir_;
};

// The location at the end of the "created: " line.
std::string createdLocation(const std::string& output) {
    const size_t line = output.find("created: ");
    if (line == std::string::npos)
        return "";
    const size_t end = output.find('\n', line);
    const size_t tab = output.rfind('\t', end);
    return output.substr(tab + 1, end - tab - 1);
}

}  // namespace

TEST_F(LibraryCli, ConvertedSongsTakeTheSignature) {
    const std::string make =
        "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:duration=2 "
        "-ac 2 -metadata title=Probe '" +
        at("Probe.mp3") + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    ASSERT_EQ(izel("library init").status, 0);
    CommandResult r = izel("library import '" + at("Probe.mp3") + "'");
    ASSERT_EQ(r.status, 0) << r.output;
    r = izel("library list");
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string song = r.output.substr(0, r.output.find('\t'));  // its four ids

    for (const char* encoder : {"AAC Encoder", "MP3 Encoder"}) {
        SCOPED_TRACE(encoder);
        r = izel("library convert " + song + " --encoder '" + encoder + "'");
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string made = createdLocation(r.output);
        ASSERT_TRUE(fs::exists(made)) << r.output;
        const std::string signed_ = at("signed") + fs::path(made).extension().string();
        r = izel("tag insert '" + made + "' '" + signed_ + "'");
        ASSERT_EQ(r.status, 0) << r.output;
        r = izel("tag check '" + signed_ + "'");
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find("\tenhanced\t"), std::string::npos) << r.output;
    }
    r = izel("library convert Nobody --encoder 'WAV Encoder'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("no track named"), std::string::npos) << r.output;
}

// `izel library window` needs a display and an installed host, and says so.
TEST_F(LibraryCli, WindowNeedsADisplayAndAnInstalledHost) {
    CommandResult r =
        izel("library window", "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("no display"), std::string::npos) << r.output;

    r = izel("library window", "QT_QPA_PLATFORM=offscreen timeout 60");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("izel library init"), std::string::npos) << r.output;
}
