#pragma once

// Disk-space planning: before a run touches its first song, every file
// system that holds songs of the processing list must have room for the
// largest decoded WAV among its songs, the encoded copies of all of them and
// the installation's reserve. So must the file systems of the run's own
// folders, on top of what their songs need there: the host's media folder
// and the work folder under the temporary folder each take the largest
// decoded WAV and the largest encoded copy at one time.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

struct ZelpEngine;

// One file system that holds songs of the processing list.
struct DriveRecord {
    // The mount point, ending with '/'; empty while the record is free.
    std::string root;
    // Size of the file system and the bytes free to the caller.
    uint64_t totalBytes = 0;
    uint64_t freeBytes = 0;
    // Sum of the projected encoded sizes of its songs.
    uint64_t compressedSum = 0;
    // Largest projected WAV size among its songs.
    uint64_t largestWav = 0;
    // Largest projected encoded size among its songs.
    uint64_t largestCompressed = 0;
    // The folder of its first song, which the disk-space message names.
    std::string folder;
    // 1 once total and free bytes have been read.
    int32_t filled = 0;
};

inline constexpr int kDriveRecordCount = 256;
using DriveTable = std::array<DriveRecord, kDriveRecordCount>;

// Checks the whole processing list. insufficient = 1 when some file system
// falls short (the issue-error message with the disk-space code, naming a
// folder on it, has then been sent) or when the songs lie on more file
// systems than the table holds.
// replaceOriginal does not change the estimate. NOT_OKAY when a query fails.
int itunesZelp_ProcessCheckDiskSpace(ZelpEngine* engine, int replaceOriginal, int bitWidth,
                                     int thresholdMegabytes, int& insufficient);

// Empties the table and fills it from the processing list; complete = 1 when
// every song found its record, 0 when the table ran out of records.
int itunesZelp_CalcProcessingSpaceNeededForAllDrives(ZelpEngine* engine, int replaceOriginal,
                                                     int bitWidth, DriveTable& table,
                                                     int& complete);

// insufficient = 1 when a record with a non-zero total has a non-zero need
// (largest WAV + encoded sum) and fewer free bytes than need + threshold.
int itunesZelp_DetermineIfDiskSpaceIsSufficient(ZelpEngine* engine, const DriveTable& table,
                                                uint64_t thresholdBytes, int& insufficient);

// insufficient = 1 (with `folder` naming it) when the file system of the
// host's media folder or of the run's work folder has fewer free bytes than
// the run's files there, what its songs need (from `table`) and the reserve.
int itunesZelp_CheckRunFoldersSpace(ZelpEngine* engine, const DriveTable& table,
                                    uint64_t thresholdBytes, int& insufficient,
                                    std::string& folder);

// The two questions the check asks of the system. A test may answer them
// itself; an empty function leaves that question to the platform
// (fileGetDriveFromFullpath_Wide and platformGetDiskSpace).
struct DiskSpaceQueries {
    std::function<int(const std::string& path, std::string& root)> driveOfPath;
    std::function<int(const std::string& root, uint64_t& totalBytes, uint64_t& freeBytes)> diskInfo;
};

// Tests only: installs the queries (null restores the platform's). The
// object must outlive every check that runs while it is installed.
void itunesZelpSetDiskSpaceQueriesForTest(const DiskSpaceQueries* queries);
