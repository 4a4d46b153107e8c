/*
 * Estimates whether the file systems a run touches have room for it and, when one does not, issues
 * a disk-space message naming a folder on it. For each song in the processing list, the estimate
 * finds its file's drive and asks that drive's total and free bytes once. It keeps the drive's
 * largest projected WAV, sum of projected compressed sizes and first song folder in a DriveTable
 * record. A drive needs its largest WAV plus the compressed sum plus a threshold. The drives of
 * the media and work folders are then checked as well. Drive and disk queries can be swapped for
 * tests.
 */
#include "engine/disk_space.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "audio/process_wav.h"
#include "engine/engine_trace.h"
#include "engine/process_results.h"
#include "engine/work_folder.h"
#include "engine/zelp_engine.h"
#include "host/conversion.h"
#include "host/tracks.h"
#include "platform/status.h"
#include "platform/system_info.h"
#include "platform/trace_log.h"

namespace {

// The decoded WAV of every song: 44100 Hz, stereo, 16 bit.
constexpr uint32_t kWavSampleRate = 44100;
constexpr uint32_t kWavChannels = 2;
constexpr uint32_t kWavBytesPerSample = 2;
// A threshold in megabytes becomes bytes by this factor; 500 gives 524288000.
constexpr uint64_t kBytesPerMegabyte = 1048576;

// When null the platform is queried. The pointed-to hooks are not owned here and must stay alive
// while installed.
std::atomic<const DiskSpaceQueries*> testQueries{nullptr};

int driveOfPath(const std::string& path, std::string& root) {
    const DiskSpaceQueries* queries = testQueries.load();
    // Each hook is checked on its own, so a test can replace only one of the two queries.
    if (queries != nullptr && queries->driveOfPath)
        return queries->driveOfPath(path, root);
    return fileGetDriveFromFullpath_Wide(path, root);
}

int diskInfo(const std::string& root, uint64_t& totalBytes, uint64_t& freeBytes) {
    const DiskSpaceQueries* queries = testQueries.load();
    if (queries != nullptr && queries->diskInfo)
        return queries->diskInfo(root, totalBytes, freeBytes);
    return platformGetDiskSpace(root, totalBytes, freeBytes);
}

const std::string kCalcPrefix = "            itunesZelp_CalcProcessingSpaceNeededForAllDrives: ";
const std::string kCheckPrefix = "         itunesZelp_ProcessCheckDiskSpace: ";

int calcFails(ZelpEngine* engine, const std::string& what) {
    zelpTrace(engine, kCalcPrefix + what);
    return NOT_OKAY;
}

int checkFails(ZelpEngine* engine, const std::string& what) {
    zelpTrace(engine, kCheckPrefix + what);
    return NOT_OKAY;
}

// The entries of the processing list, copied so that no lock is held while
// the host is asked about them.
std::vector<ProcessListEntry> processingListCopy(ZelpEngine* engine) {
    // The lock is held only for the copy. songCount is clamped to the list's size, and a negative
    // count gives an empty copy.
    std::lock_guard<std::mutex> lock(engine->runMutex);
    const size_t count = static_cast<size_t>(std::max(engine->songCount.load(), 0));
    const size_t used = std::min(count, engine->processingList.size());
    return {engine->processingList.begin(),
            engine->processingList.begin() + static_cast<std::ptrdiff_t>(used)};
}

// The record for root: the one that holds it, else the first free one; null
// when every record holds another root.
DriveRecord* recordFor(DriveTable& table, const std::string& root) {
    // A record already holding root is found even when an empty record comes before it.
    DriveRecord* firstFree = nullptr;
    for (DriveRecord& record : table) {
        if (record.root == root)
            return &record;
        if (firstFree == nullptr && record.root.empty())
            firstFree = &record;
    }
    return firstFree;
}

uint64_t saturatingAdd(uint64_t a, uint64_t b) {
    // This adds with a ceiling: max - 1 plus 5 gives max instead of wrapping round.
    return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max()
                                                        : a + b;
}

}  // namespace

void itunesZelpSetDiskSpaceQueriesForTest(const DiskSpaceQueries* queries) {
    testQueries.store(queries);
}

