#pragma once

// Seams for tests of the engine's recovery: a hook that makes one of the
// file operations of a replacement fail as a read-only folder or a full disk
// would, and crash points at which a test's child process is killed to show
// what a crash at that step leaves behind.

#include <functional>
#include <string>

// The operations a test may make fail.
enum class ZelpFault {
    BackupMove,  // moving a replaced original to its backup name
    DeleteFile,  // deleting a replaced original or an older enhanced copy
    Record,      // writing the operations record of a replacement
};

// Tests only: the hook answers true to make the operation on `path` fail.
// Empty: nothing fails.
void itunesZelpSetFaultHook(std::function<bool(ZelpFault, const std::string&)> hook);
bool zelpFaultInjected(ZelpFault fault, const std::string& path);

// Tests only: when the environment variable IZEL_TEST_CRASH_AT names this
// step, the process kills itself (SIGKILL) here, as a power cut would.
void zelpCrashPoint(const char* step);
