// The izel program opens its window when started without a command, with
// the default skin of the build, and a request to end it (SIGTERM at
// log-out) goes through the window's shutdown: the host's preferences file
// is given back as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/command_runner.h"

using testkit::CommandResult;
using testkit::runCommand;
using testkit::RunningCommand;

namespace fs = std::filesystem;

namespace {

class WindowProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep concurrent runs from sharing a directory.
        dir_ = fs::path(::testing::TempDir()) /
               ("izel_window_program_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Leftovers from an earlier run with the same name are removed before the folders are made
        // again.
        fs::remove_all(dir_);
        for (const char* folder : {"data", "config", "tmp", "run"})
            fs::create_directories(dir_ / folder);
        // library init must run first, because it writes the host's preferences file that the test
        // compares against later.
        ASSERT_EQ(runCommand(command("library init") + " 2>&1").status, 0);
        prefs_ = dir_ / "config" / "Apple Computer" / "iTunes" / "iTunesPrefs.xml";
        prefsBefore_ = readFile(prefs_);
        // An empty file would make the final equality check prove nothing.
        ASSERT_FALSE(prefsBefore_.empty());
        trace_ = dir_ / "data" / "iZEL" / "300" / "Trace";
        fs::create_directories(trace_);
        // The empty trace_on.txt goes into the same Trace folder where waitForTrace reads
        // trace_messages.txt.
        std::ofstream(trace_ / "trace_on.txt") << "";
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string command(const std::string& args) const {
        std::string env = "env QT_QPA_PLATFORM=offscreen IZEL_SOUND=off ";
        const std::pair<const char*, const char*> vars[] = {{"XDG_DATA_HOME", "data"},
                                                            {"XDG_CONFIG_HOME", "config"},
                                                            {"TMPDIR", "tmp"},
                                                            {"XDG_RUNTIME_DIR", "run"}};
        // Each variable points into dir_, and the path is single-quoted so the shell keeps it as
        // one word.
        for (const auto& [name, folder] : vars)
            env += std::string(name) + "='" + (dir_ / folder).string() + "' ";
        // An empty args string gives the bare binary, which is the case of starting without a
        // command.
        return env + IZEL_BINARY + (args.empty() ? "" : " " + args);
    }
    static std::string readFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        // A missing file yields an empty string, because the failed stream reads as already at its
        // end.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Waits (generously) until the trace log holds `text`.
    bool waitForTrace(const std::string& text) {
        // The loop waits at most 300 × 100 ms, which is 30 seconds.
        for (int i = 0; i < 300; ++i) {
            if (readFile(trace_ / "trace_messages.txt").find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    fs::path dir_, prefs_, trace_;
    std::string prefsBefore_;
};

TEST_F(WindowProgram, OpensTheWindowAndEndsThroughItsShutdown) {
    // Both starting with no command and starting with gui must open the window.
    for (const char* args : {"", "gui"}) {
        SCOPED_TRACE(args);
        // Removing the log stops text left by the previous iteration from satisfying the wait.
        fs::remove(trace_ / "trace_messages.txt");
        RunningCommand program(command(args));
        // On a timeout, the program's output is attached to the failure.
        ASSERT_TRUE(waitForTrace("Proc: WM_CREATE done")) << program.finish().output;
        EXPECT_NE(readFile(prefs_), prefsBefore_);  // the engine's encoder settings are in
        program.signal(SIGTERM);
        const CommandResult result = program.finish();
        EXPECT_EQ(result.status, 0) << result.output;
        EXPECT_NE(readFile(trace_ / "trace_messages.txt")
                      .find("itunesZelgShutdown: the process was asked to end"),
                  std::string::npos);
        // The shutdown triggered by SIGTERM must restore the preferences byte for byte.
        EXPECT_EQ(readFile(prefs_), prefsBefore_);
    }
}

}  // namespace
