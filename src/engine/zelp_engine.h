#pragma once

#include <mutex>

#include "engine/operations_store.h"

class CSlout;
struct ItunesSdkContext;
struct sqlite3;

// The engine context, one per process, shared by the user-interface thread,
// the selection watcher and the processing worker. Fields are added here as
// the engine's operations need them.
struct ZelpEngine {
    // The user interface's trace object; every trace line goes through it.
    CSlout* traceWriter = nullptr;
    // Non-null when the trace log is on (the same object as traceWriter).
    CSlout* traceOn = nullptr;

    // The host bridge's connection object.
    ItunesSdkContext* host = nullptr;
    // The operations database (izel.db); null while the store is closed.
    sqlite3* operationsDb = nullptr;
    // The results of the last operations statement, kept until the next one.
    OperationsResults operationsResults;
    // Held for every operations statement and for a whole restore or delete;
    // guards operationsDb and operationsResults.
    std::recursive_mutex operationsMutex;
};
