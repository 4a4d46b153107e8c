/*
 * Runs shell commands for tests in two ways. runCommand runs a command through popen, reads its
 * standard output to the end and returns it with the exit status. RunningCommand forks /bin/sh to
 * exec the command, with standard output and error joined into one pipe. waitForOutput and finish
 * read that pipe through readSome into output_, and finish then reaps the child. The destructor
 * kills and reaps a child that was never finished, then closes the pipe.
 */
#include "support/command_runner.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace testkit {

// Wraps the text in single quotes, and each quote inside becomes '\'' (close, escaped quote,
// reopen), so it's gives 'it'\''s'.
std::string shellQuote(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

CommandResult runCommand(const std::string& command) {
    CommandResult result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return result;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, n);
    const int status = ::pclose(pipe);
    // A child ended by a signal gives -1, as does a failed popen above.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

RunningCommand::RunningCommand(const std::string& command) {
    int fds[2];
    if (::pipe(fds) != 0)
        return;
    pid_ = ::fork();
    // In the child, standard output and error both go to the pipe's write end. The exec prefix
    // makes the command replace the shell so signals reach the program, and 127 is the exit status
    // if sh cannot be started.
    if (pid_ == 0) {
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        ::close(fds[0]);
        ::close(fds[1]);
        ::execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    // The parent has closed its write end, so reading ends once the child and its descendants
    // close theirs.
    fd_ = fds[0];
}

// A child not yet waited for is killed, and finish then drains the pipe and reaps it.
RunningCommand::~RunningCommand() {
    if (pid_ > 0 && !waited_) {
        ::kill(pid_, SIGKILL);
        finish();
    }
    if (fd_ >= 0)
        ::close(fd_);
}

bool RunningCommand::waitForOutput(const std::string& text) {
    // The whole accumulated output is searched each time, so text split across two reads is still
    // found.
    while (output_.find(text) == std::string::npos) {
        if (!readSome())
            return false;
    }
    return true;
}

void RunningCommand::signal(int number) {
    if (pid_ > 0)
        ::kill(pid_, number);
}

CommandResult RunningCommand::finish() {
    // The output is drained to its end before waiting, so a child blocked on a full pipe can
    // finish.
    while (readSome()) {
    }
    CommandResult result;
    int status = 0;
    if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    waited_ = true;
    result.output = output_;
    return result;
}

// Returns false at end of output or on a read error, closing the pipe once; later calls then
// return false straight away.
bool RunningCommand::readSome() {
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

}  // namespace testkit
