/*
 * Tests the store that records each replaced or kept song as a row in a SQLite table, using the
 * real media host. A record call reads a library track's location, name, artist and album and
 * inserts one row: type 0 for a kept copy, taking its song fields from the original, or type 1 for
 * a replacement, taking them from the enhanced track. Count, restore and delete then work from
 * those rows. A restore moves each backup back to a playable name, adds it to the library and
 * drops its row, while a delete unlinks the backups and empties the table. The checks open izel.db
 * read-only with SQLite directly, seeing exactly what a separate reader would.
 */
#include "engine/operations_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <array>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/zelp_engine.h"
#include "engine_fixture.h"
#include "host/tracks.h"
#include "platform/status.h"

namespace fs = std::filesystem;

namespace {

using Row = std::array<std::string, 7>;

// Reads the table straight from izel.db, as another program would, with the
// storage class of operation_type and operation_number.
struct TableContents {
    // Each row's seven columns as text, in insertion order.
    std::vector<Row> rows;
    // Storage class of operation_type for each row, in the same order as rows.
    std::vector<std::string> typeClasses;
    std::vector<std::string> numberClasses;
    // The table's CREATE statement from sqlite_master; it stays empty when the table does not
    // exist.
    std::string schema;
};

TableContents readTable(const fs::path& db) {
    TableContents out;
    sqlite3* handle = nullptr;
    // Opened read-only, so the check itself cannot change the file the store holds open.
    EXPECT_EQ(sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    // The two typeof() columns come after the seven table columns, at indexes 7 and 8.
    EXPECT_EQ(sqlite3_prepare_v2(handle,
                                 "SELECT *, typeof(operation_type), typeof(operation_number) "
                                 "FROM operations ORDER BY rowid",
                                 -1, &st, nullptr),
              SQLITE_OK);
    // If prepare failed, st stays null and no rows are read.
    while (st != nullptr && sqlite3_step(st) == SQLITE_ROW) {
        Row row;
        for (int i = 0; i < 7; ++i)
            row[static_cast<std::size_t>(i)] =
                reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        out.rows.push_back(row);
        out.typeClasses.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 7)));
        out.numberClasses.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 8)));
    }
    sqlite3_finalize(st);
    // The CREATE text comes from SQLite's own catalogue, exactly as the store first created the
    // table.
    if (sqlite3_prepare_v2(handle, "SELECT sql FROM sqlite_master WHERE name = 'operations'", -1,
                           &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW) {
        out.schema = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    }
    sqlite3_finalize(st);
    sqlite3_close(handle);
    return out;
}

fs::path databasePath(const SettingsSandbox& sandbox) {
    // The file's location is spelled out here instead of asked of the store, so the tests also
    // check where izel.db lands.
    return sandbox.root() / "data" / "iZEL" / "300" / "izel.db";
}

}  // namespace

// The store against the real media host.
class OperationsStoreTest : public EngineHostTest {
  protected:
    void SetUp() override {
        EngineHostTest::SetUp();
        // Opening the store in SetUp means every test starts with the table present.
        ASSERT_EQ(itunesZelpOperationsOpen(&engine), OKAY);
    }
    void TearDown() override {
        // EXPECT instead of ASSERT, so a failed close is reported and the host teardown still
        // runs.
        EXPECT_EQ(itunesZelpOperationsClose(&engine), OKAY);
        HostTest::TearDown();
    }

    // A library entry for a file that need not exist.
    TrackIds track(const std::string& name, const std::string& artist, const std::string& album,
                   const std::string& location) {
        // Only these four fields are set; the file at location is never created, so recording
        // depends on library data alone.
        TrackInfo info;
        info.name = name;
        info.artist = artist;
        info.album = album;
        info.location = location;
        return addTrack(info);
    }

