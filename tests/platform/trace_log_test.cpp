/*
 * Checks the trace log that traceLogStart opens on a folder, with a FakeClock standing in for real
 * time. Tracing is on only when trace_on.txt is in the folder at start-up; start-up then deletes
 * the old trace_messages.txt, and each line is appended with a [hh:mm:ss] stamp. Error reports go
 * to the display set with setErrorDisplay whether tracing is on or off. When the log cannot be
 * opened, one round of retries runs on the fake clock: 100 sleeps over 10,000 ms, then the line
 * answers 1, the display gets one report and tracing stays off for the session. The tests also
 * check that links at the log's name are never followed and that lines written by several threads
 * at once stay whole.
 */
#include "platform/trace_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/clock.h"

namespace fs = std::filesystem;

namespace {

// Gives each test its own empty folder under the test temp folder and removes it afterwards. The
// folder is named with the process id and the test name, so parallel runs and separate tests never
// share files.
class TraceLogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::path(::testing::TempDir()) /
                  ("trace_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Returns the whole log, or an empty string when the file does not exist.
    std::string readLog() {
        std::ifstream in(folder_ / "trace_messages.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Creates or overwrites a file in the folder; an empty file is enough for trace_on.txt.
    void touch(const char* name, const char* content = "") {
        std::ofstream(folder_ / name) << content;
    }

    fs::path folder_;
    // The fake clock lets retry waits be counted and their time read without the test really
    // sleeping.
    FakeClock clock_;
};

}  // namespace

TEST_F(TraceLogTest, OffWritesNothingButStillShowsErrors) {
    // No trace_on.txt was made, so tracing is off: messages return 0 and no file is created, but
    // the error text still reaches the display.
    auto trace = traceLogStart(folder_.string(), clock_);
    std::string shown;
    trace->setErrorDisplay([&](const std::string& t) { shown = t; });
    EXPECT_EQ(trace->MessageW(1, "itunesZelgInit: Initializing"), 0);
    EXPECT_EQ(trace->ErrorW(1, "cannot open"), 0);
    EXPECT_EQ(shown, "cannot open");
    EXPECT_FALSE(fs::exists(folder_ / "trace_messages.txt"));
}

TEST_F(TraceLogTest, StartDeletesOldLogAndLinesAreTimeStamped) {
    // trace_on.txt turns tracing on. The log left by an earlier run must be gone right after
    // start, before any line is written.
    touch("trace_on.txt");
    touch("trace_messages.txt", "old run\n");
    auto trace = traceLogStart(folder_.string(), clock_);
    EXPECT_FALSE(fs::exists(folder_ / "trace_messages.txt"));
    trace->setErrorDisplay([](const std::string&) {});
    trace->MessageW(1, "itunesZelgInit: Initializing");
    trace->Message(1, "narrow");
    trace->ErrorW(1, "first");
    // An error at level 2 right after an error is a continuation: it gets three spaces where the
    // first one got Error:.
    trace->ErrorW(2, "second");
    trace->Warning(1, "careful");
    std::string log = readLog();
    // regex_match needs the whole log to match, so no extra or missing line can pass.
    std::regex shape(R"(\[\d\d:\d\d:\d\d\] itunesZelgInit: Initializing\n)"
                     R"(\[\d\d:\d\d:\d\d\] narrow\n)"
                     R"(\[\d\d:\d\d:\d\d\] Error: first\n)"
                     R"(\[\d\d:\d\d:\d\d\]    second\n)"
                     R"(\[\d\d:\d\d:\d\d\] Warning: careful\n)");
    EXPECT_TRUE(std::regex_match(log, shape)) << log;
}

TEST_F(TraceLogTest, CounterRestartsAtLevelOneAndCountsContinuations) {
    // The counter is 1 after a level-1 call and grows by one for each higher-level call of any
    // kind. Message 1 gives 1, Error 2 gives 2, Warning 3 gives 3, and the next level-1 call
    // resets it to 1.
    CSlout base;
    base.Message(1, "a");
    EXPECT_EQ(base.counter(), 1);
    base.Error(2, "b");
    base.Warning(3, "c");
    EXPECT_EQ(base.counter(), 3);
    base.MessageW(1, "d");
    EXPECT_EQ(base.counter(), 1);
}

TEST_F(TraceLogTest, UnopenableLogGivesUpAfterTenSecondsOfRetries) {
    touch("trace_on.txt");
    auto trace = traceLogStart(folder_.string(), clock_);
    int shown = 0;
    trace->setErrorDisplay([&](const std::string&) { ++shown; });
    // A folder in place of the log can never be opened for appending.
    fs::create_directories(folder_ / "trace_messages.txt");
    // The call blocks through every retry before answering 1. That is 100 sleeps moving the fake
    // clock to 10,000 ms, so 100 ms each, with one report to the display.
    EXPECT_EQ(trace->MessageW(1, "lost"), 1);
    EXPECT_EQ(clock_.sleepCount(), 100u);
    EXPECT_EQ(clock_.nowMs(), 10000u);
    EXPECT_EQ(shown, 1);
}

// A link at the log's name is removed at start-up, never followed: neither a
// dangling link nor a link to a file gets the log written through it, and a
// link that appears later is refused rather than followed.
TEST_F(TraceLogTest, LinksAtTheLogsNameAreNeverFollowed) {
    // Each row says whether the link's target file exists and whether the link is made before or
    // after start-up.
    struct Case {
        const char* name;
        bool targetExists;
        bool linkAfterStart;
    };
    const Case cases[] = {
        {"dangling link left before start-up", false, false},
        {"link to a file, left before start-up", true, false},
        {"dangling link made after start-up", false, true},
        {"link to a file, made after start-up", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from an empty folder and a fresh clock, so no log, link or retry count
        // carries over from the row before.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        touch("trace_on.txt");
        const fs::path target = folder_ / "elsewhere.txt";
        const fs::path log = folder_ / "trace_messages.txt";
        if (c.targetExists)
            touch("elsewhere.txt", "precious\n");
        if (!c.linkAfterStart)
            fs::create_symlink(target, log);
        FakeClock clock;
        auto trace = traceLogStart(folder_.string(), clock);
        std::vector<std::string> shown;
        trace->setErrorDisplay([&](const std::string& t) { shown.push_back(t); });
        if (c.linkAfterStart)
            fs::create_symlink(target, log);
        const int answer = trace->MessageW(1, "a line");
        // The target is never created or written.
        EXPECT_EQ(fs::exists(target), c.targetExists);
        if (c.targetExists) {
            std::ifstream in(target);
            std::stringstream s;
            s << in.rdbuf();
            EXPECT_EQ(s.str(), "precious\n");
        }
        if (!c.linkAfterStart) {
            EXPECT_EQ(answer, 0);
            // symlink_status looks at the link itself, so this shows the log is a plain file and
            // not a link.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(log)));
            EXPECT_NE(readLog().find("] a line\n"), std::string::npos);
            EXPECT_TRUE(shown.empty());
        } else {
            // Refused like any log that cannot be opened: one round, then off.
            EXPECT_EQ(answer, 1);
            EXPECT_TRUE(fs::is_symlink(log));
            EXPECT_EQ(shown.size(), 1u);
        }
    }
}

// Lines written by several threads at once stay whole in the file, however
// long: 1,000 lines from four threads, of 4,100 ASCII bytes and of 2,048
// four-byte characters (8 KB).
TEST_F(TraceLogTest, LongLinesFromFourThreadsAreNeverTorn) {
    struct Case {
        // Each row repeats one character chars times: 4,100 one-byte x, or 2,048 four-byte
        // characters.
        const char* name;
        std::string unit;  // one character
        size_t chars;
    };
    const Case cases[] = {
        {"4,100 ASCII bytes", "x", 4100},
        {"2,048 four-byte characters", "\xF0\x9F\x8E\xB5", 2048},
    };
    constexpr int kThreads = 4;
    constexpr int kLinesEach = 250;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts a new trace on a log removed beforehand, so only that row's lines are
        // counted.
        fs::remove(folder_ / "trace_messages.txt");
        touch("trace_on.txt");
        auto trace = traceLogStart(folder_.string(), clock_);
        // lineOf builds the same text for a given thread and number every time, so the reader can
        // rebuild each line and compare it.
        auto lineOf = [&](int thread, int n) {
            std::string body;
            for (size_t i = 0; i < c.chars; ++i)
                body += c.unit;
            return std::to_string(thread) + ":" + std::to_string(n) + ":" + body;
        };
        std::vector<std::thread> threads;
        std::atomic<int> failed{0};
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                for (int n = 0; n < kLinesEach; ++n)
                    failed += trace->MessageW(1, lineOf(t, n));
            });
        }
        for (auto& t : threads)
            t.join();
        EXPECT_EQ(failed.load(), 0);
        std::istringstream log(readLog());
        std::string line;
        int whole = 0, torn = 0;
        std::vector<int> next(kThreads, 0);
        while (std::getline(log, line)) {
            // "[hh:mm:ss] t:n:body"
            size_t colon1 = line.find(':', 11), colon2 = line.find(':', colon1 + 1);
            bool ok =
                line.size() > 11 && colon1 != std::string::npos && colon2 != std::string::npos;
            if (ok) {
                int t = std::atoi(line.c_str() + 11);
                int n = std::atoi(line.c_str() + colon1 + 1);
                // n must equal the next number expected from thread t and the text must match
                // exactly, so a torn, lost, repeated or reordered line counts as torn.
                ok = t >= 0 && t < kThreads && n == next[t] && line.substr(11) == lineOf(t, n);
                if (ok)
                    ++next[t];
            }
            ok ? ++whole : ++torn;
        }
        EXPECT_EQ(torn, 0);
        EXPECT_EQ(whole, kThreads * kLinesEach);
    }
}

