#pragma once

#include <cstdio>
#include <string>
#include <vector>

// `izel library ...`: the media host's library for a person at a terminal.
// Each call brings the host up in this process (with hostOptions()), does
// its work and quits the host. Answers the exit status: 0 success, 1 failure
// (unknown track or playlist, host not available), 2 bad usage.
//
//   init
//   import PATH...                      files and folders, recursively
//   list [--playlist NAME]
//   playlists
//   playlist create NAME [--folder NAME] [--smart RULE]
//   playlist add NAME TRACK...
//   select TRACK... | select --none | selection
//   remove TRACK...
//   set TRACK --FIELD VALUE...          details, lyrics, artwork
//   convert TRACK --encoder NAME        prints the new track
//   cd insert IMAGE.cue|DEVICE | cd list | cd eject
//   device attach FOLDER [--name NAME] | device detach [NAME]
//
// (`izel library window`, the host's own window, is the izel program's:
// hostwindow::runHostWindowAlone.)
//
// TRACK is the four ids "S:P:T:D" (or "S,P,T,D") or a track name.
// The usage lines printed on a bad command line (and by `izel help library`).
const char* libraryUsage();

int libraryCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