    // A replaced song: its enhanced track in the library and, when a backup
    // name is given, the backup file (a real song the host can import).
    void replaced(const std::string& title, const std::string& backupName) {
        // The enhanced entry is named title plus " / iZEL" and located at "title iZEL.m4a"; no
        // file is written there.
        const TrackIds enhanced =
            track(title + " / iZEL", "Artist", "Album", at(title + " iZEL.m4a"));
        std::string backupPath;
        if (!backupName.empty()) {
            backupPath = at(backupName);
            // A real one-second WAV, so a later restore hands the host a file it can import.
            writeSilentWav(backupPath, 1);
        }
        // An empty backupPath records a replacement with no backup file; every row made here uses
        // number 0.
        ASSERT_EQ(itunesZelpOperationsRecordReplacement(&engine, backupPath, enhanced, 0), OKAY);
    }

    // Locations of every song in the library.
    std::vector<std::string> libraryLocations() {
        ItunesSdkSongList list;
        int count = 0;
        EXPECT_EQ(itunesSdkGetMainLibrarySongs(context, list, count), OKAY);
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i) {
            std::string path;
            int found = 0;
            // Each song's location comes from its ids, one host call per song.
            EXPECT_EQ(itunesSdkGetFullpathFromIDs(context, list[static_cast<std::size_t>(i)].ids,
                                                  path, found),
                      OKAY);
            paths.push_back(path);
        }
        return paths;
    }

    int backups() {
        // Starts at -1, so a count that fails to write is visible.
        int count = -1;
        EXPECT_EQ(itunesZelpOperationsCountBackups(&engine, count), OKAY);
        return count;
    }
};

TEST_F(OperationsStoreTest, OpenCreatesTheDataFolderAndTheTableAndKeepsRowsAcrossRuns) {
    const TableContents created = readTable(databasePath(sandbox));
    // The whole statement is compared, so any change to a column's name, type or constraint fails
    // here.
    EXPECT_EQ(created.schema,
              "CREATE TABLE operations (original_song_fullpath TEXT NOT NULL, "
              "enhanced_song_fullpath TEXT NOT NULL, operation_type CHAR NOT NULL, "
              "operation_number INT NOT NULL, song_name TEXT NOT NULL, song_artist TEXT NOT "
              "NULL, song_album TEXT NOT NULL)");
    replaced("Kept", "Kept.mp3b");
    ASSERT_EQ(itunesZelpOperationsClose(&engine), OKAY);
    int count = 0;
    EXPECT_EQ(itunesZelpOperationsCountBackups(&engine, count), NOT_OKAY);  // closed
    // Reopening after a close shows the row was kept in the file itself.
    ASSERT_EQ(itunesZelpOperationsOpen(&engine), OKAY);
    EXPECT_EQ(backups(), 1);
}

TEST_F(OperationsStoreTest, TextsWithQuotesAndSqlAreStoredIntact) {
    // Quotes, a statement-shaped string, non-ASCII text, printf specifiers, a backslash, and an
    // empty title.
    const char* texts[] = {
        "Don't Stop", "x'); DROP TABLE operations; --",
        "'",          "Ünïcödé “quotes” \"double\" %s %i \\ ;",
        "",
    };
    std::vector<Row> expected;
    int number = 0;
    for (const char* text : texts) {
        const std::string title = text;
        const TrackIds original =
            track(title, "Artist '" + title, "Album " + title, at(title + ".mp3"));
        const TrackIds enhanced =
            track(title + " / iZEL", title + "'s", "'" + title + "'", at(title + " iZEL.mp3"));
        // Copy row: both paths come from the tracks, its type is 0, and name, artist and album
        // come from the original.
        ASSERT_EQ(itunesZelpOperationsRecordCopy(&engine, original, enhanced, number), OKAY);
        expected.push_back({at(title + ".mp3"), at(title + " iZEL.mp3"), "0",
                            std::to_string(number), title, "Artist '" + title, "Album " + title});
        // Replacement row: the given backup path, type 1, and song fields from the enhanced track.
        ASSERT_EQ(itunesZelpOperationsRecordReplacement(&engine, at(title + ".mp3b"), enhanced,
                                                        number + 1),
                  OKAY);
        expected.push_back({at(title + ".mp3b"), at(title + " iZEL.mp3"), "1",
                            std::to_string(number + 1), title + " / iZEL", title + "'s",
                            "'" + title + "'"});
        // Each title takes two numbers: 0 and 1 for the first title, 2 and 3 for the next.
        number += 2;
    }
    const TableContents table = readTable(databasePath(sandbox));
    EXPECT_EQ(table.rows, expected);
    // Stored as the quoted text values always were: the type as text, the
    // number converted by the column's integer affinity.
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        EXPECT_EQ(table.typeClasses[i], "text");
        EXPECT_EQ(table.numberClasses[i], "integer");
    }
    EXPECT_TRUE(trace.has("itunesZelpSqlite_exec: Executing: INSERT INTO operations VALUES('"));
    // The trace shows the statement as built text with every single quote doubled: Don't Stop
    // becomes 'Don''t Stop'.
    EXPECT_TRUE(trace.has("'Don''t Stop'"));
}

