/*
 * Keeps a crash-recovery journal of the song being enhanced and acts on it at the next start. The
 * attempt writes the journal through itunesZelpJournalWrite; ConversionAhead also records a
 * folder's listing and the missing folders above it, and ConversionDone drops them. Clear ends the
 * attempt. itunesZelpJournalRecover reads the journal and decides: nothing to do when the
 * operations store already lists the enhanced file, finish forward when the original has left the
 * library, otherwise undo. Undoing removes the tracks and files the journal names or that a
 * conversion left. It then removes leftover temporary files and the journal itself.
 */
#include "engine/attempt_journal.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "engine/engine_trace.h"
#include "engine/finish_song.h"
#include "engine/operations_store.h"
#include "engine/process_decision.h"
#include "engine/song_action.h"
#include "engine/track_presence.h"
#include "engine/zelp_engine.h"
#include "host/conversion.h"
#include "host/tracks.h"
#include "platform/file_move.h"
#include "platform/file_utils.h"
#include "platform/settings_paths.h"
#include "platform/status.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kJournalName = "attempt.journal";

// When the host's data folder cannot be got, every reader and writer of the journal quietly does
// nothing.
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
            // escaped doubles each backslash and turns a line break into backslash-n. Here a
            // backslash followed by n gives a line break back, and any other escaped character
            // stands for itself. A lone trailing backslash is kept as it is.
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
    // Four ints at most 11 characters each, plus three spaces and the terminator, is 48 bytes,
    // well within the buffer.
    std::snprintf(text, sizeof text, "%d %d %d %d", ids.sourceId, ids.playlistId, ids.trackId,
                  ids.databaseId);
    return text;
}

TrackIds idsFrom(const std::string& value) {
    TrackIds ids;
    // sscanf stops at the first field it cannot read, so a short value fills only the leading
    // fields. An empty value (a key absent from the file) sets none, leaving the TrackIds
    // defaults.
    std::sscanf(value.c_str(), "%d %d %d %d", &ids.sourceId, &ids.playlistId, &ids.trackId,
                &ids.databaseId);
    return ids;
}

std::string serialised(const AttemptJournal& j) {
    std::ostringstream out;
    // Single-valued fields go one per line. The lists repeat their key once per element, and read
    // collects them back in order.
    out << "phase=" << j.phase << "\naction=" << j.action << "\nbackup=" << j.backupBeforeReplace
        << "\nsource=" << idsValue(j.sourceIds) << "\nwav=" << idsValue(j.wavIds)
        << "\nimported=" << idsValue(j.importedIds) << "\nenhanced=" << idsValue(j.enhancedIds)
        << "\nmatched=" << idsValue(j.matchedIds) << "\nsource_path=" << escaped(j.sourcePath)
        << "\nwav_path=" << escaped(j.wavPath) << "\nmoved_path=" << escaped(j.movedPath)
        << "\nolder_copy_path=" << escaped(j.olderCopyPath)
        << "\nconversion_folder=" << escaped(j.conversionFolder) << "\n";
    for (const std::string& name : j.conversionListing)
        out << "listed=" << escaped(name) << "\n";
    for (const std::string& folder : j.createdFolders)
        out << "created_folder=" << escaped(folder) << "\n";
    return out.str();
}

// The crash came after the operations record: the song is done.
bool attemptRecorded(ZelpEngine* engine, const AttemptJournal& j) {
    std::string enhancedPath;
    int found = 0, listed = 0;
    // All four must hold: the enhanced ids are set, the host still finds a file for them, and that
    // file's path is in the store's enhanced-song column. Any failing host or store call counts as
    // not recorded.
    return j.enhancedIds.isSet() &&
           itunesSdkGetFullpathFromIDs(engine->host, j.enhancedIds, enhancedPath, found) == OKAY &&
           found != 0 &&
           itunesZelpOperationsIsListed(engine, COLUMN_ENHANCED_SONG_FULLPATH, enhancedPath,
                                        listed) == OKAY &&
           listed != 0;
}

// The path as the host stores a track's location (links resolved), for
// comparing; the path itself when it cannot be resolved.
std::string comparable(const std::string& path) {
    std::error_code ec;
    // weakly_canonical resolves the part of the path that exists and normalises the rest, so a
    // path whose file is already gone still compares.
    const fs::path resolved = fs::weakly_canonical(path, ec);
    return ec ? path : resolved.string();
}

// The names in `folder` (none when it does not exist).
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // A missing or unreadable folder sets ec and gives an empty list. An error during the walk
    // stops it with the names read so far. The sort gives a fixed order.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The files a conversion interrupted by the crash made: those of its folder
// that were not there before it.
std::vector<std::string> conversionOutputs(const AttemptJournal& j) {
    std::vector<std::string> made;
    if (j.conversionFolder.empty())
        return made;
    const std::set<std::string> before(j.conversionListing.begin(), j.conversionListing.end());
    for (const std::string& name : namesIn(j.conversionFolder)) {
        std::error_code ec;
        // The name is joined without a separator, so conversionFolder must end with one.
        const std::string path = j.conversionFolder + name;
        // symlink_status keeps links from being followed. Only regular files that are new since
        // the listing count; new folders and links are left alone.
        if (before.count(name) == 0 && fs::is_regular_file(fs::symlink_status(path, ec)))
            made.push_back(path);
    }
    return made;
}

