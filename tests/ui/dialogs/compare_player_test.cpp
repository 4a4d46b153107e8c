// The compare player against a real run: the engine enhances a song, the
// player plays its two versions through the host's player.
#include "ui/dialogs/compare_player.h"

#include <gtest/gtest.h>

#include "engine/process_results.h"
#include "engine/process_run.h"
#include "engine/process_worker.h"
#include "engine/settings.h"
#include "engine/worker_fixture.h"
#include "host/tracks.h"
#include "platform/status.h"

namespace {

// Comparing the two versions of a song of the last run through the host's
// player: switching versions keeps the file playing, stop forgets it, and
// the periodic check stops it one second before its end.
TEST_F(ProcessWorkerTest, ComparePlaybackSwitchesVersionsAndStopsBeforeTheEnd) {
    ASSERT_EQ(itunesZelpSettingsSetConversionFormat(&engine, CONVERSION_FORMAT_AAC), OKAY);
    selectedMp3("Duet");
    engine.runKind.store(RUN_SELECTED_SONGS);
    ASSERT_EQ(itunesZelp_ProcessTasks(&engine), OKAY);
    ASSERT_EQ(count(itunesZelp_LastProcessedGetCount), 1);

    ComparePlayer player(&engine);
    int32_t version = -1, index = -1;
    ASSERT_EQ(player.isPlaying(version, index), OKAY);
    EXPECT_EQ(version, 0);
    ASSERT_EQ(player.play(0, COMPARE_ENHANCED), OKAY);
    ASSERT_EQ(player.isPlaying(version, index), OKAY);
    EXPECT_EQ(version, COMPARE_ENHANCED);
    EXPECT_EQ(player.record().path, at("Duet iZEL.m4a"));
    EXPECT_GT(player.record().durationMs, 2000);

    ASSERT_EQ(player.play(0, COMPARE_ORIGINAL), OKAY);
    ASSERT_EQ(player.isPlaying(version, index), OKAY);
    EXPECT_EQ(version, COMPARE_ORIGINAL);
    EXPECT_EQ(player.record().path, at("Duet.mp3"));

    // Near the end the check stops it and rewinds.
    ASSERT_EQ(itunesSdkPlayerSetPosition(context, player.record().durationMs - 500), OKAY);
    ASSERT_EQ(player.check(), OKAY);
    ASSERT_EQ(player.isPlaying(version, index), OKAY);
    EXPECT_EQ(version, 0);
    int position = -1;
    ASSERT_EQ(itunesSdkPlayerGetPosition(context, position), OKAY);
    EXPECT_EQ(position, 0);

    ASSERT_EQ(player.play(0, COMPARE_ENHANCED), OKAY);
    ASSERT_EQ(player.stop(), OKAY);
    ASSERT_EQ(player.isPlaying(version, index), OKAY);
    EXPECT_EQ(version, 0);
    EXPECT_TRUE(player.record().path.empty());
    EXPECT_EQ(player.play(5, COMPARE_ENHANCED), NOT_OKAY);  // no such entry
}

}  // namespace
