// The attempt journal written ahead of a conversion: the next start removes
// what an interrupted conversion made in the host's folder (files not in the
// listing, and their tracks) and what was about to be moved or added beside
// the song, and never a file or folder the user had.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/attempt_journal.h"
#include "engine/operations_store.h"
#include "engine_fixture.h"
#include "host/conversion.h"
#include "host/tracks.h"

namespace fs = std::filesystem;

namespace {

class AttemptJournalTest : public EngineHostTest {
  protected:
    void SetUp() override {
        EngineHostTest::SetUp();
        engine.traceOn = nullptr;
        ASSERT_EQ(itunesZelpOperationsOpen(&engine), OKAY);
    }
    void TearDown() override {
        EXPECT_EQ(itunesZelpOperationsClose(&engine), OKAY);
        HostTest::TearDown();
    }

    std::string conversionFolder(const std::string& artist, const std::string& album) {
        std::string folder;
        EXPECT_EQ(itunesSdkGetConversionFolder(context, artist, album, folder), OKAY);
        return folder;
    }
    // A file with its library track, as a conversion or an add leaves them.
    TrackIds fileWithTrack(const std::string& path) {
        writeSilentWav(path, 1);
        return addTrack(fs::path(path).stem().string(), path);
    }
    bool trackThere(const TrackIds& ids) {
        std::string path;
        int found = 0;
        EXPECT_EQ(itunesSdkGetFullpathFromIDs(context, ids, path, found), OKAY);
        return found != 0;
    }
};

// Killed while the host decoded into a folder that holds the user's own
// songs: the new WAV and its track go, the user's song and folder stay.
TEST_F(AttemptJournalTest, AnInterruptedConversionLosesItsOutputAndKeepsTheUsers) {
    const std::string folder = conversionFolder("Band", "Record");
    fs::create_directories(folder);
    const TrackIds mine = fileWithTrack(folder + "Mine.wav");
    AttemptJournal journal;
    journal.sourcePath = folder + "Mine.wav";
    itunesZelpJournalConversionAhead(&engine, journal, folder);
    EXPECT_TRUE(journal.createdFolders.empty());
    const TrackIds made = fileWithTrack(folder + "Mine 2.wav");

    ASSERT_EQ(itunesZelpJournalRecover(&engine), OKAY);
    EXPECT_FALSE(fs::exists(folder + "Mine 2.wav"));
    EXPECT_FALSE(trackThere(made));
    EXPECT_TRUE(fs::exists(folder + "Mine.wav"));
    EXPECT_TRUE(trackThere(mine));
    AttemptJournal none;
    EXPECT_EQ(itunesZelpJournalRead(&engine, none), NOT_OKAY);
}

// Killed while the host encoded into folders the attempt made, after the
// enhanced name was written down and the file moved and added there: the
// output, the moved file, their tracks, a details write's temporary file
// and the folders go; the media folder (the host's) stays.
TEST_F(AttemptJournalTest, WhatWasAboutToExistGoesWithTheFoldersTheAttemptMade) {
    const std::string folder = conversionFolder("", "");
    AttemptJournal journal;
    journal.sourcePath = at("Song.mp3");
    itunesZelpJournalConversionAhead(&engine, journal, folder);
    ASSERT_EQ(journal.createdFolders.size(), 2u);
    fs::create_directories(folder);
    const TrackIds output = fileWithTrack(folder + "Song.m4a");
    journal.movedPath = at("Song iZEL.m4a");
    itunesZelpJournalWrite(&engine, journal);
    const TrackIds added = fileWithTrack(journal.movedPath);
    std::ofstream(journal.movedPath + ".izel-4242-7.tmp") << "cut short";
    std::ofstream(journal.movedPath + ".izel-notes.tmp") << "not ours";

    ASSERT_EQ(itunesZelpJournalRecover(&engine), OKAY);
    for (const TrackIds& ids : {output, added})
        EXPECT_FALSE(trackThere(ids));
    for (const std::string& path :
         {folder + "Song.m4a", journal.movedPath, journal.movedPath + ".izel-4242-7.tmp", folder,
          fs::path(folder).parent_path().parent_path().string()})
        EXPECT_FALSE(fs::exists(path)) << path;
    EXPECT_TRUE(fs::exists(journal.movedPath + ".izel-notes.tmp"));
    EXPECT_TRUE(fs::is_directory(fs::path(folder).parent_path().parent_path().parent_path()));
}

// The attempt over: the folders it made go when empty, and stay when they
// hold a file (a disc's copy is kept beside its WAV).
TEST_F(AttemptJournalTest, TheEndOfAnAttemptRemovesOnlyItsEmptyFolders) {
    const std::string artistless = conversionFolder("", ""), band = conversionFolder("Band", "");
    AttemptJournal journal;
    itunesZelpJournalConversionAhead(&engine, journal, artistless);
    itunesZelpJournalConversionAhead(&engine, journal, band);
    fs::create_directories(artistless);
    fs::create_directories(band);
    writeSilentWav(band + "Kept iZEL.wav", 1);
    itunesZelpJournalClear(&engine);
    EXPECT_FALSE(fs::exists(artistless));
    EXPECT_TRUE(fs::exists(band + "Kept iZEL.wav"));
}

}  // namespace
