/*
 * Exercises the playlist layer against the real media host through the shared fixture: matching
 * songs by name, artist, album and genre, leading a playlist entry back to its library song,
 * copying a song's playlist membership to its enhanced copy, and reading playlist names and lists.
 * Songs are added from stored details, so no audio file is needed, and an empty location marks an
 * entry without a file. Counts of host calls read back through hostFaults() show when a step
 * created, moved or added nothing.
 */
#include "host/playlists.h"

#include <gtest/gtest.h>

#include "host/tracks.h"
#include "host_fixture.h"

namespace {

class PlaylistsTest : public HostTest {
  protected:
    // Album and genre are fixed to the values the searches pass, so only name, artist and location
    // vary between songs.
    TrackIds addSong(const std::string& name, const std::string& artist,
                     const std::string& location) {
        TrackInfo info;
        info.name = name;
        info.artist = artist;
        info.album = "Album";
        info.genre = "Genre";
        info.location = location;
        return addTrack(info);
    }
    // Gives the names of every playlist holding the track, in the order the layer lists them; a
    // lookup that fails is recorded as a test failure, but its name is still appended, so the list
    // keeps its length.
    std::vector<std::string> namesOfPlaylistsHolding(const TrackIds& track) {
        ItunesSdkPlaylistList list;
        int count = 0;
        EXPECT_EQ(itunesSdkPlaylistsGetAllPlaylistsContainingTheTrack(context, track, list, count),
                  OKAY);
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) {
            std::string name;
            EXPECT_EQ(itunesSdkPlaylistsGetName(context, list[static_cast<size_t>(i)], name, 512),
                      OKAY);
            names.push_back(name);
        }
        return names;
    }
};

// Of fourteen songs only the eleven exact matches count: the artist in other case, the longer name
// and the entry without a file are all left out. The list must end with 20 slots after exactly one
// traced growth.
TEST_F(PlaylistsTest, ElevenMatchesGrowTheListOnce) {
    for (int i = 0; i < 11; ++i)
        addSong("Song / iZEL", "Artist", "/music/copy" + std::to_string(i) + ".m4a");
    addSong("Song / iZEL", "ARTIST", "/music/case.m4a");         // artist differs in case
    addSong("Song / iZEL (live)", "Artist", "/music/live.m4a");  // another name
    addSong("Song / iZEL", "Artist", "");                        // no file
    ItunesSdkMatchList matches;
    int count = 0;
    // The first argument 0 picks one search order and 1 the other; the same list and count are
    // reused by all three calls below.
    ASSERT_EQ(itunesSdkSearchMatchedTracks(context, 0, "Song / iZEL", "Artist", "Album", "Genre",
                                           matches, count),
              OKAY);
    EXPECT_EQ(count, 11);
    EXPECT_EQ(matches.size(), 20u);
    EXPECT_EQ(trace.count("            itunesSdkFindMatchedTracks: ReAllocate "
                          "ITUNES_SDK_FIND_RESULT_ARRAY_GROW_SIZE elements at a time"),
              1);
    // Name first: the same matches.
    ASSERT_EQ(itunesSdkSearchMatchedTracks(context, 1, "Song / iZEL", "Artist", "Album", "Genre",
                                           matches, count),
              OKAY);
    EXPECT_EQ(count, 11);
    // Nothing found is no failure.
    ASSERT_EQ(itunesSdkSearchMatchedTracks(context, 0, "Nothing", "Artist", "Album", "Genre",
                                           matches, count),
              OKAY);
    // Count held 11 from the call before, so this proves a search that finds nothing sets it to
    // zero rather than leaving it.
    EXPECT_EQ(count, 0);
}

// The two names share their first 255 characters and differ only after them; the name searched for
// is 300 characters long. A single match proves the comparison is not cut off at 255.
TEST_F(PlaylistsTest, LongNamesAreComparedInFull) {
    const std::string name = std::string(255, 'a') + std::string(45, 'b');
    const TrackIds full = addSong(name, "Artist", "/music/full.m4a");
    addSong(std::string(255, 'a') + "other", "Artist", "/music/other.m4a");
    ItunesSdkMatchList matches;
    int count = 0;
    ASSERT_EQ(
        itunesSdkSearchMatchedTracks(context, 1, name, "Artist", "Album", "Genre", matches, count),
        OKAY);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(matches[0].ids.trackId, full.trackId);
}