TEST_F(OperationsStoreTest, RecordsNeedTheEnhancedTrack) {
    const TrackIds original = track("Song", "A", "B", at("Song.mp3"));
    // Same source and playlist ids, with track ids that match no entry.
    const TrackIds gone{original.sourceId, original.playlistId, 999999, 999999};
    const TrackIds stream = track("Radio", "", "", "");
    EXPECT_EQ(itunesZelpOperationsRecordCopy(&engine, original, gone, 0), NOT_OKAY);
    EXPECT_EQ(itunesZelpOperationsRecordReplacement(&engine, at("Song.mp3b"), gone, 0), NOT_OKAY);
    // An entry with an empty location is refused as the enhanced track.
    EXPECT_EQ(itunesZelpOperationsRecordReplacement(&engine, "", stream, 0), NOT_OKAY);
    // No failed record leaves a partial row behind.
    EXPECT_TRUE(readTable(databasePath(sandbox)).rows.empty());

    ZelpEngine noHost;
    // A fresh engine with no host connection cannot read the tracks, so the record fails.
    EXPECT_EQ(itunesZelpOperationsRecordCopy(&noHost, original, original, 0), NOT_OKAY);
}

TEST_F(OperationsStoreTest, RestoreBringsBackTheBackedUpOriginalsAndEmptiesTheTable) {
    replaced("One", "One.mp3b");
    replaced("Two", "Two.m4ab");
    replaced("Three", "");  // replaced without a backup
    const TrackIds original = track("Kept", "A", "B", at("Kept.mp3"));
    const TrackIds copy = track("Kept / iZEL", "A", "B", at("Kept iZEL.mp3"));
    ASSERT_EQ(itunesZelpOperationsRecordCopy(&engine, original, copy, 0), OKAY);
    // Only two backups are counted: the copy row and the replacement with no backup path are left
    // out.
    EXPECT_EQ(backups(), 2);
    const std::size_t before = libraryLocations().size();

    ASSERT_EQ(itunesZelpOperationsRestoreBackups(&engine), OKAY);
    EXPECT_TRUE(fs::exists(at("One.mp3")));
    // The trailing b is dropped: One.mp3b goes back to One.mp3 and Two.m4ab to Two.m4a.
    EXPECT_TRUE(fs::exists(at("Two.m4a")));
    EXPECT_FALSE(fs::exists(at("One.mp3b")));
    EXPECT_FALSE(fs::exists(at("Two.m4ab")));
    const std::vector<std::string> library = libraryLocations();
    EXPECT_EQ(library.size(), before + 2);  // the enhanced songs stay
    for (const std::string& restored : {at("One.mp3"), at("Two.m4a")})
        EXPECT_EQ(std::count(library.begin(), library.end(), restored), 1) << restored;
    // Every row goes, including the copy row and the replacement with no backup.
    EXPECT_TRUE(readTable(databasePath(sandbox)).rows.empty());
    EXPECT_EQ(backups(), 0);
}

