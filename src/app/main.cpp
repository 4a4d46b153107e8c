// izel: the command-line entry. Each subcommand lives in its own file.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/commands.h"

namespace {

int printUsage() {
    std::fprintf(stderr,
                 "usage: izel [gui]\n"
                 "       izel --version\n"
                 "       izel config get NAME | set NAME VALUE | list\n"
                 "       izel enhance-wav IN.wav OUT.wav [options]\n"
                 "       izel tag check FILE... | insert SRC DST [--flag 0|1]\n"
                 "       izel enhance selected|library|cd [--yes]\n"
                 "       izel status\n"
                 "       izel backups [count|restore|delete] [--yes]\n"
                 "       izel library init | import PATH... | list | playlists | playlist ... |\n"
                 "                    select TRACK... | selection | remove TRACK... |\n"
                 "                    convert TRACK --encoder NAME | cd ... | device ...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args.front() == "gui") {
        // Without a display and without a command: what izel can do at a
        // terminal.
        const bool asked = !args.empty();
        const int status = cmdGui(argc, argv, asked);
        return !asked && status == 2 ? printUsage() : status;
    }
    const std::string command = args.front();
    args.erase(args.begin());
    if (command == "--version") {
        std::printf("iZEL 1.131\n");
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
    return printUsage();
}
