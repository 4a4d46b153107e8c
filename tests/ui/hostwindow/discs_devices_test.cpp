// Audio CDs from disc images and iPods from folders, through the File menu;
// bad ones are refused with the reason, and the library is left as it was.

#include <filesystem>

#include "host_window_fixture.h"
#include "ui/hostwindow/source_list_model.h"

namespace fs = std::filesystem;
using hostwindow::PlaylistRole;

class HostWindowDiscTest : public HostWindowTest {
  protected:
    bool hasSource(PlaylistRole role) {
        return hostWindow->sourceModel()->indexOfRole(role).isValid();
    }
    // A CUE sheet of two audio tracks and, unless `withBin` is false, its BIN.
    std::string writeImage(bool withBin) {
        const fs::path cue = sandbox.root() / "disc.cue";
        if (withBin)
            sandbox.writeFile(sandbox.root() / "disc.bin", std::string(150 * 2352, '\x11'));
        sandbox.writeFile(cue,
                          "TITLE \"Test Disc\"\nFILE \"disc.bin\" BINARY\n"
                          "  TRACK 01 AUDIO\n    TITLE \"First Light\"\n    INDEX 01 00:00:00\n"
                          "  TRACK 02 AUDIO\n    INDEX 01 00:01:00\n");
        return cue.string();
    }
};

TEST_F(HostWindowDiscTest, InsertShowsTheDiscAndEjectTakesItAway) {
    prompts.files = {QString::fromStdString(writeImage(true))};
    hostWindow->insertDiscImage();
    ASSERT_EQ(prompts.warnings, 0) << prompts.details.value(0).toStdString();
    ASSERT_TRUE(hasSource(PlaylistRole::Disc));
    EXPECT_EQ(hostWindow->currentPlaylist().role, PlaylistRole::Disc);
    EXPECT_EQ(names(), (QStringList{"First Light", "Track 02"}));
    EXPECT_EQ(cell(0, hostwindow::ColumnKind), "Audio CD track");

    hostWindow->ejectDisc();
    EXPECT_FALSE(hasSource(PlaylistRole::Disc));
    EXPECT_EQ(hostWindow->currentPlaylist().role, PlaylistRole::Library);
}

TEST_F(HostWindowDiscTest, ImageWithoutItsBinIsRefusedWithTheReason) {
    add({.name = "Safe", .file = "safe.mp3"});
    prompts.files = {QString::fromStdString(writeImage(false))};
    hostWindow->insertDiscImage();
    ASSERT_EQ(prompts.warnings, 1);
    EXPECT_TRUE(prompts.messages.last().contains("could not be read"));
    EXPECT_FALSE(prompts.details.last().isEmpty()) << "the host's reason is shown";
    EXPECT_FALSE(hasSource(PlaylistRole::Disc));
    EXPECT_EQ(libraryCount(), 1);
}

// An iPod folder: attached, its songs shown; when the folder disappears a
// song cannot be played and the person is told; detaching leaves the library
// as it was.
TEST_F(HostWindowDiscTest, DeviceFolderAttachPlayAfterItVanishedDetach) {
    add({.name = "Safe", .file = "safe.mp3"});
    const fs::path ipod = sandbox.root() / "ipod";
    fs::create_directories(ipod / "Music");
    writeSilentWav((ipod / "Music" / "Pocket.wav").string(), 1);
    prompts.folder = QString::fromStdString(ipod.string());
    hostWindow->attachDeviceFolder();
    ASSERT_EQ(prompts.warnings, 0) << prompts.details.value(0).toStdString();
    ASSERT_TRUE(hasSource(PlaylistRole::Device));
    EXPECT_EQ(names(), QStringList{"Pocket"});

    fs::remove_all(ipod);
    selectRows({0});
    hostWindow->playSelection();
    EXPECT_EQ(prompts.warnings, 1);

    hostWindow->detachDevice();
    EXPECT_FALSE(hasSource(PlaylistRole::Device));
    EXPECT_EQ(libraryCount(), 1);

    prompts.folder = QString::fromStdString((sandbox.root() / "no such folder").string());
    hostWindow->attachDeviceFolder();
    EXPECT_EQ(prompts.warnings, 2);
    EXPECT_FALSE(hasSource(PlaylistRole::Device));
}
