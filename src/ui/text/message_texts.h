#pragma once

// Texts built from the string table for messages and dialogs: an issue the
// engine raised, and the Restore and Delete backup dialogs.

#include <cstdint>
#include <string>
#include <vector>

// The message for issue `code` (1..15): its string alone, or with `detail`
// (a path or file name) on a second line indented by three blanks. Empty for
// any other code, which is not shown.
std::string issueMessageText(int32_t code, const std::string* detail);

// The About dialog's text: "iZEL - Version 1.131 (64 bit)" with the build's
// version (IZEL_VERSION) and width, a blank line and the notice.
std::string aboutText();

// "You have 2 original songs backed up. ..." as the Restore dialog says it;
// the singular form for a count of 1 or less.
std::string restoreBackupsText(int count);
// The same for the Delete dialog.
std::string deleteBackupsText(int count);

// After a restore that skipped backups no longer on disk: the paths, one a
// line, below a line that says they were not restored.
std::string missingBackupsText(const std::vector<std::string>& paths);
// When restoring or deleting the backups stopped on a failure.
std::string backupsFailedText(bool restoring);
