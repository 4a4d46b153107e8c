#pragma once

// Whether another attempt at a song can pass where the last one failed. An
// attempt writes in three places: the run's work folder (under the temporary
// folder), the host's media folder (the decoded WAV and the encoded file)
// and the song's own folder (the enhanced copy). A folder without room for
// what the attempt writes there (ENOSPC), on a read-only file system (EROFS)
// or not ours to write (EACCES, EPERM) fails every later attempt the same
// way, as does a file name longer than the folder's file system takes
// (ENAMETOOLONG): the song, or the run, ends at once with a message that
// names it.

#include <cstdint>
#include <string>
#include <vector>

#include "host/host_types.h"

struct ZelpEngine;

// A folder an attempt writes, and the bytes it writes there at one time.
struct WriteFolder {
    std::string folder;
    uint64_t needBytes = 0;
    // True for the run's own folders (work and media): a block there ends
    // the run, a block of the song's folder only the song.
    bool sharedByRun = false;
    // The file the attempt names there itself (empty: none is judged).
    std::string fileName;
};

struct WriteBlock {
    int error = 0;  // 0: nothing blocks another attempt
    std::string folder;
    bool sharedByRun = false;
    std::string fileName;  // for ENAMETOOLONG: the name too long
};

// The first of `folders` that blocks another attempt (error 0 when none). A
// folder that is not there yet is judged by its nearest existing parent.
WriteBlock zelpFindWriteBlock(const std::vector<WriteFolder>& folders);

// The folders an attempt at the song writes, with the room each needs
// (projected from the song's length). NOT_OKAY when the host cannot say.
int zelpSongWriteFolders(ZelpEngine* engine, const TrackIds& song, std::vector<WriteFolder>& out);

// Tells the user: the disk-space message naming the folder for a full disk,
// else "Unable to process song." naming the folder (and the file name when
// it is the one too long) and the reason.
void zelpReportWriteBlock(ZelpEngine* engine, const WriteBlock& block);
