#pragma once

class CSlout;

// The engine context, one per process, shared by the user-interface thread,
// the selection watcher and the processing worker. Fields are added here as
// the engine's operations need them.
struct ZelpEngine {
    // The user interface's trace object; every trace line goes through it.
    CSlout* traceWriter = nullptr;
    // Non-null when the trace log is on (the same object as traceWriter).
    CSlout* traceOn = nullptr;
};
