/*
 * Finishes an enhanced song and checks it against its source.
 * itunesZelp_ProcessChangeFinalTrackDetails copies the captured details, the comment suffix and
 * the artwork onto the enhanced track, then calls itunesZelpProcess_TagSongWithIZELSignature,
 * which signs a work-folder copy of the track's file and commits it over the file.
 * itunesZelp_ProcessValidateEnhancedSong captures both tracks' details, reads the enhanced track's
 * signature status and runs firstFailingCheck on them. itunesZelp_ProcessCleanUp removes the WAV
 * and enhanced tracks through itunesZelpProcess_RemoveSongFromItunesAndDisk, then the WAV file.
 */
#include "engine/finish_song.h"

#include <cstdint>
#include <cstdio>
#include <memory>

#include "engine/engine_trace.h"
#include "engine/process_decision.h"
#include "engine/process_results.h"
#include "engine/settings.h"
#include "engine/work_folder.h"
#include "engine/zelp_engine.h"
#include "host/conversion.h"
#include "host/song_details.h"
#include "host/tracks.h"
#include "platform/file_move.h"
#include "platform/file_utils.h"
#include "platform/settings_paths.h"
#include "platform/status.h"
#include "platform/text_utils.h"
#include "platform/trace_log.h"
#include "tags/id3_signature.h"
#include "tags/mp4_signature.h"
#include "tags/signature.h"

