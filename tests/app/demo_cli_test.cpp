// `izel demo DIR`: the demo home is made once, inside DIR only, with the
// songs, playlists, special cases and disc image it promises.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/command_runner.h"

using testkit::CommandResult;
using testkit::runCommand;

namespace fs = std::filesystem;

namespace {

class DemoCliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/izel-demo-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // izel with the demo home's environment, HOME pointing at a folder the
    // demo must not touch.
    CommandResult izel(const std::string& args) {
        const std::string env = fs::exists(dir_ / "demo" / "demo.env")
                                    ? ". '" + (dir_ / "demo" / "demo.env").string() + "' && "
                                    : "HOME='" + (dir_ / "home").string() + "' ";
        return runCommand(env + "'" IZEL_BINARY "' " + args + " 2>&1");
    }
    fs::path dir_;
};

}  // namespace

TEST_F(DemoCliTest, MakesTheHomeOnceWithEverythingItPromises) {
    fs::create_directory(dir_ / "home");
    CommandResult r = izel("demo '" + (dir_ / "demo").string() + "'");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(fs::is_empty(dir_ / "home"));  // the person's own home untouched

    r = izel("library list");
    ASSERT_EQ(r.status, 0) << r.output;
    for (const char* song : {"Morning Drive\tThe Paper Lanterns\tOpen Roads", "\t48000 Hz\t",
                             "\t22050 Hz\t", "Locked Groove.m4p"})
        EXPECT_NE(r.output.find(song), std::string::npos) << song << "\n" << r.output;
    r = izel("library playlists");
    for (const char* playlist : {"Road Trip", "Moods", "Quiet Evening", "All Electronic"})
        EXPECT_NE(r.output.find(playlist), std::string::npos) << playlist << "\n" << r.output;
    EXPECT_TRUE(fs::exists(dir_ / "demo" / "Music" / "Empty Song.mp3"));

    r = izel("library select 'Already Bright' 'Locked Groove' 'Old Radio' && '" IZEL_BINARY
             "' status");
    EXPECT_NE(r.output.find("skip: already enhanced"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("skip: protected"), std::string::npos) << r.output;
    // The FLAC song: a stream a decoder reads without a CRC error, its details
    // and picture in the file, and enhanced because the demo's settings say so.
    const fs::path flac = dir_ / "demo" / "data" / "iZEL Media Host" / "Media" /
                          "The Paper Lanterns" / "Open Roads" / "Afterglow.flac";
    r = runCommand("ffmpeg -v error -err_detect crccheck+explode -i '" + flac.string() +
                   "' -map 0:a -f null - 2>&1 && ffprobe -v error -show_entries "
                   "stream=codec_name:format_tags=title,track '" +
                   flac.string() + "'");
    ASSERT_EQ(r.status, 0) << r.output;
    for (const char* shown : {"codec_name=flac", "codec_name=png", "=Afterglow", "=5"})
        EXPECT_NE(r.output.find(shown), std::string::npos) << shown << "\n" << r.output;
    r = izel("config get enhanceOtherFormats");
    EXPECT_EQ(r.output, "1\n");
    r = izel("library select Afterglow && '" IZEL_BINARY "' enhance selected && '" IZEL_BINARY
             "' tag check \"$(find '" +
             flac.parent_path().string() + "' -name 'Afterglow iZEL.*')\"");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("\tenhanced\t"), std::string::npos) << r.output;
    r = izel("library cd insert '" + (dir_ / "demo" / "Disc" / "Demo Disc.cue").string() + "'");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Disc Closer"), std::string::npos) << r.output;

    // A second time the home is left as it is.
    r = izel("demo '" + (dir_ / "demo").string() + "'");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("already there"), std::string::npos) << r.output;
}