// A log that can never be opened costs one round of retries (10 s) for the
// whole session, not one per line: tracing stops and the error display says
// so once, whichever thread met the error.
TEST_F(TraceLogTest, UnopenableLogCostsOneDelayAndIsReportedOnce) {
    // Each row builds its trace folder under the fresh folder. needsNonRoot marks the read-only
    // case, which cannot fail when the test runs as root.
    struct Case {
        const char* name;
        std::function<fs::path(const fs::path&)> traceFolder;  // from a fresh folder
        bool needsNonRoot;
    };
    const Case cases[] = {
        {"read-only trace folder",
         [](const fs::path& root) {
             fs::create_directories(root / "ro");
             std::ofstream(root / "ro" / "trace_on.txt");
             fs::permissions(root / "ro", fs::perms(0500));
             return root / "ro";
         },
         true},
        {"trace folder on a missing disk (removed after start-up)",
         [](const fs::path& root) { return root / "gone"; }, false},
        {"a folder at the log's name", [](const fs::path& root) { return root / "dir"; }, false},
        {"a FIFO at the log's name", [](const fs::path& root) { return root / "fifo"; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsNonRoot && ::geteuid() == 0)
            continue;  // root writes into read-only folders
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        // The three other folders each get trace_on.txt so tracing starts on; they are spoiled
        // only after start-up, below.
        for (const char* sub : {"gone", "dir", "fifo"}) {
            fs::create_directories(folder_ / sub);
            std::ofstream(folder_ / sub / "trace_on.txt");
        }
        const fs::path traceFolder = c.traceFolder(folder_);
        FakeClock clock;
        auto trace = traceLogStart(traceFolder.string(), clock);
        ASSERT_TRUE(trace->traceOn());
        fs::remove_all(folder_ / "gone");
        // After start-up the gone folder is removed, and a folder and a FIFO are put where the log
        // is opened.
        fs::create_directories(folder_ / "dir" / "trace_messages.txt");
        ASSERT_EQ(::mkfifo((folder_ / "fifo" / "trace_messages.txt").c_str(), 0600), 0);
        // The display may be called from any of the four threads, so the list is guarded.
        std::mutex shownMutex;
        std::vector<std::string> shown;
        trace->setErrorDisplay([&](const std::string& t) {
            std::lock_guard lock(shownMutex);
            shown.push_back(t);
        });
        std::vector<std::thread> threads;
        std::atomic<int> failed{0};
        // Four threads of 25 lines each, 100 lines in all, meet the error at the same time.
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&] {
                for (int n = 0; n < 25; ++n)
                    failed += trace->MessageW(1, "line");
            });
        }
        for (auto& t : threads)
            t.join();
        // Only one round of retries happens in all: 100 sleeps and 10,000 ms, not one round per
        // line or per thread.
        EXPECT_EQ(clock.sleepCount(), 100u);
        EXPECT_EQ(clock.nowMs(), 10000u);
        // Every other line finds tracing off and returns 0.
        EXPECT_EQ(failed.load(), 1);  // the line that met the error
        EXPECT_FALSE(trace->traceOn());
        ASSERT_EQ(shown.size(), 1u);
        // The single report names the log file and says that tracing is off.
        EXPECT_NE(shown[0].find("trace_messages.txt"), std::string::npos) << shown[0];
        EXPECT_NE(shown[0].find("tracing is off"), std::string::npos) << shown[0];
        // Error reports still reach the user; they wait for nothing.
        EXPECT_EQ(trace->ErrorW(1, "still shown"), 0);
        EXPECT_EQ(shown.back(), "still shown");
        EXPECT_EQ(clock.sleepCount(), 100u);
        std::error_code ec;  // give the read-only folder back to TearDown
        // The error_code form does not throw in rows whose folder no longer exists, such as gone.
        fs::permissions(traceFolder, fs::perms::owner_all, fs::perm_options::add, ec);
    }
}