// A song added to a playlist appears there as an entry whose ids differ from the library song's.
// The lookup must lead back to that library song and not to the second song that has the same name
// and artist at another location.
TEST_F(PlaylistsTest, LibraryEntryOfASongReachedThroughAPlaylist) {
    const TrackIds song = addSong("Song", "Artist", "/music/song.m4a");
    addSong("Song", "Artist", "/music/other copy.m4a");
    const PlaylistIds playlist = createPlaylist("Mix");
    ASSERT_EQ(itunesSdkPlaylistsAddTrack(context, playlist, song), OKAY);
    ItunesSdkSongList members;
    std::shared_ptr<IITPlaylist> mix;
    ASSERT_EQ(itunesSdkGet_IITPlaylistByIDs(context, playlist, mix), OKAY);
    std::shared_ptr<IITTrackCollection> tracks;
    ASSERT_EQ(itunesSdk_IITPlaylist_get_Tracks(context, mix.get(), tracks), S_OK);
    std::shared_ptr<IITTrack> entry;
    // Index 1 takes the first member of Mix, which holds only the one song.
    ASSERT_EQ(itunesSdk_IITTrackCollection_get_Item(context, tracks.get(), 1, entry), S_OK);
    TrackIds inMix;
    ASSERT_EQ(itunesSdkTrackIds(context, entry.get(), inMix), S_OK);
    // If the entry already carried the library ids, the lookup below would prove nothing.
    ASSERT_NE(inMix, song);

    int found = 0;
    TrackIds library;
    ASSERT_EQ(itunesSdkFindLibraryEntry(context, inMix, found, library), OKAY);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(library, song);

    // An entry with no location cannot be matched to a library entry, and the lookup reports
    // NOT_OKAY.
    const TrackIds noFile = addSong("Lost", "Artist", "");
    EXPECT_EQ(itunesSdkFindLibraryEntry(context, noFile, found, library), NOT_OKAY);
}

// CompanionPlaylists puts the enhanced song into a playlist named after each plain playlist that
// holds the source plus " - Enhanced", and places it in the same folder. The smart playlist holds
// the source only through its rule, so it gets no companion.
TEST_F(PlaylistsTest, CompanionPlaylistsInTheSameFolderAndNoneForSmartOnes) {
    const TrackIds song = addSong("Song", "Smart Artist", "/music/song.m4a");
    const TrackIds enhanced = addSong("Song / iZEL", "Other", "/music/song iZEL.m4a");
    const PlaylistIds folder = createFolder("Folder");
    const PlaylistIds mix = createPlaylist("Mix");
    // Mix is moved into the folder before the copy, so the companion has a parent to take over.
    ASSERT_EQ(itunesSdkPlaylistsSetParent(context, mix, folder), OKAY);
    ASSERT_EQ(itunesSdkPlaylistsAddTrack(context, mix, song), OKAY);
    const PlaylistIds smart = createSmart("Smart", "artist is Smart Artist");
    int flag = 0;
    ASSERT_EQ(itunesSdkPlaylistsIsSmart(context, smart, flag), OKAY);
    EXPECT_EQ(flag, 1);
    ASSERT_EQ(itunesSdkPlaylistsIsSmart(context, mix, flag), OKAY);
    EXPECT_EQ(flag, 0);

    ASSERT_EQ(itunesSdkPlaylistsCopyMembership(context, song, enhanced,
                                               ItunesSdkMembership::CompanionPlaylists),
              OKAY);
    // "Music" holds every song by its rule.
    EXPECT_EQ(namesOfPlaylistsHolding(enhanced),
              (std::vector<std::string>{"Music", "Mix - Enhanced"}));
    int found = 0;
    PlaylistIds companion;
    ASSERT_EQ(itunesSdkPlaylistsFindByName(context, "Mix - Enhanced", found, companion), OKAY);
    ASSERT_EQ(found, 1);
    int hasParent = 0;
    PlaylistIds parent;
    ASSERT_EQ(itunesSdkPlaylistsGetParent(context, companion, hasParent, parent), OKAY);
    EXPECT_EQ(hasParent, 1);
    EXPECT_EQ(parent, folder);
    ASSERT_EQ(itunesSdkPlaylistsFindByName(context, "Smart - Enhanced", found, companion), OKAY);
    EXPECT_EQ(found, 0);
    // A top-level playlist answers hasParent 0, so the 1 above truly comes from the folder.
    ASSERT_EQ(itunesSdkPlaylistsGetParent(context, folder, hasParent, parent), OKAY);
    EXPECT_EQ(hasParent, 0);

    // A second song reuses the companion: nothing is created or moved.
    const TrackIds song2 = addSong("Song 2", "Artist", "/music/song2.m4a");
    const TrackIds enhanced2 = addSong("Song 2 / iZEL", "Artist", "/music/song2 iZEL.m4a");
    ASSERT_EQ(itunesSdkPlaylistsAddTrack(context, mix, song2), OKAY);
    // Counts are taken before the second copy; equal counts afterwards show that the existing
    // companion was found by name and used as it was.
    const int created = hostFaults().calls("IiTunes.CreatePlaylist");
    const int moved = hostFaults().calls("IITUserPlaylist.put_Parent");
    ASSERT_EQ(itunesSdkPlaylistsCopyMembership(context, song2, enhanced2,
                                               ItunesSdkMembership::CompanionPlaylists),
              OKAY);
    EXPECT_EQ(hostFaults().calls("IiTunes.CreatePlaylist"), created);
    EXPECT_EQ(hostFaults().calls("IITUserPlaylist.put_Parent"), moved);
    EXPECT_EQ(namesOfPlaylistsHolding(enhanced2),
              (std::vector<std::string>{"Music", "Mix - Enhanced"}));
}