TEST_F(OperationsStoreTest, RestoreSkipsABackupTheUserDeleted) {
    replaced("One", "One.mp3b");
    replaced("Two", "Two.mp3b");
    fs::remove(at("One.mp3b"));
    writeSilentWav(at("Two.mp3"), 1);  // the playable name is taken meanwhile
    std::vector<std::string> missing;
    // Backups whose file is gone are collected in missing, and the restore still succeeds.
    ASSERT_EQ(itunesZelpOperationsRestoreBackups(&engine, &missing), OKAY);
    EXPECT_EQ(missing, std::vector<std::string>{at("One.mp3b")});
    EXPECT_FALSE(fs::exists(at("One.mp3")));
    // With Two.mp3 taken, the file takes the fallback name "Two iZEL 2.mp3" instead.
    EXPECT_TRUE(fs::exists(at("Two iZEL 2.mp3")));
    const std::vector<std::string> library = libraryLocations();
    EXPECT_EQ(std::count(library.begin(), library.end(), at("Two iZEL 2.mp3")), 1);
    // A missing backup's row is dropped along with the rest.
    EXPECT_TRUE(readTable(databasePath(sandbox)).rows.empty());
}

TEST_F(OperationsStoreTest, AFailedRestoreKeepsTheTableAndTheBackup) {
    replaced("One", "One.wavb");  // no playable name for it
    // A backup whose name has no playable form fails the restore, and both its file and its row
    // stay.
    EXPECT_EQ(itunesZelpOperationsRestoreBackups(&engine), NOT_OKAY);
    EXPECT_TRUE(fs::exists(at("One.wavb")));
    EXPECT_EQ(readTable(databasePath(sandbox)).rows.size(), 1u);
    EXPECT_EQ(backups(), 1);

    // The host refuses the restored file: it goes back to its backup name
    // and a second restore succeeds.
    fs::remove(at("One.wavb"));
    replaced("Two", "Two.mp3b");
    // Only the next AddFile call on the host fails, with E_FAIL.
    hostFaults().failNext("IITPlaylist.AddFile", E_FAIL, 1);
    EXPECT_EQ(itunesZelpOperationsRestoreBackups(&engine), NOT_OKAY);
    // The file goes back to its backup name, so the row that still points at it stays valid for
    // the next restore.
    EXPECT_TRUE(fs::exists(at("Two.mp3b")));
    EXPECT_FALSE(fs::exists(at("Two.mp3")));
    EXPECT_EQ(backups(), 1);  // Two's row stays; One's file is gone, and so is its row
    ASSERT_EQ(itunesZelpOperationsRestoreBackups(&engine), OKAY);
    const std::vector<std::string> library = libraryLocations();
    EXPECT_EQ(std::count(library.begin(), library.end(), at("Two.mp3")), 1);
    EXPECT_EQ(backups(), 0);
}

