#pragma once

// Running a shell command line as a person at a terminal would, for the
// tests of the izel binary: its exit status and what it printed.

#include <sys/wait.h>

#include <cstdio>
#include <string>

struct CliResult {
    int status = -1;  // the exit status; -1 when it did not exit normally
    std::string output;
};

// Runs `command` through the shell and collects its standard output (add
// "2>&1" to the command for standard error too).
inline CliResult runCommand(const std::string& command) {
    CliResult result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return result;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, n);
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}
