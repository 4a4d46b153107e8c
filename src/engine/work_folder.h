#pragma once

// The run's private work folder: the enhanced WAV, the signed copy of a new
// file and the saved artwork are written there, never under fixed names in
// the shared temporary folder where any file of that name (or a link planted
// there) would be overwritten or followed.
//
// Layout: "<temp>/iZEL-work-<uid>/" (mode 0700, ours, not a link) holds one
// "run-<pid>-XXXXXX/" folder (mode 0700) per run. A folder whose process is
// gone was left by a crash and is swept when the next one is made.

#include <string>

struct ZelpEngine;

// The run's work folder (with its trailing '/'), made on first use.
int itunesZelpGetWorkFolder(ZelpEngine* engine, std::string& folder);

// Removes the work folders that crashed processes left (at start).
void itunesZelpSweepWorkFolders(ZelpEngine* engine);

// Removes the run's work folder and everything in it (nothing when there is
// none).
void itunesZelpWorkFolderClose(ZelpEngine* engine);

// A new, empty file named after `fileName` in the run's work folder, created
// exclusively (a numbered name when the plain one is taken); its path.
int itunesZelpMakeWorkFile(ZelpEngine* engine, const std::string& fileName, std::string& path);
