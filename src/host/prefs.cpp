#include "host/prefs.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>

#include "host/sdk_context.h"
#include "platform/file_move.h"
#include "platform/file_utils.h"
#include "platform/files.h"
#include "platform/settings_paths.h"
#include "platform/status.h"
#include "platform/text_utils.h"
#include "platform/trace_log.h"

namespace {

#define SET_RATE_TRACE "      itunesSdkPrefsSetEncoderBitRate: "

constexpr const char* kPrefsFileName = "iTunesPrefs.xml";
constexpr const char* kBackupFileName = "iTunesPrefsBackup.xml";
constexpr const char* kUserPreferencesKey = "User Preferences";
constexpr size_t kRemoveKeyCapacity = 512;
constexpr size_t kInsertKeyCapacity = 1024;
constexpr size_t kLineLength = 60;

constexpr const char* kAacEncoder = "iTunes.exe:AAC Encoder";
constexpr const char* kAacEncoderCustom = "iTunes.exe:AAC Encoder:Custom";
constexpr const char* kMp3Encoder = "iTunes.exe:MP3 Encoder";
constexpr const char* kMp3EncoderCustom = "iTunes.exe:MP3 Encoder:Custom";

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// True when only white space lies between `from` (inclusive) and `to`.
bool onlyBlanksBetween(const std::string& text, long from, long to) {
    for (long i = from; i < to; ++i) {
        if (!isBlank(text[static_cast<size_t>(i)]))
            return false;
    }
    return true;
}

int readPrefs(const std::string& path, std::string& text, CSlout* traceSink) {
    std::size_t bytes = 0;
    if (fileReadWholeText_Wide(path, text, bytes, traceSink) != OKAY || text.empty())
        return NOT_OKAY;
    return OKAY;
}

// Where a rewrite of `path` goes: a symbolic link is kept and its target
// replaced (atomically, beside the target), so a preferences file the user
// keeps elsewhere stays linked.
std::string replaceTarget(const std::string& path) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return path;
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

int writePrefs(const std::string& path, const std::string& text, CSlout* traceSink) {
    return fileReplace_Wide(
        replaceTarget(path),
        [&](const std::string& tempPath) {
            std::FILE* file = std::fopen(tempPath.c_str(), "wb");
            if (file == nullptr)
                return NOT_OKAY;
            const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
            const bool closed = std::fclose(file) == 0;
            return written && closed ? OKAY : NOT_OKAY;
        },
        traceSink);
}

void putLe32(std::string& bytes, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[offset + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xff);
}

void raiseIssue(ItunesSdkEngineLink* engine, int code, const std::string& text) {
    itunesSdkTraceTo(engine->traceSink, engine->traceOn, "      itunesSdkPrefs: issue %i: %s", code,
                     text.c_str());
    if (engine->issueMessage)
        engine->issueMessage(engine->window, code, text);
}

// True when both files can be read and hold the same bytes.
bool sameContent(const std::string& a, const std::string& b, CSlout* traceSink) {
    std::string textA, textB;
    std::size_t bytes = 0;
    return fileReadWholeText_Wide(a, textA, bytes, traceSink) == OKAY &&
           fileReadWholeText_Wide(b, textB, bytes, traceSink) == OKAY && textA == textB;
}

// Copies the backup over the preferences file (its link target when it is a
// link), in one step. A file that already holds the backup's bytes was never
// edited and is not written: a rewrite would still replace it by a new file,
// losing its owner and hard links.
int putBackup(const std::string& backupPath, const std::string& prefsPath, CSlout* traceSink) {
    if (sameContent(backupPath, prefsPath, traceSink))
        return OKAY;
    return fileCopy_Wide(backupPath, replaceTarget(prefsPath), traceSink);
}

void putBackLeftBackup(ItunesSdkEngineLink* engine, const std::string& prefsPath,
                       const std::string& backupPath) {
    const int restored = putBackup(backupPath, prefsPath, engine->traceSink);
    itunesSdkTraceTo(engine->traceSink, engine->traceOn,
                     restored == OKAY
                         ? "      itunesSdkPrefsBackup: %s was left by a run that did not end; "
                           "the user's preferences are back from it"
                         : "      itunesSdkPrefsBackup: %s was left by a run that did not end; "
                           "unable to put it back, it is kept for the restore",
                     backupPath.c_str());
}

}  // namespace