namespace {

// Smallest files that can be images of their kind; smaller ones are skipped.
constexpr int64_t kMinJpegBytes = 305;
// A file smaller than its kind's minimum is traced as invalid and left off the track; the step
// still answers OKAY.
constexpr int64_t kMinPngBytes = 159;
constexpr int64_t kMinBmpBytes = 60;

// Upper-cased text after the last dot, or empty when there is no dot or the last dot lies in a
// folder name: "/x/song.m4a" gives "M4A", "/a.b/song" gives "".
std::string upperExtension(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    std::string ext;
    pstrToUpper_Wide(path.substr(dot + 1), ext);
    return ext;
}

// Only "JPEG", "PNG" and "BMP" have a minimum; any other extension passes without a size check.
bool bigEnoughForItsKind(const std::string& ext, int64_t size) {
    if (ext == "JPEG")
        return size >= kMinJpegBytes;
    if (ext == "PNG")
        return size >= kMinPngBytes;
    if (ext == "BMP")
        return size >= kMinBmpBytes;
    return true;
}

// No artwork file, an empty name, or a failed existence check all answer OKAY, so a song without
// artwork still finishes; only a size that cannot be read fails.
int addArtwork(ZelpEngine* engine, const TrackIds& ids, const std::string& file) {
    int exists = 0;
    if (file.empty() || fileExists_Wide(file, exists) != OKAY || exists == 0)
        return OKAY;
    int64_t size = 0;
    if (fileGetSize_Wide(file, size) != OKAY)
        return NOT_OKAY;
    if (!bigEnoughForItsKind(upperExtension(file), size)) {
        zelpTrace(
            engine,
            "      itunesZelp_ProcessChangeFinalTrackDetails: Image file is invalid(" + file + ")");
        return OKAY;
    }
    zelpTrace(engine,
              "      itunesZelp_ProcessChangeFinalTrackDetails: Writing image file to track(" +
                  file + ")");
    return itunesSdkUtilsAddArtworkFromFile(engine->host, ids, file);
}

// Writes the signed copy; true when the copy was written.
bool insertSignature(ZelpEngine* engine, const std::string& path, const std::string& copy,
                     int format, int flag) {
    const std::string marker(kTagsMarkerText);
    // The MP3 path counts the copy as written when the result code lies from 4 through 8; the AAC
    // path only on kMp4Inserted. A failed call raises an issue but the answer still comes from the
    // result code.
    if (format == CONVERSION_FORMAT_MP3) {
        Mp3InsertResult result;
        if (TagsMp3InsertZELTag(path, copy, marker, flag, &result) != OKAY)
            itunesZelp_IssueMsgString(engine, ISSUE_INSERT_MP3_TAG, path);
        return result.resultCode >= 4 && result.resultCode <= 8;
    }
    if (format == CONVERSION_FORMAT_AAC) {
        int32_t resultCode = 0;
        if (TagsMp4InsertZELTag(path, copy, marker, flag, &resultCode) != OKAY)
            itunesZelp_IssueMsgString(engine, ISSUE_INSERT_M4A_TAG, path);
        return resultCode == kMp4Inserted;
    }
    // Any format other than MP3 or AAC writes nothing, so the caller gives up before touching the
    // file.
    return false;
}

// Frees a details record when it goes out of scope.
struct DetailsHolder {
    SongDetails* record = nullptr;
    ~DetailsHolder() { songDetailsDestroy(record); }
};

// The checks 2 to 9 on the two tracks and their captured records: 0 when
// all hold, else the number of the first that does not; -1 when the host
// cannot tell a path or the details cannot be compared.
int firstFailingCheck(ZelpEngine* engine, const TrackIds& sourceIds, const TrackIds& enhancedIds,
                      SongDetails& source, SongDetails& enhanced, int format, int bitWidth,
                      int appendFlag, const std::string& appendText) {
    // Traces the number of each check as it starts, so the trace shows which one the song reached.
    const auto announce = [&](int test) {
        zelpTrace(engine,
                  "      itunesZelp_ProcessValidateEnhancedSong: Test " + std::to_string(test));
    };
    std::string sourcePath, enhancedPath;
    int found = 0;
    announce(2);
    if (itunesSdkGetFullpathFromIDs(engine->host, sourceIds, sourcePath, found) != OKAY)
        return -1;
    if (!found)
        return 2;
    announce(3);
    if (itunesSdkGetFullpathFromIDs(engine->host, enhancedIds, enhancedPath, found) != OKAY)
        return -1;
    if (!found)
        return 3;
    announce(4);
    // Checks 4 and 5 share the single bit-rate test below: with bitWidth 320 the enhanced track
    // passes at 320 or 160.
    announce(5);
    if (enhanced.bitRate != bitWidth && enhanced.bitRate != bitWidth / 2)
        return 4;
    announce(6);
    // With appendFlag 0 the names must match exactly; otherwise the enhanced name must contain
    // both the source name and appendText.
    const bool sameName = appendFlag == 0 ? enhanced.name == source.name
                                          : enhanced.name.find(source.name) != std::string::npos &&
                                                enhanced.name.find(appendText) != std::string::npos;
    if (!sameName)
        return 6;
    announce(7);
    int equal = 0;
    if (songDetailsCompare(&source, &enhanced, equal) != OKAY)
        return -1;  // the comparison could not be made: a failed attempt
    if (equal == 0)
        return 7;
    announce(8);
    // Any format other than MP3 expects "M4A".
    if (upperExtension(enhancedPath) != (format == CONVERSION_FORMAT_MP3 ? "MP3" : "M4A"))
        return 8;
    announce(9);
    const int64_t sourceSize = source.size, enhancedSize = enhanced.size;
    // The sizes must lie within a factor of ten of each other: a 5,000,000-byte source fails an
    // enhanced file above 50,000,000 or below 500,000 bytes.
    if (sourceSize * 10 < enhancedSize || enhancedSize < sourceSize / 10)
        return 9;
    return 0;
}

}  // namespace

std::string itunesZelpCommentSuffix() {
    return "     ZEL Enhanced - " + std::string(kTagsDomain);
}