// A restore that stops half-way (a failure, or a crash the next start
// cannot see) leaves a row for each original not yet back in the library,
// and only those; a later restore brings back the rest, including one whose
// file had its playable name back but never reached the library.
TEST_F(OperationsStoreTest, AnInterruptedRestoreLeavesTheRowsOfWhatIsLeftToRestore) {
    replaced("One", "One.mp3b");
    replaced("Two", "Two.wavb");  // no playable name: the restore stops here
    replaced("Three", "Three.mp3b");
    // Rows are handled in order: One comes back and loses its row, then Two stops the run, so
    // Three's row is never reached.
    EXPECT_EQ(itunesZelpOperationsRestoreBackups(&engine), NOT_OKAY);
    std::vector<std::string> library = libraryLocations();
    EXPECT_EQ(std::count(library.begin(), library.end(), at("One.mp3")), 1);
    EXPECT_EQ(backups(), 2);  // Two and Three; One is back

    // Three's file got its name back, and then the restore was killed.
    fs::rename(at("Three.mp3b"), at("Three.mp3"));
    // Edits Three's row to point at its playable name, as if the run had been killed after the
    // rename; the next restore then adds that file as it is, without making "Three iZEL 2.mp3".
    ASSERT_EQ(
        itunesZelpSqlite_exec(&engine,
                              "UPDATE operations SET original_song_fullpath = '" + at("Three.mp3") +
                                  "' WHERE original_song_fullpath = '" + at("Three.mp3b") + "'",
                              0),
        OKAY);
    // Two's backup is deleted, so this time it only lands in missing instead of stopping the run
    // again.
    fs::remove(at("Two.wavb"));
    std::vector<std::string> missing;
    ASSERT_EQ(itunesZelpOperationsRestoreBackups(&engine, &missing), OKAY);
    EXPECT_EQ(missing, std::vector<std::string>{at("Two.wavb")});
    library = libraryLocations();
    EXPECT_EQ(std::count(library.begin(), library.end(), at("One.mp3")), 1);
    EXPECT_EQ(std::count(library.begin(), library.end(), at("Three.mp3")), 1);
    EXPECT_FALSE(fs::exists(at("Three iZEL 2.mp3")));
    EXPECT_EQ(backups(), 0);
}

TEST_F(OperationsStoreTest, DeleteRemovesOnlyBackupFilesAndEmptiesTheTable) {
    replaced("One", "One.mp3b");
    replaced("Two", "Two.m4ab");
    replaced("Three", "Three.mp3b");
    fs::remove(at("Three.mp3b"));  // already gone: no error
    writeSilentWav(at("Kept.mp3"), 1);
    writeSilentWav(at("Kept iZEL.mp3"), 1);
    const TrackIds original = track("Kept", "A", "B", at("Kept.mp3"));
    const TrackIds copy = track("Kept / iZEL", "A", "B", at("Kept iZEL.mp3"));
    ASSERT_EQ(itunesZelpOperationsRecordCopy(&engine, original, copy, 0), OKAY);
    // The library is captured first, to show that delete touches files and rows only.
    const std::vector<std::string> libraryBefore = libraryLocations();

    ASSERT_EQ(itunesZelpOperationsDeleteBackups(&engine), OKAY);
    EXPECT_FALSE(fs::exists(at("One.mp3b")));
    EXPECT_FALSE(fs::exists(at("Two.m4ab")));
    EXPECT_TRUE(fs::exists(at("Kept.mp3")));  // a kept original is no backup
    EXPECT_TRUE(fs::exists(at("Kept iZEL.mp3")));
    EXPECT_EQ(libraryLocations(), libraryBefore);
    // Copy rows are removed too, even though their files stay.
    EXPECT_TRUE(readTable(databasePath(sandbox)).rows.empty());
}

TEST_F(OperationsStoreTest, ABackupThatCannotBeDeletedIsReportedAndKeepsTheTable) {
    const TrackIds enhanced = track("Odd", "A", "B", at("Odd iZEL.mp3"));
    fs::create_directories(at("Odd.mp3b/inside"));  // unlink refuses a folder
    ASSERT_EQ(itunesZelpOperationsRecordReplacement(&engine, at("Odd.mp3b"), enhanced, 0), OKAY);
    // The unlink failure is traced starting with the backup's path, and the row stays, so the
    // backup is still counted.
    EXPECT_EQ(itunesZelpOperationsDeleteBackups(&engine), NOT_OKAY);
    EXPECT_TRUE(trace.has(at("Odd.mp3b") + ": "));
    EXPECT_EQ(backups(), 1);
}

