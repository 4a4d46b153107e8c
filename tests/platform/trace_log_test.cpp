#include "platform/trace_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/clock.h"

namespace fs = std::filesystem;

namespace {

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

    std::string readLog() {
        std::ifstream in(folder_ / "trace_messages.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void touch(const char* name, const char* content = "") {
        std::ofstream(folder_ / name) << content;
    }

    fs::path folder_;
    FakeClock clock_;
};

}  // namespace

TEST_F(TraceLogTest, OffWritesNothingButStillShowsErrors) {
    auto trace = traceLogStart(folder_.string(), clock_);
    std::string shown;
    trace->setErrorDisplay([&](const std::string& t) { shown = t; });
    EXPECT_EQ(trace->MessageW(1, "itunesZelgInit: Initializing"), 0);
    EXPECT_EQ(trace->ErrorW(1, "cannot open"), 0);
    EXPECT_EQ(shown, "cannot open");
    EXPECT_FALSE(fs::exists(folder_ / "trace_messages.txt"));
}

TEST_F(TraceLogTest, StartDeletesOldLogAndLinesAreTimeStamped) {
    touch("trace_on.txt");
    touch("trace_messages.txt", "old run\n");
    auto trace = traceLogStart(folder_.string(), clock_);
    EXPECT_FALSE(fs::exists(folder_ / "trace_messages.txt"));
    trace->setErrorDisplay([](const std::string&) {});
    trace->MessageW(1, "itunesZelgInit: Initializing");
    trace->Message(1, "narrow");
    trace->ErrorW(1, "first");
    trace->ErrorW(2, "second");
    trace->Warning(1, "careful");
    std::string log = readLog();
    std::regex shape(R"(\[\d\d:\d\d:\d\d\] itunesZelgInit: Initializing\n)"
                     R"(\[\d\d:\d\d:\d\d\] narrow\n)"
                     R"(\[\d\d:\d\d:\d\d\] Error: first\n)"
                     R"(\[\d\d:\d\d:\d\d\]    second\n)"
                     R"(\[\d\d:\d\d:\d\d\] Warning: careful\n)");
    EXPECT_TRUE(std::regex_match(log, shape)) << log;
}

TEST_F(TraceLogTest, CounterRestartsAtLevelOneAndCountsContinuations) {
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
    // A folder in place of the log can never be opened for appending.
    fs::create_directories(folder_ / "trace_messages.txt");
    EXPECT_EQ(trace->MessageW(1, "lost"), 1);
    EXPECT_EQ(clock_.sleepCount(), 100u);
    EXPECT_EQ(clock_.nowMs(), 10000u);
}