int itunesSdkPrefsFindElement(const std::string& text, const std::string& startTag,
                              const std::string& endTag, long startPosition, int& found,
                              std::string& content, size_t capacity, long& startTagPosition,
                              long& endTagLastPosition) {
    found = 0;
    startTagPosition = -1;
    endTagLastPosition = -1;
    if (startPosition < 0 || startTag.empty() || endTag.empty())
        return NOT_OKAY;
    const size_t start = text.find(startTag, static_cast<size_t>(startPosition));
    if (start == std::string::npos)
        return OKAY;
    const size_t end = text.find(endTag, start);
    if (end == std::string::npos)
        return OKAY;
    found = 1;
    const size_t contentStart = start + startTag.size();
    const std::string between =
        end > contentStart ? text.substr(contentStart, end - contentStart) : std::string();
    content = capacity > 0 ? textCutToChars(between, capacity - 1) : std::string();
    startTagPosition = static_cast<long>(start);
    endTagLastPosition = static_cast<long>(end + endTag.size() - 1);
    return OKAY;
}

int itunesSdkPrefsFindKey(const std::string& text, long startPosition, int& found,
                          std::string& content, size_t capacity, long& startTagPosition,
                          long& endTagLastPosition) {
    return itunesSdkPrefsFindElement(text, "<key>", "</key>", startPosition, found, content,
                                     capacity, startTagPosition, endTagLastPosition);
}

int itunesSdkPrefsFindDict(const std::string& text, long startPosition, int& found,
                           std::string& content, size_t capacity, long& startTagPosition,
                           long& endTagLastPosition) {
    return itunesSdkPrefsFindElement(text, "<dict>", "</dict>", startPosition, found, content,
                                     capacity, startTagPosition, endTagLastPosition);
}

int itunesSdkPrefsFindData(const std::string& text, long startPosition, int& found,
                           std::string& content, size_t capacity, long& startTagPosition,
                           long& endTagLastPosition) {
    return itunesSdkPrefsFindElement(text, "<data>", "</data>", startPosition, found, content,
                                     capacity, startTagPosition, endTagLastPosition);
}

namespace {

// An element found after a position, as itunesSdkPrefsFindDict and
// itunesSdkPrefsFindData find theirs.
using ElementFinder = int (*)(const std::string&, long, int&, std::string&, size_t, long&, long&);

struct KeyedElement {
    long keyStart = -1;
    long elementStart = -1;
    long elementEnd = -1;
};

// The first key named `name` whose value is the element `findElement`
// finds right after it (only blanks between); keys followed by anything
// else are passed over. False when there is none.
bool findKeyedElement(const std::string& text, const std::string& name, size_t keyCapacity,
                      ElementFinder findElement, KeyedElement& out) {
    long position = 0;
    for (;;) {
        int found = 0;
        std::string key;
        long keyStart = -1, keyEnd = -1;
        itunesSdkPrefsFindKey(text, position, found, key, keyCapacity, keyStart, keyEnd);
        if (found == 0)
            return false;
        position = keyEnd;
        if (key != name)
            continue;
        std::string content;
        long start = -1, end = -1;
        findElement(text, keyEnd + 1, found, content, 1, start, end);
        if (found != 0 && onlyBlanksBetween(text, keyEnd + 1, start)) {
            out = {keyStart, start, end};
            return true;
        }
    }
}

// Position of the "<dict>" of the "User Preferences" dictionary, or -1.
long userPreferencesDict(const std::string& text) {
    KeyedElement dict;
    return findKeyedElement(text, kUserPreferencesKey, kInsertKeyCapacity, itunesSdkPrefsFindDict,
                            dict)
               ? dict.elementStart
               : -1;
}

// Inserts the entry at the top of the "User Preferences" dictionary;
// inserted = 0 (and OKAY, nothing written) when the file has none.
int insertEntry(const std::string& path, const std::string& entryName,
                const std::string& base64Text, CSlout* traceSink, int& inserted) {
    inserted = 0;
    std::string text;
    if (readPrefs(path, text, traceSink) != OKAY)
        return NOT_OKAY;
    const long dictStart = userPreferencesDict(text);
    if (dictStart < 0)
        return OKAY;
    const std::string entry =
        "\n\t\t<key>" + entryName + "</key>\n\t\t<data>\n" + base64Text + "\n\t\t</data>";
    text.insert(static_cast<size_t>(dictStart) + 6, entry);
    if (writePrefs(path, text, traceSink) != OKAY)
        return NOT_OKAY;
    inserted = 1;
    return OKAY;
}

}  // namespace

