/*
 * Keeps the in-memory Library in an SQLite file. open creates the schema or migrates it, loads
 * every table into a fresh Library and only then switches the journal to WAL; after that the
 * insert, update and delete methods write single changes. Prepared statements are cached in
 * statements_ keyed by their SQL text and reset after each use, so each method reuses its
 * statement until close. Errors are recorded by fail and exec in lastError_ and lastCode_, which
 * lastFailure sorts into a category. Changes made of several statements run inside a Transaction,
 * a savepoint that is rolled back when it is destroyed without being committed.
 */
#include "mediahost/library_store.h"

#include "platform/text_fold.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <unordered_map>

namespace mediahost {
namespace {

// A NULL column gives an empty string; the length comes from sqlite3_column_bytes, called after
// sqlite3_column_text so it counts the text just fetched, and embedded NUL bytes are kept.
std::string columnText(sqlite3_stmt* st, int column) {
    const unsigned char* text = sqlite3_column_text(st, column);
    if (text == nullptr)
        return std::string();
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<size_t>(sqlite3_column_bytes(st, column)));
}

void bindText(sqlite3_stmt* st, int index, const std::string& value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so `value` may be destroyed right after
    // binding.
    sqlite3_bind_text(st, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
}

// Runs a prepared statement that returns no rows.
bool step(sqlite3_stmt* st) {
    // The reset and the clearing happen whatever the result, so the cached statement is ready for
    // its next use; a statement that yields a row counts as a failure here because only
    // SQLITE_DONE gives true.
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return rc == SQLITE_DONE;
}

}  // namespace

LibraryStore::~LibraryStore() {
    close();
}

void LibraryStore::close() {
    if (db_ == nullptr)
        return;
    // Every statement is finalized before sqlite3_close, which otherwise refuses with SQLITE_BUSY
    // and leaves the connection open.
    for (auto& entry : statements_)
        sqlite3_finalize(entry.second);
    statements_.clear();
    sqlite3_close(db_);
    // With db_ null a second close returns at once, which lets open and every failure path call it
    // freely.
    db_ = nullptr;
}

bool LibraryStore::fail(const char* what) {
    lastError_ = what;
    // The code is masked to its primary result code; without a connection there is nothing to ask,
    // so SQLITE_ERROR stands in. Returning false lets callers write `step(st) || fail(...)`.
    lastCode_ = db_ != nullptr ? sqlite3_errcode(db_) & 0xff : SQLITE_ERROR;
    if (db_ != nullptr) {
        lastError_ += ": ";
        lastError_ += sqlite3_errmsg(db_);
    }
    return false;
}

bool LibraryStore::exec(const char* sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        lastCode_ = rc & 0xff;
        // sqlite3_exec fills `message` only on error; sqlite3_free accepts a null pointer.
        lastError_ = message != nullptr ? message : "database error";
        sqlite3_free(message);
        return false;
    }
    return true;
}

// The cache is keyed by the exact SQL text, so each distinct statement is prepared once per
// connection and lives until close; callers must not finalize what this returns.
sqlite3_stmt* LibraryStore::prepare(const std::string& sql) {
    const auto it = statements_.find(sql);
    if (it != statements_.end())
        return it->second;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        fail("prepare");
        return nullptr;
    }
    statements_.emplace(sql, st);
    return st;
}

