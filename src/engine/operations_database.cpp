#include "engine/operations_database.h"

#include <sqlite3.h>

#include "engine/operations_store.h"

namespace {

// Each migration takes the file from the version before it to its own number
// (its index + 1) in one transaction; a new file runs them all. Change the
// schema by adding one at the end, never by editing one.
const std::vector<std::string>& migrations() {
    // Built once on first use; the index of a step is its version minus one.
    static const std::vector<std::string> steps = [] {
        // The table as it has always been made; a file from before the
        // schema had a number holds it already.
        std::string first = std::string("CREATE TABLE IF NOT EXISTS ") + kOperationsTable + " (";
        // One type per column in table order; the array's size ties it to kOperationsColumnCount.
        const char* types[kOperationsColumnCount] = {"TEXT", "TEXT", "CHAR", "INT",
                                                     "TEXT", "TEXT", "TEXT"};
        for (int i = 0; i < kOperationsColumnCount; ++i) {
            // Joins the columns as "name TYPE NOT NULL" with ", " between them, giving "CREATE
            // TABLE IF NOT EXISTS <table> (<c0> TEXT NOT NULL, <c1> TEXT NOT NULL, ...)".
            first += std::string(i == 0 ? "" : ", ") +
                     kOperationsColumns[static_cast<std::size_t>(i)] + " " + types[i] + " NOT NULL";
        }
        first += ")";
        return std::vector<std::string>{first};
    }();
    return steps;
}

// Keeps one result row: all seven columns when collecting rows, else the
// first column.
void keepRow(OperationsResults& results, bool collectRows, int columnCount,
             const char* const* values) {
    // A column the row lacks or a NULL value reads as "", so every collected row adds one entry to
    // each of the seven vectors and they stay of equal length.
    auto valueAt = [&](int i) -> std::string {
        return i < columnCount && values[i] != nullptr ? std::string(values[i]) : std::string();
    };
    if (collectRows) {
        for (int i = 0; i < kOperationsColumnCount; ++i)
            results.columns[static_cast<std::size_t>(i)].push_back(valueAt(i));
        ++results.rowCount;
    } else {
        results.firstColumn.push_back(valueAt(0));
        ++results.firstColumnCount;
    }
}

struct ExecTarget {
    OperationsResults* results;
    bool collectRows;
};

// Returning 0 lets sqlite3_exec go on to the next row; a nonzero value would abort the statement.
int keepRowCallback(void* target, int columnCount, char** values, char** /*names*/) {
    auto* t = static_cast<ExecTarget*>(target);
    keepRow(*t->results, t->collectRows, columnCount, values);
    return 0;
}

void traceStatement(const OperationsDatabase::StatementTrace& trace, const std::string& text) {
    if (trace)
        trace(text);
}

constexpr const char* kNotOpen = "the operations database is not open";

}  // namespace

void OperationsDatabase::Closer::operator()(sqlite3* db) const {
    sqlite3_close_v2(db);
}

void OperationsDatabase::Finalizer::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

// Finalizes the kept statements before the connection's Closer runs.
OperationsDatabase::~OperationsDatabase() {
    statements_.clear();
}

// The list holds one step, so this build writes version 1.
int OperationsDatabase::schemaVersion() {
    return static_cast<int>(migrations().size());
}

bool OperationsDatabase::isOpen() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return db_ != nullptr;
}

std::string OperationsDatabase::lastMessage() const {
    // Takes no lock; it reads the connection's latest error text.
    return db_ != nullptr ? sqlite3_errmsg(db_.get()) : kNotOpen;
}

bool OperationsDatabase::open(const std::string& path, const StatementTrace& trace,
                              std::string& openError, std::string& statementError) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Opening twice keeps the current connection.
    if (db_ != nullptr)
        return true;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(
        path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
        nullptr);
    // The handle is kept even on failure so the Closer frees whatever sqlite3_open_v2 returned.
    db_.reset(db);
    if (rc != SQLITE_OK) {
        openError = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
        db_.reset();
        return false;
    }
    // Reading the version is the first access to the file: a file that is
    // not a database fails here, before anything is written to it.
    int version = 0;
    if (!storedVersion(version, statementError) || !migrate(version, trace, statementError)) {
        statements_.clear();
        db_.reset();
        return false;
    }
    return true;
}

bool OperationsDatabase::storedVersion(int& version, std::string& error) {
    sqlite3_stmt* statement = prepared("PRAGMA user_version", error);
    if (statement == nullptr)
        return false;
    // The statement is reset after its one row so the cached copy can run again.
    const int rc = sqlite3_step(statement);
    version = rc == SQLITE_ROW ? sqlite3_column_int(statement, 0) : 0;
    sqlite3_reset(statement);
    if (rc != SQLITE_ROW) {
        error = lastMessage();
        return false;
    }
    // A version newer than this build's is refused, so it never writes a schema it does not know;
    // a file at 2 with schemaVersion 1 fails with both numbers.
    if (version > schemaVersion()) {
        error = "the operations database has schema version " + std::to_string(version) +
                ", newer than this program knows (" + std::to_string(schemaVersion()) + ")";
        return false;
    }
    return true;
}

