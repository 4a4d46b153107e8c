#include "engine/file_naming.h"

#include <sys/stat.h>

#include <climits>
#include <mutex>

#include "engine/zelp_engine.h"
#include "platform/file_move.h"
#include "platform/file_utils.h"
#include "platform/status.h"
#include "platform/text_utils.h"
#include "platform/trace_log.h"

namespace {

constexpr const char* kProductWord = "iZEL";

std::mutex& hookMutex() {
    static std::mutex mutex;
    return mutex;
}

std::function<void(const std::string&)>& hookSlot() {
    static std::function<void(const std::string&)> hook;
    return hook;
}

void runHook(const std::string& candidate) {
    std::function<void(const std::string&)> hook;
    {
        std::lock_guard<std::mutex> lock(hookMutex());
        hook = hookSlot();
    }
    if (hook)
        hook(candidate);
}

// A path's parts as the runtime's path splitter gives them: the folder with
// its trailing '/', the name before the last dot and the text after it (empty
// when the file name holds no dot).
struct PathParts {
    std::string folder;
    std::string base;
    std::string extension;
};

int splitPath(const std::string& path, PathParts& parts) {
    std::string fileName;
    if (fileSplitFullpath_Wide(path, parts.folder, fileName) != OKAY)
        return NOT_OKAY;
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string::npos) {
        parts.base = fileName;
        parts.extension.clear();
    } else {
        parts.base = fileName.substr(0, dot);
        parts.extension = fileName.substr(dot + 1);
    }
    return OKAY;
}

// Tries the candidate: OKAY when the file went there, NOT_OKAY with `taken`
// set when something is in the way, NOT_OKAY without it on any other failure.
int tryCandidate(ZelpEngine* engine, const std::string& source, const std::string& candidate,
                 int& taken, const std::function<void(const std::string&)>& aboutToMove) {
    taken = 0;
    int exists = 0;
    if (fileExists_Wide(candidate, exists) != OKAY)
        return NOT_OKAY;
    if (exists) {
        taken = 1;
        return NOT_OKAY;
    }
    runHook(candidate);
    if (aboutToMove)
        aboutToMove(candidate);
    // The check above and the move are two steps; another program may create
    // a file at the candidate in between. The move itself refuses to replace
    // it, and the caller goes on to the next number.
    return fileMoveNoReplace_Wide(source, candidate, taken, engine->traceWriter);
}

// Moves `source` to the first free name of the sequence `nameFor(1)`,
// `nameFor(2)`, ... (1 stands for the un-numbered first candidate).
template <typename NameFor>
int moveToFirstFreeName(ZelpEngine* engine, const std::string& source, NameFor nameFor,
                        std::string& newPath,
                        const std::function<void(const std::string&)>& aboutToMove = {}) {
    for (int n = 1;; ++n) {
        const std::string candidate = nameFor(n);
        int taken = 0;
        if (tryCandidate(engine, source, candidate, taken, aboutToMove) == OKAY) {
            newPath = candidate;
            return OKAY;
        }
        if (!taken || n == INT_MAX)
            return NOT_OKAY;
    }
}

}  // namespace

void itunesZelpSetNamingMoveHook(std::function<void(const std::string&)> hook) {
    std::lock_guard<std::mutex> lock(hookMutex());
    hookSlot() = std::move(hook);
}

std::string itunesZelpEnhancedFileName(const std::string& baseName, const std::string& extension) {
    return baseName + " " + kProductWord + "." + extension;
}

int itunesZelpMakeEnhancedName(ZelpEngine* engine, const std::string& currentPath,
                               const std::string& folder, const std::string& baseName,
                               std::string& newPath,
                               const std::function<void(const std::string&)>& aboutToMove) {
    if (engine == nullptr)
        return NOT_OKAY;
    std::string extension;
    if (pstrCalcExtension_Wide(currentPath, extension) != OKAY)
        return NOT_OKAY;
    return moveToFirstFreeName(
        engine, currentPath,
        [&](int n) {
            if (n == 1)
                return folder + itunesZelpEnhancedFileName(baseName, extension);
            return folder + baseName + " " + kProductWord + " " + std::to_string(n) + "." +
                   extension;
        },
        newPath, aboutToMove);
}

int itunesZelpBackupOriginal(ZelpEngine* engine, const std::string& originalPath,
                             std::string& backupPath) {
    if (engine == nullptr)
        return NOT_OKAY;
    PathParts parts;
    if (splitPath(originalPath, parts) != OKAY)
        return NOT_OKAY;
    return moveToFirstFreeName(
        engine, originalPath,
        [&](int n) {
            std::string name = parts.folder + parts.base + "." + parts.extension + "b";
            if (n > 1)
                name += std::to_string(n);
            return name;
        },
        backupPath);
}

int itunesZelpRestoreBackupName(ZelpEngine* engine, const std::string& backupPath,
                                std::string& restoredPath) {
    if (engine == nullptr)
        return NOT_OKAY;
    PathParts parts;
    if (splitPath(backupPath, parts) != OKAY)
        return NOT_OKAY;
    const std::string upper = textToUpper(parts.extension);
    std::string extension;
    if (upper.find("MP3") != std::string::npos) {
        extension = "mp3";
    } else if (upper.find("M4A") != std::string::npos) {
        extension = "m4a";
    } else {
        return NOT_OKAY;
    }
    return moveToFirstFreeName(
        engine, backupPath,
        [&](int n) {
            // A numbered name keeps the extension last: the host plays a
            // file by its extension.
            std::string name = parts.folder + parts.base;
            if (n > 1)
                name += std::string(" ") + kProductWord + " " + std::to_string(n);
            return name + "." + extension;
        },
        restoredPath);
}