namespace {

// Each migration takes the library from the version before it to its own
// number (its index + 1) in one transaction; a new library runs them all.
// Change the schema by adding one at the end, never by editing one.
const std::vector<std::string>& migrations() {
    static const std::vector<std::string> steps = [] {
        // The tracks columns are generated from kTextFields and then kIntFields, each NOT NULL, in
        // the same order that trackSelectSql reads and insertTrack binds.
        std::string tracks =
            "CREATE TABLE tracks(id INTEGER PRIMARY KEY, db_id INTEGER NOT NULL, "
            "source_id INTEGER NOT NULL, kind INTEGER NOT NULL, compilation INTEGER NOT NULL, "
            "size INTEGER NOT NULL";
        for (const TextField& f : kTextFields)
            tracks += std::string(", ") + f.column + " TEXT NOT NULL";
        for (const IntField& f : kIntFields)
            tracks += std::string(", ") + f.column + " INTEGER NOT NULL";
        tracks += ");";
        const std::string first =
            "CREATE TABLE meta(key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
            "CREATE TABLE sources(id INTEGER PRIMARY KEY, kind INTEGER NOT NULL, "
            "name TEXT NOT NULL, position INTEGER NOT NULL);"
            "CREATE TABLE playlists(id INTEGER PRIMARY KEY, source_id INTEGER NOT NULL, "
            "name TEXT NOT NULL, kind INTEGER NOT NULL, special INTEGER NOT NULL, "
            "smart INTEGER NOT NULL, rule TEXT NOT NULL, parent_id INTEGER NOT NULL, "
            "position INTEGER NOT NULL);" +
            tracks +
            "CREATE TABLE playlist_tracks(playlist_id INTEGER NOT NULL, "
            "position INTEGER NOT NULL, track_id INTEGER NOT NULL, "
            "PRIMARY KEY(playlist_id, position));"
            "CREATE INDEX playlist_tracks_track ON playlist_tracks(track_id);"
            "CREATE TABLE artwork(id INTEGER PRIMARY KEY, track_id INTEGER NOT NULL, "
            "position INTEGER NOT NULL, format INTEGER NOT NULL, data BLOB NOT NULL);"
            "CREATE INDEX artwork_track ON artwork(track_id);"
            "CREATE TABLE selection(position INTEGER PRIMARY KEY, playlist_id INTEGER NOT NULL, "
            "track_id INTEGER NOT NULL);";
        // One step for now, so schemaVersion() is 1.
        return std::vector<std::string>{first};
    }();
    return steps;
}

}  // namespace

int LibraryStore::schemaVersion() {
    // The version a fully migrated file stores under schema_version.
    return static_cast<int>(migrations().size());
}

bool LibraryStore::migrate(int from) {
    // Example: a new file (from = 0) runs step 1 and records version 1 in the same transaction, so
    // a step that fails leaves the file at the version before it.
    for (int version = from + 1; version <= schemaVersion(); ++version) {
        Transaction change(*this);
        if (!change.begun() || !exec(migrations()[static_cast<size_t>(version) - 1].c_str()) ||
            !setMeta("schema_version", version) || !change.commit())
            return false;
    }
    return true;
}

