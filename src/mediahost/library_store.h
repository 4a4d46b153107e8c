#pragma once

#include "mediahost/internal.h"

// The library on disk: one SQLite file in the host's data folder, written
// through at every change (each change is one statement or one transaction).
// Every value goes in through bound parameters. The schema is built by
// numbered migrations, each one transaction.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "mediahost/library_model.h"

struct sqlite3;
struct sqlite3_stmt;

namespace mediahost {

class LibraryStore {
  public:
    LibraryStore() = default;
    ~LibraryStore();
    LibraryStore(const LibraryStore&) = delete;
    LibraryStore& operator=(const LibraryStore&) = delete;

    // Opens (creating when missing) and loads the library. false with `error`
    // (naming the file) when the file is damaged or cannot be opened; a
    // damaged file is not changed.
    bool open(const std::string& path, Library& library, std::string& error);
    void close();
    bool isOpen() const { return db_ != nullptr; }

    // The largest id any record of the file holds (0 for none, -1 when it
    // cannot be read).
    int64_t largestId();

    // Writers; each answers false on a database error (see lastError()).
    bool setMeta(const char* key, int64_t value);
    bool insertSource(const SourceRec& source, int position);
    bool deleteSource(int32_t sourceId);
    bool insertPlaylist(const PlaylistRec& playlist, int position);
    bool updatePlaylist(const PlaylistRec& playlist);
    bool deletePlaylist(int32_t playlistId);
    bool insertTrack(const TrackRec& track);
    bool updateTrackText(int32_t trackId, const char* column, const std::string& value);
    bool updateTrackInt(int32_t trackId, const char* column, int64_t value);
    bool deleteTrack(int32_t trackId);
    bool insertPlaylistTrack(int32_t playlistId, int64_t position, int32_t trackId);
    bool deletePlaylistTrack(int32_t playlistId, int32_t trackId);
    bool insertArtwork(int32_t trackId, int position, const ArtworkRec& artwork);
    bool deleteArtwork(int32_t artworkId);
    bool replaceSelection(const std::vector<SelectionEntry>& selection);

    // One change made of several writes: begun when made, undone when it
    // ends without commit(). Changes nest (a bulk import holds many).
    class Transaction {
      public:
        explicit Transaction(LibraryStore& store);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        bool begun() const { return open_; }
        // Keeps the change; false (and it is undone at the end) on failure.
        bool commit();

      private:
        LibraryStore& store_;
        bool open_;
    };

    // The schema version this build writes: the number of migrations.
    static int schemaVersion();

    const std::string& lastError() const { return lastError_; }
    // What the last failure was: a full disk and a read-only or forbidden
    // file do not pass by trying again.
    enum class Failure { Other, DiskFull, Denied };
    Failure lastFailure() const;
    const std::string& path() const { return path_; }

  private:
    bool begin();
    bool commit();
    void rollback();

    bool exec(const char* sql);
    sqlite3_stmt* prepare(const std::string& sql);
    bool fail(const char* what);
    // The version a library file says it has (0 when it says none).
    int storedVersion();
    // Runs the migrations after `from` up to schemaVersion().
    bool migrate(int from);

    bool load(Library& library);
    // Runs a query and hands every row to `onRow`, which answers false (with
    // lastError_ set) to stop with an error; `what` names a failed read.
    bool readRows(const std::string& sql, const char* what,
                  const std::function<bool(sqlite3_stmt*)>& onRow);
    static std::string trackSelectSql();
    bool loadSource(sqlite3_stmt* st, Library& lib);
    bool loadPlaylist(sqlite3_stmt* st, Library& lib);
    bool loadTrack(sqlite3_stmt* st, Library& lib);
    bool loadPlaylistEntry(sqlite3_stmt* st, Library& lib);
    bool loadArtwork(sqlite3_stmt* st, Library& lib);

    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> statements_;
    std::string path_;
    std::string lastError_;
    int lastCode_ = 0;
};

}  // namespace mediahost
