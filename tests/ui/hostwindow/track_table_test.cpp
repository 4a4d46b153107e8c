// The track table: its columns' texts, sorting by every column (keeping the
// selection), and the status line.

#include "host_window_fixture.h"
#include "ui/hostwindow/track_fields.h"

using hostwindow::TrackColumn;

// A file's kind comes from its extension, without regard to case (.M4A still reads as AAC). For
// .m4a the bit rate decides: 320 gives AAC and 900 gives Apple Lossless. An unlisted extension is
// named in capitals (wv gives "WV audio file"), and no extension gives "Audio file". CD tracks and
// URLs take their text from the kind alone, whatever the location holds.
TEST(TrackFieldsTest, DisplayTexts) {
    struct Case {
        ITTrackKind kind;
        const char* location;
        const char* expected;
        // Defaults to 0, so only the cases whose text depends on the bit rate give one.
        int32_t bitRate = 0;
    };
    const Case kinds[] = {
        {ITTrackKindFile, "/m/a.mp3", "MPEG audio file"},
        {ITTrackKindFile, "/m/a.M4A", "AAC audio file", 320},
        {ITTrackKindFile, "/m/a.m4a", "Apple Lossless audio file", 900},
        {ITTrackKindFile, "/m/a.m4p", "Protected AAC audio file"},
        {ITTrackKindFile, "/m/a.wav", "WAV audio file"},
        {ITTrackKindFile, "/m/a.ogg", "Ogg Vorbis audio file"},
        {ITTrackKindFile, "/m/a.opus", "Opus audio file"},
        {ITTrackKindFile, "/m/a.wv", "WV audio file"},
        {ITTrackKindFile, "/m/noextension", "Audio file"},
        {ITTrackKindDevice, "/ipod/a.mp3", "MPEG audio file"},
        {ITTrackKindCD, "/discs/1/track01.wav", "Audio CD track"},
        {ITTrackKindURL, "http://radio.example/", "Internet audio stream"},
    };
    for (const Case& c : kinds)
        EXPECT_EQ(hostwindow::kindText(c.kind, c.location, c.bitRate), c.expected) << c.location;

    // Durations are in milliseconds and rounded down to whole seconds: 0 gives an empty cell, 999
    // gives 0:00, 187000 is 187 s and gives 3:07, and 3723000 is 3723 s, or 1 h 2 min 3 s, giving
    // 1:02:03. Hours appear only when there are any.
    EXPECT_EQ(hostwindow::durationText(0), "");
    EXPECT_EQ(hostwindow::durationText(999), "0:00");
    EXPECT_EQ(hostwindow::durationText(187000), "3:07");
    EXPECT_EQ(hostwindow::durationText(3723000), "1:02:03");
    // A zero rate leaves the cell empty; 44100 Hz is shown in kHz with three decimals.
    EXPECT_EQ(hostwindow::bitRateText(0), "");
    EXPECT_EQ(hostwindow::bitRateText(256), "256 kbps");
    EXPECT_EQ(hostwindow::sampleRateText(44100), "44.100 kHz");
    EXPECT_EQ(hostwindow::sampleRateText(0), "");
}

// Fixture with three songs whose names differ in case and whose artist, time, bit rate and year
// each sort them into a different order, so every column's sort can be told apart from the others.
class TrackTableTest : public HostWindowTest {
  protected:
    void SetUp() override {
        HostWindowTest::SetUp();
        // The order of adding is the library's order (bravo, Alpha, charlie), and songs[2] is
        // charlie.
        songs.push_back(addSong("bravo", "Zed", 2003, 320, 180000));
        songs.push_back(addSong("Alpha", "yves", 1999, 128, 240000));
        songs.push_back(addSong("charlie", "Xena", 2010, 256, 60000));
        hostWindow->reloadTracks();
    }
    TrackIds addSong(const char* name, const char* artist, int year, int bitRate, int ms) {
        TrackInfo info;
        info.name = name;
        info.artist = artist;
        // Every song shares one album, so sorting by Album compares only equal keys.
        info.album = "Album";
        info.year = year;
        info.bitRate = bitRate;
        info.sampleRate = 44100;
        info.durationMs = ms;
        info.location = at(std::string(name) + ".mp3");
        return addTrack(info);
    }
    std::vector<TrackIds> songs;
};

