// The host keeps a track's details in its file: written when they change
// (DetailsQueue decides when), with the reason logged when the file cannot
// take them. The library keeps the change either way.

#include <ctime>

#include "mediahost/details_file.h"
#include "mediahost/host_core.h"
#include "platform/files.h"

namespace mediahost {

void HostCore::writeDetails(int32_t trackId) {
    TrackRec* t = library_ ? library_->track(trackId) : nullptr;
    if (t == nullptr || t->loose || t->info.kind != ITTrackKindFile || t->info.location.empty())
        return;
    const DetailsWriteResult result = writeTrackDetails(t->info.location, t->info, t->artwork);
    if (result.outcome == DetailsWrite::kNotTagged)
        return;
    if (result.outcome == DetailsWrite::kFailed) {
        logLine("details of \"" + t->info.name + "\" not written into its file: " + result.why);
        return;
    }
    if (!result.why.empty())
        logLine("details of \"" + t->info.name + "\" written into " + t->info.location + ", but " +
                result.why);
    if (result.size != t->info.size && !library_->setTrackSize(*t, result.size))
        logLine("the new size of " + t->info.location +
                " could not be kept: " + library_->lastError());
}

// One line per event, time-stamped, in the host's data folder.
void HostCore::logLine(const std::string& line) {
    files::File log = files::open(dataFolder_ + "host_log.txt", "ab");
    if (!log)
        return;
    char stamp[32] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) != nullptr)
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::fprintf(log.get(), "%s %s\n", stamp, line.c_str());
}

}  // namespace mediahost
