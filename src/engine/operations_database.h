#pragma once

// The operations database itself: the SQLite connection of izel.db, its
// prepared statements and the results of the last statement, all owned here
// and released when it closes or goes. The schema is versioned with SQLite's
// user_version and built by numbered migrations, each one transaction; a
// file from before the schema had a number (the table alone, user_version 0)
// reads as version 1.
//
// Every call takes the database's lock; hold() keeps it over a sequence of
// calls (a whole restore or delete), so that the worker's rows wait.

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

inline constexpr int kOperationsColumnCount = 7;

// The results of the last statement, kept until the next one or the close.
struct OperationsResults {
    // "SELECT * FROM operations": one vector per column, in table order, all
    // of rowCount entries.
    std::array<std::vector<std::string>, kOperationsColumnCount> columns;
    int rowCount = 0;
    // Any other statement: the first column of every result row.
    std::vector<std::string> firstColumn;
    int firstColumnCount = 0;

    void clear() {
        for (auto& column : columns)
            column.clear();
        rowCount = 0;
        firstColumn.clear();
        firstColumnCount = 0;
    }
};

class OperationsDatabase {
  public:
    // Receives each statement as it runs, values filled in.
    using StatementTrace = std::function<void(const std::string&)>;

    OperationsDatabase() = default;
    ~OperationsDatabase();
    OperationsDatabase(const OperationsDatabase&) = delete;
    OperationsDatabase& operator=(const OperationsDatabase&) = delete;

    // The schema version this build writes: the number of migrations.
    static int schemaVersion();

    std::unique_lock<std::recursive_mutex> hold() const {
        return std::unique_lock<std::recursive_mutex>(mutex_);
    }
    bool isOpen() const;

    // Opens (creating when missing) and brings the schema up to date.
    // false when the file cannot be opened (openError set) or its schema
    // cannot be read or written (a file that is not a database, a version
    // this build does not know; statementError set). Closed after a failure.
    bool open(const std::string& path, const StatementTrace& trace, std::string& openError,
              std::string& statementError);
    // Finalizes the statements and closes; false with the reason when SQLite
    // refuses (the connection then stays open).
    bool close(std::string& error);

    // Runs statement text as given (fixed statements only): with collectRows
    // every row's seven columns are kept, else the first column of each row.
    bool exec(const std::string& statement, bool collectRows, const StatementTrace& trace,
              std::string& error);
    // Runs one statement whose outside values are bound as text parameters,
    // never written into the statement; keeps the first column of each row.
    bool runBound(const std::string& statement, const std::vector<std::string>& values,
                  const StatementTrace& trace, std::string& error);

    const OperationsResults& results() const { return results_; }

  private:
    struct Closer {
        void operator()(sqlite3* db) const;
    };
    struct Finalizer {
        void operator()(sqlite3_stmt* statement) const;
    };
    using Statement = std::unique_ptr<sqlite3_stmt, Finalizer>;

    sqlite3_stmt* prepared(const std::string& statement, std::string& error);
    bool storedVersion(int& version, std::string& error);
    bool migrate(int from, const StatementTrace& trace, std::string& error);
    std::string lastMessage() const;

    std::unique_ptr<sqlite3, Closer> db_;
    std::unordered_map<std::string, Statement> statements_;
    OperationsResults results_;
    mutable std::recursive_mutex mutex_;
};