// SourcePlaylists puts the enhanced song into the same playlists that hold the source. Adding to a
// smart playlist then returns OKAY but makes no AddTrack call, so the song's playlists stay A and
// B.
TEST_F(PlaylistsTest, ReplacingJoinsTheSamePlaylistsAndSmartOnesAreLeftAlone) {
    const TrackIds song = addSong("Song", "Artist", "/music/song.m4a");
    const TrackIds enhanced = addSong("Song / iZEL", "Other", "/music/e.m4a");
    const PlaylistIds a = createPlaylist("A");
    const PlaylistIds b = createPlaylist("B");
    ASSERT_EQ(itunesSdkPlaylistsAddTrack(context, a, song), OKAY);
    ASSERT_EQ(itunesSdkPlaylistsAddTrack(context, b, song), OKAY);
    ASSERT_EQ(itunesSdkPlaylistsCopyMembership(context, song, enhanced,
                                               ItunesSdkMembership::SourcePlaylists),
              OKAY);
    EXPECT_EQ(namesOfPlaylistsHolding(enhanced), (std::vector<std::string>{"Music", "A", "B"}));

    const PlaylistIds smart = createSmart("Smart", "artist is Nobody");
    const int adds = hostFaults().calls("IITUserPlaylist.AddTrack");
    ASSERT_EQ(itunesSdkPlaylistsAddTrack(context, smart, song), OKAY);
    EXPECT_EQ(hostFaults().calls("IITUserPlaylist.AddTrack"), adds);
    EXPECT_EQ(namesOfPlaylistsHolding(song), (std::vector<std::string>{"Music", "A", "B"}));
}

TEST_F(PlaylistsTest, NamesAndLookups) {
    // The name takes 313 bytes: "Très" is 5 bytes because è needs two, the rest of the prefix adds
    // 8, and 300 x's follow. That is more than a capacity of 200 holds, so that read fails, while
    // 512 holds it whole, quotes included.
    const PlaylistIds p = createPlaylist("Très \"long\" " + std::string(300, 'x'));
    std::string name;
    EXPECT_EQ(itunesSdkPlaylistsGetName(context, p, name, 200), NOT_OKAY);
    ASSERT_EQ(itunesSdkPlaylistsGetName(context, p, name, 512), OKAY);
    EXPECT_EQ(name, "Très \"long\" " + std::string(300, 'x'));
    ItunesSdkPlaylistList all;
    int count = 0;
    ASSERT_EQ(itunesSdkPlaylistsGetAll(context, all, count), OKAY);
    EXPECT_EQ(count, 3);  // library, Music, the new one
    int found = 0;
    PlaylistIds ids;
    ASSERT_EQ(itunesSdkPlaylistsFindByName(context, name, found, ids), OKAY);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(ids, p);
    const TrackIds gone = addSong("Gone", "A", "/music/gone.m4a");
    // Once the track is deleted its ids resolve to nothing; asking for its playlists then fails,
    // empties the list pre-sized to 4 and traces the null track.
    ASSERT_EQ(itunesSdk_IITTrack_Delete(context, trackOf(gone).get()), S_OK);
    ItunesSdkPlaylistList list(4);
    EXPECT_EQ(itunesSdkPlaylistsGetAllPlaylistsContainingTheTrack(context, gone, list, count),
              NOT_OKAY);
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(trace.has("itunesSdkPlaylistsGetAllPlaylistsContainingTheTrack: Itrack is NULL"));
}

}  // namespace
