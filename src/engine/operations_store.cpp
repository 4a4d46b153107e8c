#include "engine/operations_store.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "engine/engine_trace.h"
#include "engine/fault_points.h"
#include "engine/file_naming.h"
#include "engine/track_presence.h"
#include "engine/zelp_engine.h"
#include "host/conversion.h"
#include "host/tracks.h"
#include "platform/file_move.h"
#include "platform/file_utils.h"
#include "platform/settings_paths.h"
#include "platform/status.h"
#include "platform/text_utils.h"
#include "platform/trace_log.h"

namespace {

constexpr const char* kDatabaseName = "izel.db";

// The trace writer's error line reaches the user whether or not the trace
// log is on.
void errorLine(ZelpEngine* engine, const std::string& line) {
    if (engine->traceWriter != nullptr)
        engine->traceWriter->ErrorW(1, line);
}

void reportStatementError(ZelpEngine* engine, const char* message) {
    errorLine(engine, std::string("iTunesZelpSqlite_exec: Error executing SQL: ") +
                          (message != nullptr ? message : "") + "\n");
}

// The statement trace: each statement as it runs, when the trace log is on.
OperationsDatabase::StatementTrace statementTrace(ZelpEngine* engine) {
    if (engine->traceOn == nullptr)
        return {};
    return [engine](const std::string& statement) {
        zelpTrace(engine, "itunesZelpSqlite_exec: Executing: " + statement);
    };
}

// Runs one statement whose outside values are bound as parameters, never
// written into the statement text: a quote in a song's title cannot change
// the statement, and the values are stored exactly as given. The values are
// bound as text, as the table has always stored them ('1', '0', ...).
int runBound(ZelpEngine* engine, const std::string& statement,
             const std::vector<std::string>& values) {
    std::string error;
    if (!engine->operations.runBound(statement, values, statementTrace(engine), error)) {
        reportStatementError(engine, error.c_str());
        return NOT_OKAY;
    }
    return OKAY;
}

int insertRow(ZelpEngine* engine, const std::string& originalPath, const std::string& enhancedPath,
              int operationType, int operationNumber, const std::string& name,
              const std::string& artist, const std::string& album) {
    const std::string statement =
        std::string("INSERT INTO ") + kOperationsTable + " VALUES(?, ?, ?, ?, ?, ?, ?)";
    return runBound(engine, statement,
                    {originalPath, enhancedPath, std::to_string(operationType),
                     std::to_string(operationNumber), name, artist, album});
}

// The enhanced track's path, which must be found.
int enhancedTrackPath(ZelpEngine* engine, const TrackIds& ids, std::string& path) {
    int found = 0;
    if (itunesSdkGetFullpathFromIDs(engine->host, ids, path, found) != OKAY || !found)
        return NOT_OKAY;
    return OKAY;
}

// A stored number as the runtime's text-to-integer reads it: leading blanks
// and digits, anything else ends it; no number reads as 0.
long readNumber(const std::string& text) {
    errno = 0;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return errno == 0 ? value : 0;
}

// The rows of the table as they stand, taken out of the results.
int selectAllRows(ZelpEngine* engine, OperationsResults& rows) {
    const std::string statement = std::string("SELECT * FROM ") + kOperationsTable;
    if (itunesZelpSqlite_exec(engine, statement, 1) != OKAY)
        return NOT_OKAY;
    rows = engine->operations.results();
    return OKAY;
}

int deleteAllRows(ZelpEngine* engine) {
    return itunesZelpSqlite_exec(engine, std::string("DELETE FROM ") + kOperationsTable, 0);
}

}  // namespace

int itunesZelpSqlite_exec(ZelpEngine* engine, const std::string& statement, int collectRows) {
    if (engine == nullptr)
        return NOT_OKAY;
    // Traced whether or not the database is open.
    zelpTrace(engine, "itunesZelpSqlite_exec: Executing: " + statement);
    std::string error;
    if (!engine->operations.exec(statement, collectRows == 1, {}, error)) {
        reportStatementError(engine, error.c_str());
        return NOT_OKAY;
    }
    return OKAY;
}

