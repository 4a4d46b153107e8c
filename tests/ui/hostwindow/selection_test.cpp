// The table's selection is the host's selection, with the ids of the playlist
// it was made in, and the engine's selection analysis counts it.

#include "engine/selection_analysis.h"
#include "host_window_fixture.h"

namespace {

int selectionCount(ZelpEngine* engine, int kind) {
    int count = -1;
    EXPECT_EQ(itunesZelpSelectionGetCount(engine, kind, count), OKAY);
    return count;
}

}  // namespace

class HostWindowSelectionTest : public HostWindowTest {
  protected:
    void SetUp() override {
        HostWindowTest::SetUp();
        for (const char* name : {"Alpha", "Bravo", "Charlie", "Delta", "Echo"})
            songs.push_back(add({.name = name, .file = std::string(name) + ".mp3"}));
        trip = createPlaylist("Road Trip");
        // In the playlist in another order than the library's.
        addToPlaylist(trip, {songs[4], songs[1], songs[3], songs[0]});
        showNew(trip);
    }
    std::vector<TrackIds> songs;
    PlaylistIds trip;
};

TEST_F(HostWindowSelectionTest, SelectedRowsBecomeTheHostSelectionWithThePlaylistIds) {
    ASSERT_EQ(names(), (QStringList{"Echo", "Bravo", "Delta", "Alpha"}));
    selectRows({0, 2, 3});

    const std::vector<TrackIds> selected = hostSelection();
    ASSERT_EQ(selected.size(), 3u);
    const std::vector<int32_t> expected = {songs[4].trackId, songs[3].trackId, songs[0].trackId};
    for (size_t i = 0; i < selected.size(); ++i) {
        EXPECT_EQ(selected[i].sourceId, trip.sourceId);
        EXPECT_EQ(selected[i].playlistId, trip.playlistId) << "selected in the playlist";
        EXPECT_EQ(selected[i].trackId, expected[i]);
        EXPECT_NE(selected[i].databaseId, 0);
    }

    // The engine's analysis sees the three songs, all of them to enhance.
    ASSERT_EQ(itunesZelpAnalyseSelection(&engine), OKAY);
    EXPECT_EQ(selectionCount(&engine, SELECTION_COUNT_SELECTED), 3);
    EXPECT_EQ(selectionCount(&engine, SELECTION_COUNT_TO_PROCESS), 3);
    std::string title, artist, album;
    int action = 0;
    ASSERT_EQ(itunesZelpSelectionGetSong(&engine, 0, title, artist, album, action), OKAY);
    EXPECT_EQ(title, "Echo");
}

// Each change of the table's selection reaches the host at once: a smaller
// selection, none at all, and the selection of a search result.
TEST_F(HostWindowSelectionTest, SelectionFollowsEveryChange) {
    selectRows({0, 1, 2});
    ASSERT_EQ(hostSelection().size(), 3u);
    selectRows({1});
    ASSERT_EQ(hostSelection().size(), 1u);
    EXPECT_EQ(hostSelection()[0].trackId, songs[1].trackId);

    hostWindow->trackView()->clearSelection();
    std::shared_ptr<IITTrackCollection> none;
    EXPECT_EQ(context->application()->get_SelectedTracks(none), S_FALSE);

    hostWindow->searchBox()->setText("ta");  // Delta; Alpha has no "ta"
    ASSERT_EQ(names(), QStringList{"Delta"});
    selectRows({0});
    const auto selected = hostSelection();
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0].trackId, songs[3].trackId);
    EXPECT_EQ(selected[0].playlistId, trip.playlistId);
}

// Choosing another playlist leaves nothing selected in the host, and rows of
// the library carry the library's ids.
TEST_F(HostWindowSelectionTest, LibraryRowsCarryTheLibraryIds) {
    selectRows({0});
    ASSERT_TRUE(hostWindow->showPlaylist({songs[0].sourceId, songs[0].playlistId, 0, 0}));
    std::shared_ptr<IITTrackCollection> none;
    EXPECT_EQ(context->application()->get_SelectedTracks(none), S_FALSE);
    ASSERT_EQ(rows(), 5);
    selectRows({2});
    const auto selected = hostSelection();
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0], songs[2]);
}

