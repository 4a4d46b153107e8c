#pragma once

// Exit statuses of the izel commands that drive the engine.
inline constexpr int kExitOk = 0;             // done; every song processed
inline constexpr int kExitNotAll = 1;         // some songs not processed, or an issue raised
inline constexpr int kExitUsage = 2;          // bad command line
inline constexpr int kExitCannotStart = 3;    // the engine or the run could not start
inline constexpr int kExitInterrupted = 130;  // stopped by Ctrl-C or SIGTERM
