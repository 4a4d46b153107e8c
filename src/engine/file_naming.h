#pragma once

#include <functional>
#include <string>

struct ZelpEngine;

// Names of the files the engine puts beside the user's songs, and the moves
// that put them there. Each operation builds its first candidate name, then
// numbered ones (n = 2, 3, ...) while a file is in the way, and moves the
// file to the first free one. A move never replaces a file: when one appears
// at the candidate between the check and the move, the next number is tried.
// All answer OKAY when the file was moved (its new path in the out-parameter)
// and NOT_OKAY otherwise; a null engine is NOT_OKAY.

// The first candidate's file name: "<baseName> iZEL.<extension>".
std::string itunesZelpEnhancedFileName(const std::string& baseName, const std::string& extension);

// Moves the encoded file at `currentPath` to "<folder><baseName> iZEL.<ext>",
// then "<folder><baseName> iZEL <n>.<ext>", where ext is the encoded file's
// own extension. `folder` ends with '/'. `aboutToMove`, when given, is
// called with each free candidate just before the file moves there.
int itunesZelpMakeEnhancedName(ZelpEngine* engine, const std::string& currentPath,
                               const std::string& folder, const std::string& baseName,
                               std::string& newPath,
                               const std::function<void(const std::string&)>& aboutToMove = {});

// Moves a replaced original "<folder><base>.<ext>" to "<folder><base>.<ext>b",
// then "<folder><base>.<ext>b<n>", a name the host does not play.
int itunesZelpBackupOriginal(ZelpEngine* engine, const std::string& originalPath,
                             std::string& backupPath);

// Gives a backup its playable name back: "<folder><base>.mp3" when its
// upper-cased extension holds "MP3", else "<folder><base>.m4a" when it holds
// "M4A" (any other backup cannot be restored), then "<folder><base> iZEL
// <n>.<ext>".
int itunesZelpRestoreBackupName(ZelpEngine* engine, const std::string& backupPath,
                                std::string& restoredPath);

// Tests only: called with each candidate after it was found free and before
// the move, so a test can make a file appear there. Empty: no hook.
void itunesZelpSetNamingMoveHook(std::function<void(const std::string&)> hook);
