// Which playlists an enhanced track joins, by the song's action: the one
// place the engine's action numbers meet the host bridge's playlist copy.
#include <gtest/gtest.h>

#include "engine/process_decision.h"
#include "engine/song_action.h"

TEST(Membership, EachProcessedActionHasItsPlaylistsAndNoOtherNumberHasAny) {
    EXPECT_EQ(zelpMembershipFor(ACTION_ENHANCE_REPLACE), ItunesSdkMembership::SourcePlaylists);
    EXPECT_EQ(zelpMembershipFor(ACTION_ENHANCE_KEEP), ItunesSdkMembership::CompanionPlaylists);
    EXPECT_EQ(zelpMembershipFor(ACTION_REPLACE_ENHANCED_COPY),
              ItunesSdkMembership::CompanionPlaylists);
    for (int other : {0, -1, int{ACTION_ALREADY_ENHANCED}, int{ACTION_PROTECTED}, 7, 99})
        EXPECT_FALSE(zelpMembershipFor(other).has_value()) << other;
}