int itunesZelp_CalcProcessingSpaceNeededForAllDrives(ZelpEngine* engine, int /*replaceOriginal*/,
                                                     int bitWidth, DriveTable& table,
                                                     int& complete) {
    // complete becomes 1 only at the end, so every early return leaves it at 0.
    complete = 0;
    if (engine == nullptr || bitWidth <= 0)
        return NOT_OKAY;
    // Every record is reset, so earlier calls leave nothing behind.
    table.fill(DriveRecord{});

    for (const ProcessListEntry& entry : processingListCopy(engine)) {
        std::string path;
        int found = 0;
        // A single song whose file cannot be found fails the whole estimate.
        if (itunesSdkGetFullpathFromIDs(engine->host, entry.ids, path, found) != OKAY || found == 0)
            return calcFails(engine, "itunesSdkGetFullpathFromIDs() fails");
        int seconds = 0;
        if (itunesSdkGetSongLength(engine->host, entry.ids, seconds) != OKAY)
            return calcFails(engine, "itunesSdkGetSongLength() fails");

        std::string root;
        if (driveOfPath(path, root) != OKAY || root.empty())
            return calcFails(engine, "fileGetDriveFromFullpath_Wide() fails");

        DriveRecord* record = recordFor(table, root);
        // With more drives than records this returns OKAY with complete still 0, which the caller
        // treats as too little space.
        if (record == nullptr)
            return OKAY;  // more file systems than records: not complete
        // Disk info is asked only for the first song on a drive.
        if (record->filled == 0) {
            if (diskInfo(root, record->totalBytes, record->freeBytes) != OKAY)
                return calcFails(engine, "operatingSystemGetDiskInfo() fails on " + root);
            record->root = root;
            record->filled = 1;
        }

        // A negative length is treated as 0 seconds.
        const uint32_t length = static_cast<uint32_t>(std::max(seconds, 0));
        uint64_t wavBytes = 0;
        if (processWavGetProjectedWAVFileSizeInBytes(engine->enhancer, length, kWavSampleRate,
                                                     kWavChannels, kWavBytesPerSample,
                                                     &wavBytes) != OKAY)
            return calcFails(engine, "processWavGetProjectedWAVFileSizeInBytes() fails");
        // Per drive, only the largest WAV enters the need, while compressed sizes are summed.
        record->largestWav = std::max(record->largestWav, wavBytes);

        uint64_t compressedBytes = 0;
        if (processWavGetProjectedCompressedFileSizeInBytes(engine->enhancer, length,
                                                            static_cast<uint32_t>(bitWidth),
                                                            &compressedBytes) != OKAY)
            return calcFails(engine, "processWavGetProjectedCompressedFileSizeInBytes() fails");
        // The song's file must be there; its size does not enter the estimate.
        struct stat status {};
        // The file's status is needed only to learn that it exists.
        if (::stat(path.c_str(), &status) != 0)
            return calcFails(engine, "_wstati64(" + path + ") fails");
        record->compressedSum = saturatingAdd(record->compressedSum, compressedBytes);
        record->largestCompressed = std::max(record->largestCompressed, compressedBytes);
        if (record->folder.empty())
            record->folder = path.substr(0, path.find_last_of('/') + 1);
    }
    complete = 1;
    return OKAY;
}

int itunesZelp_DetermineIfDiskSpaceIsSufficient(ZelpEngine* engine, const DriveTable& table,
                                                uint64_t thresholdBytes, int& insufficient) {
    insufficient = 0;
    if (engine == nullptr)
        return NOT_OKAY;
    for (const DriveRecord& record : table) {
        // Unused records, and any drive reporting a total of 0, are skipped.
        if (record.totalBytes == 0)
            continue;
        const uint64_t need = saturatingAdd(record.largestWav, record.compressedSum);
        // Example: a largest WAV of 50 MB, a compressed sum of 30 MB and a threshold of 100 MB
        // need 180 MB, so 150 MB free is insufficient.
        if (need != 0 && record.freeBytes < saturatingAdd(need, thresholdBytes)) {
            insufficient = 1;
            break;
        }
    }
    return OKAY;
}

