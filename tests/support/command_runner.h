#pragma once

// Running command lines from tests as a person at a terminal would: in the
// foreground (its exit status and what it printed), or in the background,
// read as it prints, signalled and waited for.

#include <sys/types.h>

#include <string>

namespace testkit {

struct CommandResult {
    int status = -1;  // the exit status; -1 when it did not exit normally
    std::string output;
};

// `text` as one word of a shell command line.
std::string shellQuote(const std::string& text);

// Runs `command` through the shell and collects its standard output (add
// "2>&1" to the command for standard error too).
CommandResult runCommand(const std::string& command);

// A command line started in the background. The shell execs it, so a signal
// reaches the program (start it with "env VAR=... program" to set
// variables); standard output and error are both read here. Killed when
// dropped before it was waited for.
class RunningCommand {
  public:
    explicit RunningCommand(const std::string& command);
    ~RunningCommand();
    RunningCommand(const RunningCommand&) = delete;
    RunningCommand& operator=(const RunningCommand&) = delete;

    // Reads until the output holds `text` (true) or ends (false).
    bool waitForOutput(const std::string& text);
    void signal(int number);
    // Reads the rest of the output and waits for the command to end.
    CommandResult finish();
    const std::string& output() const { return output_; }

  private:
    bool readSome();
    pid_t pid_ = -1;
    int fd_ = -1;
    bool waited_ = false;
    std::string output_;
};

}  // namespace testkit
