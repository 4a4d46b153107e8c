#include "engine/write_room.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

#include "audio/process_wav.h"
#include "engine/engine_trace.h"
#include "engine/file_naming.h"
#include "engine/process_results.h"
#include "engine/settings.h"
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

// Whether `fileName` in `folder` is longer than the file system takes, as a
// name or as a whole path.
bool nameTooLong(const std::string& there, const std::string& folder, const std::string& fileName) {
    if (fileName.empty())
        return false;
    const long nameMax = ::pathconf(there.c_str(), _PC_NAME_MAX);
    if (nameMax > 0 && fileName.size() > static_cast<size_t>(nameMax))
        return true;
    const std::string path =
        folder.empty() || folder.back() == '/' ? folder + fileName : folder + "/" + fileName;
    return path.size() >= PATH_MAX;
}

// The reason that blocks writing `f.needBytes` (and `f.fileName`) in
// `f.folder`, 0 when none.
int blockOf(const WriteFolder& f) {
    const std::string there = existingFolder(f.folder);
    struct statvfs fs {};
    if (there.empty() || ::statvfs(there.c_str(), &fs) != 0)
        return 0;  // nothing to judge by: leave it to the next attempt
    if (nameTooLong(there, f.folder, f.fileName))
        return ENAMETOOLONG;
    if ((fs.f_flag & ST_RDONLY) != 0)
        return EROFS;
    if (::access(there.c_str(), W_OK) != 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
        return errno;
    const uint64_t room = static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
    return room < f.needBytes ? ENOSPC : 0;
}

// The name the enhanced copy takes beside the song (empty when it is not
// put there: a disc's track goes beside its WAV, under the WAV's name).
std::string enhancedFileName(ZelpEngine* engine, const std::string& songFileName) {
    int format = 0;
    if (engine->runKind.load() == RUN_AUDIO_CD ||
        itunesZelpSettingsGetConversionFormat(engine, format) != OKAY)
        return "";
    const size_t dot = songFileName.find_last_of('.');
    const std::string base = dot == std::string::npos ? songFileName : songFileName.substr(0, dot);
    return itunesZelpEnhancedFileName(base, format == CONVERSION_FORMAT_AAC ? "m4a" : "mp3");
}

}  // namespace

WriteBlock zelpFindWriteBlock(const std::vector<WriteFolder>& folders) {
    for (const WriteFolder& f : folders) {
        const int error = blockOf(f);
        if (error != 0)
            return {error, f.folder, f.sharedByRun, error == ENAMETOOLONG ? f.fileName : ""};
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
    out.push_back({workFolder, wavBytes, true, ""});
    out.push_back({mediaFolder, wavBytes + copyBytes, true, ""});
    out.push_back({songFolder, copyBytes, false, enhancedFileName(engine, fileName)});
    return OKAY;
}

void zelpReportWriteBlock(ZelpEngine* engine, const WriteBlock& block) {
    zelpFailure(engine, "****** itunesZelp_ProcessTasks: " + block.folder + block.fileName +
                            " cannot be written (" + std::strerror(block.error) +
                            "); another attempt would fail the same way.");
    if (block.error == ENOSPC)
        itunesZelp_IssueMsgString(engine, ISSUE_DISK_SPACE, block.folder);
    else
        itunesZelp_IssueMsgString(
            engine, ISSUE_CANNOT_PROCESS,
            block.folder + block.fileName + " (" + std::strerror(block.error) + ")");
}