int itunesZelp_CheckRunFoldersSpace(ZelpEngine* engine, const DriveTable& table,
                                    uint64_t thresholdBytes, int& insufficient,
                                    std::string& folder) {
    insufficient = 0;
    folder.clear();
    if (engine == nullptr)
        return NOT_OKAY;
    uint64_t largestWav = 0, largestCompressed = 0;
    // These are maxima over all drives, not per drive.
    for (const DriveRecord& record : table) {
        largestWav = std::max(largestWav, record.largestWav);
        largestCompressed = std::max(largestCompressed, record.largestCompressed);
    }
    if (largestWav == 0)
        return OKAY;  // no songs
    std::string mediaFolder, workFolder;
    if (itunesSdkGetMediaFolder(engine->host, mediaFolder) != OKAY)
        return checkFails(engine, "itunesSdkGetMediaFolder() fails");
    if (itunesZelpGetWorkFolder(engine, workFolder) != OKAY)
        return checkFails(engine, "itunesZelpGetWorkFolder() fails");
    // Each file system with what the run's folders on it take.
    std::map<std::string, std::pair<std::string, uint64_t>> runNeeds;
    // Each of the two folders adds the largest WAV plus the largest compressed file to its drive's
    // need. When both folders are on one drive, it gets both shares.
    for (const std::string& runFolder : {mediaFolder, workFolder}) {
        std::string root;
        if (driveOfPath(runFolder, root) != OKAY || root.empty())
            return checkFails(engine, "fileGetDriveFromFullpath_Wide(" + runFolder + ") fails");
        // emplace keeps the first folder for a root, so when both share a drive the media folder
        // is the one reported.
        auto& need = runNeeds.emplace(root, std::make_pair(runFolder, uint64_t{0})).first->second;
        need.second = saturatingAdd(need.second, saturatingAdd(largestWav, largestCompressed));
    }
    for (const auto& [root, need] : runNeeds) {
        uint64_t total = 0, free = 0, songsNeed = 0;
        // When a drive also holds songs, its recorded free space and song need are used. Otherwise
        // its space is asked now and the song need is 0.
        const auto record = std::find_if(table.begin(), table.end(), [&](const DriveRecord& r) {
            return r.filled != 0 && r.root == root;
        });
        if (record != table.end()) {
            free = record->freeBytes;
            songsNeed = saturatingAdd(record->largestWav, record->compressedSum);
        } else if (diskInfo(root, total, free) != OKAY) {
            return checkFails(engine, "operatingSystemGetDiskInfo() fails on " + root);
        }
        // Example: songs needing 80 MB, run folders 60 MB and a 100 MB threshold need 240 MB free
        // on that drive.
        const uint64_t all = saturatingAdd(saturatingAdd(songsNeed, need.second), thresholdBytes);
        if (free < all) {
            insufficient = 1;
            // The first drive found short, in root order, names the folder.
            folder = need.first;
            return OKAY;
        }
    }
    return OKAY;
}

int itunesZelp_ProcessCheckDiskSpace(ZelpEngine* engine, int replaceOriginal, int bitWidth,
                                     int thresholdMegabytes, int& insufficient) {
    insufficient = 0;
    if (engine == nullptr)
        return NOT_OKAY;
    auto table = std::make_unique<DriveTable>();
    int complete = 0;
    std::string folder;
    if (itunesZelp_CalcProcessingSpaceNeededForAllDrives(engine, replaceOriginal, bitWidth, *table,
                                                         complete) != OKAY)
        return checkFails(engine, "itunesZelp_CalcProcessingSpaceNeededForAllDrives() fails");
    // An incomplete estimate counts as too little space, with no folder named.
    if (complete == 0) {
        insufficient = 1;
    } else {
        const uint64_t thresholdBytes =
            static_cast<uint64_t>(std::max(thresholdMegabytes, 0)) * kBytesPerMegabyte;
        if (itunesZelp_DetermineIfDiskSpaceIsSufficient(engine, *table, thresholdBytes,
                                                        insufficient) != OKAY)
            return checkFails(engine, "itunesZelp_DetermineIfDiskSpaceIsSufficient() fails");
        // This applies the same test as the sufficiency check, to name the song folder of the
        // first short drive.
        for (const DriveRecord& record : *table) {
            const uint64_t need = saturatingAdd(record.largestWav, record.compressedSum);
            if (insufficient != 0 && folder.empty() && record.totalBytes != 0 && need != 0 &&
                record.freeBytes < saturatingAdd(need, thresholdBytes))
                folder = record.folder;
        }
        // The run folders are checked only when every song drive has room.
        if (insufficient == 0 && itunesZelp_CheckRunFoldersSpace(engine, *table, thresholdBytes,
                                                                 insufficient, folder) != OKAY)
            return NOT_OKAY;
    }
    // The message is issued only when space is short; the folder may be empty.
    if (insufficient != 0 && itunesZelp_IssueMsgString(engine, ISSUE_DISK_SPACE, folder) != OKAY)
        return checkFails(engine, "itunesZelp_IssueMsgString() fails");
    return OKAY;
}
