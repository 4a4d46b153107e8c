#pragma once

// What a processing run tells the user interface: the two registered
// messages to its window, and the lists of the songs the run enhanced and
// of those it gave up on.

#include <cstdint>
#include <string>

#include "host/host_types.h"

struct ZelpEngine;

// The registered names of the two messages.
inline constexpr const char* kProcessingFinishedMessageName =
    "itunes_zelp_user_msg_processing_finished";
inline constexpr const char* kIssueErrorMessageName = "itunes_zelp_user_issue_error";

// Issue codes: the first parameter of the issue-error message; the window
// shows string 1699 + code.
enum ZelpIssueCode : int32_t {
    ISSUE_REPLACE_SONG_FILE = 1,
    ISSUE_REPLACE_SONG_LYRICS = 2,
    ISSUE_REPLACE_SONG_ART = 3,
    ISSUE_PREFS_NOT_FOUND = 4,
    ISSUE_PREFS_BACKUP = 5,
    ISSUE_PREFS_BACKUP_NOT_FOUND = 6,
    ISSUE_PREFS_RESTORE = 7,
    ISSUE_INSERT_MP3_TAG = 8,
    ISSUE_INSERT_M4A_TAG = 9,
    ISSUE_WAV_UNSUPPORTED = 10,
    ISSUE_NO_AUDIO_CD = 11,
    ISSUE_CD_ALREADY_RIPPED = 12,
    ISSUE_DISK_SPACE = 13,
    ISSUE_UNEXPECTED = 14,
    ISSUE_CANNOT_PROCESS = 15,
};

// Registers both messages in the engine (once, at initialisation).
int itunesZelpRegisterRunMessages(ZelpEngine* engine);

// The run is over: state idle, results changed, and the processing-finished
// message handed to the window (code 0, no text). With a reader draining the
// engine's messages this waits until the window has answered it (or a stop
// or the shutdown ends the wait); without one, it is sent to the message
// window on this thread.
int itunesZelp_ProcessFinished(ZelpEngine* engine);

// Hands the issue-error message to the window: the code and a copy of `text`
// (a path or file name; empty for none), queued for the reader without
// waiting. Without a reader it is sent on this thread to the message window,
// whose handler reads the text as a `const std::string*` (0 when empty)
// before it returns.
int itunesZelp_IssueMsgString(ZelpEngine* engine, int32_t code, const std::string& text);

// The songs a run enhanced (added by the pipeline) and gave up on (reason
// 13 from the worker). Both lists are emptied at the start of each run and
// read by the user interface after the processing-finished message.
int itunesZelp_LastProcessedAddSong(ZelpEngine* engine, const TrackIds& enhancedIds,
                                    const TrackIds& originalIds, int32_t action);
int itunesZelp_LastNotProcessedAddSong(ZelpEngine* engine, const TrackIds& ids, int32_t reason);
int itunesZelp_LastProcessedGetCount(ZelpEngine* engine, int32_t& count);
int itunesZelp_LastNotProcessedGetCount(ZelpEngine* engine, int32_t& count);
int itunesZelp_LastNotProcessedGetReason(ZelpEngine* engine, int32_t index, int32_t& reason);
// The paths and titles of entry `index`, asked of the host from its ids.
int itunesZelp_LastProcessedGetFullpaths(ZelpEngine* engine, int32_t index,
                                         std::string& originalPath, std::string& enhancedPath);
int itunesZelp_LastProcessedGetTitles(ZelpEngine* engine, int32_t index, std::string& originalTitle,
                                      std::string& enhancedTitle);
int itunesZelp_LastNotProcessedGetTitle(ZelpEngine* engine, int32_t index, std::string& text);
int itunesZelp_LastNotProcessedGetArtist(ZelpEngine* engine, int32_t index, std::string& text);
int itunesZelp_LastNotProcessedGetAlbum(ZelpEngine* engine, int32_t index, std::string& text);
// Empties both lists (their storage is kept).
void itunesZelpEmptyRunResults(ZelpEngine* engine);