int itunesSdkPrefsRemoveEntry(const std::string& path, const std::string& entryName,
                              CSlout* traceSink) {
    std::string text;
    if (readPrefs(path, text, traceSink) != OKAY)
        return NOT_OKAY;
    // The entry's value must be the data element right after its key;
    // anything else (another element in between, no data element at all)
    // is not an encoder entry and stays as it is.
    KeyedElement entry;
    if (!findKeyedElement(text, entryName, kRemoveKeyCapacity, itunesSdkPrefsFindData, entry))
        return OKAY;
    text.erase(static_cast<size_t>(entry.keyStart),
               static_cast<size_t>(entry.elementEnd - entry.keyStart + 1));
    return writePrefs(path, text, traceSink);
}

int itunesSdkPrefsInsertEntry(const std::string& path, const std::string& entryName,
                              const std::string& base64Text, CSlout* traceSink) {
    int inserted = 0;
    return insertEntry(path, entryName, base64Text, traceSink, inserted);
}

std::string itunesSdkPrefsEncoderRecord(const std::string& entryName, int bitWidth) {
    if (bitWidth != 256 && bitWidth != 320)
        return {};
    const bool high = bitWidth == 320;
    std::string bytes;
    if (entryName == kAacEncoder) {
        bytes.assign(340, '\0');
        bytes[4] = static_cast<char>(high ? 6 : 4);
        const std::string preset = high ? "CustomPlus" : "Bester";
        bytes.replace(5, preset.size(), preset);
    } else if (entryName == kAacEncoderCustom) {
        bytes.assign(100, '\0');
        putLe32(bytes, 4, 160000);
        putLe32(bytes, 8, 320000);
        if (high)
            putLe32(bytes, 16, 44100);
    } else if (entryName == kMp3Encoder) {
        bytes.assign(340, '\0');
        bytes[4] = 6;
        bytes.replace(5, 6, "Custom");
    } else if (entryName == kMp3EncoderCustom) {
        bytes.assign(620, '\0');
        putLe32(bytes, 0, 65);
        putLe32(bytes, 4, high ? 160 : 128);
        putLe32(bytes, 8, high ? 320 : 256);
        putLe32(bytes, 16, 1);
        putLe32(bytes, 536, 3);
    }
    return bytes;
}

std::string itunesSdkPrefsBase64Lines(const std::string& bytes) {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string plain;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t group = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (i + 1 < bytes.size())
            group |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size())
            group |= static_cast<unsigned char>(bytes[i + 2]);
        plain += kAlphabet[(group >> 18) & 63];
        plain += kAlphabet[(group >> 12) & 63];
        plain += i + 1 < bytes.size() ? kAlphabet[(group >> 6) & 63] : '=';
        plain += i + 2 < bytes.size() ? kAlphabet[group & 63] : '=';
    }
    std::string lines;
    for (size_t i = 0; i < plain.size(); i += kLineLength) {
        if (i > 0)
            lines += '\n';
        lines += "\t\t";
        lines += plain.substr(i, kLineLength);
    }
    return lines;
}

int itunesSdkPrefsGetPaths(std::string& prefsPath, std::string& backupPath) {
    std::string folder;
    if (itunesZelpGetFolder(FOLDER_HOST_PREFERENCES, folder) != OKAY || folder.empty())
        return NOT_OKAY;
    if (folder.back() != '/')
        folder += '/';
    prefsPath = folder + kPrefsFileName;
    backupPath = folder + kBackupFileName;
    return OKAY;
}

int itunesSdkPrefsBackup(ItunesSdkEngineLink* engine, int& done) {
    done = 0;
    if (engine == nullptr)
        return NOT_OKAY;
    std::string prefsPath, backupPath;
    if (itunesSdkPrefsGetPaths(prefsPath, backupPath) != OKAY)
        return NOT_OKAY;
    if (files::isFile(backupPath)) {
        // Only a run that ended without its restore leaves a backup behind:
        // it holds the user's own file, and the preferences file still has
        // that run's edit. The user's file goes back; the backup stays.
        putBackLeftBackup(engine, prefsPath, backupPath);
        done = 1;
        return OKAY;
    }
    if (!files::exists(prefsPath)) {
        raiseIssue(engine, ITUNES_SDK_ISSUE_PREFS_NOT_FOUND, prefsPath);
        return OKAY;
    }
    if (fileCopy_Wide(prefsPath, backupPath, engine->traceSink) != OKAY) {
        raiseIssue(engine, ITUNES_SDK_ISSUE_PREFS_BACKUP_FAILED, prefsPath);
        return OKAY;
    }
    done = 1;
    return OKAY;
}