// When the playlist is read again (a song was added to it elsewhere), the
// same songs stay selected, in the window and in the host.
TEST_F(HostWindowSelectionTest, SelectionSurvivesAReload) {
    selectRows({1, 3});  // Bravo, Alpha
    const std::vector<TrackIds> before = hostSelection();
    ASSERT_EQ(before.size(), 2u);
    addToPlaylist(trip, {songs[2]});
    hostWindow->reloadTracks();
    ASSERT_EQ(names(), (QStringList{"Echo", "Bravo", "Delta", "Alpha", "Charlie"}));
    QStringList selected;
    for (const QModelIndex& index : hostWindow->trackView()->selectionModel()->selectedRows())
        selected << cell(index.row(), hostwindow::ColumnName);
    selected.sort();
    EXPECT_EQ(selected, (QStringList{"Alpha", "Bravo"}));
    EXPECT_EQ(hostSelection(), before);
}

namespace {

QStringList selectedNames(hostwindow::HostWindow* window) {
    QStringList names;
    auto* model = window->trackModel();
    for (const QModelIndex& index : window->trackView()->selectionModel()->selectedRows())
        names << model->data(model->index(index.row(), hostwindow::ColumnName)).toString();
    names.sort();
    return names;
}

}  // namespace

// Every playlist view keeps its own selection: all of a playlist selected,
// the library shown (nothing selected there, nor in the host, and nothing
// for a run to enhance), the playlist again: its songs are selected again,
// in the window and in the host. A window opened anew on the host (as after
// a restart) shows the host's selection in its playlist.
TEST_F(HostWindowSelectionTest, EachViewKeepsItsSelectionAndANewWindowShowsTheHosts) {
    hostWindow->trackView()->selectAll();
    ASSERT_EQ(hostSelection().size(), 4u);
    ASSERT_TRUE(hostWindow->showPlaylist({songs[0].sourceId, songs[0].playlistId, 0, 0}));
    EXPECT_TRUE(hostWindow->trackView()->selectionModel()->selectedRows().isEmpty());
    EXPECT_TRUE(hostSelection().empty());
    ASSERT_EQ(itunesZelpAnalyseSelection(&engine), OKAY);
    EXPECT_EQ(selectionCount(&engine, SELECTION_COUNT_TO_PROCESS), 0);

    ASSERT_TRUE(hostWindow->showPlaylist({trip.sourceId, trip.playlistId, 0, 0}));
    EXPECT_EQ(selectedNames(hostWindow), (QStringList{"Alpha", "Bravo", "Delta", "Echo"}));
    const std::vector<TrackIds> selected = hostSelection();
    ASSERT_EQ(selected.size(), 4u);
    EXPECT_EQ(selected[0].playlistId, trip.playlistId);
    ASSERT_EQ(itunesZelpAnalyseSelection(&engine), OKAY);
    EXPECT_EQ(selectionCount(&engine, SELECTION_COUNT_TO_PROCESS), 4);

    // A smaller selection in the playlist, the library with a song of its own
    // selected, and back.
    selectRows({1});  // Bravo
    ASSERT_TRUE(hostWindow->showPlaylist({songs[0].sourceId, songs[0].playlistId, 0, 0}));
    selectRows({2});
    ASSERT_TRUE(hostWindow->showPlaylist({trip.sourceId, trip.playlistId, 0, 0}));
    EXPECT_EQ(selectedNames(hostWindow), QStringList{"Bravo"});
    ASSERT_TRUE(hostWindow->showPlaylist({songs[0].sourceId, songs[0].playlistId, 0, 0}));
    EXPECT_EQ(selectedNames(hostWindow), QStringList{"Charlie"});
    ASSERT_TRUE(hostWindow->showPlaylist({trip.sourceId, trip.playlistId, 0, 0}));

    auto* reopened = new hostwindow::HostWindow(
        context->application(), std::make_unique<hwtest::RecordingPrompts>(prompts));
    EXPECT_EQ(reopened->currentPlaylist().ids, (ITObjectIDs{trip.sourceId, trip.playlistId, 0, 0}));
    EXPECT_EQ(selectedNames(reopened), QStringList{"Bravo"});
    ASSERT_EQ(hostSelection().size(), 1u);
    EXPECT_EQ(hostSelection()[0].trackId, songs[1].trackId);
    delete reopened;
}
