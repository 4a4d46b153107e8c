// The host keeps a track's details in its file: a batch of changes is
// written once, when the track goes quiet or its file is asked for; a file
// that cannot be written keeps the library's change and the host's log says
// why; the library's size follows the file.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "mediahost/codec_tools.h"
#include "mediahost/host_fixture.h"
#include "mediahost/tag_reader.h"

using namespace mhtest;
using codectest::ffmpegMake;
using codectest::toneSource;

namespace {

ino_t inodeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

std::string fileTitle(const std::string& path) {
    TagDetails details;
    std::string why;
    return readTagDetails(path, details, why) ? details.name : "unreadable: " + why;
}

class HostDetailsTest : public HostTest {
  protected:
    std::shared_ptr<IITTrack> importSong(const std::string& name) {
        path_ = root_ + name;
        ffmpegMake(toneSource(0.4), "-c:a libmp3lame -b:a 128k -metadata title=Before", path_);
        std::shared_ptr<IITTrack> track;
        std::string reason;
        EXPECT_EQ(control()->ImportFile(path_, track, reason), S_OK) << reason;
        return track;
    }
    std::shared_ptr<IITFileOrCDTrack> fileTrack(const std::shared_ptr<IITTrack>& track) {
        std::shared_ptr<IITFileOrCDTrack> file;
        EXPECT_EQ(track->QueryInterface(file), S_OK);
        return file;
    }
    std::string hostLog() { return readText(options_.dataFolder + "host_log.txt"); }

    std::string path_;
};

TEST_F(HostDetailsTest, ABatchOfChangesIsWrittenOnceWhenTheFileIsAskedFor) {
    up();
    auto track = importSong("batch.mp3");
    auto file = fileTrack(track);
    const ino_t before = inodeOf(path_);
    ASSERT_EQ(track->put_Name("After"), S_OK);
    ASSERT_EQ(track->put_Artist("Artist"), S_OK);
    ASSERT_EQ(track->put_Album("Album"), S_OK);
    ASSERT_EQ(track->put_Year(2001), S_OK);
    ASSERT_EQ(file->put_Lyrics("Words"), S_OK);
    // Nothing written while the changes come in (the quiet time is far
    // longer than these calls).
    EXPECT_EQ(inodeOf(path_), before);
    std::string location;
    ASSERT_EQ(file->get_Location(location), S_OK);
    const ino_t after = inodeOf(path_);
    EXPECT_NE(after, before);
    EXPECT_EQ(fileTitle(path_), "After");
    TagDetails details;
    std::string why;
    ASSERT_TRUE(readTagDetails(path_, details, why));
    EXPECT_EQ(details.artist, "Artist");
    EXPECT_EQ(details.year, 2001);
    EXPECT_EQ(details.lyrics, "Words");
    int32_t size = 0;
    ASSERT_EQ(track->get_Size(size), S_OK);
    EXPECT_EQ(size, static_cast<int32_t>(std::filesystem::file_size(path_)));

    // Asking again, or setting what is already there, writes nothing.
    ASSERT_EQ(file->get_Location(location), S_OK);
    ASSERT_EQ(track->put_Name("After"), S_OK);
    ASSERT_EQ(file->get_Location(location), S_OK);
    EXPECT_EQ(inodeOf(path_), after);
}

TEST_F(HostDetailsTest, AQuietTrackIsWrittenWithoutBeingAskedForAndAtQuit) {
    up();
    auto track = importSong("quiet.mp3");
    ASSERT_EQ(track->put_Name("Quietly"), S_OK);
    for (int i = 0; i < 100 && fileTitle(path_) != "Quietly"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(fileTitle(path_), "Quietly");

    ASSERT_EQ(track->put_Name("At Quit"), S_OK);
    quit();
    EXPECT_EQ(fileTitle(path_), "At Quit");
}

// A protected song's file is never rewritten: its name changes in the
// library only, and the host's log says why.
TEST_F(HostDetailsTest, AProtectedSongKeepsItsFileAndTheLibraryItsChange) {
    up();
    const std::string made = root_ + "made.m4a";
    ffmpegMake(toneSource(0.4), "-c:a aac -b:a 128k -metadata title=Before", made);
    path_ = root_ + "locked.m4p";
    std::filesystem::rename(made, path_);
    const std::string before = readText(path_);
    std::shared_ptr<IITTrack> track;
    std::string reason;
    ASSERT_EQ(control()->ImportFile(path_, track, reason), S_OK) << reason;
    ASSERT_EQ(track->put_Name("Renamed"), S_OK);
    std::string location;
    ASSERT_EQ(fileTrack(track)->get_Location(location), S_OK);
    EXPECT_EQ(nameOf(track), "Renamed");
    EXPECT_EQ(readText(path_), before);
    EXPECT_NE(hostLog().find("\"Renamed\" not written into its file: a protected file"),
              std::string::npos)
        << hostLog();
}

TEST_F(HostDetailsTest, AFileThatCannotBeWrittenKeepsTheLibrarysChange) {
    up();
    auto track = importSong("locked.mp3");
    ::chmod(path_.c_str(), 0444);
    if (::access(path_.c_str(), W_OK) == 0)
        GTEST_SKIP() << "running as a user who may write read-only files";
    ASSERT_EQ(track->put_Name("Kept In The Library"), S_OK);
    std::string location;
    ASSERT_EQ(fileTrack(track)->get_Location(location), S_OK);
    EXPECT_EQ(nameOf(track), "Kept In The Library");
    EXPECT_EQ(fileTitle(path_), "Before");
    EXPECT_NE(hostLog().find("not written into its file"), std::string::npos) << hostLog();
    EXPECT_NE(hostLog().find("cannot be written"), std::string::npos) << hostLog();
    ::chmod(path_.c_str(), 0644);
}

}  // namespace
