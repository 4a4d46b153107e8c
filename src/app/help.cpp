// izel help: what each command does, its usage lines and exit statuses.
#include "app/help.h"

#include <cstring>

#include "app/enhance_wav_command.h"
#include "app/library_command.h"

namespace {

// One row per command. A null usage means the text comes from the command's own usage function;
// usageOf chooses it.
struct CommandHelp {
    const char* name;
    const char* usage;  // nullptr: asked of the command itself
    const char* summary;
    const char* about;
};

// The order of the rows is the order printOverview lists the commands in.
const CommandHelp kCommands[] = {
    {"gui", "usage: izel [gui]\n", "the iZEL window and the media host's window (the default)",
     "Opens the iZEL window and the media host's window. Needs a display; without one\n"
     "and without a command, izel lists its commands.\n"},
    {"enhance", "usage: izel enhance selected|library|cd [--yes]\n",
     "enhance songs: the selection, the whole library or a CD",
     "Enhances the songs selected in the media host, every song of its library, or an\n"
     "inserted audio CD, with a progress line and a summary of what was done. --yes\n"
     "answers the questions a run asks (enhance the whole library?) with yes.\n"
     "Exit status: 0 every song enhanced, 1 some were not or an issue was shown, 2 bad\n"
     "command line, 3 could not start, 130 stopped with Ctrl-C.\n"},
    {"status", "usage: izel status\n", "what enhancing the selection would do",
     "Says what enhancing the current selection would do, in the words of the window.\n"},
    {"backups", "usage: izel backups [count|restore|delete] [--yes]\n",
     "originals kept when songs were replaced",
     "Originals kept when songs were replaced: count them, put them back in place of\n"
     "the enhanced songs, or delete them.\n"},
    {"library", nullptr, "the media host's library: import, list, select, playlists",
     "The media host's library at a terminal: install it, import songs, list and select\n"
     "them, make playlists, convert, insert an audio CD or attach an iPod folder.\n"},
    {"enhance-wav", nullptr, "enhance one WAV file",
     "Enhances one 16-bit WAV file into another.\n"},
    {"tag", "usage: izel tag check FILE... | insert SRC DST [--flag 0|1]\n",
     "check or write the enhancement signature of a song file",
     "check: whether each file carries the enhancement signature (one labelled line per\n"
     "file; why a file could not be checked goes to stderr). insert: writes a signed\n"
     "copy of an .m4a or .mp3 file to DST and says why when it cannot.\n"},
    {"config", "usage: izel config get NAME | set NAME VALUE | list\n", "the user's settings",
     "The user's settings and their defaults.\n"},
    {"demo", "usage: izel demo [DIR]\n", "make a demo home with songs to try iZEL on",
     "Makes, once, a self-contained home in DIR (default: demo/ in the build tree, or\n"
     "izel-demo/ here): thirteen generated songs in the media host's library with their\n"
     "details, artwork and lyrics, playlists, a protected song, songs at 48 and 22.05 kHz,\n"
     "a FLAC song (the demo's settings have enhanceOtherFormats on), an empty file and a\n"
     "CUE/BIN disc image. DIR/demo.env points a shell at it.\n"},
    {"help", "usage: izel help [COMMAND]\n", "this text, or one command's",
     "This text, or one command's.\n"},
};

// Exact, case-sensitive match on the name. nullptr for an unknown name, and callers then fall back
// to the overview.
const CommandHelp* find(const std::string& name) {
    for (const CommandHelp& command : kCommands) {
        if (name == command.name)
            return &command;
    }
    return nullptr;
}

// Only the "library" row is tested by name; any other row with a null usage gets enhanceWavUsage.
const char* usageOf(const CommandHelp& command) {
    if (command.usage != nullptr)
        return command.usage;
    return std::strcmp(command.name, "library") == 0 ? libraryUsage() : enhanceWavUsage();
}

// "%-12s" pads each name to 12 columns so that the summaries line up. "enhance-wav" has 11
// characters, the longest name.
void printOverview(std::FILE* out) {
    std::fputs("usage: izel COMMAND [ARGS]   (izel help COMMAND for one command)\n"
               "       izel --version | --help\n\ncommands:\n",
               out);
    for (const CommandHelp& command : kCommands)
        std::fprintf(out, "  %-12s %s\n", command.name, command.summary);
}

}  // namespace

// An empty or unknown command matches no row, so the overview is printed instead.
void printCommandUsage(const std::string& command, std::FILE* out) {
    const CommandHelp* found = find(command);
    if (found == nullptr) {
        printOverview(out);
        return;
    }
    std::fputs(usageOf(*found), out);
}

// No arguments prints the overview and exits 0. More than one argument is treated like an unknown
// name: the message quotes args[0] and the status is 2.
int cmdHelp(const std::vector<std::string>& args) {
    if (args.empty()) {
        printOverview(stdout);
        return 0;
    }
    const CommandHelp* found = args.size() == 1 ? find(args[0]) : nullptr;
    if (found == nullptr) {
        std::fprintf(stderr, "izel: no command named \"%s\"\n", args[0].c_str());
        printOverview(stderr);
        return 2;
    }
    // The output is the usage lines, a blank line, then the longer description.
    std::fputs(usageOf(*found), stdout);
    std::fputs("\n", stdout);
    std::fputs(found->about, stdout);
    return 0;
}

// Only a lone flag counts: "--help extra" or "-h -h" is not a request for help.
bool asksForHelp(const std::vector<std::string>& args) {
    return args.size() == 1 && (args[0] == "--help" || args[0] == "-h");
}
