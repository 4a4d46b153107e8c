#include "engine/write_room.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "audio/process_wav.h"
#include "engine/engine_trace.h"
#include "engine/process_results.h"
#include "engine/work_folder.h"
#include "engine/zelp_engine.h"
#include "host/conversion.h"
#include "host/tracks.h"
#include "platform/file_utils.h"
#include "platform/status.h"

namespace {

// The decoded WAV of every song: 44100 Hz, stereo, 16 bit.
constexpr uint32_t kWavSampleRate = 44100;
constexpr uint32_t kWavChannels = 2;
constexpr uint32_t kWavBytesPerSample = 2;
// The enhanced copy is judged at the highest bit rate offered.
constexpr uint32_t kCopyBitWidth = 320;

// The folder itself when it is there, else its nearest existing parent.
std::string existingFolder(const std::string& folder) {
    std::filesystem::path path(folder);
    std::error_code ec;
    while (!path.empty() && !std::filesystem::exists(path, ec)) {
        const std::filesystem::path parent = path.parent_path();
        if (parent == path)
            break;
        path = parent;
    }
    return path.string();
}

// The reason that blocks writing `needBytes` in `folder`, 0 when none.
int blockOf(const std::string& folder, uint64_t needBytes) {
    const std::string there = existingFolder(folder);
    struct statvfs fs {};
    if (there.empty() || ::statvfs(there.c_str(), &fs) != 0)
        return 0;  // nothing to judge by: leave it to the next attempt
    if ((fs.f_flag & ST_RDONLY) != 0)
        return EROFS;
    if (::access(there.c_str(), W_OK) != 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
        return errno;
    const uint64_t room = static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
    return room < needBytes ? ENOSPC : 0;
}

}  // namespace

WriteBlock zelpFindWriteBlock(const std::vector<WriteFolder>& folders) {
    for (const WriteFolder& f : folders) {
        const int error = blockOf(f.folder, f.needBytes);
        if (error != 0)
            return {error, f.folder, f.sharedByRun};
    }
    return {};
}

int zelpSongWriteFolders(ZelpEngine* engine, const TrackIds& song, std::vector<WriteFolder>& out) {
    out.clear();
    if (engine == nullptr)
        return NOT_OKAY;
    std::string path, songFolder, fileName, mediaFolder, workFolder;
    int found = 0, seconds = 0;
    if (itunesSdkGetFullpathFromIDs(engine->host, song, path, found) != OKAY || found == 0 ||
        fileSplitFullpath_Wide(path, songFolder, fileName) != OKAY ||
        itunesSdkGetSongLength(engine->host, song, seconds) != OKAY ||
        itunesSdkGetMediaFolder(engine->host, mediaFolder) != OKAY ||
        itunesZelpGetWorkFolder(engine, workFolder) != OKAY)
        return NOT_OKAY;
    const uint32_t length = static_cast<uint32_t>(seconds > 0 ? seconds : 0);
    uint64_t wavBytes = 0, copyBytes = 0;
    if (processWavGetProjectedWAVFileSizeInBytes(engine->enhancer, length, kWavSampleRate,
                                                 kWavChannels, kWavBytesPerSample,
                                                 &wavBytes) != OKAY ||
        processWavGetProjectedCompressedFileSizeInBytes(engine->enhancer, length, kCopyBitWidth,
                                                        &copyBytes) != OKAY)
        return NOT_OKAY;
    out.push_back({workFolder, wavBytes, true});
    out.push_back({mediaFolder, wavBytes + copyBytes, true});
    out.push_back({songFolder, copyBytes, false});
    return OKAY;
}

void zelpReportWriteBlock(ZelpEngine* engine, const WriteBlock& block) {
    zelpFailure(engine, "****** itunesZelp_ProcessTasks: " + block.folder + " cannot be written (" +
                            std::strerror(block.error) +
                            "); another attempt would fail the same way.");
    if (block.error == ENOSPC)
        itunesZelp_IssueMsgString(engine, ISSUE_DISK_SPACE, block.folder);
    else
        itunesZelp_IssueMsgString(engine, ISSUE_CANNOT_PROCESS,
                                  block.folder + " (" + std::strerror(block.error) + ")");
}