int itunesSdkPrefsSetEncoderBitRate(ItunesSdkEngineLink* engine, int bitWidth, int& done) {
    done = 0;
    if (engine == nullptr)
        return NOT_OKAY;
    std::string prefsPath, backupPath;
    if (itunesSdkPrefsGetPaths(prefsPath, backupPath) != OKAY)
        return NOT_OKAY;
    // A file the entries cannot go into is not edited at all: the host would
    // go on encoding at its old rate while the run reports the new one.
    std::string text;
    if (readPrefs(prefsPath, text, engine->traceSink) != OKAY || userPreferencesDict(text) < 0) {
        itunesSdkTraceTo(engine->traceSink, engine->traceOn,
                         SET_RATE_TRACE "no \"User Preferences\" dictionary in %s",
                         prefsPath.c_str());
        return NOT_OKAY;
    }
    const char* const names[] = {kAacEncoder, kAacEncoderCustom, kMp3Encoder, kMp3EncoderCustom};
    for (const char* name : names) {
        if (itunesSdkPrefsRemoveEntry(prefsPath, name, engine->traceSink) != OKAY) {
            itunesSdkTraceTo(engine->traceSink, engine->traceOn,
                             SET_RATE_TRACE "itunesSdkPrefsRemoveEntry(%s) failed", name);
            return NOT_OKAY;
        }
    }
    if (bitWidth != 256 && bitWidth != 320) {
        itunesSdkTraceTo(engine->traceSink, engine->traceOn,
                         SET_RATE_TRACE "unsupported bit width %i", bitWidth);
        return NOT_OKAY;
    }
    for (const char* name : names) {
        const std::string lines =
            itunesSdkPrefsBase64Lines(itunesSdkPrefsEncoderRecord(name, bitWidth));
        int inserted = 0;
        if (insertEntry(prefsPath, name, lines, engine->traceSink, inserted) != OKAY ||
            inserted == 0) {
            itunesSdkTraceTo(engine->traceSink, engine->traceOn,
                             SET_RATE_TRACE "itunesSdkPrefsInsertEntry(%s) failed", name);
            return NOT_OKAY;
        }
    }
    done = 1;
    return OKAY;
}

int itunesSdkPrefsRestore(ItunesSdkEngineLink* engine, int& done) {
    done = 0;
    if (engine == nullptr)
        return NOT_OKAY;
    std::string prefsPath, backupPath;
    if (itunesSdkPrefsGetPaths(prefsPath, backupPath) != OKAY)
        return NOT_OKAY;
    if (!files::exists(backupPath)) {
        raiseIssue(engine, ITUNES_SDK_ISSUE_PREFS_BACKUP_NOT_FOUND, backupPath);
        return OKAY;
    }
    // The copy replaces the preferences file in one step, so the user's file
    // is never missing or empty, even when the copy fails.
    if (putBackup(backupPath, prefsPath, engine->traceSink) != OKAY) {
        raiseIssue(engine, ITUNES_SDK_ISSUE_PREFS_RESTORE_FAILED, prefsPath);
        return OKAY;
    }
    // The user's file is back; a backup that refuses to go holds the same
    // file, and the next start puts it back before editing again.
    if (fileRemove_Wide(backupPath, engine->traceSink) != OKAY)
        itunesSdkTraceTo(engine->traceSink, engine->traceOn,
                         "      itunesSdkPrefsRestore: unable to delete %s", backupPath.c_str());
    done = 1;
    return OKAY;
}

int itunesSdkPrefsRecoverLeftBackup(ItunesSdkEngineLink* engine, int& done) {
    done = 0;
    if (engine == nullptr)
        return NOT_OKAY;
    std::string prefsPath, backupPath;
    if (itunesSdkPrefsGetPaths(prefsPath, backupPath) != OKAY)
        return NOT_OKAY;
    if (!files::isFile(backupPath))
        return OKAY;
    itunesSdkTraceTo(engine->traceSink, engine->traceOn,
                     "      itunesSdkPrefsRecoverLeftBackup: %s was left by a run that did not "
                     "end; putting the user's preferences back",
                     backupPath.c_str());
    return itunesSdkPrefsRestore(engine, done);
}
