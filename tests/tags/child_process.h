#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>

// Runs `body` in a forked copy of the test under a resource limit, so a
// limit (memory, file size) hits only the code under test. The child hands
// back up to three numbers; `exited` is false when it died instead (a
// signal, an abort on an escaped exception).
struct ChildOutcome {
    bool exited = false;
    std::array<int, 3> values = {-99, -99, -99};
};

// Address space a little above what the process holds now: room for small
// buffers, none for a gigabyte.
inline rlim_t addressSpaceWithRoom(rlim_t room) {
    std::ifstream statm("/proc/self/statm");
    unsigned long pages = 0;
    statm >> pages;
    return static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + room;
}

inline ChildOutcome runLimited(int resource, rlim_t limit,
                               const std::function<void(std::array<int, 3>&)>& body) {
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(fds[0]);
        signal(SIGXFSZ, SIG_IGN);  // a write past the file-size limit fails instead
        const rlimit bound{limit, limit};
        std::array<int, 3> values = {-99, -99, -99};
        if (setrlimit(resource, &bound) == 0)
            body(values);
        const bool sent = write(fds[1], values.data(), sizeof values) == sizeof values;
        _exit(sent ? 0 : 1);
    }
    ::close(fds[1]);
    ChildOutcome outcome;
    std::array<int, 3> values = {-99, -99, -99};
    const bool got = pid > 0 && read(fds[0], values.data(), sizeof values) == sizeof values;
    ::close(fds[0]);
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
        WEXITSTATUS(status) == 0 && got) {
        outcome.exited = true;
        outcome.values = values;
    }
    return outcome;
}
