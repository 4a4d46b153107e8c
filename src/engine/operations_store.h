#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/operations_database.h"
#include "host/host_types.h"

struct ZelpEngine;

// The operations store: one row per enhanced song in the table `operations`
// of izel.db in the engine's data folder. Rows of replaced songs whose
// originals were backed up are what the user later restores or deletes.
//
// The worker inserts rows during a run while restore and delete run on the
// user-interface thread; every statement runs under the database's lock, and
// restore and delete hold it as a whole.

inline constexpr const char* kOperationsTable = "operations";
// Column names in table order.
inline constexpr std::array<const char*, kOperationsColumnCount> kOperationsColumns = {
    "original_song_fullpath",
    "enhanced_song_fullpath",
    "operation_type",
    "operation_number",
    "song_name",
    "song_artist",
    "song_album"};

// Column positions in kOperationsColumns.
enum OperationsColumn {
    COLUMN_ORIGINAL_SONG_FULLPATH = 0,
    COLUMN_ENHANCED_SONG_FULLPATH,
    COLUMN_OPERATION_TYPE,
    COLUMN_OPERATION_NUMBER,
    COLUMN_SONG_NAME,
    COLUMN_SONG_ARTIST,
    COLUMN_SONG_ALBUM,
};

// Operation types as stored.
inline constexpr int OPERATION_TYPE_COPY = 0;
inline constexpr int OPERATION_TYPE_REPLACEMENT = 1;

// Creates the data folder (every missing level), opens izel.db and creates
// the table when it does not exist. A database that cannot be opened writes
// "Can't open database: <message>" through the trace writer's error line.
int itunesZelpOperationsOpen(ZelpEngine* engine);
// Closes the database and frees the results. A refusal writes
// "Error closing database connection: <message>".
int itunesZelpOperationsClose(ZelpEngine* engine);

// Runs a fixed statement (one that carries no text from outside). With
// collectRows 1 every result row's seven columns are kept, else the first
// column of each row. An SQLite error writes "iTunesZelpSqlite_exec: Error
// executing SQL: <message>" through the trace writer's error line.
int itunesZelpSqlite_exec(ZelpEngine* engine, const std::string& statement, int collectRows);

// A copy (type 0): the original's path, name, artist and album and the
// enhanced track's path, which must be found.
int itunesZelpOperationsRecordCopy(ZelpEngine* engine, const TrackIds& originalIds,
                                   const TrackIds& enhancedIds, int operationNumber);
// A replacement (type 1): the backup's path (empty when none was made) and the
// enhanced track's path, which must be found, name, artist and album.
int itunesZelpOperationsRecordReplacement(ZelpEngine* engine, const std::string& backupPath,
                                          const TrackIds& enhancedIds, int operationNumber);
// listed = 1 when a record holds `path` in `column` (the original's or the
// enhanced song's path).
int itunesZelpOperationsIsListed(ZelpEngine* engine, int column, const std::string& path,
                                 int& listed);
// Replacements whose original was backed up.
int itunesZelpOperationsCountBackups(ZelpEngine* engine, int& count);
// Moves every backup that still exists back to its playable name and adds it
// to the library, then empties the table. Each backup's row goes as soon as
// its original is back in the library, so a failure (or a crash) leaves the
// rows of the backups still to restore, for a later restore. A backup that no
// longer exists is skipped and its row dropped; with `missing` its path is
// added there, so the user can be told.
int itunesZelpOperationsRestoreBackups(ZelpEngine* engine,
                                       std::vector<std::string>* missing = nullptr);
// Deletes every backup file (a missing one is no error), then empties the
// table. The library is not touched.
int itunesZelpOperationsDeleteBackups(ZelpEngine* engine);
