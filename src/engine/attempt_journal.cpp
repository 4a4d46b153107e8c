#include "engine/attempt_journal.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/engine_trace.h"
#include "engine/finish_song.h"
#include "engine/operations_store.h"
#include "engine/process_decision.h"
#include "engine/song_action.h"
#include "engine/track_presence.h"
#include "engine/zelp_engine.h"
#include "host/tracks.h"
#include "platform/file_move.h"
#include "platform/file_utils.h"
#include "platform/settings_paths.h"
#include "platform/status.h"

namespace {

constexpr const char* kJournalName = "attempt.journal";

bool journalPath(std::string& path) {
    std::string folder;
    if (itunesZelpGetFolder(FOLDER_DATA, folder) != OKAY)
        return false;
    path = folder + "/" + kJournalName;
    return true;
}

// Paths may hold any byte but a line break and a backslash are escaped.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::string unescaped(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            out += text[i + 1] == 'n' ? '\n' : text[i + 1];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string idsValue(const TrackIds& ids) {
    char text[64];
    std::snprintf(text, sizeof text, "%d %d %d %d", ids.sourceId, ids.playlistId, ids.trackId,
                  ids.databaseId);
    return text;
}

TrackIds idsFrom(const std::string& value) {
    TrackIds ids;
    std::sscanf(value.c_str(), "%d %d %d %d", &ids.sourceId, &ids.playlistId, &ids.trackId,
                &ids.databaseId);
    return ids;
}

std::string serialised(const AttemptJournal& j) {
    std::ostringstream out;
    out << "phase=" << j.phase << "\naction=" << j.action << "\nbackup=" << j.backupBeforeReplace
        << "\nsource=" << idsValue(j.sourceIds) << "\nwav=" << idsValue(j.wavIds)
        << "\nimported=" << idsValue(j.importedIds) << "\nenhanced=" << idsValue(j.enhancedIds)
        << "\nmatched=" << idsValue(j.matchedIds) << "\nsource_path=" << escaped(j.sourcePath)
        << "\nwav_path=" << escaped(j.wavPath) << "\nmoved_path=" << escaped(j.movedPath)
        << "\nolder_copy_path=" << escaped(j.olderCopyPath) << "\n";
    return out.str();
}

// The crash came after the operations record: the song is done.
bool attemptRecorded(ZelpEngine* engine, const AttemptJournal& j) {
    std::string enhancedPath;
    int found = 0, listed = 0;
    return j.enhancedIds.isSet() &&
           itunesSdkGetFullpathFromIDs(engine->host, j.enhancedIds, enhancedPath, found) == OKAY &&
           found != 0 &&
           itunesZelpOperationsIsListed(engine, COLUMN_ENHANCED_SONG_FULLPATH, enhancedPath,
                                        listed) == OKAY &&
           listed != 0;
}

// Before the original was touched: everything the attempt made goes.
void undoAttempt(ZelpEngine* engine, const AttemptJournal& j) {
    for (const TrackIds* ids : {&j.enhancedIds, &j.importedIds, &j.wavIds})
        if (ids->isSet())
            itunesZelpProcess_RemoveSongFromItunesAndDisk(engine, *ids);
    for (const std::string* path : {&j.movedPath, &j.wavPath})
        if (zelpFileThere(*path))
            fileRemove_Wide(*path, engine->traceWriter);
}

}  // namespace

void itunesZelpJournalWrite(ZelpEngine* engine, const AttemptJournal& journal) {
    std::string path;
    if (engine == nullptr || !journalPath(path))
        return;
    const std::string text = serialised(journal);
    const int written = fileReplace_Wide(
        path,
        [&](const std::string& temp) {
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            out << text;
            out.flush();
            return out ? OKAY : NOT_OKAY;
        },
        engine->traceWriter);
    if (written != OKAY)
        zelpFailure(engine, "      itunesZelpJournalWrite: " + path + " could not be written");
}

void itunesZelpJournalClear(ZelpEngine* engine) {
    std::string path;
    if (engine != nullptr && journalPath(path))
        fileRemove_Wide(path, engine->traceWriter);
}

int itunesZelpJournalRead(ZelpEngine* engine, AttemptJournal& j) {
    std::string path;
    if (engine == nullptr || !journalPath(path))
        return NOT_OKAY;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return NOT_OKAY;
    std::map<std::string, std::string> values;
    for (std::string line; std::getline(in, line);) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    j = AttemptJournal{};
    j.phase = std::atoi(values["phase"].c_str());
    j.action = std::atoi(values["action"].c_str());
    j.backupBeforeReplace = std::atoi(values["backup"].c_str());
    j.sourceIds = idsFrom(values["source"]);
    j.wavIds = idsFrom(values["wav"]);
    j.importedIds = idsFrom(values["imported"]);
    j.enhancedIds = idsFrom(values["enhanced"]);
    j.matchedIds = idsFrom(values["matched"]);
    j.sourcePath = unescaped(values["source_path"]);
    j.wavPath = unescaped(values["wav_path"]);
    j.movedPath = unescaped(values["moved_path"]);
    j.olderCopyPath = unescaped(values["older_copy_path"]);
    return OKAY;
}

int itunesZelpJournalRecover(ZelpEngine* engine) {
    if (engine == nullptr || engine->host == nullptr)
        return NOT_OKAY;
    AttemptJournal j;
    if (itunesZelpJournalRead(engine, j) != OKAY)
        return OKAY;  // nothing was interrupted
    zelpFailure(engine, "   itunesZelpJournalRecover: finishing the attempt on " + j.sourcePath +
                            " that was interrupted");
    // For a replacement, what leaves the library is the original; for the
    // replacement of an older copy, that copy. While it is still there the
    // attempt is undone like any other.
    const TrackIds& leaving = j.action == ACTION_REPLACE_ENHANCED_COPY ? j.matchedIds : j.sourceIds;
    if (attemptRecorded(engine, j))
        zelpTrace(engine, "   itunesZelpJournalRecover: the attempt was complete");
    else if (j.phase == ATTEMPT_ORIGINAL_OUT && !zelpTrackThere(engine, leaving))
        itunesZelpProcess_FinishInterruptedAction(engine, j);
    else
        undoAttempt(engine, j);
    itunesZelpJournalClear(engine);
    return OKAY;
}
