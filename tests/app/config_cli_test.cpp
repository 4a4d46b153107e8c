// The izel config command, run as a user runs it.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "izel_version.h"
#include "support/command_runner.h"
#include "support/settings_sandbox.h"

using testkit::CommandResult;
using testkit::runCommand;

namespace {

struct CliRun {
    int status;
    std::string out;
};

// Runs izel with the given arguments (each quoted for the shell).
CliRun izel(const std::vector<std::string>& args) {
    // Without a display: no command at all then lists the commands.
    std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " IZEL_BINARY;
    for (const std::string& arg : args) {
        std::string quoted = "'";
        for (char c : arg)
            quoted += (c == '\'') ? std::string("'\\''") : std::string(1, c);
        command += " " + quoted + "'";
    }
    command += " 2>/dev/null";
    const CommandResult result = runCommand(command);
    return CliRun{result.status, result.output};
}

}  // namespace

// The build's version: the project's, with the source's date and git
// description when built from a checkout, in a form a Debian version takes.
TEST(ConfigCli, VersionAndUsage) {
    EXPECT_EQ(izel({"--version"}).out, "iZEL " IZEL_VERSION "\n");
    EXPECT_TRUE(
        std::regex_match(IZEL_VERSION, std::regex(R"(1\.131(\+git[0-9]{8}\.[A-Za-z0-9.~]+)?)")))
        << IZEL_VERSION;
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
              "enhanceOtherFormats=0\n"
              "encoderHeadroom=1\n"
              "scan_toggle=1\n"
              "last_scanned=0\n");
}

TEST(ConfigCli, UnwritableStoreSaysWhy) {
    SettingsSandbox sandbox;
    sandbox.writeFile(sandbox.root() / "config", "a file where the folder should be");
    const CommandResult result =
        runCommand(std::string(IZEL_BINARY) + " config set alwaysOnTop 0 2>&1");
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.output.find("alwaysOnTop not set"), std::string::npos) << result.output;
}

// Two izel processes at once, one setting the appended text and the other its
// flag: each change is kept (the flag and the text are stored together, the
// other half read under the same lock), and a refused change changes nothing.
TEST(ConfigCli, ConcurrentSetsOfTheTextAndItsFlagNeverLoseOne) {
    struct Case {
        std::string text;  // the argument of the text's set
        std::string flag;  // the argument of the flag's set
        bool textAccepted;
        bool flagAccepted;
    };
    const Case cases[] = {
        {"one", "0", true, true},          {"two", "1", true, true},
        {"three", "0", true, true},        {"four's", "1", true, true},
        {"f\xC3\xBCnf", "0", true, true},  {"six", "1", true, true},
        {"seven", "0", true, true},        {"eight", "1", true, true},
        {"nine", "0", true, true},         {"ten", "1", true, true},
        {"line\nbreak", "0", false, true}, {"eleven", "+1", true, false},
        {"twelve", " 1", true, false},     {"bad\xFF", "2", false, false},
        {"thirteen", "1", true, true},     {"fourteen", "0", true, true},
    };
    SettingsSandbox sandbox;
    auto quoted = [](const std::string& arg) {
        std::string q = "'";
        for (char c : arg)
            q += (c == '\'') ? std::string("'\\''") : std::string(1, c);
        return q + "'";
    };
    const std::string izelBinary = IZEL_BINARY;
    std::string text = " / iZEL", flag = "1";
    for (const Case& c : cases) {
        SCOPED_TRACE("text \"" + c.text + "\", flag \"" + c.flag + "\"");
        const CommandResult both = runCommand(
            izelBinary + " config set appendingTrackNameString " + quoted(c.text) +
            " 2>/dev/null & a=$!; " + izelBinary + " config set useAppendingTrackNameString " +
            quoted(c.flag) + " 2>/dev/null & b=$!; wait $a; echo text=$?; wait $b; echo flag=$?");
        EXPECT_EQ(both.output, std::string("text=") + (c.textAccepted ? "0" : "1") +
                                   "\nflag=" + (c.flagAccepted ? "0" : "1") + "\n");
        if (c.textAccepted)
            text = c.text;
        if (c.flagAccepted)
            flag = c.flag;
        EXPECT_EQ(izel({"config", "get", "appendingTrackNameString"}).out, text + "\n");
        EXPECT_EQ(izel({"config", "get", "useAppendingTrackNameString"}).out, flag + "\n");
    }
}

// A store that cannot be read shows the defaults, as a run would use them,
// and says why on standard error, once.
TEST(ConfigCli, UnreadableStoreShowsDefaultsAndSaysWhy) {
    SettingsSandbox sandbox;
    std::filesystem::create_directories(sandbox.userHive());
    const CommandResult out = runCommand(std::string(IZEL_BINARY) + " config list 2>/dev/null");
    EXPECT_EQ(out.status, 0);
    EXPECT_NE(out.output.find("conversionBitWidth=256\n"), std::string::npos) << out.output;
    const CommandResult err = runCommand(std::string(IZEL_BINARY) + " config list 2>&1 >/dev/null");
    EXPECT_EQ(err.output, "izel: itunesZelpSettings: settings store unreadable, defaults used: " +
                              sandbox.userHive().string() + ": not a regular file\n");
}
