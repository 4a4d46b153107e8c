// izel tag: check song files for the enhancement signature, or write a signed copy.
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/help.h"
#include "platform/status.h"
#include "tags/id3_signature.h"
#include "tags/mp4_signature.h"
#include "tags/signature.h"
#include "tags/tags_check.h"

namespace {

// Prints the tag command's usage to stderr and answers 2, the bad-usage status, so callers can
// return it directly.
int usage() {
    printCommandUsage("tag", stderr);
    return 2;
}

// Why a file could not be checked, from what the file system says of it.
std::string whyNotChecked(const std::string& path) {
    // The checks run in order: a stat failure gives the system's error text, then come a folder
    // and a name without an extension. Only when all of these pass is the tag itself blamed.
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return std::strerror(errno);
    if (S_ISDIR(st.st_mode))
        return "a folder, not a song file";
    if (tagsLowerExtension(path).empty())
        return "the file name has no extension to tell its kind";
    return "its tag could not be read";
}

// One line per file: path, enhanced or not, the marker flags, checked or not;
// why a file was not checked goes to stderr.
int tagCheck(const std::vector<std::string>& files) {
    if (files.empty())
        return usage();
    int status = 0;
    for (const std::string& path : files) {
        int hasSignature = 0;
        int bothFlags = 0;
        int checked = 0;
        std::uint32_t flags = 0;
        const bool ok = TagsCheckZELTag(path, &hasSignature, &bothFlags, &checked, &flags) == OKAY;
        const bool wasChecked = ok && checked != 0;
        // The line is printed even for a file that was not checked, so every path gets exactly one
        // line on stdout. Its flags are then whatever the check left, zero if it never set them.
        std::printf("%s\t%s\tflags 0x%08x\t%s\n", path.c_str(),
                    hasSignature != 0 ? "enhanced" : "not enhanced", static_cast<unsigned>(flags),
                    wasChecked ? "checked" : "not checked");
        if (!wasChecked) {
            // Stdout is flushed first so that, when both streams go to one place, the reason
            // follows its own line. Any unchecked file makes the status 1, but the remaining files
            // are still checked.
            std::fflush(stdout);
            std::fprintf(stderr, "izel: %s: not checked: %s\n", path.c_str(),
                         whyNotChecked(path).c_str());
            status = 1;
        }
    }
    return status;
}

// Same device and inode, so two spellings of one path, or a hard link, count as one file. If
// either stat fails, as for a destination not yet created, the files differ.
bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// For example, "song.mp3" gives ".", "/song.mp3" gives "/", and "a/b/c.mp3" gives "a/b".
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// What stops a copy before any writer runs: the source or the destination's
// folder missing, a folder given as a file, the source as its own destination.
std::string pathProblem(const std::string& source, const std::string& destination) {
    struct stat st;
    if (stat(source.c_str(), &st) != 0)
        return "source " + source + ": " + std::strerror(errno);
    if (S_ISDIR(st.st_mode))
        return "source " + source + " is a folder, not a song file";
    const std::string folder = folderOf(destination);
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return "destination folder " + folder + " does not exist";
    // A destination that does not exist yet is accepted; only an existing folder at that path is
    // refused.
    if (stat(destination.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return "destination " + destination + " is a folder";
    if (sameFile(source, destination))
        return "the destination must not be the source";
    return {};
}

// Turns an MP3 writer's result code into a reason. Unlisted codes fall to the default text.
std::string mp3Refusal(std::int32_t code) {
    switch (code) {
    case 1:
        return "no ID3v2 tag to put the signature in (no tag, or a version above 2.4)";
    case 2:
        return "no ID3v2 tag to put the signature in (only an ID3v1 tag at the end)";
    case kId3BadLayout:
        return "the ID3v2 tag cannot take the frames and stay valid (compressed, an extended "
               "header with a checksum or restrictions, or a damaged size)";
    case kId3TagTooLarge:
        return "the ID3v2 tag is larger than 1,048,578 bytes";
    case kId3MarkerTooLong:
        return "the marker text is too long";
    default:
        return "the source could not be read or the copy not written";
    }
}

std::string mp4Refusal(std::int32_t code, const std::string& source) {
    // The layout problem is looked up before the switch and is added only to the two layout
    // refusals, and only when it is not empty.
    const std::string layout = TagsMp4LayoutProblem(source);
    switch (code) {
    case kMp4WrongFileType:
        return "not an M4A file of the kind the writer signs (file type brand M4A with mp42)";
    case kMp4BadLayout:
        return "this MP4 layout is not one the writer signs" +
               (layout.empty() ? std::string() : ": " + layout);
    case kMp4FreeTooSmall:
        return "no room for the signature" + (layout.empty() ? std::string() : ": " + layout);
    case kMp4MetaShort:
        return "the metadata atom is shorter than its header says";
    case kMp4MediaShort:
        return "the media data ('mdat') runs past the end of the file";
    case kMp4MarkerTooLong:
        return "the marker text is too long";
    default:
        // Of the unlisted codes, negative ones are reported as a read or write failure and any
        // other as file type brands the writer does not sign.
        return code < 0 ? "the source could not be read or the copy not written"
                        : "the file type brands are not ones the writer signs";
    }
}

int tagInsert(const std::vector<std::string>& args) {
    // Accepts SOURCE DEST or SOURCE DEST --flag 0|1. The flag defaults to 1, and any other shape
    // or flag value is a usage error.
    if (args.size() != 2 && args.size() != 4)
        return usage();
    int flag = 1;
    if (args.size() == 4) {
        if (args[2] != "--flag" || (args[3] != "0" && args[3] != "1"))
            return usage();
        flag = args[3] == "1" ? 1 : 0;
    }
    const std::string& source = args[0];
    const std::string& destination = args[1];
    // The extension is compared against lowercase m4a and mp3; anything else exits with 2 before
    // any file is touched.
    const std::string extension = tagsLowerExtension(source);
    if (extension != "m4a" && extension != "mp3") {
        std::fprintf(stderr, "izel: %s: only .m4a and .mp3 files can be signed\n", source.c_str());
        return 2;
    }
    // A path problem ends the command with 1 before any writer is called.
    const std::string problem = pathProblem(source, destination);
    if (!problem.empty()) {
        std::fprintf(stderr, "izel: no signed copy written: %s\n", problem.c_str());
        return 1;
    }

    // The writers only ever put a complete copy at the destination; a
    // refused or failed copy leaves nothing there.
    const std::string marker(kTagsMarkerText);
    std::int32_t resultCode = 0;
    int status = NOT_OKAY;
    bool written = false;
    std::string reason;
    if (extension == "m4a") {
        status = TagsMp4InsertZELTag(source, destination, marker, flag, &resultCode);
        // An M4A copy counts as written only when the call succeeds and reports exactly the
        // inserted code.
        written = status == OKAY && resultCode == kMp4Inserted;
        if (!written)
            reason = mp4Refusal(resultCode, source);
    } else {
        Mp3InsertResult result;
        status = TagsMp3InsertZELTag(source, destination, marker, flag, &result);
        resultCode = result.resultCode;
        // For MP3, result codes 4 through 8 all count as a written copy. Any other code gets a
        // refusal reason, whether or not the call itself failed.
        written = status == OKAY && resultCode >= 4 && resultCode <= 8;
        if (!written)
            reason = mp3Refusal(resultCode);
    }
    // The result code goes to stdout for every outcome, before the success or failure report.
    std::printf("result code: %d\n", static_cast<int>(resultCode));
    if (written) {
        std::printf("signed copy: %s\n", destination.c_str());
        return 0;
    }
    std::fflush(stdout);
    std::fprintf(stderr, "izel: %s: no signed copy written: %s (result code %d)\n", source.c_str(),
                 reason.c_str(), static_cast<int>(resultCode));
    return 1;
}

}  // namespace

int cmdTag(const std::vector<std::string>& args) {
    if (args.empty())
        return usage();
    // The subcommand word is dropped, so check and insert see only their own arguments.
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args[0] == "check")
        return tagCheck(rest);
    if (args[0] == "insert")
        return tagInsert(rest);
    return usage();
}
