#pragma once

// The dialogs the main window opens that are built elsewhere: Options,
// About, the backup dialogs, the Enhance Entire Library dialog and the
// playback window. Each is a callable the start-up may set; until then the
// menu entries only write a trace line, and Enhance Entire Library asks with
// a plain OK/Cancel box before it starts the run.

#include <functional>

struct DialogHooks {
    std::function<void()> options;
    std::function<void()> about;
    std::function<void()> restoreBackups;
    std::function<void()> deleteBackups;
    // Answers true when the library run was started.
    std::function<bool()> enhanceEntireLibrary;
    // After a finished run that enhanced songs, when bringUpPlayback is on.
    std::function<void()> playback;
};
