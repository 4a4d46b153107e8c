// The izel config command, run as a user runs it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cli_run.h"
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
    const CliResult result = runCommand(command);
    return CliRun{result.status, result.output};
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
    const CliResult result =
        runCommand(std::string(IZEL_BINARY) + " config set alwaysOnTop 0 2>&1");
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.output.find("alwaysOnTop not set"), std::string::npos) << result.output;
}
