/*
 * Small file helpers over POSIX calls: path splitting, existence and size, removal, copying,
 * folder creation, and opening, reading or line-counting text files. Most answer OKAY or NOT_OKAY
 * and write failures to the optional trace writer's error line. fileExists_Wide, fileGetSize_Wide
 * and fileCreateFolder_Wide always answer OKAY and report their outcome through their
 * out-parameters. Copying goes through fileCopyReplacing, and fileCreateFolderPath_Wide builds on
 * fileCreateFolder_Wide one prefix at a time.
 */
#include "platform/file_utils.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <system_error>

#include "platform/file_move.h"
#include "platform/files.h"
#include "platform/status.h"
#include "platform/trace_log.h"

namespace {

constexpr std::size_t kReadBlockBytes = 64 * 1024;

std::string errorText(int err) {
    return std::generic_category().message(err);
}

void reportW(CSlout* slout, const std::string& text) {
    if (slout != nullptr)
        slout->ErrorW(1, text);
}

}  // namespace

// The folder keeps its trailing slash: "a/b.txt" gives "a/" and "b.txt", and a bare name gives an
// empty folder.
int fileSplitFullpath_Wide(const std::string& path, std::string& folder, std::string& fileName) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        folder.clear();
        fileName = path;
    } else {
        folder = path.substr(0, slash + 1);
        fileName = path.substr(slash + 1);
    }
    return OKAY;
}

int fileExists_Wide(const std::string& path, int& exists) {
    exists = files::exists(path) ? 1 : 0;
    return OKAY;
}

// A missing file, or a path through something that is not a folder, counts as already removed.
// Other errors are written as "<path>: <system text>".
int fileRemove_Wide(const std::string& path, CSlout* slout) {
    if (::unlink(path.c_str()) == 0)
        return OKAY;
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR)
        return OKAY;
    reportW(slout, path + ": " + errorText(err));
    return NOT_OKAY;
}

int fileGetSize_Wide(const std::string& path, std::int64_t& size) {
    struct stat st {};
    // A failed stat gives size 0 and still OKAY, so a missing file looks like an empty one.
    size = ::stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : 0;
    return OKAY;
}

int fileCopy_Wide(const std::string& from, const std::string& to, CSlout* slout) {
    std::string why;
    // `to` ends up either as it was or as the complete copy, and on failure two error lines are
    // written.
    if (fileCopyReplacing(from, to, why) == OKAY)
        return OKAY;
    if (slout != nullptr) {
        slout->ErrorW(1, "Unable to copy file \"" + from + "\" to \"" + to + "\"");
        slout->ErrorW(2, why);
    }
    return NOT_OKAY;
}

int fileCreateFolder_Wide(const std::string& path, int& created, CSlout* slout) {
    std::string folder = path;
    // One trailing slash is dropped, but never from "/" alone: "a/b/" becomes "a/b".
    if (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // mkdir first: an existing folder then shows as EEXIST (and is checked to
    // be a folder, not a file of that name).
    if (::mkdir(folder.c_str(), 0777) == 0 || files::isFolder(folder)) {
        // `created` is 1 whether the folder was made now or was already there.
        created = 1;
        return OKAY;
    }
    // Failure still answers OKAY, so callers must read `created`.
    created = 0;
    if (slout != nullptr)
        slout->Error(1, "Unable to create folder \"" + folder + "\"");
    return OKAY;
}

int fileCreateFolderPath_Wide(const std::string& path, int& created, CSlout* slout) {
    created = 0;
    // Each prefix up to a slash is created in turn, starting the search at index 1 so a leading
    // "/" is not made. For example, "/x/y" tries "/x/" and then "/x/y".
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        if (fileCreateFolder_Wide(path.substr(0, slash + 1), created, slout) != OKAY)
            return NOT_OKAY;
        // The walk stops at the first prefix that cannot be made, answering OKAY with `created` 0.
        if (created == 0)
            return OKAY;
    }
    return fileCreateFolder_Wide(path, created, slout);
}

int fileOpenText_Wide(const char* path, const char* mode, TextFile& file, CSlout* slout) {
    if (path == nullptr) {
        reportW(slout, "Unable to open file with no name.");
        return NOT_OKAY;
    }
    // A null mode fails as EINVAL without calling fopen.
    std::FILE* opened = mode != nullptr ? std::fopen(path, mode) : nullptr;
    if (opened == nullptr) {
        const int err = mode != nullptr ? errno : EINVAL;
        reportW(slout, std::string(path) + ": " + errorText(err));
        return NOT_OKAY;
    }
    file.reset(opened);
    return OKAY;
}

int fileReadWholeText_Wide(const std::string& path, std::string& text, std::size_t& byteCount,
                           CSlout* slout) {
    TextFile file(std::fopen(path.c_str(), "rb"));
    // fopen can open a folder for reading, so folders are refused explicitly.
    if (file == nullptr || files::isFolder(path)) {
        reportW(slout, "Unable to open file \"" + path + "\"");
        return NOT_OKAY;
    }
    std::string content;
    std::string block(kReadBlockBytes, '\0');
    // Reads 64 KiB blocks until a short read. Whether that was the end or an error is settled by
    // ferror below. A file of exactly 128 KiB takes a third read that returns 0.
    for (;;) {
        std::size_t n = std::fread(block.data(), 1, block.size(), file.get());
        content.append(block, 0, n);
        if (n < block.size())
            break;
    }
    if (std::ferror(file.get())) {
        const int err = errno;
        reportW(slout, path + ": " + errorText(err));
        return NOT_OKAY;
    }
    // `text` and `byteCount` change only on success.
    byteCount = content.size();
    text = std::move(content);
    return OKAY;
}

int fileCountLines_Wide(const std::string& path, int& count, CSlout* slout) {
    TextFile file(std::fopen(path.c_str(), "rb"));
    if (file == nullptr || files::isFolder(path)) {
        reportW(slout, "Unable to open file \"" + path + "\"");
        return NOT_OKAY;
    }
    int lines = 0;
    bool openLine = false;
    for (int ch; (ch = std::getc(file.get())) != EOF;) {
        if (ch == '\n') {
            ++lines;
            openLine = false;
        } else {
            openLine = true;
        }
    }
    if (std::ferror(file.get())) {
        const int err = errno;
        reportW(slout, path + ": " + errorText(err));
        return NOT_OKAY;
    }
    // A last line without a newline also counts: "a\nb" gives 2, "a\n" gives 1, and an empty file
    // gives 0.
    count = lines + (openLine ? 1 : 0);
    return OKAY;
}
