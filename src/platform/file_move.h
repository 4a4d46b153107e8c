#pragma once

#include <functional>
#include <string>

class CSlout;

// Moving files and replacing them without a moment in which neither the old
// nor the new version exists. Every operation answers OKAY or NOT_OKAY and
// reports failures through the trace writer's error line (which may be null).

// Moves a file: a rename, which replaces an existing target. When source and
// target lie on different file systems the file is copied next to the target,
// flushed to disk, renamed over the target and only then removed at its old
// place. On failure writes "Unable to move file \"<from>\" to \"<to>\"" and the
// system's error text. Should the old copy refuse to go, the target is already
// complete: the error is reported and the result is NOT_OKAY.
int fileMove_Wide(const std::string& from, const std::string& to, CSlout* slout);

// Moves `from` to `to` unless something already exists at `to`: then nothing
// is moved, `existed` is 1 and the answer is NOT_OKAY. Across file systems the
// file is copied into a newly created `to` and removed at its old place. Other
// failures write "Unable to move file \"<from>\" to \"<to>\"" and the system's
// error text through the trace writer's error line (which may be null).
int fileMoveNoReplace_Wide(const std::string& from, const std::string& to, int& existed,
                           CSlout* slout);

// Fills a new file at a temporary path; answers OKAY when it is complete.
using FileWriter = std::function<int(const std::string& tempPath)>;

// Replaces `target` by a new version that `writer` writes into an empty file
// beside the target (same folder, so the rename cannot cross file systems).
// The new file takes the old one's permissions (new files: the usual default
// under the umask), is flushed, renamed over the target and the folder flushed.
// When the writer fails the temporary file is removed and the target is left
// as it was. A failure of this function itself writes
// "Unable to replace file \"<target>\"" and the system's error text.
int fileReplace_Wide(const std::string& target, const FileWriter& writer, CSlout* slout);

// Puts a completed file in place of `target`: flushes it, renames it over the
// target and flushes the folder. A file on another file system is copied next
// to the target first (fileMove_Wide). On failure writes
// "Unable to replace file \"<target>\"" and the system's error text; the
// completed file then stays where it is.
int fileCommitReplace_Wide(const std::string& completedPath, const std::string& target,
                           CSlout* slout);

// Copies `from` to `to` through a temporary file beside `to` that is flushed
// and renamed over it, so `to` is always either the old or the complete new
// file. The copy keeps the source's permission bits and modification time.
// Answers OKAY, or NOT_OKAY with the system's error text in `errorText`
// (nothing is reported: callers word their own report).
int fileCopyReplacing(const std::string& from, const std::string& to, std::string& errorText);
