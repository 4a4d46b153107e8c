#include "platform/trace_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>

#include "platform/clock.h"
#include "platform/files.h"

namespace {

constexpr uint32_t kOpenRetryStepMs = 100;
constexpr uint32_t kOpenRetryLimitMs = 10000;

}  // namespace

int CSlout::WriteLine(int, const std::string&) {
    return 0;
}
int CSlout::WriteLineW(int, const std::string&) {
    return 0;
}

int CSlout::counter() const {
    std::lock_guard lock(counterMutex_);
    return counter_;
}

std::string CSlout::formatReport(const char* prefix, int level, const std::string& text) {
    {
        std::lock_guard lock(counterMutex_);
        counter_ = (level == 1) ? 1 : counter_ + 1;
    }
    if (prefix == nullptr)
        return text;
    if (level == 1)
        return std::string(prefix) + ": " + text;
    return "   " + text;
}

int CSlout::Message(int level, const std::string& text) {
    std::string line = formatReport(nullptr, level, text);
    return WriteLine(counter(), line);
}

int CSlout::Error(int level, const std::string& text) {
    std::string line = formatReport("Error", level, text);
    return WriteLine(counter(), line);
}

int CSlout::Warning(int level, const std::string& text) {
    std::string line = formatReport("Warning", level, text);
    return WriteLine(counter(), line);
}

int CSlout::MessageW(int level, const std::string& text) {
    std::string line = formatReport(nullptr, level, text);
    return WriteLineW(counter(), line);
}

int CSlout::ErrorW(int level, const std::string& text) {
    std::string line = formatReport("Error", level, text);
    return WriteLineW(counter(), line);
}

int CSlout::WarningW(int level, const std::string& text) {
    std::string line = formatReport("Warning", level, text);
    return WriteLineW(counter(), line);
}

int traceTimeStamp(std::string& out) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr)
        return 1;
    char buffer[24];
    if (std::strftime(buffer, sizeof buffer, "%H:%M:%S", &local) == 0)
        return 1;
    out = buffer;
    return 0;
}

CDerivedSlout1::CDerivedSlout1(std::string traceFolder, bool traceOn, Clock& clock)
    : logPath_(files::withSlash(std::move(traceFolder)) + "trace_messages.txt"),
      traceOn_(traceOn),
      clock_(clock) {}

int CDerivedSlout1::WriteLine(int counter, const std::string& text) {
    return WriteLineW(counter, text);
}

int CDerivedSlout1::Error(int level, const std::string& text) {
    return ErrorW(level, text);
}

int CDerivedSlout1::openLog(std::string& why) const {
    constexpr int kAppend = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = ::open(logPath_.c_str(), kAppend);
        if (fd < 0 && errno == ENOENT) {
            // Not there: make it, and only a new file (a link or a file that
            // appeared meanwhile is not taken over).
            fd = ::open(logPath_.c_str(), kAppend | O_CREAT | O_EXCL, 0666);
            if (fd < 0 && errno == EEXIST)
                continue;  // another writer made it first: open that
        }
        if (fd < 0) {
            why = errno == ELOOP ? "a symbolic link, not followed" : std::strerror(errno);
            return -1;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            why = "not a regular file";
            return -1;
        }
        return fd;
    }
    why = "it keeps changing";
    return -1;
}

int CDerivedSlout1::WriteLineW(int, const std::string& text) {
    if (!traceOn_.load())
        return 0;
    std::string stamp;
    if (traceTimeStamp(stamp) != 0)
        return 1;
    const std::string line = "[" + stamp + "] " + text + "\n";
    std::string why;
    {
        std::lock_guard lock(writeMutex_);
        if (!traceOn_.load())
            return 0;  // stopped while this thread waited
        // Each line is opened, written and closed on its own so the log is
        // complete even if the process dies; a log held elsewhere is retried.
        int fd = -1;
        for (uint32_t waited = 0;;) {
            fd = openLog(why);
            if (fd >= 0)
                break;
            if (waited >= kOpenRetryLimitMs)
                break;
            clock_.sleepMs(kOpenRetryStepMs);
            waited += kOpenRetryStepMs;
        }
        if (fd >= 0) {
            // One write of the whole line; the rest is written only if the
            // system took part of it (a full disk, a signal).
            bool ok = true;
            for (size_t done = 0; ok && done < line.size();) {
                ssize_t n = ::write(fd, line.data() + done, line.size() - done);
                if (n > 0)
                    done += static_cast<size_t>(n);
                else if (n == 0 || errno != EINTR)
                    ok = false;
            }
            ok = (::close(fd) == 0) && ok;
            return ok ? 0 : 1;
        }
        traceOn_.store(false);
    }
    display("The trace log " + logPath_ + " cannot be written (" + why +
            "); tracing is off until iZEL starts again.");
    return 1;
}

void CDerivedSlout1::display(const std::string& text) {
    ErrorDisplay show;
    {
        std::lock_guard lock(displayMutex_);
        show = display_;
    }
    if (show) {
        show(text);
    } else {
        std::cerr << text << '\n';
    }
}

int CDerivedSlout1::ErrorW(int level, const std::string& text) {
    display(text);
    // The log keeps the report's shape: "Error: " on its first line, three
    // blanks before each continuation line (a choice, see trace_log.h).
    std::string line = formatReport("Error", level, text);
    return WriteLineW(counter(), line);
}

void CDerivedSlout1::setErrorDisplay(ErrorDisplay display) {
    std::lock_guard lock(displayMutex_);
    display_ = std::move(display);
}

std::unique_ptr<CDerivedSlout1> traceLogStart(const std::string& traceFolder, Clock& clock) {
    std::string folder = files::withSlash(traceFolder);
    bool on = files::exists(folder + "trace_on.txt");
    auto trace = std::make_unique<CDerivedSlout1>(folder, on, clock);
    const std::string& log = trace->logPath();
    // Whatever is at the log's name goes, a dangling link included (which a
    // look with stat would miss): the log is always the trace object's own.
    if (::unlink(log.c_str()) != 0 && errno != ENOENT) {
        trace->Error(1, log + ": " + std::strerror(errno));
    }
    return trace;
}
