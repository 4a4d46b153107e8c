#pragma once

// A user's settings file that cannot be read, or only in part, is said and
// not guessed: the user hears which file, what is wrong with it and which
// settings the engine goes on with.

#include <string>

struct ZelpEngine;

// Empty when the user's settings file reads as written; else the message:
// the file and its fault, then the settings in use.
std::string itunesZelpSettingsUnreadableText(ZelpEngine* engine);

// Shows that message as an error report (the window's message, the
// terminal's line) when there is one.
void itunesZelpSettingsReportUnreadable(ZelpEngine* engine);
