// The ids of a whole track collection in one call: the same as item by item.

#include <gtest/gtest.h>

#include "mediahost/host_fixture.h"

using namespace mhtest;

// The fixture adds nothing to HostTest, so these tests use its helpers as they stand under a suite
// name of their own.
class CollectionIdsTest : public HostTest {};

TEST_F(CollectionIdsTest, SameAsItemByItem) {
    up();
    const auto a = addInfo("Alpha");
    addInfo("Bravo");
    const auto c = addInfo("Charlie");
    const auto mix = createPlaylist("Mix");
    std::shared_ptr<IITTrack> added;
    ASSERT_EQ(mix->AddTrack(c, added), S_OK);
    // Charlie goes into the playlist before Alpha, which reverses the order they were added to the
    // library, so the check below shows the ids follow the collection's own order.
    ASSERT_EQ(mix->AddTrack(a, added), S_OK);

    std::shared_ptr<IITTrackCollection> found;
    // A search result is a third kind of collection, held to the same item-by-item answer as the
    // library's and the playlist's tracks.
    ASSERT_EQ(library()->Search("a", ITPlaylistSearchFieldSongNames, found), S_OK);
    for (const std::shared_ptr<IITPlaylist>& playlist :
         {std::static_pointer_cast<IITPlaylist>(library()),
          std::static_pointer_cast<IITPlaylist>(mix)}) {
        std::shared_ptr<IITTrackCollection> tracks;
        ASSERT_EQ(playlist->get_Tracks(tracks), S_OK);
        for (const auto& collection : {tracks, found}) {
            std::vector<ITObjectIDs> ids;
            ASSERT_EQ(control()->GetCollectionIds(collection, ids), S_OK);
            const auto each = items(collection);
            ASSERT_EQ(ids.size(), each.size());
            for (size_t i = 0; i < ids.size(); ++i) {
                const Ids one = idsOf(each[i]);
                EXPECT_EQ(ids[i], (ITObjectIDs{one.s, one.p, one.t, one.d})) << i;
            }
        }
    }
    // The vector starts non-empty, so the check after the refused call shows that a failing call
    // clears its output.
    std::vector<ITObjectIDs> ids{{1, 2, 3, 4}};
    EXPECT_EQ(control()->GetCollectionIds(nullptr, ids), E_INVALIDARG);
    EXPECT_TRUE(ids.empty());
}

TEST_F(CollectionIdsTest, AnswersDisconnectedAfterQuit) {
    up();
    addInfo("Alpha");
    std::shared_ptr<IITTrackCollection> tracks;
    ASSERT_EQ(library()->get_Tracks(tracks), S_OK);
    // The control object is taken before quit, so the call goes through an object held past
    // shutdown and must answer disconnected.
    const auto c = control();
    quit();
    std::vector<ITObjectIDs> ids;
    EXPECT_EQ(c->GetCollectionIds(tracks, ids), RPC_E_DISCONNECTED);
}
