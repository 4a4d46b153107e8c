// The command line's conventions: help on stdout with exit 0, a bad command
// line named on stderr with exit 2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/command_runner.h"

using testkit::CommandResult;
using testkit::runCommand;

namespace {

// Without a display, so that no command at all lists the commands rather
// than opening the window.
std::string izel(const std::string& args) {
    return std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '") + IZEL_BINARY +
           "' " + args;
}

}  // namespace

TEST(HelpCli, HelpGoesToStdoutAndUsageErrorsToStderr) {
    struct Case {
        std::string args;
        int status;
        std::string stdoutHas;  // empty: nothing on stdout
        std::string stderrHas;  // empty: nothing on stderr
    };
    const std::vector<Case> cases = {
        {"--help", 0, "commands:", ""},
        {"-h", 0, "commands:", ""},
        {"help", 0, "enhance-wav", ""},
        {"help tag", 0, "usage: izel tag check", ""},
        {"help library", 0, "izel library import PATH", ""},
        {"tag --help", 0, "usage: izel tag check", ""},
        {"enhance-wav --help", 0, "--gain", ""},
        {"--version", 0, "iZEL ", ""},
        {"", 2, "", "usage: izel COMMAND"},
        {"gui", 3, "", "no display to open the window on"},
        {"frob", 2, "", "no command named \"frob\""},
        {"help frob", 2, "", "no command named \"frob\""},
        {"tag", 2, "", "usage: izel tag"},
        {"enhance sideways", 2, "", "usage: izel enhance"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const CommandResult out = runCommand(izel(c.args) + " 2>/dev/null");
        const CommandResult err = runCommand(izel(c.args) + " 2>&1 >/dev/null");
        EXPECT_EQ(out.status, c.status);
        if (c.stdoutHas.empty())
            EXPECT_EQ(out.output, "");
        else
            EXPECT_NE(out.output.find(c.stdoutHas), std::string::npos) << out.output;
        if (c.stderrHas.empty())
            EXPECT_EQ(err.output, "");
        else
            EXPECT_NE(err.output.find(c.stderrHas), std::string::npos) << err.output;
    }
}
