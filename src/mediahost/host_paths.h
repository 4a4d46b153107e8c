#pragma once

#include "mediahost/internal.h"

// Small file-system helpers of the media host: its default folders (from the
// XDG variables), safe file names, creating folders. Plain file questions
// (exists, stem, extension) are platform/files.h.

#include <string>

namespace mediahost {

// $XDG_DATA_HOME (default ~/.local/share/) and $XDG_CONFIG_HOME (default
// ~/.config/), each with a trailing '/'; empty when neither the variable nor
// HOME is set.
std::string xdgDataHome();
std::string xdgConfigHome();

// Creates the folder and its parents; true when it exists afterwards.
bool makeFolders(const std::string& folder);

// A file or folder name made from a track's text: characters a name cannot
// hold ('/', NUL, control characters) become '_', leading dots and blanks and
// trailing blanks and dots are dropped, the name is cut to 200 bytes at a
// character boundary; `fallback` when nothing is left.
std::string safeFileName(const std::string& text, const std::string& fallback);

// The folder a conversion writes its new file in: `mediaFolder` (ending with
// '/'), then a folder named after the artist and one after the album
// ("Unknown Artist", "Unknown Album" when they are empty), with a trailing '/'.
std::string conversionFolder(const std::string& mediaFolder, const std::string& artist,
                             const std::string& album);

// The absolute path with every link resolved; empty when there is no such
// file.
std::string canonicalPath(const std::string& path);

// true for a regular file that is not empty; else `why` says which it is
// not ("no such file: PATH", "empty file: PATH").
bool isMediaFile(const std::string& path, std::string& why);

// Creates `folder` + `stem` + "." + `ext`, or "stem 2.ext", "stem 3.ext", ...
// when the name is taken, exclusively (an existing file is never
// overwritten). Answers the path created, empty on failure.
std::string reserveUniqueFile(const std::string& folder, const std::string& stem,
                              const std::string& ext);

}  // namespace mediahost
