#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

// The trace object shared by every subsystem. CSlout formats report lines and
// leaves output to a derived class; CDerivedSlout1 appends them, time-stamped,
// to trace_messages.txt when the trace log is on and shows error reports to
// the user whatever the switch. Every operation answers 0 for success and 1
// for failure. Narrow and wide texts are both UTF-8 here.
//
// Choices made beyond that plain shape:
// - Lines are written under a lock of the trace object, each with one write
//   of the whole line, so lines of different threads never tear, however long
//   (small writes alone would not do: a UTF-8 line can exceed a pipe buffer).
// - The log is opened without following a symbolic link and is never anything
//   but a regular file the trace object made; start-up removes whatever is at
//   its name.
// - The retry of an unopenable log (100 ms steps up to 10 s) is meant for a
//   file another program holds for a moment. When a whole round fails, the
//   error is taken as lasting (a read-only folder, a missing disk): tracing
//   stops for the session and the error display says so once, instead of
//   every later line waiting 10 s.
// - CDerivedSlout1's ErrorW logs the report with CSlout's shape ("Error: "
//   before the first line, three blanks before continuations) rather than the
//   bare text, so errors stand out in the log.
class CSlout {
  public:
    CSlout() = default;
    virtual ~CSlout() = default;
    CSlout(const CSlout&) = delete;
    CSlout& operator=(const CSlout&) = delete;

    // level 1 starts a report, any other level continues it.
    virtual int WriteLine(int counter, const std::string& text);
    virtual int Message(int level, const std::string& text);
    virtual int Error(int level, const std::string& text);
    virtual int Warning(int level, const std::string& text);
    virtual int WriteLineW(int counter, const std::string& text);
    virtual int MessageW(int level, const std::string& text);
    virtual int ErrorW(int level, const std::string& text);
    virtual int WarningW(int level, const std::string& text);

    int counter() const;

  protected:
    // Builds the line for a report of `prefix` kind ("Error", "Warning" or
    // empty for a message) and advances the counter.
    std::string formatReport(const char* prefix, int level, const std::string& text);

  private:
    mutable std::mutex counterMutex_;
    int counter_ = 1;
};

class Clock;

class CDerivedSlout1 : public CSlout {
  public:
    using ErrorDisplay = std::function<void(const std::string&)>;

    // traceFolder holds trace_on.txt and trace_messages.txt (with or without a
    // trailing '/'). The clock paces the retry of a log held by another writer.
    CDerivedSlout1(std::string traceFolder, bool traceOn, Clock& clock);

    int WriteLine(int counter, const std::string& text) override;
    int Error(int level, const std::string& text) override;
    int WriteLineW(int counter, const std::string& text) override;
    int ErrorW(int level, const std::string& text) override;

    // The user interface shows error reports through this; without one they
    // go to standard error.
    void setErrorDisplay(ErrorDisplay display);
    // False when the log was off at start-up or has been stopped because it
    // could not be opened.
    bool traceOn() const { return traceOn_.load(); }
    const std::string& logPath() const { return logPath_; }

  private:
    // Opens the log for one append, never through a link; -1 with the
    // reason in `why`.
    int openLog(std::string& why) const;
    void display(const std::string& text);

    std::string logPath_;
    std::atomic<bool> traceOn_;
    Clock& clock_;
    // One line at a time reaches the file; held through the open retry too,
    // so a log that cannot be opened costs one round for all threads.
    std::mutex writeMutex_;
    std::mutex displayMutex_;
    ErrorDisplay display_;
};

// The local time as "%H:%M:%S"; 0 on success, 1 on failure.
int traceTimeStamp(std::string& out);

// Start-up of the trace log: the trace is on exactly when trace_on.txt exists
// in traceFolder; whatever is at the name trace_messages.txt (a log left from
// an earlier run, a link) is deleted, a failure to delete other than "not
// there" being reported through Error.
std::unique_ptr<CDerivedSlout1> traceLogStart(const std::string& traceFolder, Clock& clock);
