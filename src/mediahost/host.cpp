// The process's one host: bring-up, attach, installation.

#include <cstdio>
#include <fstream>
#include <mutex>

#include "mediahost/api/host.h"
#include "mediahost/host_core.h"
#include "mediahost/host_paths.h"
#include "platform/files.h"
#include "platform/status.h"

namespace mediahost {
namespace {

// A function-local static is built on first use, and it guards every field of the Instance below.
std::mutex& instanceMutex() {
    static std::mutex mutex;
    return mutex;
}

// This is the process-wide state. It holds the options and window factory set before bring-up, the
// live core if there is one, and the text of the last failure.
struct Instance {
    HostOptions options;
    HostWindowFactory windowFactory;
    std::shared_ptr<HostCore> core;
    std::string lastError;
};

Instance& instance() {
    static Instance inst;
    return inst;
}

// A preferences file as a freshly installed player writes it: a property list
// whose "User Preferences" dictionary holds a few ordinary settings.
const char* const kFreshPreferences =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n"
    "<dict>\n"
    "\t<key>Application Version</key>\n"
    "\t<string>1.5</string>\n"
    "\t<key>User Preferences</key>\n"
    "\t<dict>\n"
    "\t\t<key>iTunes.exe:Show Status Bar</key>\n"
    "\t\t<data>\n"
    "\t\tAQAAAA==\n"
    "\t\t</data>\n"
    "\t\t<key>iTunes.exe:Sound Volume</key>\n"
    "\t\t<data>\n"
    "\t\tZAAAAA==\n"
    "\t\t</data>\n"
    "\t\t<key>iTunes.exe:Import Format</key>\n"
    "\t\t<data>\n"
    "\t\tAQAAAA==\n"
    "\t\t</data>\n"
    "\t</dict>\n"
    "</dict>\n"
    "</plist>\n";

// The text goes to path plus ".new", which is then renamed over path, so an existing file is
// replaced only once the whole text is written and closed. On any failure the temporary file is
// removed and false is returned.
bool writeFile(const std::string& path, const std::string& text) {
    const std::string temp = path + ".new";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (std::fclose(f) != 0 || !ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace

// The stored core is dropped only if it is the given one, so a core brought up later stays.
void forgetHost(const std::shared_ptr<HostCore>& core) {
    std::lock_guard<std::mutex> lock(instanceMutex());
    if (instance().core == core)
        instance().core.reset();
}

}  // namespace mediahost

using namespace mediahost;

void hostSetOptions(const HostOptions& options) {
    std::lock_guard<std::mutex> lock(instanceMutex());
    instance().options = options;
}

HostOptions hostOptions() {
    std::lock_guard<std::mutex> lock(instanceMutex());
    return instance().options;
}

std::string hostDataFolder(const HostOptions& options) {
    // A given folder wins and gets a trailing slash. Otherwise the result is a fixed subfolder of
    // the XDG data home, or empty when that base is empty.
    if (!options.dataFolder.empty())
        return files::withSlash(options.dataFolder);
    const std::string base = xdgDataHome();
    return base.empty() ? std::string() : base + "iZEL Media Host/";
}

std::string hostMediaFolder(const HostOptions& options) {
    const std::string data = hostDataFolder(options);
    return data.empty() ? std::string() : data + "Media/";
}

std::string hostConversionFolder(const HostOptions& options, const std::string& artist,
                                 const std::string& album) {
    const std::string media = hostMediaFolder(options);
    return media.empty() ? std::string() : mediahost::conversionFolder(media, artist, album);
}

std::string hostPrefsFolder(const HostOptions& options) {
    // The order is the same as for the data folder: the option first, then a fixed subfolder of
    // the XDG config home.
    if (!options.prefsFolder.empty())
        return files::withSlash(options.prefsFolder);
    const std::string base = xdgConfigHome();
    return base.empty() ? std::string() : base + "Apple Computer/iTunes/";
}

void hostSetWindowFactory(HostWindowFactory factory) {
    std::lock_guard<std::mutex> lock(instanceMutex());
    instance().windowFactory = std::move(factory);
}

// A live core is shared rather than brought up again. Otherwise the folders are resolved into a
// copy of the options and a new core is brought up under the lock. If that fails, bringUp's
// message is left in lastError.
HRESULT hostCreateInstance(std::shared_ptr<IiTunes>& app) {
    app.reset();
    HostWindowFactory openWindow;
    {
        std::lock_guard<std::mutex> lock(instanceMutex());
        Instance& inst = instance();
        if (inst.core && inst.core->alive()) {
            app = makeAppObject(inst.core);
            inst.lastError.clear();
            return S_OK;
        }
        HostOptions options = inst.options;
        options.dataFolder = hostDataFolder(options);
        options.prefsFolder = hostPrefsFolder(options);
        // Without a data folder nothing is brought up, and the call fails with REGDB_E_CLASSNOTREG
        // and a message in lastError.
        if (options.dataFolder.empty()) {
            inst.lastError = "No data folder: neither XDG_DATA_HOME nor HOME is set.";
            return REGDB_E_CLASSNOTREG;
        }
        std::shared_ptr<HostCore> core;
        const HRESULT hr = HostCore::bringUp(options, core, inst.lastError);
        if (hr != S_OK)
            return hr;
        inst.core = core;
        app = makeAppObject(core);
        openWindow = inst.windowFactory;
    }
    // The window factory runs after the lock is released, so it may call back into these functions
    // without locking the non-recursive mutex twice.
    if (openWindow)
        openWindow(app);
    return S_OK;
}

std::string hostLastError() {
    std::lock_guard<std::mutex> lock(instanceMutex());
    return instance().lastError;
}

// Running means a stored core that still reports itself alive.
bool hostIsRunning() {
    std::lock_guard<std::mutex> lock(instanceMutex());
    return instance().core && instance().core->alive();
}

// This creates the data, media and preferences folders. It writes the settings and preferences
// files only when they are missing, so a second install keeps their existing contents.
int hostInstall(const HostOptions& options, std::string& error) {
    const std::string data = hostDataFolder(options);
    const std::string prefs = hostPrefsFolder(options);
    if (data.empty() || prefs.empty()) {
        error = "Cannot find the folders to install into (HOME is not set).";
        return NOT_OKAY;
    }
    if (!makeFolders(data) || !makeFolders(data + "Media/")) {
        error = "Cannot create the host's data folder " + data + ".";
        return NOT_OKAY;
    }
    const std::string settings = data + "host.conf";
    if (!files::isFile(settings) &&
        !writeFile(settings, "# iZEL Media Host settings\navailable = yes\n")) {
        error = "Cannot write " + settings + ".";
        return NOT_OKAY;
    }
    const std::string prefsFile = prefs + "iTunesPrefs.xml";
    if (!makeFolders(prefs) ||
        (!files::isFile(prefsFile) && !writeFile(prefsFile, kFreshPreferences))) {
        error = "Cannot write the preferences file " + prefsFile + ".";
        return NOT_OKAY;
    }
    return OKAY;
}

bool hostInstalled(const HostOptions& options) {
    const std::string data = hostDataFolder(options);
    // Installed means only that the settings file exists, whatever it says.
    return !data.empty() && files::isFile(data + "host.conf");
}

int hostSetAvailable(const HostOptions& options, bool available, std::string& error) {
    const std::string settings = hostDataFolder(options) + "host.conf";
    if (!files::isFile(settings)) {
        error = "The media host is not installed (no " + settings + ").";
        return NOT_OKAY;
    }
    // The whole settings file is rewritten with these two lines, so anything else it held is lost.
    if (!writeFile(settings, std::string("# iZEL Media Host settings\navailable = ") +
                                 (available ? "yes" : "no") + "\n")) {
        error = "Cannot write " + settings + ".";
        return NOT_OKAY;
    }
    return OKAY;
}
