#pragma once

#include <cstdio>
#include <string>

// `izel demo [DIR]`: a self-contained home for trying iZEL, made once from
// generated audio. DIR holds its own settings (config/), the media host's
// library (data/), the songs as they were made (Music/), a CUE/BIN disc
// image (Disc/) and demo.env, which sets HOME and the XDG folders to these
// for a shell. Nothing of the person's own home is touched: the process works
// with DIR's folders only.
//
// Answers 0 when the home was made (or already there), 1 on failure with the
// reason on `err`; `out` gets one line per step.
int makeDemoHome(const std::string& dir, std::FILE* out, std::FILE* err);

// Points this process's HOME and XDG folders at the demo home in `dir`.
void useDemoHome(const std::string& dir);
