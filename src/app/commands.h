#pragma once

#include <string>
#include <vector>

// Subcommands of the izel command line; each answers the process exit status
// (0 success, 1 failure, 2 bad usage; the engine's commands add those of
// exit_codes.h).
int cmdConfig(const std::vector<std::string>& args);
int cmdEnhanceWav(const std::vector<std::string>& args);
int cmdTag(const std::vector<std::string>& args);
int cmdLibrary(const std::vector<std::string>& args);
int cmdEnhance(const std::vector<std::string>& args);
int cmdBackups(const std::vector<std::string>& args);
int cmdStatus(const std::vector<std::string>& args);
int cmdDemo(const std::vector<std::string>& args);
// The window; Qt takes its own options from the command line. `asked`: the
// gui command was given (rather than no command at all).
int cmdGui(int argc, char** argv, bool asked);
