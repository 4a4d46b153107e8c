// izel tag: check song files for the enhancement signature, or write a signed copy.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/commands.h"
#include "platform/status.h"
#include "tags/id3_signature.h"
#include "tags/mp4_signature.h"
#include "tags/signature.h"
#include "tags/tags_check.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: izel tag check FILE... | insert SRC DST [--flag 0|1]\n");
    return 2;
}

// One line per file: path, enhanced or not, marker flags, checked or not.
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
        if (!ok || checked == 0)
            status = 1;
        std::printf("%s\t%s\t0x%08x\t%s\n", path.c_str(),
                    hasSignature != 0 ? "enhanced" : "not enhanced", static_cast<unsigned>(flags),
                    ok && checked != 0 ? "checked" : "not checked");
    }
    return status;
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

int tagInsert(const std::vector<std::string>& args) {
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
    const std::string extension = tagsLowerExtension(source);
    if (extension != "m4a" && extension != "mp3") {
        std::fprintf(stderr, "izel: %s: only .m4a and .mp3 files can be signed\n", source.c_str());
        return 2;
    }
    if (sameFile(source, destination)) {
        std::fprintf(stderr, "izel: the destination must not be the source\n");
        return 1;
    }

    // The writers only ever put a complete copy at the destination; a
    // refused or failed copy leaves nothing there.
    const std::string marker(kTagsMarkerText);
    std::int32_t resultCode = 0;
    int status = NOT_OKAY;
    bool written = false;
    if (extension == "m4a") {
        status = TagsMp4InsertZELTag(source, destination, marker, flag, &resultCode);
        written = status == OKAY && resultCode == kMp4Inserted;
    } else {
        Mp3InsertResult result;
        status = TagsMp3InsertZELTag(source, destination, marker, flag, &result);
        resultCode = result.resultCode;
        written = status == OKAY && resultCode >= 4 && resultCode <= 8;
    }
    std::printf("%d\n", static_cast<int>(resultCode));
    if (!written)
        std::fprintf(stderr, "izel: %s: no signed copy written (%s, result code %d)\n",
                     source.c_str(), status == OKAY ? "refused" : "failed",
                     static_cast<int>(resultCode));
    return written ? 0 : 1;
}

}  // namespace

int cmdTag(const std::vector<std::string>& args) {
    if (args.empty())
        return usage();
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args[0] == "check")
        return tagCheck(rest);
    if (args[0] == "insert")
        return tagInsert(rest);
    return usage();
}