// The library tracks whose file is one of `paths`.
std::vector<TrackIds> tracksAt(ZelpEngine* engine, const std::vector<std::string>& paths) {
    std::vector<TrackIds> tracks;
    std::set<std::string> wanted;
    // Both sides go through comparable, so a link in the journal's path or in the host's location
    // does not hide a match.
    for (const std::string& path : paths)
        wanted.insert(comparable(path));
    ItunesSdkSongList songs;
    int count = 0;
    // With no paths the library is not walked at all; otherwise every library track costs one host
    // call for its location.
    if (wanted.empty() || itunesSdkGetMainLibrarySongs(engine->host, songs, count) != OKAY)
        return tracks;
    for (int i = 0; i < count; ++i) {
        const TrackIds& ids = songs[static_cast<size_t>(i)].ids;
        std::string location;
        int found = 0;
        if (itunesSdkGetFullpathFromIDs(engine->host, ids, location, found) == OKAY && found &&
            wanted.count(comparable(location)) != 0)
            tracks.push_back(ids);
    }
    return tracks;
}

// Before the original was touched: everything the attempt made or was about
// to make goes: its tracks (by their ids, or by the file of a track not yet
// written down), then its files.
void undoAttempt(ZelpEngine* engine, const AttemptJournal& j) {
    std::vector<std::string> files = conversionOutputs(j);
    if (!j.movedPath.empty())
        files.push_back(j.movedPath);
    // Tracks found by their file cover tracks the host created but whose ids never reached the
    // journal.
    for (const TrackIds& ids : tracksAt(engine, files))
        itunesSdkUtilsRemoveTrackFromLibrary(engine->host, ids);
    // Then the ids the journal does name are removed, in the order enhanced, imported, wav; unset
    // ids are skipped.
    for (const TrackIds* ids : {&j.enhancedIds, &j.importedIds, &j.wavIds})
        if (ids->isSet())
            itunesZelpProcess_RemoveSongFromItunesAndDisk(engine, *ids);
    // The WAV path is added only after the library lookup, so only the conversion's outputs and
    // the moved file are matched to tracks. Every listed file still on disk is then removed.
    files.push_back(j.wavPath);
    for (const std::string& path : files)
        if (zelpFileThere(path))
            fileRemove_Wide(path, engine->traceWriter);
}

// Temporary files a write killed half-way leaves beside `path`: a details
// write's "<name>.izel-<pid>-<n>.tmp" and a replace's ".izel-<name>-<8 hex>".
void removeTempsBeside(ZelpEngine* engine, const std::string& path) {
    if (path.empty())
        return;
    const fs::path target(path);
    const std::string name = target.filename().string();
    const std::string folder = target.parent_path().string();
    for (const std::string& entry : namesIn(folder)) {
        const bool detailsTemp =
            entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
            std::regex_match(entry.substr(name.size()), std::regex(R"(\.izel-[0-9]+-[0-9]+\.tmp)"));
        // The name is cut to 240 characters. The 15 taken off is the length of ".izel-", the dash
        // and the eight hex digits, so such an entry is at most 255 characters long.
        const std::string prefix = ".izel-" + name.substr(0, 255 - 15) + "-";
        const bool replaceTemp =
            entry.size() == prefix.size() + 8 && entry.compare(0, prefix.size(), prefix) == 0 &&
            std::regex_match(entry.substr(prefix.size()), std::regex("[0-9a-f]{8}"));
        if (detailsTemp || replaceTemp)
            fileRemove_Wide(folder + "/" + entry, engine->traceWriter);
    }
}

// The folders the attempt created that are empty now go (never a folder
// with anything in it: one at a time, deepest first).
void removeCreatedFolders(const AttemptJournal& j) {
    std::vector<std::string> folders = j.createdFolders;
    // Longest path first: a child's path is longer than its parent's, so a parent emptied by
    // removing its child can go in the same pass.
    std::sort(folders.begin(), folders.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& folder : folders) {
        std::error_code ec;
        // Only an empty directory that is not a link to one is removed. A folder the user filled
        // since the attempt stays.
        if (fs::is_directory(fs::symlink_status(folder, ec)) && fs::is_empty(folder, ec) && !ec)
            fs::remove(folder, ec);
    }
}