bool OperationsDatabase::migrate(int from, const StatementTrace& trace, std::string& error) {
    for (int version = from + 1; version <= schemaVersion(); ++version) {
        const std::string step = "BEGIN; " + migrations()[static_cast<std::size_t>(version) - 1] +
                                 "; PRAGMA user_version = " + std::to_string(version) + "; COMMIT;";
        if (!exec(step, false, trace, error)) {
            // A step that failed inside its transaction is rolled back, so the file keeps its
            // earlier version; the rollback's own result is ignored.
            sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
    }
    return true;
}

bool OperationsDatabase::close(std::string& error) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // sqlite3_close refuses while prepared statements remain, so they are finalized first.
    statements_.clear();
    results_.clear();
    if (db_ == nullptr)
        return true;
    if (sqlite3_close(db_.get()) != SQLITE_OK) {
        error = lastMessage();
        return false;
    }
    // Already closed: the handle is released so the Closer does not close it again.
    db_.release();
    return true;
}

// Takes no lock of its own; open and runBound call it with the lock held. A statement is prepared
// once per exact text and reused until close.
sqlite3_stmt* OperationsDatabase::prepared(const std::string& statement, std::string& error) {
    const auto found = statements_.find(statement);
    if (found != statements_.end())
        return found->second.get();
    sqlite3_stmt* made = nullptr;
    if (sqlite3_prepare_v2(db_.get(), statement.c_str(), -1, &made, nullptr) != SQLITE_OK) {
        error = lastMessage();
        // A failed prepare may still leave a handle; finalizing it frees it, and finalizing null
        // does nothing.
        sqlite3_finalize(made);
        return nullptr;
    }
    statements_.emplace(statement, Statement(made));
    return made;
}

bool OperationsDatabase::exec(const std::string& statement, bool collectRows,
                              const StatementTrace& trace, std::string& error) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // The last results are dropped even when the database is not open, so a failed call never
    // leaves stale rows.
    results_.clear();
    traceStatement(trace, statement);
    if (db_ == nullptr) {
        error = kNotOpen;
        return false;
    }
    ExecTarget target{&results_, collectRows};
    char* message = nullptr;
    if (sqlite3_exec(db_.get(), statement.c_str(), keepRowCallback, &target, &message) !=
        SQLITE_OK) {
        // SQLite's own message, when it gave one, is freed after being copied.
        error = message != nullptr ? message : lastMessage();
        sqlite3_free(message);
        return false;
    }
    return true;
}

bool OperationsDatabase::runBound(const std::string& statement,
                                  const std::vector<std::string>& values,
                                  const StatementTrace& trace, std::string& error) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    results_.clear();
    if (db_ == nullptr) {
        error = kNotOpen;
        return false;
    }
    sqlite3_stmt* made = prepared(statement, error);
    if (made == nullptr)
        return false;
    // A kept statement is reset and its values cleared whichever way this ends.
    std::unique_ptr<sqlite3_stmt, void (*)(sqlite3_stmt*)> reset(made, [](sqlite3_stmt* s) {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    });
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Parameters are numbered from 1; SQLITE_TRANSIENT makes SQLite copy each value before the
        // call returns.
        if (sqlite3_bind_text(made, static_cast<int>(i + 1), values[i].c_str(),
                              static_cast<int>(values[i].size()), SQLITE_TRANSIENT) != SQLITE_OK) {
            error = lastMessage();
            return false;
        }
    }
    if (trace) {
        // The expanded text shows the bound values; when SQLite cannot build it, the statement
        // text is traced instead.
        char* expanded = sqlite3_expanded_sql(made);
        trace(expanded != nullptr ? expanded : statement);
        sqlite3_free(expanded);
    }
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(made)) == SQLITE_ROW) {
        const int columnCount = sqlite3_column_count(made);
        // The column pointers last only until the next step; keepRow copies them into strings at
        // once.
        std::vector<const char*> row(static_cast<std::size_t>(columnCount));
        for (int i = 0; i < columnCount; ++i)
            row[static_cast<std::size_t>(i)] =
                reinterpret_cast<const char*>(sqlite3_column_text(made, i));
        keepRow(results_, false, columnCount, row.data());
    }
    // The loop ends at SQLITE_DONE or at an error; any other code fails the call with the rows
    // kept so far still in results.
    if (rc != SQLITE_DONE) {
        error = lastMessage();
        return false;
    }
    return true;
}
