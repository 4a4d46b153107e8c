// izel: the command-line entry. Each subcommand lives in its own file.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/exit_codes.h"
#include "app/help.h"
#include "izel_version.h"

int main(int argc, char** argv) {
    // Drops argv[0], the program's own name.
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args.front() == "gui") {
        // Without a display and without a command: what izel can do at a
        // terminal.
        const bool asked = !args.empty();
        // cmdGui receives the untouched argc and argv, not the trimmed args.
        const int status = cmdGui(argc, argv, asked);
        // The usage list is added only when no command was given and the gui path returned the
        // usage status; an explicit "gui" prints nothing extra.
        if (!asked && status == kExitUsage)
            printCommandUsage("", stderr);
        return status;
    }
    const std::string command = args.front();
    // Removes the command name, so each handler sees only its own arguments.
    args.erase(args.begin());
    if (command == "--help" || command == "-h")
        return cmdHelp({});
    if (command == "help")
        return cmdHelp(args);
    // enhance-wav is excluded, so its arguments reach cmdEnhanceWav even when asksForHelp matches
    // them.
    if (asksForHelp(args) && command != "enhance-wav")
        return cmdHelp({command});
    if (command == "--version") {
        std::printf("iZEL %s\n", IZEL_VERSION);
        return 0;
    }
    if (command == "config")
        return cmdConfig(args);
    if (command == "enhance-wav")
        return cmdEnhanceWav(args);
    if (command == "tag")
        return cmdTag(args);
    if (command == "library")
        return cmdLibrary(args);
    if (command == "enhance")
        return cmdEnhance(args);
    if (command == "status")
        return cmdStatus(args);
    if (command == "backups")
        return cmdBackups(args);
    if (command == "demo")
        return cmdDemo(args);
    // An unknown command prints its name and the full command list to stderr, then exits with
    // status 2.
    std::fprintf(stderr, "izel: no command named \"%s\"\n", command.c_str());
    printCommandUsage("", stderr);
    return 2;
}
