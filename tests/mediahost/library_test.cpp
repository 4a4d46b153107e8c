// The library model through the interface: ids, deletion, playlists, folders,
// smart playlists, search, selection and persistence across restarts.

#include <sqlite3.h>

#include <set>

#include "mediahost/host_fixture.h"

namespace mhtest {
namespace {

using LibraryTest = HostTest;

// Fills a library with a file track, an info-only track, a folder holding a playlist, artwork, a
// year, a selection and a volume. It records their ids, restarts the host and checks that each
// comes back under the same ids.
TEST_F(LibraryTest, IdsPlaylistsFoldersArtworkAndSelectionSurviveRestart) {
    up();
    const auto a = addWav("a.wav");
    const auto b = addInfo("B song", "Artist B", "Jazz");
    const auto folder = createFolder("Folder");
    const auto list = createPlaylist("Mix");
    // Putting the playlist under the folder is stored by id. After the restart, get_Parent must
    // name the folder with the same ids.
    ASSERT_EQ(list->put_Parent(folder), S_OK);
    std::shared_ptr<IITTrack> inList;
    ASSERT_EQ(list->AddTrack(b, inList), S_OK);
    // The bytes must look like an image: ArtworkKeepsItsBytesAndFormat shows that a plain-text
    // file is refused with E_INVALIDARG.
    writeText(root_ + "cover.png", std::string("\x89PNG\r\n\x1a\n", 8) + "pixels");
    std::shared_ptr<IITArtwork> art;
    ASSERT_EQ(a->AddArtworkFromFile(root_ + "cover.png", art), S_OK);
    // The year is set through the library track b but read back below through the playlist entry
    // inList, so the entry must share b's details.
    ASSERT_EQ(b->put_Year(1999), S_OK);
    ASSERT_EQ(control()->SetSelection({inList}), S_OK);
    ASSERT_EQ(app_->put_SoundVolume(42), S_OK);

    // Ids are taken before the restart so the same objects can be looked up afresh through byIds
    // afterwards.
    const Ids aIds = idsOf(a), inListIds = idsOf(inList), listIds = idsOf(list),
              folderIds = idsOf(folder);
    restart();

    const auto a2 = std::dynamic_pointer_cast<IITTrack>(byIds(aIds));
    ASSERT_TRUE(a2);
    // A track added from a file is named after the file name without its extension, so "a.wav"
    // reads back as "a".
    EXPECT_EQ(nameOf(a2), "a");
    std::shared_ptr<IITArtworkCollection> artwork;
    ASSERT_EQ(a2->get_Artwork(artwork), S_OK);
    int32_t count = 0;
    ASSERT_EQ(artwork->get_Count(count), S_OK);
    EXPECT_EQ(count, 1);

    const auto entry = std::dynamic_pointer_cast<IITTrack>(byIds(inListIds));
    ASSERT_TRUE(entry);
    int32_t year = 0;
    EXPECT_EQ(entry->get_Year(year), S_OK);
    EXPECT_EQ(year, 1999);

    auto list2 = userPlaylist(std::dynamic_pointer_cast<IITPlaylist>(byIds(listIds)));
    std::shared_ptr<IITUserPlaylist> parent;
    ASSERT_EQ(list2->get_Parent(parent), S_OK);
    EXPECT_EQ(idsOf(parent), folderIds);

    std::shared_ptr<IITTrackCollection> selected;
    ASSERT_EQ(app_->get_SelectedTracks(selected), S_OK);
    ASSERT_EQ(items(selected).size(), 1u);
    // The selection was made through the playlist entry, so the selected track must carry the
    // entry's ids, not those of library track b.
    EXPECT_EQ(idsOf(items(selected)[0]), inListIds);

    int32_t volume = 0;
    EXPECT_EQ(app_->get_SoundVolume(volume), S_OK);
    EXPECT_EQ(volume, 42);

    std::shared_ptr<IITTrackCollection> found;
    // The search runs after the restart on mixed-case text, so matching must ignore case once the
    // library is loaded again: "b SONG" finds "B song".
    ASSERT_EQ(library()->Search("b SONG", ITPlaylistSearchFieldSongNames, found), S_OK);
    EXPECT_EQ(names(found), std::vector<std::string>{"B song"});
}

// The ids of a deleted track stay spent across a restart, so a later track never takes them over.
TEST_F(LibraryTest, IdsAreNeverReusedAfterDeleteAndRestart) {
    up();
    const Ids first = idsOf(addInfo("One"));
    // All four ids of the first track go in the set, so a new t or d equal to any of them, p and s
    // included, fails the test.
    std::set<int32_t> seen = {first.t, first.d, first.p, first.s};
    ASSERT_EQ(std::dynamic_pointer_cast<IITTrack>(byIds(first))->Delete(), S_OK);
    restart();
    const Ids second = idsOf(addInfo("Two"));
    EXPECT_EQ(seen.count(second.t), 0u);
    EXPECT_EQ(seen.count(second.d), 0u);
    // Both fresh ids come from the same counter, so they must also differ from each other.
    EXPECT_NE(second.t, second.d);
}

// Runs SQL on the library file of a host that is down.
void editLibraryFile(const std::string& dataFolder, const char* sql) {
    sqlite3* db = nullptr;
    // A failed ASSERT_EQ here ends only this helper. The calling test is marked failed but keeps
    // running.
    ASSERT_EQ(sqlite3_open((dataFolder + "Library.sqlite").c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    // sqlite3_exec leaves error null on success, so the stream gets an empty string rather than a
    // null pointer.
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// Sets next_id back to the largest id in the tracks table, as if its last writes were lost. It
// checks that opening the library moves the counter past every id in use.
TEST_F(LibraryTest, ACounterBehindTheLargestIdIsRepairedWhenTheLibraryOpens) {
    up();
    const Ids one = idsOf(addInfo("One")), two = idsOf(addInfo("Two"));
    // The host is stopped first so the file is edited while no host has it open, then brought up
    // again so it loads the edited counter.
    quit();
    // The counter's last writes were lost: it names an id in use.
    editLibraryFile(options_.dataFolder,
                    "UPDATE meta SET value = (SELECT max(id) FROM tracks) WHERE key = 'next_id'");
    up();
    const Ids three = idsOf(addInfo("Three"));
    // One and Two hold four ids between them. Three's two new ids must miss all of them, even
    // though the counter was set to one of them.
    for (int32_t id : {one.t, one.d, two.t, two.d}) {
        EXPECT_NE(three.t, id);
        EXPECT_NE(three.d, id);
    }
    std::shared_ptr<IITTrackCollection> found;
    ASSERT_EQ(library()->Search("t", ITPlaylistSearchFieldSongNames, found), S_OK);
    // A case-insensitive "t" matches "Two" and "Three" but not "One". Both must be listed, so the
    // new track did not overwrite the old one that held the counter's id.
    EXPECT_EQ(names(found), (std::vector<std::string>{"Two", "Three"}));
    // The repair leaves a line mentioning the id counter in the host trace file.
    EXPECT_NE(readText(options_.dataFolder + "host_trace.txt").find("id counter"),
              std::string::npos);
    // A restart after the repair must still find all three tracks, so the repaired counter and the
    // new track were saved.
    restart();
    for (const Ids& ids : {one, two, three})
        EXPECT_TRUE(byIds(ids));
}

// A trigger in the library file makes every insert of the next_id row fail. Each add that needs
// new ids must then fail and change nothing.
TEST_F(LibraryTest, AFailedCounterWriteFailsTheAllocationAndLeavesTheLibraryAsItWas) {
    up();
    const Ids one = idsOf(addInfo("One"));
    quit();
    // Every write of the counter fails, as on a full disk.
    editLibraryFile(options_.dataFolder,
                    "CREATE TRIGGER full BEFORE INSERT ON meta WHEN NEW.key = 'next_id' "
                    "BEGIN SELECT RAISE(FAIL, 'database or disk is full'); END;");
    up();
    TrackInfo info;
    info.name = "Two";
    info.location = root_ + "two.wav";
    std::shared_ptr<IITTrack> two;
    // A track and a playlist both need new ids, so neither call may answer S_OK.
    EXPECT_NE(control()->AddTrackInfo(info, two), S_OK);
    std::shared_ptr<IITPlaylist> list;
    EXPECT_NE(app_->CreatePlaylist("Mix", list), S_OK);
    std::shared_ptr<IITTrackCollection> found;
    // A case-insensitive "o" would match both "One" and "Two". A result of "One" alone shows the
    // failed add left no track behind.
    ASSERT_EQ(library()->Search("o", ITPlaylistSearchFieldSongNames, found), S_OK);
    EXPECT_EQ(names(found), std::vector<std::string>{"One"});
    quit();
    // The trigger is dropped again with the host down, so counter writes succeed after the next
    // bring-up.
    editLibraryFile(options_.dataFolder, "DROP TRIGGER full");
    up();
    // Three must get ids different from One's, and One must still answer to its original ids with
    // its name intact.
    const Ids three = idsOf(addInfo("Three"));
    EXPECT_NE(three.t, one.t);
    EXPECT_NE(three.d, one.d);
    EXPECT_EQ(nameOf(std::dynamic_pointer_cast<IITTrack>(byIds(one))), "One");
}

// Deleting a track makes its ids unknown to lookup and turns every later call on the old handle
// into ITUNES_E_OBJECTDELETED.
TEST_F(LibraryTest, DeletedTrackAnswersSFalseAndItsHandleAnswersDeleted) {
    up();
    const auto track = addInfo("Gone");
    const Ids ids = idsOf(track);
    ASSERT_EQ(track->Delete(), S_OK);
    // With S_FALSE passed, byIds expects the lookup to answer S_FALSE and yield no object.
    EXPECT_FALSE(byIds(ids, S_FALSE));
    std::string name;
    // The handle kept from before the delete can still be called, but it answers
    // ITUNES_E_OBJECTDELETED, and so does a second Delete.
    EXPECT_EQ(track->get_Name(name), ITUNES_E_OBJECTDELETED);
    EXPECT_EQ(track->Delete(), ITUNES_E_OBJECTDELETED);
    // Ids that never existed answer S_FALSE too.
    EXPECT_FALSE(byIds({ids.s, ids.p, 999999, 999998}, S_FALSE));
    // Even with only the first id set and the others zero, the lookup answers S_FALSE rather than
    // an error.
    EXPECT_FALSE(byIds({777777, 0, 0, 0}, S_FALSE));
}

// A track in two playlists is removed from just one of them, then from the library itself.
TEST_F(LibraryTest, PlaylistDeleteRemovesTheEntryLibraryDeleteRemovesEverywhere) {
    up();
    const auto a = addWav("keep me.wav");
    const auto one = createPlaylist("One");
    const auto two = createPlaylist("Two");
    std::shared_ptr<IITTrack> inOne, inTwo;
    ASSERT_EQ(one->AddTrack(a, inOne), S_OK);
    ASSERT_EQ(two->AddTrack(a, inTwo), S_OK);
    const Ids libIds = idsOf(a), oneIds = idsOf(inOne), twoIds = idsOf(inTwo);
    // An entry added to a playlist shares the library track's t and d ids but has a different p
    // id.
    EXPECT_EQ(oneIds.t, libIds.t);
    EXPECT_EQ(oneIds.d, libIds.d);
    EXPECT_NE(oneIds.p, libIds.p);

    // Deleting the entry through its own handle removes only that entry: the entry in Two and the
    // library track stay.
    ASSERT_EQ(inOne->Delete(), S_OK);
    EXPECT_FALSE(byIds(oneIds, S_FALSE));
    EXPECT_TRUE(byIds(twoIds));
    EXPECT_TRUE(byIds(libIds));

    // Deleting the library track removes it from every playlist as well: Two's entry stops
    // answering and Two's track list becomes empty.
    ASSERT_EQ(a->Delete(), S_OK);
    EXPECT_FALSE(byIds(libIds, S_FALSE));
    EXPECT_FALSE(byIds(twoIds, S_FALSE));
    // The audio file on disk is kept; only the library record is removed.
    EXPECT_TRUE(std::filesystem::exists(root_ + "keep me.wav"));
    std::shared_ptr<IITTrackCollection> tracks;
    ASSERT_EQ(two->get_Tracks(tracks), S_OK);
    EXPECT_TRUE(items(tracks).empty());
}

// Checks that the selection keeps the entry ids it was given, keeps their order, and drops entries
// that are deleted.
TEST_F(LibraryTest, SelectionInsideAPlaylistYieldsThatPlaylistsIds) {
    up();
    std::shared_ptr<IITTrackCollection> none;
    // With nothing selected, get_SelectedTracks answers S_FALSE and leaves the collection null.
    EXPECT_EQ(app_->get_SelectedTracks(none), S_FALSE);
    EXPECT_FALSE(none);

    const auto a = addInfo("A");
    const auto b = addInfo("B");
    const auto list = createPlaylist("List");
    std::shared_ptr<IITTrack> aInList;
    ASSERT_EQ(list->AddTrack(a, aInList), S_OK);
    // The selection mixes a playlist entry and a library track and comes back in the order given.
    ASSERT_EQ(control()->SetSelection({aInList, b}), S_OK);
    std::shared_ptr<IITTrackCollection> selected;
    ASSERT_EQ(app_->get_SelectedTracks(selected), S_OK);
    const auto tracks = items(selected);
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(idsOf(tracks[0]), idsOf(aInList));
    // The selected entry's p id equals the playlist's own p id.
    EXPECT_EQ(idsOf(tracks[0]).p, idsOf(list).p);
    EXPECT_EQ(idsOf(tracks[1]), idsOf(b));

    // Removing the entry from the playlist takes it out of the selection.
    ASSERT_EQ(aInList->Delete(), S_OK);
    // Deleting the entry drops it from the selection while b stays selected.
    ASSERT_EQ(app_->get_SelectedTracks(selected), S_OK);
    EXPECT_EQ(names(selected), std::vector<std::string>{"B"});
    // An empty selection answers S_FALSE again, as at the start.
    ASSERT_EQ(control()->SetSelection({}), S_OK);
    EXPECT_EQ(app_->get_SelectedTracks(selected), S_FALSE);
}

// Song-name search matches any part of a name, ignores case in non-ASCII letters too, and follows
// renames.
TEST_F(LibraryTest, SearchBySongNameIgnoresCaseAndFindsSubstrings) {
    up();
    for (const char* name : {"Hello World", "hello again", "Goodbye", "ÄRGER im Büro", "Shell"})
        addInfo(name);
    const auto lib = library();
    struct Case {
        const char* text;
        std::vector<std::string> expected;
    };
    // Each case checks the whole result list in the order the tracks were added, so an extra match
    // fails. "ELL" also finds "Shell", so a match need not start the name, and "o w" spans the
    // space in "Hello World".
    const Case cases[] = {
        {"hello", {"Hello World", "hello again"}},
        {"ELL", {"Hello World", "hello again", "Shell"}},
        {"ärger", {"ÄRGER im Büro"}},
        {"BÜRO", {"ÄRGER im Büro"}},
        {"o w", {"Hello World"}},
    };
    for (const Case& c : cases) {
        std::shared_ptr<IITTrackCollection> found;
        ASSERT_EQ(lib->Search(c.text, ITPlaylistSearchFieldSongNames, found), S_OK) << c.text;
        EXPECT_EQ(names(found), c.expected) << c.text;
    }
    std::shared_ptr<IITTrackCollection> found;
    // A search that finds nothing answers S_FALSE and leaves found null rather than an empty
    // collection.
    EXPECT_EQ(lib->Search("nothing like this", ITPlaylistSearchFieldSongNames, found), S_FALSE);
    EXPECT_FALSE(found);

    // A renamed track is found by its new name only.
    std::shared_ptr<IITTrackCollection> goodbye;
    ASSERT_EQ(lib->Search("goodbye", ITPlaylistSearchFieldSongNames, goodbye), S_OK);
    // The track is renamed through the search result. After that, "goodbye" must no longer find it
    // and "farewell" must.
    ASSERT_EQ(items(goodbye)[0]->put_Name("Farewell"), S_OK);
    EXPECT_EQ(lib->Search("goodbye", ITPlaylistSearchFieldSongNames, found), S_FALSE);
    ASSERT_EQ(lib->Search("farewell", ITPlaylistSearchFieldSongNames, found), S_OK);
    EXPECT_EQ(names(found), std::vector<std::string>{"Farewell"});
}

// A search run on a user playlist covers only its entries.
TEST_F(LibraryTest, SearchInAPlaylistGivesThatPlaylistsEntries) {
    up();
    const auto a = addInfo("Song A");
    addInfo("Song B");
    const auto list = createPlaylist("L");
    std::shared_ptr<IITTrack> added;
    ASSERT_EQ(list->AddTrack(a, added), S_OK);
    std::shared_ptr<IITTrackCollection> found;
    // Only "Song A" is in the playlist, so "song" finds one track, carrying the entry's ids rather
    // than the library track's.
    ASSERT_EQ(list->Search("song", ITPlaylistSearchFieldSongNames, found), S_OK);
    const auto tracks = items(found);
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(idsOf(tracks[0]), idsOf(added));
}

// A smart playlist's tracks come from its rule, not from AddTrack, and a bad rule text is refused.
TEST_F(LibraryTest, SmartPlaylistFollowsItsRuleAndRefusesAddTrack) {
    up();
    addInfo("Rock 1", "X", "Rock");
    const auto jazz = addInfo("Jazz 1", "Y", "Jazz");
    addInfo("Rock 2", "Z", "rock");
    std::shared_ptr<IITPlaylist> smart;
    // Genre is compared without case: "Rock 2" with genre "rock" matches, "Jazz 1" does not.
    ASSERT_EQ(control()->CreateSmartPlaylist("Rocks", "genre is Rock", smart), S_OK);
    std::shared_ptr<IITTrackCollection> tracks;
    ASSERT_EQ(smart->get_Tracks(tracks), S_OK);
    EXPECT_EQ(names(tracks), (std::vector<std::string>{"Rock 1", "Rock 2"}));

    const auto user = userPlaylist(smart);
    VARIANT_BOOL isSmart = VARIANT_FALSE;
    ASSERT_EQ(user->get_Smart(isSmart), S_OK);
    EXPECT_EQ(isSmart, VARIANT_TRUE);
    std::shared_ptr<IITTrack> added;
    // AddTrack on a smart playlist answers E_FAIL and leaves its tracks at two.
    EXPECT_EQ(user->AddTrack(jazz, added), E_FAIL);
    ASSERT_EQ(smart->get_Tracks(tracks), S_OK);
    EXPECT_EQ(items(tracks).size(), 2u);

    // A track that comes to match the rule joins it.
    ASSERT_EQ(jazz->put_Genre("ROCK"), S_OK);
    ASSERT_EQ(smart->get_Tracks(tracks), S_OK);
    EXPECT_EQ(items(tracks).size(), 3u);

    // The four rules are empty, a lone field, an unknown operator, and an unknown field. Each is
    // refused with E_INVALIDARG.
    for (const char* bad : {"", "genre", "genre equals Rock", "colour is red"})
        EXPECT_EQ(control()->CreateSmartPlaylist("Bad", bad, smart), E_INVALIDARG) << bad;
}

// Folders nest and hold playlists, refuse loops and tracks, and take their contents with them when
// deleted.
TEST_F(LibraryTest, FoldersHoldPlaylistsButNoTracks) {
    up();
    const auto outer = createFolder("Outer");
    const auto inner = createFolder("Inner");
    const auto list = createPlaylist("List");
    std::shared_ptr<IITUserPlaylist> parent;
    // A new playlist sits at the top level: get_Parent answers S_FALSE with a null parent.
    EXPECT_EQ(list->get_Parent(parent), S_FALSE);
    EXPECT_FALSE(parent);

    // This builds the chain Outer, then Inner, then List.
    ASSERT_EQ(inner->put_Parent(outer), S_OK);
    ASSERT_EQ(list->put_Parent(inner), S_OK);
    ASSERT_EQ(list->get_Parent(parent), S_OK);
    EXPECT_EQ(idsOf(parent), idsOf(inner));
    ITUserPlaylistSpecialKind kind = ITUserPlaylistSpecialKindNone;
    ASSERT_EQ(parent->get_SpecialKind(kind), S_OK);
    EXPECT_EQ(kind, ITUserPlaylistSpecialKindFolder);

    // Not into itself, not into its own sub-folder, not into a plain playlist.
    EXPECT_EQ(outer->put_Parent(outer), E_INVALIDARG);
    // Inner is already inside Outer, so putting Outer under Inner would make a loop.
    EXPECT_EQ(outer->put_Parent(inner), E_INVALIDARG);
    EXPECT_EQ(inner->put_Parent(list), E_INVALIDARG);

    std::shared_ptr<IITTrack> added;
    // A folder takes no tracks: AddTrack answers E_FAIL.
    EXPECT_EQ(outer->AddTrack(addInfo("T"), added), E_FAIL);
    // A null parent moves the playlist back to the top level.
    ASSERT_EQ(list->put_Parent(nullptr), S_OK);
    EXPECT_EQ(list->get_Parent(parent), S_FALSE);

    // Deleting a folder deletes what it holds.
    ASSERT_EQ(list->put_Parent(inner), S_OK);
    // Deleting Outer also deletes List, two levels down through Inner.
    ASSERT_EQ(outer->Delete(), S_OK);
    std::string name;
    EXPECT_EQ(list->get_Name(name), ITUNES_E_OBJECTDELETED);
}

// A file track's get_Playlists lists the user playlists holding it, smart ones whose rule matches
// included.
TEST_F(LibraryTest, FileTrackListsTheUserPlaylistsThatHoldIt) {
    up();
    const auto t = addInfo("Song", "A", "Pop");
    const auto folder = createFolder("F");
    const auto list = createPlaylist("Ordinary");
    ASSERT_EQ(list->put_Parent(folder), S_OK);
    std::shared_ptr<IITTrack> added;
    ASSERT_EQ(list->AddTrack(t, added), S_OK);
    std::shared_ptr<IITPlaylist> smart;
    ASSERT_EQ(control()->CreateSmartPlaylist("Pops", "genre is pop", smart), S_OK);
    createPlaylist("Empty");

    std::shared_ptr<IITFileOrCDTrack> file;
    ASSERT_EQ(t->QueryInterface(file), S_OK);
    std::shared_ptr<IITPlaylistCollection> playlists;
    ASSERT_EQ(file->get_Playlists(playlists), S_OK);
    int32_t count = 0;
    ASSERT_EQ(playlists->get_Count(count), S_OK);
    std::vector<std::string> found;
    // Collection items are numbered from 1 to count.
    for (int32_t i = 1; i <= count; ++i) {
        std::shared_ptr<IITPlaylist> p;
        ASSERT_EQ(playlists->get_Item(i, p), S_OK);
        std::string name;
        ASSERT_EQ(p->get_Name(name), S_OK);
        found.push_back(name);
        std::shared_ptr<IITUserPlaylist> user;
        EXPECT_EQ(p->QueryInterface(user), S_OK) << name;
    }
    // The list holds Music, the ordinary playlist inside the folder, and the smart playlist whose
    // rule matches "Pop". The folder, the empty playlist and the library playlist are left out.
    EXPECT_EQ(found, (std::vector<std::string>{"Music", "Ordinary", "Pops"}));
}

// A URL track answers as a track but not as a file track or a playlist.
TEST_F(LibraryTest, StreamIsNotAFileOrCdTrack) {
    up();
    const auto stream = addInfo("Radio", "", "", ITTrackKindURL);
    ITTrackKind kind = ITTrackKindUnknown;
    ASSERT_EQ(stream->get_Kind(kind), S_OK);
    EXPECT_EQ(kind, ITTrackKindURL);
    std::shared_ptr<IITFileOrCDTrack> file;
    // The URL track answers E_NOINTERFACE and leaves the out pointer null.
    EXPECT_EQ(stream->QueryInterface(file), E_NOINTERFACE);
    EXPECT_FALSE(file);
    // The same track, found by ids as a plain IITObject, still answers as IITTrack but not as a
    // playlist.
    std::shared_ptr<IITObject> plain = byIds(idsOf(stream));
    std::shared_ptr<IITTrack> asTrack;
    EXPECT_EQ(plain->QueryInterface(asTrack), S_OK);
    std::shared_ptr<IITUserPlaylist> asPlaylist;
    EXPECT_EQ(plain->QueryInterface(asPlaylist), E_NOINTERFACE);
}

// Writes every text field, seven number fields and the compilation flag, then reads them back
// after a restart along with details taken from the file.
TEST_F(LibraryTest, EveryDetailReadsBackAsWritten) {
    up();
    // The second argument is the length in sample frames; the size check below counts four bytes
    // per frame.
    const auto t = addWav("details.wav", 44100 * 3 + 100);
    std::shared_ptr<IITFileOrCDTrack> f;
    ASSERT_EQ(t->QueryInterface(f), S_OK);
    // The text has non-ASCII letters, both kinds of quote mark and a dash, so each field must keep
    // it byte for byte.
    const std::string text = "Ünïcödé \"quoted\" 'single' -dash";
    using Put = HRESULT (IITFileOrCDTrack::*)(const std::string&);
    using Get = HRESULT (IITFileOrCDTrack::*)(std::string&);
    const std::pair<Put, Get> texts[] = {
        {&IITFileOrCDTrack::put_Name, &IITFileOrCDTrack::get_Name},
        {&IITFileOrCDTrack::put_Comment, &IITFileOrCDTrack::get_Comment},
        {&IITFileOrCDTrack::put_Artist, &IITFileOrCDTrack::get_Artist},
        {&IITFileOrCDTrack::put_Album, &IITFileOrCDTrack::get_Album},
        {&IITFileOrCDTrack::put_Composer, &IITFileOrCDTrack::get_Composer},
        {&IITFileOrCDTrack::put_Genre, &IITFileOrCDTrack::get_Genre},
        {&IITFileOrCDTrack::put_Grouping, &IITFileOrCDTrack::get_Grouping},
        {&IITFileOrCDTrack::put_Lyrics, &IITFileOrCDTrack::get_Lyrics},
        {&IITFileOrCDTrack::put_Category, &IITFileOrCDTrack::get_Category},
        {&IITFileOrCDTrack::put_Description, &IITFileOrCDTrack::get_Description},
        {&IITFileOrCDTrack::put_LongDescription, &IITFileOrCDTrack::get_LongDescription},
        {&IITFileOrCDTrack::put_AlbumArtist, &IITFileOrCDTrack::get_AlbumArtist},
        {&IITFileOrCDTrack::put_Show, &IITFileOrCDTrack::get_Show},
        {&IITFileOrCDTrack::put_SortAlbum, &IITFileOrCDTrack::get_SortAlbum},
        {&IITFileOrCDTrack::put_SortAlbumArtist, &IITFileOrCDTrack::get_SortAlbumArtist},
        {&IITFileOrCDTrack::put_SortArtist, &IITFileOrCDTrack::get_SortArtist},
        {&IITFileOrCDTrack::put_SortComposer, &IITFileOrCDTrack::get_SortComposer},
        {&IITFileOrCDTrack::put_SortName, &IITFileOrCDTrack::get_SortName},
        {&IITFileOrCDTrack::put_SortShow, &IITFileOrCDTrack::get_SortShow},
    };
    int index = 0;
    for (const auto& [put, get] : texts) {
        // Each field gets its own suffix, 0 to 18, so two fields stored in each other's place fail
        // the read-back.
        const std::string value = text + std::to_string(index++);
        ASSERT_EQ(((*f).*put)(value), S_OK);
    }
    using PutI = HRESULT (IITTrack::*)(int32_t);
    using GetI = HRESULT (IITTrack::*)(int32_t&);
    const std::pair<PutI, GetI> ints[] = {
        {&IITTrack::put_BPM, &IITTrack::get_BPM},
        {&IITTrack::put_DiscCount, &IITTrack::get_DiscCount},
        {&IITTrack::put_DiscNumber, &IITTrack::get_DiscNumber},
        {&IITTrack::put_Rating, &IITTrack::get_Rating},
        {&IITTrack::put_TrackCount, &IITTrack::get_TrackCount},
        {&IITTrack::put_TrackNumber, &IITTrack::get_TrackNumber},
        {&IITTrack::put_Year, &IITTrack::get_Year},
    };
    // The number fields get 10 to 16 in table order: BPM 10, DiscCount 11, DiscNumber 12, Rating
    // 13, TrackCount 14, TrackNumber 15, Year 16.
    int32_t next = 10;
    for (const auto& [put, get] : ints)
        ASSERT_EQ(((*f).*put)(next++), S_OK);
    ASSERT_EQ(f->put_Compilation(VARIANT_TRUE), S_OK);
    // A rating above 100 is refused. The read-back after the restart checks that the earlier 13
    // stays.
    EXPECT_EQ(f->put_Rating(101), E_INVALIDARG);

    // The reads happen after a restart, so each value must have been saved.
    restart();
    std::shared_ptr<IITTrackCollection> all;
    ASSERT_EQ(library()->get_Tracks(all), S_OK);
    ASSERT_EQ(items(all).size(), 1u);
    // The library holds only this track, so the first item is the same track under a fresh handle.
    ASSERT_EQ(items(all)[0]->QueryInterface(f), S_OK);
    index = 0;
    for (const auto& [put, get] : texts) {
        std::string value;
        ASSERT_EQ(((*f).*get)(value), S_OK);
        EXPECT_EQ(value, text + std::to_string(index++));
    }
    int32_t expected = 10;
    for (const auto& [put, get] : ints) {
        int32_t value = 0;
        ASSERT_EQ(((*f).*get)(value), S_OK);
        EXPECT_EQ(value, expected++);
    }
    VARIANT_BOOL compilation = VARIANT_FALSE;
    ASSERT_EQ(f->get_Compilation(compilation), S_OK);
    EXPECT_EQ(compilation, VARIANT_TRUE);

    // Format details come from the file: 3.0 s of 16-bit stereo at 44100 Hz.
    int32_t value = 0;
    ASSERT_EQ(f->get_Duration(value), S_OK);
    // 132400 frames at 44100 Hz last about 3.002 s, and the duration is reported in whole seconds:
    // 3.
    EXPECT_EQ(value, 3);
    ASSERT_EQ(f->get_BitRate(value), S_OK);
    // 44100 samples × 16 bits × 2 channels is 1,411,200 bits per second, reported in kilobits:
    // 1411.
    EXPECT_EQ(value, 1411);
    ASSERT_EQ(f->get_SampleRate(value), S_OK);
    EXPECT_EQ(value, 44100);
    ASSERT_EQ(f->get_Size(value), S_OK);
    // A 44-byte header plus 132400 frames of 4 bytes (2 channels of 2 bytes) is 529,644 bytes.
    EXPECT_EQ(value, 44 + (44100 * 3 + 100) * 4);
    std::string time, location;
    ASSERT_EQ(f->get_Time(time), S_OK);
    // The time shows minutes and two-digit seconds: 3 s reads "0:03".
    EXPECT_EQ(time, "0:03");
    ASSERT_EQ(f->get_Location(location), S_OK);
    // The stored location is the file's canonical path.
    EXPECT_EQ(location, std::filesystem::canonical(root_ + "details.wav").string());
}

// Artwork added from files keeps its order, its format and its exact bytes, and content that is
// not an image is refused.
TEST_F(LibraryTest, ArtworkKeepsItsBytesAndFormat) {
    up();
    const auto t = addInfo("Art");
    struct Case {
        const char* file;
        std::string bytes;
        ITArtworkFormat format;
    };
    // Each case's bytes are written as they stand. The format must come back as listed and the
    // saved file must equal the bytes.
    const Case cases[] = {
        {"a.jpg", std::string("\xFF\xD8\xFF\xE0", 4) + std::string(10, '\0') + "jpeg",
         ITArtworkFormatJPEG},
        {"b.png", std::string("\x89PNG\r\n\x1a\n", 8) + "png data", ITArtworkFormatPNG},
        {"c.bmp", std::string("BM") + std::string(20, '\x01'), ITArtworkFormatBMP},
    };
    for (const Case& c : cases) {
        writeText(root_ + c.file, c.bytes);
        std::shared_ptr<IITArtwork> art;
        ASSERT_EQ(t->AddArtworkFromFile(root_ + c.file, art), S_OK) << c.file;
    }
    writeText(root_ + "not-image.jpg", "plain text");
    std::shared_ptr<IITArtwork> art;
    // Plain text under a .jpg name is refused and adds nothing, so the count below stays 3.
    EXPECT_EQ(t->AddArtworkFromFile(root_ + "not-image.jpg", art), E_INVALIDARG);

    std::shared_ptr<IITArtworkCollection> artwork;
    ASSERT_EQ(t->get_Artwork(artwork), S_OK);
    int32_t count = 0;
    ASSERT_EQ(artwork->get_Count(count), S_OK);
    ASSERT_EQ(count, 3);
    // Artwork comes back in the order it was added, so item i matches case i - 1.
    for (int32_t i = 1; i <= count; ++i) {
        ASSERT_EQ(artwork->get_Item(i, art), S_OK);
        ITArtworkFormat format = ITArtworkFormatUnknown;
        ASSERT_EQ(art->get_Format(format), S_OK);
        EXPECT_EQ(format, cases[i - 1].format);
        const std::string out = root_ + "saved " + std::to_string(i);
        ASSERT_EQ(art->SaveArtworkToFile(out), S_OK);
        EXPECT_EQ(readText(out), cases[i - 1].bytes);
    }
    // Items run from 1 to 3, so 0 and 4 are out of range.
    EXPECT_EQ(artwork->get_Item(0, art), E_INVALIDARG);
    EXPECT_EQ(artwork->get_Item(4, art), E_INVALIDARG);
}

// Checks import of an unusual file name, a duplicate reached by another path, and non-audio, empty
// and absent files, then the same cases through AddFile.
TEST_F(LibraryTest, ImportSkipsDuplicatesAndNonAudioAndTakesAnyFileName) {
    up();
    const std::string odd = "-leading dash 'single' \"double\" Ñandú ♪.wav";
    const auto t = addWav(odd);
    ASSERT_TRUE(t);
    // The name is the file name without ".wav", keeping its dash, quotes and non-ASCII letters.
    EXPECT_EQ(nameOf(t), "-leading dash 'single' \"double\" Ñandú ♪");

    std::shared_ptr<IITTrack> again;
    std::string reason;
    // The same file reached through a "./" path counts as a duplicate: ImportFile answers S_FALSE
    // and hands back the track already there.
    EXPECT_EQ(control()->ImportFile(root_ + "./" + odd, again, reason), S_FALSE);
    EXPECT_EQ(idsOf(again), idsOf(t));

    writeText(root_ + "notes.wav", "this is not audio at all");
    // A .wav name holding text is refused with E_FAIL and a reason saying it is not audio.
    EXPECT_EQ(control()->ImportFile(root_ + "notes.wav", again, reason), E_FAIL);
    EXPECT_NE(reason.find("not audio"), std::string::npos) << reason;
    writeText(root_ + "empty.wav", "");
    // An empty file and an absent file fail too, and the absent file's reason mentions that there
    // is no such file.
    EXPECT_EQ(control()->ImportFile(root_ + "empty.wav", again, reason), E_FAIL);
    EXPECT_EQ(control()->ImportFile(root_ + "absent.wav", again, reason), E_FAIL);
    EXPECT_NE(reason.find("no such file"), std::string::npos) << reason;

    // AddFile: the same rules, as an operation status.
    std::shared_ptr<IITOperationStatus> status;
    // For the duplicate, AddFile answers S_OK with a finished status that lists the existing
    // track.
    ASSERT_EQ(library()->AddFile(root_ + odd, status), S_OK);
    VARIANT_BOOL busy = VARIANT_TRUE;
    ASSERT_EQ(status->get_InProgress(busy), S_OK);
    EXPECT_EQ(busy, VARIANT_FALSE);
    std::shared_ptr<IITTrackCollection> tracks;
    ASSERT_EQ(status->get_Tracks(tracks), S_OK);
    ASSERT_EQ(items(tracks).size(), 1u);
    EXPECT_EQ(idsOf(items(tracks)[0]), idsOf(t));
    // For the non-audio file, AddFile still answers S_OK, but the status lists no tracks.
    ASSERT_EQ(library()->AddFile(root_ + "notes.wav", status), S_OK);
    ASSERT_EQ(status->get_Tracks(tracks), S_OK);
    EXPECT_TRUE(items(tracks).empty());

    std::shared_ptr<IITTrackCollection> all;
    ASSERT_EQ(library()->get_Tracks(all), S_OK);
    // After all these attempts the library still holds just the one track.
    EXPECT_EQ(items(all).size(), 1u);
}

// Attaching a device adds a source with its own tracks, kept out of the library, and detaching it
// removes them.
TEST_F(LibraryTest, SourcesListTheLibraryAndAttachedDevices) {
    up();
    std::shared_ptr<IITSource> ipod;
    ASSERT_EQ(control()->AttachSource(ITSourceKindIPod, "My iPod", ipod), S_OK);
    TrackInfo info;
    info.name = "On the go";
    info.location = root_ + "ipod/x.mp3";
    std::shared_ptr<IITTrack> onIpod;
    ASSERT_EQ(control()->AddSourceTrack(ipod, info, onIpod), S_OK);
    int32_t sourceId = 0;
    ASSERT_EQ(onIpod->get_SourceID(sourceId), S_OK);
    // The device's track reports the device's s id as its source id.
    EXPECT_EQ(sourceId, idsOf(ipod).s);

    std::shared_ptr<IITSourceCollection> sources;
    ASSERT_EQ(app_->get_Sources(sources), S_OK);
    int32_t count = 0;
    ASSERT_EQ(sources->get_Count(count), S_OK);
    // The sources are the library first, then the attached device.
    ASSERT_EQ(count, 2);
    std::vector<ITSourceKind> kinds;
    for (int32_t i = 1; i <= count; ++i) {
        std::shared_ptr<IITSource> s;
        ASSERT_EQ(sources->get_Item(i, s), S_OK);
        ITSourceKind kind;
        ASSERT_EQ(s->get_Kind(kind), S_OK);
        kinds.push_back(kind);
    }
    EXPECT_EQ(kinds, (std::vector<ITSourceKind>{ITSourceKindLibrary, ITSourceKindIPod}));

    // The library source's playlists: the library playlist, then "Music".
    std::shared_ptr<IITSource> librarySource;
    ASSERT_EQ(app_->get_LibrarySource(librarySource), S_OK);
    std::shared_ptr<IITPlaylistCollection> playlists;
    ASSERT_EQ(librarySource->get_Playlists(playlists), S_OK);
    std::shared_ptr<IITPlaylist> music;
    ASSERT_EQ(playlists->get_ItemByName("Music", music), S_OK);
    std::shared_ptr<IITTrackCollection> tracks;
    ASSERT_EQ(music->get_Tracks(tracks), S_OK);
    EXPECT_TRUE(items(tracks).empty());  // the iPod's track is not in the library

    const Ids ipodTrack = idsOf(onIpod);
    ASSERT_EQ(control()->DetachSource(ipod), S_OK);
    // After detaching, the device's track no longer answers to its ids.
    EXPECT_FALSE(byIds(ipodTrack, S_FALSE));
    ASSERT_EQ(sources->get_Count(count), S_OK);
    // A fresh source collection is fetched after detaching, and it lists only the library source.
    ASSERT_EQ(app_->get_Sources(sources), S_OK);
    ASSERT_EQ(sources->get_Count(count), S_OK);
    EXPECT_EQ(count, 1);
}

}  // namespace
}  // namespace mhtest