TEST_F(OperationsStoreTest, StatementsKeepTheirResultsUntilTheNextOneAndReportErrors) {
    replaced("One", "One.mp3b");
    replaced("Two", "");
    // With flag 1, results fill columns indexed [column][row] and rowCount, while firstColumnCount
    // stays 0.
    ASSERT_EQ(itunesZelpSqlite_exec(&engine, "SELECT * FROM operations", 1), OKAY);
    {
        const OperationsResults& r = engine.operations.results();
        ASSERT_EQ(r.rowCount, 2);
        EXPECT_EQ(r.columns[0][0], at("One.mp3b"));
        // The backup path column is empty for the replacement recorded without one.
        EXPECT_EQ(r.columns[0][1], "");
        EXPECT_EQ(r.columns[4][1], "Two / iZEL");
        EXPECT_EQ(r.firstColumnCount, 0);
    }
    // With flag 0, only the first column is kept, and the previous statement's rowCount is cleared
    // to 0.
    ASSERT_EQ(itunesZelpSqlite_exec(&engine, "SELECT song_name FROM operations", 0), OKAY);
    EXPECT_EQ(engine.operations.results().rowCount, 0);
    EXPECT_EQ(engine.operations.results().firstColumn,
              (std::vector<std::string>{"One / iZEL", "Two / iZEL"}));

    // A failing statement also clears the results, and both the statement and SQLite's error text
    // go to the trace.
    EXPECT_EQ(itunesZelpSqlite_exec(&engine, "SELECT * FROM nowhere", 1), NOT_OKAY);
    EXPECT_EQ(engine.operations.results().firstColumnCount, 0);
    EXPECT_TRUE(trace.has("itunesZelpSqlite_exec: Executing: SELECT * FROM nowhere"));
    EXPECT_TRUE(trace.has("iTunesZelpSqlite_exec: Error executing SQL: no such table: nowhere\n"));
}

TEST_F(OperationsStoreTest, TheWorkerRecordsWhileTheWindowCountsAndDeletes) {
    const TrackIds enhanced = track("Song / iZEL", "A", "B", at("Song iZEL.m4a"));
    constexpr int kRecords = 40;
    // Forty inserts on a worker thread, while this thread counts the rows at the same time.
    std::thread worker([&] {
        for (int i = 0; i < kRecords; ++i) {
            EXPECT_EQ(itunesZelpOperationsRecordReplacement(&engine, at("Song.m4ab"), enhanced, i),
                      OKAY);
        }
    });
    int lastCount = 0;
    for (int i = 0; i < kRecords; ++i) {
        int count = 0;
        EXPECT_EQ(itunesZelpOperationsCountBackups(&engine, count), OKAY);
        // Counts taken while rows are only being added never go down.
        EXPECT_GE(count, lastCount);
        lastCount = count;
    }
    worker.join();
    EXPECT_EQ(backups(), kRecords);
    // Delete runs on its own thread while this thread records one more row.
    std::thread cleaner([&] { EXPECT_EQ(itunesZelpOperationsDeleteBackups(&engine), OKAY); });
    replaced("Late", "");
    cleaner.join();
    // The late row either went with the others or was recorded after them.
    EXPECT_LE(readTable(databasePath(sandbox)).rows.size(), 1u);
    // The late row has no backup path, so the count is 0 whether or not it survived.
    EXPECT_EQ(backups(), 0);
}

// Opening without a host: the folder lookup and the database file itself.
TEST(OperationsStoreOpen, FailuresToOpenAreReported) {
    SettingsSandbox sandbox;
    RecordingTrace trace;
    ZelpEngine engine;
    engine.traceWriter = &trace;
    // No installation folder: no folder lookup.
    EXPECT_EQ(itunesZelpOperationsOpen(&engine), NOT_OKAY);
    // With the top folder set, the folder lookup succeeds, and the failures below come from the
    // database file itself.
    ASSERT_EQ(itunesZelpSettingsWriteValue(SETTINGS_KEY_TOP_FOLDER, "",
                                           (sandbox.root() / "share").string()),
              OKAY);
    const fs::path db = databasePath(sandbox);

    fs::create_directories(db);  // a folder where the database belongs
    EXPECT_EQ(itunesZelpOperationsOpen(&engine), NOT_OKAY);
    // A folder at the file's path fails the open, and the store stays closed.
    EXPECT_TRUE(trace.has("Can't open database: "));
    EXPECT_FALSE(engine.operations.isOpen());

    fs::remove(db);
    sandbox.writeFile(db, std::string(4096, 'x'));  // not a database
    EXPECT_EQ(itunesZelpOperationsOpen(&engine), NOT_OKAY);
    // SQLite opens the file lazily, so the failure shows up at the first statement, and the store
    // still ends up closed.
    EXPECT_TRUE(trace.has("iTunesZelpSqlite_exec: Error executing SQL: file is not a database"));
    EXPECT_FALSE(engine.operations.isOpen());
    int count = 0;
    // Calls on a store that failed to open fail too.
    EXPECT_EQ(itunesZelpOperationsCountBackups(&engine, count), NOT_OKAY);
    // Closing a store that never opened is still OKAY.
    EXPECT_EQ(itunesZelpOperationsClose(&engine), OKAY);
    // A null engine is refused.
    EXPECT_EQ(itunesZelpOperationsOpen(nullptr), NOT_OKAY);
}

