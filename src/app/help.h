#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The command line's own description: `izel --help`, `izel help [COMMAND]`
// and `izel COMMAND --help` print it to stdout and exit 0; a bad command line
// prints the usage lines to stderr and exits 2.

// The usage lines of one command ("usage: izel tag ..."), or of all commands
// when `command` is empty or unknown.
void printCommandUsage(const std::string& command, std::FILE* out);
// `izel help [COMMAND]`: 0, or 2 for a command that does not exist.
int cmdHelp(const std::vector<std::string>& args);
// True when the arguments ask for help: "--help" or "-h" alone.
bool asksForHelp(const std::vector<std::string>& args);