int LibraryStore::storedVersion() {
    // Uses a one-off statement, not the cache; a missing meta table, a missing row or any error
    // gives 0.
    sqlite3_stmt* st = nullptr;
    int version = 0;
    if (sqlite3_prepare_v2(db_, "SELECT value FROM meta WHERE key = 'schema_version'", -1, &st,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        version = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return version;
}

bool LibraryStore::open(const std::string& path, Library& library, std::string& error) {
    // Closing first lets open be called again on the same store.
    close();
    path_ = path;
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        error = "Cannot open the library file " + path + ": " +
                (db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory");
        close();
        return false;
    }
    // Waits up to 2000 ms for a lock held by another connection instead of failing at once with
    // SQLITE_BUSY.
    sqlite3_busy_timeout(db_, 2000);
    // Reading the schema is the first access to the file: a file that is not
    // a database fails here, before anything is written to it.
    sqlite3_stmt* st2 = nullptr;
    // Stays -1 when the query fails, which marks the file as unreadable.
    int tables = -1;
    if (sqlite3_prepare_v2(db_, "SELECT count(*) FROM sqlite_master WHERE type='table'", -1, &st2,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(st2) == SQLITE_ROW)
        tables = sqlite3_column_int(st2, 0);
    sqlite3_finalize(st2);
    if (tables < 0) {
        error = "The library file " + path + " is damaged (" + sqlite3_errmsg(db_) +
                "); the host will not start.";
        close();
        return false;
    }
    // A new file gets the whole schema; an older library is brought up to
    // date. Anything else (another version, not a library) fails to load.
    const int from = tables == 0 ? 0 : storedVersion();
    if ((tables == 0 || (from > 0 && from < schemaVersion())) && !migrate(from)) {
        error = "Cannot create the library file " + path + ": " + lastError_;
        close();
        return false;
    }
    // Nothing is written to an existing file before it has loaded completely.
    if (!load(library)) {
        error = "The library file " + path + " is damaged (" + lastError_ +
                "); the host will not start.";
        close();
        return false;
    }
    // WAL is set only after a full load, keeping to the rule above that an existing file is not
    // written before it loads.
    if (!exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;")) {
        error = "Cannot write the library file " + path + ": " + lastError_;
        close();
        return false;
    }
    return true;
}

bool LibraryStore::readRows(const std::string& sql, const char* what,
                            const std::function<bool(sqlite3_stmt*)>& onRow) {
    sqlite3_stmt* st = prepare(sql);
    if (st == nullptr)
        return false;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (!onRow(st)) {
            sqlite3_reset(st);
            return false;
        }
    }
    sqlite3_reset(st);
    return rc == SQLITE_DONE || fail(what);
}

bool LibraryStore::load(Library& lib) {
    // Starting from a fresh Library means meta keys that are absent keep their defaults (nextId
    // 100, volume 100).
    lib = Library{};
    bool versionSeen = false;
    // Unknown keys are ignored; a schema_version other than schemaVersion() fails the load.
    const auto meta = [&](sqlite3_stmt* st) {
        const std::string key = columnText(st, 0);
        const int64_t value = sqlite3_column_int64(st, 1);
        if (key == "schema_version") {
            versionSeen = true;
            if (value != schemaVersion()) {
                lastError_ = "unknown schema version " + std::to_string(value);
                return false;
            }
        } else if (key == "next_id") {
            lib.nextId = static_cast<int32_t>(value);
        } else if (key == "volume") {
            lib.volume = static_cast<int32_t>(value);
        }
        return true;
    };
    if (!readRows("SELECT key, value FROM meta", "reading meta", meta))
        return false;
    // A file with tables but no schema_version row is not accepted as a library.
    if (!versionSeen) {
        lastError_ = "not an iZEL Media Host library";
        return false;
    }
    // Order matters: sources come before playlists (loadPlaylist needs the source and
    // librarySourceId), and playlists and tracks come before entries and artwork, which look them
    // up.
    return readRows("SELECT id, kind, name FROM sources ORDER BY position, id", "reading sources",
                    [&](sqlite3_stmt* st) { return loadSource(st, lib); }) &&
           readRows(
               "SELECT id, source_id, name, kind, special, smart, rule, parent_id "
               "FROM playlists ORDER BY position, id",
               "reading playlists", [&](sqlite3_stmt* st) { return loadPlaylist(st, lib); }) &&
           readRows(trackSelectSql(), "reading tracks",
                    [&](sqlite3_stmt* st) { return loadTrack(st, lib); }) &&
           readRows(
               "SELECT playlist_id, position, track_id FROM playlist_tracks "
               "ORDER BY playlist_id, position",
               "reading playlist entries",
               [&](sqlite3_stmt* st) { return loadPlaylistEntry(st, lib); }) &&
           readRows("SELECT id, track_id, format, data FROM artwork ORDER BY track_id, position",
                    "reading artwork", [&](sqlite3_stmt* st) { return loadArtwork(st, lib); }) &&
           readRows(
               "SELECT playlist_id, track_id FROM selection ORDER BY position",
               "reading the selection", [&](sqlite3_stmt* st) {
                   lib.selection.push_back({sqlite3_column_int(st, 0), sqlite3_column_int(st, 1)});
                   return true;
               });
}

bool LibraryStore::loadSource(sqlite3_stmt* st, Library& lib) {
    SourceRec s;
    s.id = sqlite3_column_int(st, 0);
    s.kind = static_cast<ITSourceKind>(sqlite3_column_int(st, 1));
    s.name = columnText(st, 2);
    // Only the first library-kind source in position order becomes the library source; later ones
    // load as ordinary sources.
    if (s.kind == ITSourceKindLibrary && lib.librarySourceId == 0)
        lib.librarySourceId = s.id;
    lib.sourceOrder.push_back(s.id);
    lib.sources.emplace(s.id, std::move(s));
    return true;
}

bool LibraryStore::loadPlaylist(sqlite3_stmt* st, Library& lib) {
    PlaylistRec p;
    p.id = sqlite3_column_int(st, 0);
    p.sourceId = sqlite3_column_int(st, 1);
    p.name = columnText(st, 2);
    p.kind = static_cast<ITPlaylistKind>(sqlite3_column_int(st, 3));
    p.special = static_cast<ITUserPlaylistSpecialKind>(sqlite3_column_int(st, 4));
    p.smart = sqlite3_column_int(st, 5) != 0;
    p.rule = columnText(st, 6);
    p.parentId = sqlite3_column_int(st, 7);
    // A playlist whose source is missing fails the whole load.
    const auto source = lib.sources.find(p.sourceId);
    if (source == lib.sources.end()) {
        lastError_ = "playlist without a source";
        return false;
    }
    // Playlists arrive ordered by position and id, so each source's list keeps that order.
    source->second.playlists.push_back(p.id);
    // No check for an earlier match here, so if several library playlists belong to the library
    // source, the last one read wins; the same holds for the music playlist.
    if (p.kind == ITPlaylistKindLibrary && p.sourceId == lib.librarySourceId)
        lib.libraryPlaylistId = p.id;
    if (p.special == ITUserPlaylistSpecialKindMusic && p.sourceId == lib.librarySourceId)
        lib.musicPlaylistId = p.id;
    lib.playlists.emplace(p.id, std::move(p));
    return true;
}

std::string LibraryStore::trackSelectSql() {
    // Six fixed columns, then 20 texts and 11 numbers from the field tables: location is column 6,
    // name 7, and the first number, bpm, is column 26.
    std::string sql = "SELECT id, db_id, source_id, kind, compilation, size";
    for (const TextField& f : kTextFields)
        sql += std::string(", ") + f.column;
    for (const IntField& f : kIntFields)
        sql += std::string(", ") + f.column;
    return sql + " FROM tracks ORDER BY id";
}

bool LibraryStore::loadTrack(sqlite3_stmt* st, Library& lib) {
    TrackRec t;
    t.id = sqlite3_column_int(st, 0);
    t.dbId = sqlite3_column_int(st, 1);
    t.sourceId = sqlite3_column_int(st, 2);
    t.info.kind = static_cast<ITTrackKind>(sqlite3_column_int(st, 3));
    t.info.compilation = sqlite3_column_int(st, 4) != 0;
    t.info.size = sqlite3_column_int64(st, 5);
    // Reads by the index order of trackSelectSql, starting after its six fixed columns.
    int column = 6;
    for (const TextField& f : kTextFields)
        t.info.*f.member = columnText(st, column++);
    for (const IntField& f : kIntFields)
        t.info.*f.member = sqlite3_column_int(st, column++);
    // The folded name is not stored, so it is rebuilt from the name on every load.
    t.foldedName = foldCase(t.info.name);
    // Only library-source tracks enter libraryOrder (in id order, as the query sorts) and
    // byLocation; URL tracks and empty locations stay out of byLocation, and for a duplicate
    // location emplace keeps the first, lowest id.
    if (t.sourceId == lib.librarySourceId) {
        lib.libraryOrder.push_back(t.id);
        if (!t.info.location.empty() && t.info.kind != ITTrackKindURL)
            lib.byLocation.emplace(t.info.location, t.id);
    }
    lib.tracks.emplace(t.id, std::move(t));
    return true;
}

bool LibraryStore::loadPlaylistEntry(sqlite3_stmt* st, Library& lib) {
    const int32_t playlistId = sqlite3_column_int(st, 0);
    const int64_t position = sqlite3_column_int64(st, 1);
    const int32_t trackId = sqlite3_column_int(st, 2);
    const auto p = lib.playlists.find(playlistId);
    if (p == lib.playlists.end() || lib.tracks.count(trackId) == 0)
        return true;  // left over from an interrupted removal
    // Entries arrive by position, so tracks and positions stay parallel and in order.
    p->second.tracks.push_back(trackId);
    p->second.positions.push_back(position);
    // Example: stored positions 1, 2 and 5 give nextPosition 6, so gaps left by removals are not
    // reused.
    p->second.nextPosition = std::max(p->second.nextPosition, position + 1);
    return true;
}

bool LibraryStore::loadArtwork(sqlite3_stmt* st, Library& lib) {
    ArtworkRec a;
    a.id = sqlite3_column_int(st, 0);
    const int32_t trackId = sqlite3_column_int(st, 1);
    a.format = static_cast<ITArtworkFormat>(sqlite3_column_int(st, 2));
    // The blob is fetched before its size, so the byte count refers to this value.
    const void* data = sqlite3_column_blob(st, 3);
    a.bytes.assign(static_cast<const char*>(data),
                   static_cast<size_t>(sqlite3_column_bytes(st, 3)));
    const auto t = lib.tracks.find(trackId);
    // Pictures arrive ordered by track and position; artwork of a track that is not loaded is
    // dropped.
    if (t != lib.tracks.end())
        t->second.artwork.push_back(std::move(a));
    return true;
}

LibraryStore::Failure LibraryStore::lastFailure() const {
    // lastCode_ holds primary codes, so an extended code such as SQLITE_READONLY_DBMOVED was
    // masked to SQLITE_READONLY and gives Denied.
    if (lastCode_ == SQLITE_FULL)
        return Failure::DiskFull;
    if (lastCode_ == SQLITE_READONLY || lastCode_ == SQLITE_PERM || lastCode_ == SQLITE_CANTOPEN)
        return Failure::Denied;
    return Failure::Other;
}

int64_t LibraryStore::largestId() {
    int64_t largest = -1;
    // coalesce turns an empty table into 0; the result of readRows is ignored, so a failed query
    // leaves -1. Example: track ids up to 120 with a db_id of 300 and playlist 130 give 300.
    readRows(
        "SELECT max(coalesce(max(a), 0), coalesce(max(b), 0)) FROM ("
        "SELECT id AS a, db_id AS b FROM tracks UNION ALL SELECT id, 0 FROM playlists "
        "UNION ALL SELECT id, 0 FROM sources UNION ALL SELECT id, 0 FROM artwork)",
        "reading the largest id", [&](sqlite3_stmt* st) {
            largest = sqlite3_column_int64(st, 0);
            return true;
        });
    return largest;
}

bool LibraryStore::setMeta(const char* key, int64_t value) {
    // OR REPLACE works on the primary key, so each key holds a single value.
    sqlite3_stmt* st = prepare("INSERT OR REPLACE INTO meta(key, value) VALUES(?, ?)");
    if (st == nullptr)
        return false;
    // The key is bound without a copy (SQLITE_STATIC); step clears the bindings before returning,
    // so the pointer is only needed during this call.
    sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
    sqlite3_bind_int64(st, 2, value);
    return step(st) || fail("meta");
}

// `position` is the first sort key when sources are loaded.
bool LibraryStore::insertSource(const SourceRec& s, int position) {
    sqlite3_stmt* st = prepare("INSERT INTO sources(id, kind, name, position) VALUES(?, ?, ?, ?)");
    if (st == nullptr)
        return false;
    sqlite3_bind_int(st, 1, s.id);
    sqlite3_bind_int(st, 2, s.kind);
    bindText(st, 3, s.name);
    sqlite3_bind_int(st, 4, position);
    return step(st) || fail("insert source");
}

bool LibraryStore::deleteSource(int32_t sourceId) {
    sqlite3_stmt* st = prepare("DELETE FROM sources WHERE id = ?");
    if (st == nullptr)
        return false;
    sqlite3_bind_int(st, 1, sourceId);
    return step(st) || fail("delete source");
}

// `position` orders the source's playlists when they are loaded.
bool LibraryStore::insertPlaylist(const PlaylistRec& p, int position) {
    sqlite3_stmt* st = prepare(
        "INSERT INTO playlists(id, source_id, name, kind, special, smart, rule, parent_id, "
        "position) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)");
    if (st == nullptr)
        return false;
    sqlite3_bind_int(st, 1, p.id);
    sqlite3_bind_int(st, 2, p.sourceId);
    bindText(st, 3, p.name);
    sqlite3_bind_int(st, 4, p.kind);
    sqlite3_bind_int(st, 5, p.special);
    sqlite3_bind_int(st, 6, p.smart ? 1 : 0);
    bindText(st, 7, p.rule);
    sqlite3_bind_int(st, 8, p.parentId);
    sqlite3_bind_int(st, 9, position);
    return step(st) || fail("insert playlist");
}

bool LibraryStore::updatePlaylist(const PlaylistRec& p) {
    // Only the name and the parent are written; the other columns keep their stored values.
    sqlite3_stmt* st = prepare("UPDATE playlists SET name = ?, parent_id = ? WHERE id = ?");
    if (st == nullptr)
        return false;
    bindText(st, 1, p.name);
    sqlite3_bind_int(st, 2, p.parentId);
    sqlite3_bind_int(st, 3, p.id);
    return step(st) || fail("update playlist");
}

bool LibraryStore::deletePlaylist(int32_t playlistId) {
    sqlite3_stmt* a = prepare("DELETE FROM playlists WHERE id = ?");
    sqlite3_stmt* b = prepare("DELETE FROM playlist_tracks WHERE playlist_id = ?");
    if (a == nullptr || b == nullptr)
        return false;
    sqlite3_bind_int(a, 1, playlistId);
    sqlite3_bind_int(b, 1, playlistId);
    // The two statements run outside a transaction, and the second runs only if the first
    // succeeds; entries left without their playlist are skipped by loadPlaylistEntry.
    return (step(a) && step(b)) || fail("delete playlist");
}

bool LibraryStore::insertTrack(const TrackRec& t) {
    // Built once; the placeholders follow the same order as trackSelectSql, so bpm, column 26
    // there, is bound at index 27 here.
    static const std::string sql = [] {
        std::string s = "INSERT INTO tracks(id, db_id, source_id, kind, compilation, size";
        std::string values = "?, ?, ?, ?, ?, ?";
        for (const TextField& f : kTextFields) {
            s += std::string(", ") + f.column;
            values += ", ?";
        }
        for (const IntField& f : kIntFields) {
            s += std::string(", ") + f.column;
            values += ", ?";
        }
        return s + ") VALUES(" + values + ")";
    }();
    sqlite3_stmt* st = prepare(sql);
    if (st == nullptr)
        return false;
    sqlite3_bind_int(st, 1, t.id);
    sqlite3_bind_int(st, 2, t.dbId);
    sqlite3_bind_int(st, 3, t.sourceId);
    sqlite3_bind_int(st, 4, t.info.kind);
    sqlite3_bind_int(st, 5, t.info.compilation ? 1 : 0);
    sqlite3_bind_int64(st, 6, t.info.size);
    int index = 7;
    for (const TextField& f : kTextFields)
        bindText(st, index++, t.info.*f.member);
    for (const IntField& f : kIntFields)
        sqlite3_bind_int(st, index++, t.info.*f.member);
    return step(st) || fail("insert track");
}

// Each column gets its own cached statement, since prepare keys on the full SQL text.
bool LibraryStore::updateTrackText(int32_t trackId, const char* column, const std::string& value) {
    // `column` is always one of the fixed names of kTextFields.
    sqlite3_stmt* st = prepare(std::string("UPDATE tracks SET ") + column + " = ? WHERE id = ?");
    if (st == nullptr)
        return false;
    bindText(st, 1, value);
    sqlite3_bind_int(st, 2, trackId);
    return step(st) || fail("update track");
}

// The value is bound as 64 bits, so this also suits the size column.
bool LibraryStore::updateTrackInt(int32_t trackId, const char* column, int64_t value) {
    sqlite3_stmt* st = prepare(std::string("UPDATE tracks SET ") + column + " = ? WHERE id = ?");
    if (st == nullptr)
        return false;
    sqlite3_bind_int64(st, 1, value);
    sqlite3_bind_int(st, 2, trackId);
    return step(st) || fail("update track");
}

bool LibraryStore::deleteTrack(int32_t trackId) {
    const char* statements[] = {
        "DELETE FROM tracks WHERE id = ?", "DELETE FROM playlist_tracks WHERE track_id = ?",
        "DELETE FROM artwork WHERE track_id = ?", "DELETE FROM selection WHERE track_id = ?"};
    // All four deletions share one savepoint: an early return leaves the Transaction open and its
    // destructor rolls them back, so a track is never left half removed.
    Transaction change(*this);
    if (!change.begun())
        return false;
    for (const char* sql : statements) {
        sqlite3_stmt* st = prepare(sql);
        if (st == nullptr)
            return false;
        sqlite3_bind_int(st, 1, trackId);
        if (!step(st))
            return fail("delete track");
    }
    return change.commit();
}

// (playlist_id, position) is the primary key, so a position already used in the playlist fails the
// insert.
bool LibraryStore::insertPlaylistTrack(int32_t playlistId, int64_t position, int32_t trackId) {
    sqlite3_stmt* st =
        prepare("INSERT INTO playlist_tracks(playlist_id, position, track_id) VALUES(?, ?, ?)");
    if (st == nullptr)
        return false;
    sqlite3_bind_int(st, 1, playlistId);
    sqlite3_bind_int64(st, 2, position);
    sqlite3_bind_int(st, 3, trackId);
    return step(st) || fail("insert playlist entry");
}

bool LibraryStore::deletePlaylistTrack(int32_t playlistId, int32_t trackId) {
    // Deletes every entry of the track in that playlist, not only one.
    sqlite3_stmt* st =
        prepare("DELETE FROM playlist_tracks WHERE playlist_id = ? AND track_id = ?");
    if (st == nullptr)
        return false;
    sqlite3_bind_int(st, 1, playlistId);
    sqlite3_bind_int(st, 2, trackId);
    return step(st) || fail("delete playlist entry");
}

// `position` orders a track's pictures on load; the blob is copied (SQLITE_TRANSIENT).
bool LibraryStore::insertArtwork(int32_t trackId, int position, const ArtworkRec& a) {
    sqlite3_stmt* st =
        prepare("INSERT INTO artwork(id, track_id, position, format, data) VALUES(?, ?, ?, ?, ?)");
    if (st == nullptr)
        return false;
    sqlite3_bind_int(st, 1, a.id);
    sqlite3_bind_int(st, 2, trackId);
    sqlite3_bind_int(st, 3, position);
    sqlite3_bind_int(st, 4, a.format);
    sqlite3_bind_blob(st, 5, a.bytes.data(), static_cast<int>(a.bytes.size()), SQLITE_TRANSIENT);
    return step(st) || fail("insert artwork");
}

bool LibraryStore::deleteArtwork(int32_t artworkId) {
    sqlite3_stmt* st = prepare("DELETE FROM artwork WHERE id = ?");
    if (st == nullptr)
        return false;
    sqlite3_bind_int(st, 1, artworkId);
    return step(st) || fail("delete artwork");
}

bool LibraryStore::replaceSelection(const std::vector<SelectionEntry>& selection) {
    Transaction change(*this);
    if (!change.begun())
        return false;
    // The whole table is rewritten inside one savepoint, so a failure rolls back to the old
    // selection; an empty vector just clears it.
    bool ok = exec("DELETE FROM selection;");
    sqlite3_stmt* st =
        prepare("INSERT INTO selection(position, playlist_id, track_id) VALUES(?, ?, ?)");
    ok = ok && st != nullptr;
    for (size_t i = 0; ok && i < selection.size(); ++i) {
        // The index becomes the position, which load sorts by, so the order is kept.
        sqlite3_bind_int64(st, 1, static_cast<int64_t>(i));
        sqlite3_bind_int(st, 2, selection[i].playlistId);
        sqlite3_bind_int(st, 3, selection[i].trackId);
        ok = step(st) || fail("selection");
    }
    return ok && change.commit();
}

// Savepoints nest, so a change made of several statements can run inside a
// larger transaction (a bulk import) as well as on its own.
bool LibraryStore::begin() {
    // Outside any transaction, SAVEPOINT starts one and the outermost RELEASE commits it; inside
    // one, RELEASE acts on the most recent savepoint of that name.
    return exec("SAVEPOINT change;");
}
bool LibraryStore::commit() {
    return exec("RELEASE change;");
}
void LibraryStore::rollback() {
    // ROLLBACK TO undoes the changes but leaves the savepoint open, hence the RELEASE after it.
    exec("ROLLBACK TO change; RELEASE change;");
}

// open_ is true only when the savepoint began.
LibraryStore::Transaction::Transaction(LibraryStore& store) : store_(store), open_(store.begin()) {}

LibraryStore::Transaction::~Transaction() {
    // A transaction not committed, after an early return or a failure, is rolled back here.
    if (open_)
        store_.rollback();
}

bool LibraryStore::Transaction::commit() {
    // If RELEASE fails, open_ stays true and the destructor rolls the changes back.
    if (!open_ || !store_.commit())
        return false;
    open_ = false;
    return true;
}

}  // namespace mediahost