namespace {

// Runs statements on izel.db as another program would; answers the file's
// schema version.
int rawDatabase(const fs::path& db, const std::string& statements) {
    sqlite3* handle = nullptr;
    // sqlite3_open creates the file if it is missing and opens it for reading and writing.
    EXPECT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(handle, statements.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    int version = -1;
    // user_version is the integer in the file's header; a file that never set it reads 0.
    if (sqlite3_prepare_v2(handle, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        version = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(handle);
    return version;
}

}  // namespace

// A file from before the schema was numbered reads as the first version and
// keeps its rows; a file from a newer schema is refused and left as it is.
TEST(OperationsStoreOpen, TheSchemaIsVersionedAndOlderFilesAreKept) {
    SettingsSandbox sandbox;
    RecordingTrace trace;
    ZelpEngine engine;
    engine.traceWriter = &trace;
    ASSERT_EQ(itunesZelpSettingsWriteValue(SETTINGS_KEY_TOP_FOLDER, "",
                                           (sandbox.root() / "share").string()),
              OKAY);
    const fs::path db = databasePath(sandbox);
    fs::create_directories(db.parent_path());
    const int unnumbered = rawDatabase(
        db,
        "CREATE TABLE operations (original_song_fullpath TEXT NOT NULL, "
        "enhanced_song_fullpath TEXT NOT NULL, operation_type CHAR NOT NULL, "
        "operation_number INT NOT NULL, song_name TEXT NOT NULL, song_artist TEXT NOT NULL, "
        "song_album TEXT NOT NULL);"
        "INSERT INTO operations VALUES('/m/Old.mp3b', '/m/Old iZEL.mp3', '1', '3', 'Old', 'A', "
        "'B');");
    // The hand-made file was never given a version, so it reads 0.
    ASSERT_EQ(unnumbered, 0);

    // A version-0 file is accepted, and its quoted row is kept and counted.
    ASSERT_EQ(itunesZelpOperationsOpen(&engine), OKAY);
    int count = 0;
    EXPECT_EQ(itunesZelpOperationsCountBackups(&engine, count), OKAY);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(itunesZelpOperationsClose(&engine), OKAY);
    // After an open and a close, the header carries the store's current version; rawDatabase with
    // no statements only reads it.
    EXPECT_EQ(rawDatabase(db, ""), OperationsDatabase::schemaVersion());

    const int newer = OperationsDatabase::schemaVersion() + 1;
    rawDatabase(db, "PRAGMA user_version = " + std::to_string(newer));
    // A version one past the store's own is refused, and the store stays closed.
    EXPECT_EQ(itunesZelpOperationsOpen(&engine), NOT_OKAY);
    EXPECT_TRUE(trace.has("newer than this program knows"));
    EXPECT_FALSE(engine.operations.isOpen());
    // The refused file is left as it was: the same version and the same one row.
    EXPECT_EQ(rawDatabase(db, ""), newer);
    EXPECT_EQ(readTable(db).rows.size(), 1u);
}
