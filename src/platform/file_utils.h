#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/files.h"

class CSlout;

// File operations of the engine. Paths are UTF-8 with '/' separators; a folder
// string ends with '/'. Every operation answers OKAY or NOT_OKAY and reports
// failures through the trace writer's error line when it is given one (it may
// be null); the system's error text is the strerror text of the failure.

// Splits a path after its last '/': folder = everything up to and including
// that '/' (empty when there is none), file name = name and extension.
int fileSplitFullpath_Wide(const std::string& path, std::string& folder, std::string& fileName);

// exists = 1 when the path can be stat'ed (file or folder), else 0.
int fileExists_Wide(const std::string& path, int& exists);

// Deletes a file. A missing file is success and reports nothing. On failure
// writes "<path>: <system error text>" and answers NOT_OKAY.
int fileRemove_Wide(const std::string& path, CSlout* slout);

// The file's size in bytes; 0 (and OKAY) for a path that cannot be stat'ed.
int fileGetSize_Wide(const std::string& path, std::int64_t& size);

// Copies a file, replacing an existing target (the target is never seen half
// written: see fileCopyReplacing). On failure writes
// "Unable to copy file \"<from>\" to \"<to>\"" and then the system's error
// text on a continuation line.
int fileCopy_Wide(const std::string& from, const std::string& to, CSlout* slout);

// Creates one folder; one trailing '/' is ignored. An existing folder counts
// as created (created = 1). A folder that cannot be created writes
// "Unable to create folder \"<path>\"" and answers OKAY with created = 0.
int fileCreateFolder_Wide(const std::string& path, int& created, CSlout* slout);

// Creates every level of a folder path: at each '/' after the first character
// the folder up to it is created (fileCreateFolder_Wide), then the whole path.
// Stops at the first level that was not created; created tells whether the
// last level tried was.
int fileCreateFolderPath_Wide(const std::string& path, int& created, CSlout* slout);

using TextFile = files::File;

// Opens a file with fopen and the given mode. A null path writes
// "Unable to open file with no name."; a failed open writes
// "<path>: <system error text>".
int fileOpenText_Wide(const char* path, const char* mode, TextFile& file, CSlout* slout);

// Reads a whole existing file. Text files are UTF-8, like every text here, so
// the bytes are taken as they are (invalid UTF-8 included, so that writing the
// text back gives the same file); byteCount is the number of bytes read. A
// file that cannot be opened writes "Unable to open file \"<path>\"".
int fileReadWholeText_Wide(const std::string& path, std::string& text, std::size_t& byteCount,
                           CSlout* slout);

// Counts the lines of a file: each line feed ends one, and text after the last
// line feed is one more. A file that cannot be opened writes
// "Unable to open file \"<path>\"".
int fileCountLines_Wide(const std::string& path, int& count, CSlout* slout);
