// The izel config command, run as a user runs it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "support/settings_sandbox.h"

namespace {

struct CliRun {
    int status;
    std::string out;
};

// Runs izel with the given arguments (each quoted for the shell).
CliRun izel(const std::vector<std::string>& args) {
    std::string command = IZEL_BINARY;
    for (const std::string& arg : args) {
        std::string quoted = "'";
        for (char c : arg)
            quoted += (c == '\'') ? std::string("'\\''") : std::string(1, c);
        command += " " + quoted + "'";
    }
    command += " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    CliRun run{-1, ""};
    if (pipe == nullptr)
        return run;
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        run.out.append(buffer.data(), n);
    int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace

TEST(ConfigCli, VersionAndUsage) {
    EXPECT_EQ(izel({"--version"}).out, "iZEL 1.131\n");
    EXPECT_EQ(izel({}).status, 2);
    EXPECT_EQ(izel({"frobnicate"}).status, 2);
    EXPECT_EQ(izel({"config", "get", "noSuchSetting"}).status, 2);
    EXPECT_EQ(izel({"config", "remove", "removeOriginal"}).status, 2);
}

TEST(ConfigCli, RefusedValuesAreNotWrittenAndAcceptedOnesAre) {
    SettingsSandbox sandbox;
    EXPECT_EQ(izel({"config", "get", "conversionBitWidth"}).out, "256\n");
    CliRun refused = izel({"config", "set", "conversionBitWidth", "192"});
    EXPECT_NE(refused.status, 0);
    EXPECT_FALSE(std::filesystem::exists(sandbox.userHive()));
    EXPECT_EQ(izel({"config", "get", "conversionBitWidth"}).out, "256\n");
    EXPECT_EQ(izel({"config", "set", "conversionBitWidth", "320"}).status, 0);
    EXPECT_EQ(izel({"config", "get", "conversionBitWidth"}).out, "320\n");

    EXPECT_EQ(izel({"config", "set", "appendingTrackNameString", ""}).status, 0);
    EXPECT_EQ(izel({"config", "get", "appendingTrackNameString"}).out, "\n");
    EXPECT_EQ(izel({"config", "get", "useAppendingTrackNameString"}).out, "1\n");
    EXPECT_EQ(izel({"config", "set", "keepOriginalPath", "1"}).status, 2);
    EXPECT_NE(izel({"config", "set", "removeOriginal", "yes"}).status, 0);
}

TEST(ConfigCli, ListShowsEveryDefaultOnAnEmptyStore) {
    SettingsSandbox sandbox;
    CliRun list = izel({"config", "list"});
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out,
              "removeOriginal=0\n"
              "conversionFormat=1\n"
              "conversionBitWidth=256\n"
              "useAppendingTrackNameString=1\n"
              "appendingTrackNameString= / iZEL\n"
              "keepOriginalPath=0\n"
              "alwaysOnTop=1\n"
              "bringUpPlayback=1\n"
              "backupBeforeReplace=1\n"
              "scan_toggle=1\n"
              "last_scanned=0\n");
}

TEST(ConfigCli, UnwritableStoreSaysWhy) {
    SettingsSandbox sandbox;
    sandbox.writeFile(sandbox.root() / "config", "a file where the folder should be");
    std::string command = std::string(IZEL_BINARY) + " config set alwaysOnTop 0 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[512] = {};
    size_t n = std::fread(buffer, 1, sizeof buffer - 1, pipe);
    int status = ::pclose(pipe);
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_NE(std::string(buffer, n).find("alwaysOnTop not set"), std::string::npos) << buffer;
}
