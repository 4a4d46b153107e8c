#pragma once

// A command line started in the background, for the tests of the izel
// binary that act while it runs: its output is read as it comes, it can be
// sent a signal, and it is waited for.

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "cli_run.h"

class RunningCommand {
  public:
    // Runs `command` through the shell, which execs it (so a signal reaches
    // the program: start it with "env VAR=... program" to set variables);
    // standard output and error are both read here.
    explicit RunningCommand(const std::string& command) {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(fds[1], 1);
            ::dup2(fds[1], 2);
            ::close(fds[0]);
            ::close(fds[1]);
            ::execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        fd_ = fds[0];
    }
    ~RunningCommand() {
        if (pid_ > 0 && !waited_) {
            ::kill(pid_, SIGKILL);
            finish();
        }
    }

    // Reads until the output holds `text` (true) or ends (false).
    bool waitForOutput(const std::string& text) {
        while (output_.find(text) == std::string::npos) {
            if (!readSome())
                return false;
        }
        return true;
    }

    void signal(int number) { ::kill(pid_, number); }

    // Reads the rest of the output and waits for the command to end.
    CliResult finish() {
        while (readSome()) {
        }
        CliResult result;
        int status = 0;
        if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status))
            result.status = WEXITSTATUS(status);
        waited_ = true;
        result.output = output_;
        return result;
    }

  private:
    bool readSome() {
        char buffer[4096];
        const ssize_t n = fd_ >= 0 ? ::read(fd_, buffer, sizeof buffer) : 0;
        if (n <= 0) {
            if (fd_ >= 0)
                ::close(fd_);
            fd_ = -1;
            return false;
        }
        output_.append(buffer, static_cast<size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int fd_ = -1;
    bool waited_ = false;
    std::string output_;
};