int itunesZelpOperationsOpen(ZelpEngine* engine) {
    if (engine == nullptr)
        return NOT_OKAY;
    auto hold = engine->operations.hold();
    if (engine->operations.isOpen())
        return OKAY;
    std::string folder;
    if (itunesZelpGetFolder(FOLDER_DATA, folder) != OKAY)
        return NOT_OKAY;
    int created = 0;
    if (fileCreateFolderPath_Wide(folder, created, engine->traceWriter) != OKAY || !created)
        return NOT_OKAY;
    std::string openError, statementError;
    if (!engine->operations.open(folder + "/" + kDatabaseName, statementTrace(engine), openError,
                                 statementError)) {
        // A file that is not a database (or one from a newer schema) opens
        // without complaint and fails at its first statement; the store is
        // then unusable, so the open fails too.
        if (!openError.empty())
            errorLine(engine, "Can't open database: " + openError + "\n");
        else
            reportStatementError(engine, statementError.c_str());
        return NOT_OKAY;
    }
    return OKAY;
}

int itunesZelpOperationsClose(ZelpEngine* engine) {
    if (engine == nullptr)
        return NOT_OKAY;
    std::string error;
    if (!engine->operations.close(error)) {
        errorLine(engine, "Error closing database connection: " + error + "\n");
        return NOT_OKAY;
    }
    return OKAY;
}

int itunesZelpOperationsRecordCopy(ZelpEngine* engine, const TrackIds& originalIds,
                                   const TrackIds& enhancedIds, int operationNumber) {
    if (engine == nullptr || engine->host == nullptr)
        return NOT_OKAY;
    std::string originalPath, enhancedPath, name, artist, album;
    int found = 0;
    if (itunesSdkGetFullpathFromIDs(engine->host, originalIds, originalPath, found) != OKAY)
        return NOT_OKAY;
    if (enhancedTrackPath(engine, enhancedIds, enhancedPath) != OKAY)
        return NOT_OKAY;
    if (itunesSdkGetSongBasicInfo(engine->host, originalIds, name, artist, album) != OKAY)
        return NOT_OKAY;
    return insertRow(engine, originalPath, enhancedPath, OPERATION_TYPE_COPY, operationNumber, name,
                     artist, album);
}

int itunesZelpOperationsRecordReplacement(ZelpEngine* engine, const std::string& backupPath,
                                          const TrackIds& enhancedIds, int operationNumber) {
    if (engine == nullptr || engine->host == nullptr)
        return NOT_OKAY;
    std::string enhancedPath, name, artist, album;
    if (enhancedTrackPath(engine, enhancedIds, enhancedPath) != OKAY)
        return NOT_OKAY;
    if (itunesSdkGetSongBasicInfo(engine->host, enhancedIds, name, artist, album) != OKAY)
        return NOT_OKAY;
    return insertRow(engine, backupPath, enhancedPath, OPERATION_TYPE_REPLACEMENT, operationNumber,
                     name, artist, album);
}

int itunesZelpOperationsIsListed(ZelpEngine* engine, int column, const std::string& path,
                                 int& listed) {
    listed = 0;
    if (engine == nullptr ||
        (column != COLUMN_ORIGINAL_SONG_FULLPATH && column != COLUMN_ENHANCED_SONG_FULLPATH))
        return NOT_OKAY;
    const std::string statement = std::string("SELECT COUNT(*) FROM ") + kOperationsTable +
                                  " WHERE " + kOperationsColumns[static_cast<size_t>(column)] +
                                  " = ?";
    auto hold = engine->operations.hold();
    if (runBound(engine, statement, {path}) != OKAY)
        return NOT_OKAY;
    const OperationsResults& results = engine->operations.results();
    if (results.firstColumnCount < 1)
        return NOT_OKAY;
    listed = readNumber(results.firstColumn[0]) > 0 ? 1 : 0;
    return OKAY;
}

int itunesZelpOperationsCountBackups(ZelpEngine* engine, int& count) {
    if (engine == nullptr)
        return NOT_OKAY;
    char statement[256];
    std::snprintf(statement, sizeof statement,
                  "SELECT COUNT(*) FROM %s WHERE %s != '' AND %s = '%i'", kOperationsTable,
                  kOperationsColumns[COLUMN_ORIGINAL_SONG_FULLPATH],
                  kOperationsColumns[COLUMN_OPERATION_TYPE], OPERATION_TYPE_REPLACEMENT);
    auto hold = engine->operations.hold();
    if (itunesZelpSqlite_exec(engine, statement, 0) != OKAY)
        return NOT_OKAY;
    const OperationsResults& results = engine->operations.results();
    if (results.firstColumnCount < 1)
        return NOT_OKAY;
    const long value = readNumber(results.firstColumn[0]);
    if (value < 0 || value > INT_MAX)
        return NOT_OKAY;
    count = static_cast<int>(value);
    return OKAY;
}

