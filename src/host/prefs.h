#pragma once

// Editing the host's preferences file (iTunesPrefs.xml in folder 1006): the
// encoder entries for 256 or 320 kbps, a backup taken before the first edit
// and put back at shutdown. Every rewrite of the file is an atomic replace.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class CSlout;
class MessageWindow;

// What the preference operations need of the engine: its trace sink, its
// window and its issue message (raises an issue code with a path for the
// window to show). The engine fills it from its own context.
struct ItunesSdkEngineLink {
    CSlout* traceSink = nullptr;
    int traceOn = 0;
    MessageWindow* window = nullptr;
    std::function<int(MessageWindow* window, int code, const std::string& text)> issueMessage;
};

// Issue codes raised here.
inline constexpr int ITUNES_SDK_ISSUE_PREFS_NOT_FOUND = 4;
inline constexpr int ITUNES_SDK_ISSUE_PREFS_BACKUP_FAILED = 5;
inline constexpr int ITUNES_SDK_ISSUE_PREFS_BACKUP_NOT_FOUND = 6;
inline constexpr int ITUNES_SDK_ISSUE_PREFS_RESTORE_FAILED = 7;

// The preferences file and its backup.
int itunesSdkPrefsGetPaths(std::string& prefsPath, std::string& backupPath);

// Copies the preferences file to the backup; done = 1 when it was copied.
// A missing file raises issue 4, a failed copy issue 5 (both answer OKAY).
// A backup already there was left by a run that never restored: it holds the
// user's own file, so it is put back over the edited preferences file and
// kept (done = 1), never overwritten.
int itunesSdkPrefsBackup(ItunesSdkEngineLink* engine, int& done);
// Replaces the four encoder entries by the records for 256 or 320 kbps.
// NOT_OKAY with done = 0 when the file has no "User Preferences" dictionary
// to take them (the file is then left as it was). A symbolic link stays a
// link: its target is rewritten, here and by the restore.
int itunesSdkPrefsSetEncoderBitRate(ItunesSdkEngineLink* engine, int bitWidth, int& done);
// Puts the backup in place of the preferences file and deletes it; a
// preferences file that holds the backup's bytes (it was never edited) is
// not written. A missing backup raises issue 6, a failed copy issue 7 (both
// answer OKAY).
int itunesSdkPrefsRestore(ItunesSdkEngineLink* engine, int& done);

// Puts back a backup that a run which did not end left behind, and deletes
// it (done = 1); without a backup nothing is done. Only for a start while no
// copy of the program runs: a running copy's backup is not a leftover.
int itunesSdkPrefsRecoverLeftBackup(ItunesSdkEngineLink* engine, int& done);

// Removes the first entry (key element and its data element) of that name.
int itunesSdkPrefsRemoveEntry(const std::string& path, const std::string& entryName,
                              CSlout* traceSink);
// Inserts an entry at the start of the "User Preferences" dictionary.
int itunesSdkPrefsInsertEntry(const std::string& path, const std::string& entryName,
                              const std::string& base64Text, CSlout* traceSink);

// Finds the first startTag at or after startPosition and the first endTag
// after it. found = 1 with the text between them (at most capacity - 1
// characters), the start tag's position and the position of the end tag's
// last character; otherwise found = 0 and both positions -1.
int itunesSdkPrefsFindElement(const std::string& text, const std::string& startTag,
                              const std::string& endTag, long startPosition, int& found,
                              std::string& content, size_t capacity, long& startTagPosition,
                              long& endTagLastPosition);
int itunesSdkPrefsFindKey(const std::string& text, long startPosition, int& found,
                          std::string& content, size_t capacity, long& startTagPosition,
                          long& endTagLastPosition);
int itunesSdkPrefsFindDict(const std::string& text, long startPosition, int& found,
                           std::string& content, size_t capacity, long& startTagPosition,
                           long& endTagLastPosition);
int itunesSdkPrefsFindData(const std::string& text, long startPosition, int& found,
                           std::string& content, size_t capacity, long& startTagPosition,
                           long& endTagLastPosition);

// The bytes of an encoder record for a bit width (256 or 320); empty for an
// unknown entry name or bit width.
std::string itunesSdkPrefsEncoderRecord(const std::string& entryName, int bitWidth);
// Base64 of the bytes, in lines of 60 characters, each preceded by two tabs,
// joined by line feeds.
std::string itunesSdkPrefsBase64Lines(const std::string& bytes);