// The steps run in order and the first failure stops the rest, so the signature is written only
// after the details, comment and artwork are on the track.
int itunesZelp_ProcessChangeFinalTrackDetails(ZelpEngine* engine, const TrackIds& enhancedIds,
                                              SongDetails* details, int conversionFormat,
                                              int signatureFlag) {
    if (engine == nullptr || details == nullptr)
        return NOT_OKAY;
    if (itunesSdkSetTrackInfoFromSongDetails(engine->host, enhancedIds, details) != OKAY)
        return NOT_OKAY;
    if (itunesSdkUtilsAppendComment(engine->host, enhancedIds, itunesZelpCommentSuffix()) != OKAY)
        return NOT_OKAY;
    if (addArtwork(engine, enhancedIds, details->artworkFile) != OKAY)
        return NOT_OKAY;
    return itunesZelpProcess_TagSongWithIZELSignature(engine, enhancedIds, conversionFormat,
                                                      signatureFlag);
}

int itunesZelpProcess_TagSongWithIZELSignature(ZelpEngine* engine, const TrackIds& enhancedIds,
                                               int conversionFormat, int signatureFlag) {
    if (engine == nullptr)
        return NOT_OKAY;
    std::string path, folder, fileName, copy;
    int found = 0;
    // A track whose path the host cannot find cannot be signed and fails.
    if (itunesSdkGetFullpathFromIDs(engine->host, enhancedIds, path, found) != OKAY || !found)
        return NOT_OKAY;
    // The work copy is named after the track's own file name, taken from the split path.
    if (fileSplitFullpath_Wide(path, folder, fileName) != OKAY ||
        itunesZelpMakeWorkFile(engine, fileName, copy) != OKAY)
        return NOT_OKAY;
    if (!insertSignature(engine, path, copy, conversionFormat, signatureFlag))
        return NOT_OKAY;
    // The signed copy takes the file's place in one rename (copied beside it
    // first when the work folder is on another file system), so the song is
    // never without its file.
    if (fileCommitReplace_Wide(copy, path, engine->traceWriter) != OKAY) {
        // The unplaced copy is removed from the work folder; a failure to remove it does not
        // change the answer.
        fileRemove_Wide(copy, nullptr);
        return NOT_OKAY;
    }
    return OKAY;
}

int itunesZelp_ProcessValidateEnhancedSong(ZelpEngine* engine, const TrackIds& sourceIds,
                                           const TrackIds& enhancedIds, int conversionFormat,
                                           int bitWidth, int appendFlag,
                                           const std::string& appendText, int& passed) {
    // Reset first, so every early return leaves the song unpassed.
    passed = 0;
    if (engine == nullptr)
        return NOT_OKAY;
    const int traceOn = engine->traceOn != nullptr ? 1 : 0;
    // Both records are freed on every return below, including the failed captures.
    DetailsHolder source, enhanced;
    std::string workFolder;
    if (songDetailsCreate(source.record, traceOn, engine->traceWriter) != OKAY ||
        songDetailsCreate(enhanced.record, traceOn, engine->traceWriter) != OKAY ||
        itunesZelpGetWorkFolder(engine, workFolder) != OKAY ||
        itunesSdkGetSongDetails(engine->host, sourceIds, workFolder, source.record) != OKAY ||
        itunesSdkGetSongDetails(engine->host, enhancedIds, workFolder, enhanced.record) != OKAY)
        return NOT_OKAY;
    zelpTrace(engine, "      itunesZelp_ProcessValidateEnhancedSong: Test 1");
    int hasSignature = 0, bothFlags = 0, checked = 0;
    if (itunesZelpGetSongZelStatus(engine, enhancedIds, hasSignature, bothFlags, checked) != OKAY) {
        zelpFailure(engine,
                    "         itunesZelp_ProcessValidateEnhancedSong: itunesZelpGetSongZelStatus() "
                    "fails");
        return NOT_OKAY;
    }
    // Check 1: a track without the signature, or whose signature was not checked, answers OKAY
    // with passed left 0.
    if (hasSignature == 0 || checked == 0)
        return OKAY;
    const int failed =
        firstFailingCheck(engine, sourceIds, enhancedIds, *source.record, *enhanced.record,
                          conversionFormat, bitWidth, appendFlag, appendText);
    // A failed check is a valid verdict (OKAY, passed 0); only -1, where a check could not be
    // made, is NOT_OKAY.
    if (failed != 0)
        return failed < 0 ? NOT_OKAY : OKAY;
    zelpTrace(engine, "      itunesZelp_ProcessValidateEnhancedSong: Passed all tests");
    passed = 1;
    return OKAY;
}