TEST_F(TrackTableTest, ShowsTheColumnsAPlayerHas) {
    const char* headers[] = {"Name",     "Artist",      "Album", "Time", "Kind",
                             "Bit Rate", "Sample Rate", "Genre", "Year"};
    // The headers array is indexed by column and holds nine names, one for each column up to
    // ColumnCount.
    for (int column = 0; column < hostwindow::ColumnCount; ++column)
        EXPECT_EQ(model()->headerData(column, Qt::Horizontal).toString(), headers[column]);
    // Row 0 is still bravo in the library's order; 180000 ms gives 3:00.
    EXPECT_EQ(cell(0, hostwindow::ColumnTime), "3:00");
    EXPECT_EQ(cell(0, hostwindow::ColumnKind), "MPEG audio file");
    EXPECT_EQ(cell(0, hostwindow::ColumnBitRate), "320 kbps");
    EXPECT_EQ(cell(0, hostwindow::ColumnSampleRate), "44.100 kHz");
    EXPECT_EQ(cell(0, hostwindow::ColumnYear), "2003");
    // The total time once every row is read (right away for a small playlist).
    EXPECT_TRUE(hwtest::waitUntil([&] {
        return hostWindow->statusText() == "3 songs, 8:00 total time";
    })) << hostWindow->statusText().toStdString();
}

// Each column sorts both ways (text without regard to case, numbers as
// numbers), and the selected song stays selected, in the host too.
TEST_F(TrackTableTest, SortsByEveryColumnKeepingTheSelection) {
    // Only the ascending order is listed; the descending order is its reverse.
    struct Case {
        TrackColumn column;
        QStringList ascending;
    };
    const Case cases[] = {
        {hostwindow::ColumnName, {"Alpha", "bravo", "charlie"}},
        {hostwindow::ColumnArtist, {"charlie", "Alpha", "bravo"}},
        {hostwindow::ColumnTime, {"charlie", "bravo", "Alpha"}},
        {hostwindow::ColumnBitRate, {"Alpha", "charlie", "bravo"}},
        {hostwindow::ColumnYear, {"Alpha", "bravo", "charlie"}},
        // Equal keys keep the library's order.
        {hostwindow::ColumnAlbum, {"bravo", "Alpha", "charlie"}},
    };
    // Selects charlie at its current row; indexOf returns a wider integer, hence the cast.
    selectRows({static_cast<int>(names().indexOf("charlie"))});
    for (const Case& c : cases) {
        hostWindow->trackView()->sortByColumn(c.column, Qt::AscendingOrder);
        EXPECT_EQ(names(), c.ascending) << c.column;
        hostWindow->trackView()->sortByColumn(c.column, Qt::DescendingOrder);
        QStringList descending = c.ascending;
        std::reverse(descending.begin(), descending.end());
        // With all keys equal, the descending sort also keeps the library's order, so reversing
        // the ascending list would not match it and is not checked for Album.
        if (c.column != hostwindow::ColumnAlbum) {
            EXPECT_EQ(names(), descending) << c.column;
        }
        // After each pair of sorts exactly one row is selected, and it is still charlie wherever
        // it moved.
        const auto selected = hostWindow->trackView()->selectionModel()->selectedRows();
        ASSERT_EQ(selected.size(), 1);
        EXPECT_EQ(cell(selected[0].row(), hostwindow::ColumnName), "charlie");
    }
    // After all the sorts the host's selection is still the one song, with charlie's full ids.
    const auto inHost = hostSelection();
    ASSERT_EQ(inHost.size(), 1u);
    EXPECT_EQ(inHost[0], songs[2]);
}

// The host's search, and the sort order kept while searching.
TEST_F(TrackTableTest, SearchUsesTheHostsSearch) {
    // The descending name order set before searching still applies to the results: charlie, bravo,
    // Alpha.
    hostWindow->trackView()->sortByColumn(hostwindow::ColumnName, Qt::DescendingOrder);
    hostWindow->searchBox()->setText("A");  // every name holds an a
    EXPECT_EQ(names(), (QStringList{"charlie", "bravo", "Alpha"}));
    // "xEN" matches no name, only charlie's artist Xena, without regard to case.
    hostWindow->searchBox()->setText("xEN");  // an artist
    EXPECT_EQ(names(), QStringList{"charlie"});
    hostWindow->searchBox()->setText("nothing like it");
    EXPECT_EQ(rows(), 0);
    // With no songs the status line has no total time part.
    EXPECT_EQ(hostWindow->statusText(), "0 songs");
    hostWindow->searchBox()->clear();
    EXPECT_EQ(rows(), 3);
}
