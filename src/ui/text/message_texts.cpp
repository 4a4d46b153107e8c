/*
 * Assembles dialog and message texts from numbered strings in the string table. Counts go between
 * a lead-in string and a singular or plural tail, and issue codes are offset into the table.
 */
#include "ui/text/message_texts.h"

#include <cstdio>
#include <string>

#include "izel_version.h"
#include "ui/text/ui_strings.h"

namespace {

constexpr int32_t kFirstIssue = 1;
constexpr int32_t kLastIssue = 15;

// For example, count 2 gives uiString(youHave) + " 2 " + uiString(many). Any count of 1 or less,
// including 0 and negatives, picks the singular tail.
std::string countedText(int youHave, int one, int many, int count) {
    char number[24];
    std::snprintf(number, sizeof number, " %d ", count);
    return uiString(youHave) + number + uiString(count <= 1 ? one : many);
}

}  // namespace

std::string issueMessageText(int32_t code, const std::string* detail) {
    if (code < kFirstIssue || code > kLastIssue)
        return "";
    // Code 1 reads string 1700 (STR_ISSUE_BASE 1699 + 1), and code 15 reads 1714.
    const std::string text = uiString(STR_ISSUE_BASE + code);
    if (detail == nullptr || detail->empty())
        return text;
    return text + "\n   " + *detail;
}

std::string aboutText() {
    char version[128];
    std::snprintf(version, sizeof version, "%s - Version %s", "iZEL", IZEL_VERSION);
    // The pointer width in bits, so 8-byte pointers give " (64 bit)".
    const std::string width = " (" + std::to_string(sizeof(void*) * 8) + " bit)";
    return version + width + "\n\n" + uiString(STR_ABOUT_NOTICE);
}

std::string restoreBackupsText(int count) {
    return countedText(STR_RESTORE_YOU_HAVE, STR_RESTORE_ONE, STR_RESTORE_MANY, count);
}

std::string deleteBackupsText(int count) {
    return countedText(STR_DELETE_YOU_HAVE, STR_DELETE_ONE, STR_DELETE_MANY, count);
}

std::string missingBackupsText(const std::vector<std::string>& paths) {
    std::string text = "These backups could not be found and were not restored:";
    for (const std::string& path : paths)
        text += "\n   " + path;
    return text;
}

std::string backupsFailedText(bool restoring) {
    return restoring ? "Not every backup could be restored. The rest remain backed up."
                     : "Not every backup could be deleted. The rest remain backed up.";
}
