#pragma once

// The user interface's string table by number, and the texts of the dialog
// templates by template or control number. The window and the terminal both
// read their words from here.

#include <string>

// The display name of the media host that stands in for the player: every
// user-visible text that names the player names it.
inline constexpr const char* kMediaHostName = "iZEL Media Host";

// String numbers used by the status and summary rules.
enum UiStringId : int {
    STR_ABOUT_NOTICE = 1003,
    STR_MESSAGE_CAPTION = 1006,
    STR_NAME = 1008,
    STR_HOST_NOT_STARTED = 1014,
    STR_ARTIST = 1015,
    STR_ORIGINAL = 1025,
    STR_ENHANCED = 1026,
    STR_SELECT_A_SONG_FIRST = 1033,
    STR_NOT_PROCESSED_COPY_EXISTS = 1036,
    STR_NOT_PROCESSED = 1037,
    STR_NOT_PROCESSED_ALREADY_ENHANCED = 1038,
    STR_NOT_PROCESSED_UNSUPPORTED_FORMAT = 1039,
    STR_MORE_NOT_PROCESSED = 1040,
    STR_ONE_MORE_NOT_PROCESSED = 1041,
    STR_SONG = 1044,
    STR_NOT_PROCESSED_ON_IPOD = 1045,
    STR_NOT_PROCESSED_SAMPLING = 1046,
    STR_RESTORE_YOU_HAVE = 1047,
    STR_RESTORE_ONE = 1048,
    STR_RESTORE_MANY = 1049,
    STR_DELETE_YOU_HAVE = 1050,
    STR_DELETE_ONE = 1051,
    STR_DELETE_MANY = 1052,
    STR_NOT_PROCESSED_DATA_RATE = 1053,
    STR_PROCESSING_IN_PROGRESS = 1200,
    STR_PROCESSING_COMPLETE = 1202,
    STR_LIBRARY_ANALYSIS = 1228,
    STR_ISSUE_BASE = 1699,
};

// The text of string `id`; empty for a number the table does not hold (as
// 1203 and 1205, which read as empty lines).
std::string uiString(int id);

// The title of a dialog template (5200, 6300, ...) or the text of one of its
// controls (5201 "Window Always On Top", 6306 "OK", ...); empty for others.
std::string dialogText(int id);

// The two texts of the Enhance Entire Library dialog, in the order shown.
std::string enhanceLibraryIntroText();
std::string enhanceLibraryDurationText();