namespace {

// Runs `act` on the backup path of every replacement that has one, then
// empties the table; the first failure stops it with the table kept. The
// store stays locked to the end: a row the worker records meanwhile waits,
// instead of being emptied out of the table unseen.
template <typename Act>
int forEachBackupThenEmpty(ZelpEngine* engine, Act act) {
    auto hold = engine->operations.hold();
    OperationsResults rows;
    if (selectAllRows(engine, rows) != OKAY)
        return NOT_OKAY;
    for (int i = 0; i < rows.rowCount; ++i) {
        const std::size_t row = static_cast<std::size_t>(i);
        if (readNumber(rows.columns[COLUMN_OPERATION_TYPE][row]) != OPERATION_TYPE_REPLACEMENT)
            continue;
        const std::string& backupPath = rows.columns[COLUMN_ORIGINAL_SONG_FULLPATH][row];
        if (!backupPath.empty() && act(backupPath) != OKAY)
            return NOT_OKAY;
    }
    return deleteAllRows(engine);
}

// The replacement row that names `path` as its original's file.
std::string replacementRowWhere() {
    return std::string(" WHERE ") + kOperationsColumns[COLUMN_ORIGINAL_SONG_FULLPATH] +
           " = ? AND " + kOperationsColumns[COLUMN_OPERATION_TYPE] + " = ?";
}

int deleteReplacementRow(ZelpEngine* engine, const std::string& path) {
    const std::string statement =
        std::string("DELETE FROM ") + kOperationsTable + replacementRowWhere();
    return runBound(engine, statement, {path, std::to_string(OPERATION_TYPE_REPLACEMENT)});
}

int moveReplacementRow(ZelpEngine* engine, const std::string& from, const std::string& to) {
    const std::string statement = std::string("UPDATE ") + kOperationsTable + " SET " +
                                  kOperationsColumns[COLUMN_ORIGINAL_SONG_FULLPATH] + " = ?" +
                                  replacementRowWhere();
    return runBound(engine, statement, {to, from, std::to_string(OPERATION_TYPE_REPLACEMENT)});
}

// A row's file that already has its playable name back ("....mp3" or
// "....m4a", where a backup's name ends in "b" or "b<n>"): a restore moved it
// and was interrupted before the library took it.
bool hasPlayableName(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
        return false;
    const std::string extension = textToUpper(path.substr(dot + 1));
    return extension == "MP3" || extension == "M4A";
}

// One backup back into the library. The row follows the file at each step:
// it names the file's playable name as soon as the file has it, and goes
// once the library holds it, so an interrupted restore leaves every row
// naming a file that a later restore brings back.
int restoreOneBackup(ZelpEngine* engine, const std::string& rowPath,
                     std::vector<std::string>* missing) {
    if (!zelpFileThere(rowPath)) {
        if (missing != nullptr)
            missing->push_back(rowPath);
        return deleteReplacementRow(engine, rowPath);
    }
    std::string restoredPath = rowPath;
    if (!hasPlayableName(rowPath)) {
        if (itunesZelpRestoreBackupName(engine, rowPath, restoredPath) != OKAY)
            return NOT_OKAY;
        int existed = 0;
        if (moveReplacementRow(engine, rowPath, restoredPath) != OKAY) {
            fileMoveNoReplace_Wide(restoredPath, rowPath, existed, engine->traceWriter);
            return NOT_OKAY;
        }
        zelpCrashPoint("backup-renamed");
    }
    TrackIds added;
    if (itunesSdkUtilsAddSongToLibraryPlaylist(engine->host, restoredPath, added) != OKAY) {
        // Give the file its backup name again, so the row names a backup
        // that the user can still restore or delete.
        int existed = 0;
        if (restoredPath != rowPath &&
            fileMoveNoReplace_Wide(restoredPath, rowPath, existed, engine->traceWriter) == OKAY)
            moveReplacementRow(engine, restoredPath, rowPath);
        return NOT_OKAY;
    }
    return deleteReplacementRow(engine, restoredPath);
}

}  // namespace

int itunesZelpOperationsRestoreBackups(ZelpEngine* engine, std::vector<std::string>* missing) {
    if (engine == nullptr || engine->host == nullptr)
        return NOT_OKAY;
    return forEachBackupThenEmpty(engine, [engine, missing](const std::string& rowPath) {
        return restoreOneBackup(engine, rowPath, missing);
    });
}

int itunesZelpOperationsDeleteBackups(ZelpEngine* engine) {
    if (engine == nullptr)
        return NOT_OKAY;
    return forEachBackupThenEmpty(engine, [engine](const std::string& backupPath) {
        return fileRemove_Wide(backupPath, engine->traceWriter);
    });
}