int itunesZelpProcess_RemoveSongFromItunesAndDisk(ZelpEngine* engine, const TrackIds& ids) {
    if (engine == nullptr)
        return NOT_OKAY;
    std::string path;
    int found = 0;
    if (itunesSdkGetFullpathFromIDs(engine->host, ids, path, found) != OKAY)
        return NOT_OKAY;
    // A track the host no longer finds has nothing to remove.
    if (!found)
        return OKAY;
    zelpTrace(
        engine,
        "      itunesZelp_ExecThreadedProcessTasks: Calling itunesSdkUtilsRemoveSongFromLibrary(" +
            path + ")");
    if (itunesSdkUtilsRemoveTrackFromLibrary(engine->host, ids) != OKAY) {
        // A full disk may refuse the library's change: the file goes first,
        // which makes room, and the library is asked once more.
        int there = 0;
        if (path.empty() || fileExists_Wide(path, there) != OKAY || there == 0 ||
            fileRemove_Wide(path, engine->traceWriter) != OKAY)
            return NOT_OKAY;
        zelpTrace(engine, "      itunesZelp_ExecThreadedProcessTasks: removed " + path +
                              " before its track");
        return itunesSdkUtilsRemoveTrackFromLibrary(engine->host, ids);
    }
    // After the library has let go of the track, a file that is already gone counts as removed.
    int exists = 0;
    if (path.empty() || fileExists_Wide(path, exists) != OKAY || exists == 0)
        return OKAY;
    zelpTrace(engine,
              "      itunesZelp_ExecThreadedProcessTasks: Calling fileRemove_Wide(" + path + ")");
    return fileRemove_Wide(path, engine->traceWriter);
}

int itunesZelp_ProcessCleanUp(ZelpEngine* engine, const TrackIds& wavIds,
                              const TrackIds& enhancedIds, const std::string* wavPath) {
    if (engine == nullptr)
        return NOT_OKAY;
    zelpTrace(engine, "   itunesZelp_ProcessCleanUp: Entered");
    // A null WAV path fails before any track is removed.
    if (wavPath == nullptr) {
        zelpFailure(engine,
                    "   itunesZelp_ProcessCleanUp: wcp_converted_wav_song_fullpath is NULL");
        return NOT_OKAY;
    }
    // The WAV track goes before the enhanced one; ids that are not set are skipped, and the first
    // failure stops the cleanup with the WAV file still on disk.
    for (const TrackIds* ids : {&wavIds, &enhancedIds}) {
        if (ids->isSet() && itunesZelpProcess_RemoveSongFromItunesAndDisk(engine, *ids) != OKAY) {
            zelpFailure(
                engine,
                "   itunesZelp_ProcessCleanUp: itunesZelpProcess_RemoveSongFromItunesAndDisk() "
                "NOT_OKAY");
            return NOT_OKAY;
        }
    }
    int exists = 0;
    // An empty WAV path or a file already gone leaves nothing to remove.
    if (wavPath->empty() || fileExists_Wide(*wavPath, exists) != OKAY || exists == 0)
        return OKAY;
    zelpTrace(engine, "   itunesZelp_ProcessCleanUp: Calling fileRemove_Wide(" + *wavPath + ")");
    if (fileRemove_Wide(*wavPath, engine->traceWriter) != OKAY) {
        zelpFailure(engine,
                    "   itunesZelp_ProcessCleanUp: fileRemove_Wide(" + *wavPath + ") NOT_OKAY");
        return NOT_OKAY;
    }
    return OKAY;
}
