#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

// The trace object shared by every subsystem. CSlout formats report lines and
// leaves output to a derived class; CDerivedSlout1 appends them, time-stamped,
// to trace_messages.txt when the trace log is on and shows error reports to
// the user whatever the switch. Every operation answers 0 for success and 1
// for failure. Narrow and wide texts are both UTF-8 here.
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
    bool traceOn() const { return traceOn_; }
    const std::string& logPath() const { return logPath_; }

  private:
    std::string logPath_;
    bool traceOn_;
    Clock& clock_;
    std::mutex displayMutex_;
    ErrorDisplay display_;
};

// The local time as "%H:%M:%S"; 0 on success, 1 on failure.
int traceTimeStamp(std::string& out);

// Start-up of the trace log: the trace is on exactly when trace_on.txt exists
// in traceFolder; a trace_messages.txt left from an earlier run is deleted
// (a failure to delete is reported through Error).
std::unique_ptr<CDerivedSlout1> traceLogStart(const std::string& traceFolder, Clock& clock);
