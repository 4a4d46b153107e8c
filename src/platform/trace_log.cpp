#include "platform/trace_log.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>

#include "platform/clock.h"

namespace {

constexpr uint32_t kOpenRetryStepMs = 100;
constexpr uint32_t kOpenRetryLimitMs = 10000;

std::string withSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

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
    : logPath_(withSlash(std::move(traceFolder)) + "trace_messages.txt"),
      traceOn_(traceOn),
      clock_(clock) {}

int CDerivedSlout1::WriteLine(int counter, const std::string& text) {
    return WriteLineW(counter, text);
}

int CDerivedSlout1::Error(int level, const std::string& text) {
    return ErrorW(level, text);
}

int CDerivedSlout1::WriteLineW(int, const std::string& text) {
    if (!traceOn_)
        return 0;
    std::string stamp;
    if (traceTimeStamp(stamp) != 0)
        return 1;
    // Each line is opened, written and closed on its own so the log is
    // complete even if the process dies; a log held elsewhere is retried.
    FILE* file = nullptr;
    for (uint32_t waited = 0;;) {
        file = std::fopen(logPath_.c_str(), "a");
        if (file != nullptr)
            break;
        if (waited >= kOpenRetryLimitMs)
            return 1;
        clock_.sleepMs(kOpenRetryStepMs);
        waited += kOpenRetryStepMs;
    }
    int written = std::fprintf(file, "[%s] %s\n", stamp.c_str(), text.c_str());
    int closed = std::fclose(file);
    return (written < 0 || closed != 0) ? 1 : 0;
}

int CDerivedSlout1::ErrorW(int level, const std::string& text) {
    ErrorDisplay display;
    {
        std::lock_guard lock(displayMutex_);
        display = display_;
    }
    if (display) {
        display(text);
    } else {
        std::cerr << text << '\n';
    }
    // The log keeps the report's shape: "Error: " on its first line, three
    // blanks before each continuation line.
    std::string line = formatReport("Error", level, text);
    return WriteLineW(counter(), line);
}

void CDerivedSlout1::setErrorDisplay(ErrorDisplay display) {
    std::lock_guard lock(displayMutex_);
    display_ = std::move(display);
}

std::unique_ptr<CDerivedSlout1> traceLogStart(const std::string& traceFolder, Clock& clock) {
    std::string folder = withSlash(traceFolder);
    bool on = fileExists(folder + "trace_on.txt");
    auto trace = std::make_unique<CDerivedSlout1>(folder, on, clock);
    const std::string& log = trace->logPath();
    if (fileExists(log) && ::unlink(log.c_str()) != 0) {
        trace->Error(1, log + ": " + std::strerror(errno));
    }
    return trace;
}