// The folders from `folder` up to the host's media folder that do not exist.
void noteMissingFolders(ZelpEngine* engine, AttemptJournal& j, const std::string& folder) {
    std::string media;
    if (itunesSdkGetMediaFolder(engine->host, media) != OKAY)
        return;
    // The walk starts at the folder's normalised parent path and climbs while the path still
    // starts with top, the media path's parent. For example, "/m/Music/A/B/" with media "/m/Music"
    // tries "/m/Music/A/B", then "/m/Music/A", then "/m/Music", then "/m".
    const std::string top = fs::path(media).lexically_normal().parent_path().string();
    for (fs::path at = fs::path(folder).lexically_normal().parent_path();
         at.string().size() >= top.size() && at.string().compare(0, top.size(), top) == 0;
         at = at.parent_path()) {
        std::error_code ec;
        // The first folder that exists ends the walk, so only the missing chain below it is noted.
        if (fs::exists(fs::symlink_status(at, ec)))
            break;
        // A folder already noted by an earlier conversion is not added twice. The walk appends
        // innermost first.
        if (std::find(j.createdFolders.begin(), j.createdFolders.end(), at.string()) ==
            j.createdFolders.end())
            j.createdFolders.push_back(at.string());
        // A root is its own parent; this stops the loop there.
        if (at == at.parent_path())
            break;
    }
}

}  // namespace

void itunesZelpJournalWrite(ZelpEngine* engine, const AttemptJournal& journal) {
    std::string path;
    if (engine == nullptr || !journalPath(path))
        return;
    const std::string text = serialised(journal);
    // The text is written to a temporary file that then replaces the journal. The stream is
    // flushed before its state is checked, so a failed open or write fails the replace.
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
    if (engine == nullptr || !journalPath(path))
        return;
    AttemptJournal journal;
    // Clear acts only on a journal it can read: the created folders come from it. An unreadable
    // file stays on disk.
    if (itunesZelpJournalRead(engine, journal) != OKAY)
        return;
    // The folders go before the file, since the file is what would tell a later start about them.
    removeCreatedFolders(journal);
    fileRemove_Wide(path, engine->traceWriter);
}

void itunesZelpJournalConversionAhead(ZelpEngine* engine, AttemptJournal& journal,
                                      const std::string& folder) {
    journal.conversionFolder = folder;
    // The listing is taken before the conversion, so any name that appears later is the
    // conversion's.
    journal.conversionListing = namesIn(folder);
    noteMissingFolders(engine, journal, folder);
    // Written before the conversion starts, so a crash during it still finds the listing.
    itunesZelpJournalWrite(engine, journal);
}

void itunesZelpJournalConversionDone(AttemptJournal& journal) {
    // This clears memory only; the journal on disk keeps the listing until the caller writes
    // again.
    journal.conversionFolder.clear();
    journal.conversionListing.clear();
}

int itunesZelpJournalRead(ZelpEngine* engine, AttemptJournal& j) {
    std::string path;
    if (engine == nullptr || !journalPath(path))
        return NOT_OKAY;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return NOT_OKAY;
    std::map<std::string, std::string> values;
    // The journal is reset first, so a key missing from the file leaves its default and not the
    // caller's old value.
    j = AttemptJournal{};
    for (std::string line; std::getline(in, line);) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        // The key ends at the first '=', so a value may itself contain '='. A repeated
        // single-valued key keeps its last value.
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "listed")
            j.conversionListing.push_back(unescaped(value));
        else if (key == "created_folder")
            j.createdFolders.push_back(unescaped(value));
        else
            values[key] = value;
    }
    // atoi gives 0 for a missing value. A phase of 0 is not ATTEMPT_ORIGINAL_OUT, so recovery then
    // undoes the attempt.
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
    j.conversionFolder = unescaped(values["conversion_folder"]);
    return OKAY;
}

int itunesZelpJournalRecover(ZelpEngine* engine) {
    if (engine == nullptr || engine->host == nullptr)
        return NOT_OKAY;
    std::string path;
    // This covers the journal's own temporary files from fileReplace_Wide.
    if (journalPath(path))
        removeTempsBeside(engine, path);  // a write of the journal itself was cut short
    AttemptJournal j;
    if (itunesZelpJournalRead(engine, j) != OKAY)
        return OKAY;  // nothing was interrupted
    zelpFailure(engine, "   itunesZelpJournalRecover: finishing the attempt on " + j.sourcePath +
                            " that was interrupted");
    // For a replacement, what leaves the library is the original; for the
    // replacement of an older copy, that copy. While it is still there the
    // attempt is undone like any other.
    const TrackIds& leaving = j.action == ACTION_REPLACE_ENHANCED_COPY ? j.matchedIds : j.sourceIds;
    // Example: the phase is ATTEMPT_ORIGINAL_OUT and the original's ids no longer resolve to a
    // track, so the attempt is finished forward. With ATTEMPT_WORKING, or with the original still
    // in the library, everything the journal names is undone.
    if (attemptRecorded(engine, j))
        zelpTrace(engine, "   itunesZelpJournalRecover: the attempt was complete");
    else if (j.phase == ATTEMPT_ORIGINAL_OUT && !zelpTrackThere(engine, leaving))
        itunesZelpProcess_FinishInterruptedAction(engine, j);
    else
        undoAttempt(engine, j);
    // Leftover temporary files may sit beside the moved, WAV and source files whichever branch
    // ran; an empty path is skipped.
    for (const std::string* path : {&j.movedPath, &j.wavPath, &j.sourcePath})
        removeTempsBeside(engine, *path);
    // Clear also removes the created folders that are now empty.
    itunesZelpJournalClear(engine);
    return OKAY;
}
