#include "app/left_preferences.h"

#include <string>

#include "host/prefs.h"
#include "platform/instance_lock.h"
#include "platform/status.h"

namespace {

constexpr const char* kInstanceName = "{F13E6209-D324-4cfe-B6FD-1EF2836E416E}";

}  // namespace

void restoreLeftPreferences(std::FILE* err) {
    // Held while the backup is put back: a copy of iZEL starting meanwhile
    // waits for nothing but is refused, instead of taking the backup for its
    // own leftover too.
    SingleInstanceLock lock(kInstanceName);
    if (!lock.acquired())
        return;
    std::string failure;
    ItunesSdkEngineLink link;
    link.issueMessage = [&failure](MessageWindow*, int, const std::string& text) {
        failure = text;
        return OKAY;
    };
    int done = 0;
    itunesSdkPrefsRecoverLeftBackup(&link, done);
    if (!failure.empty())
        std::fprintf(err, "izel: the media host's preferences could not be put back from %s\n",
                     failure.c_str());
}
