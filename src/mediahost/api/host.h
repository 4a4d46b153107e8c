#pragma once

// Bringing the media host up, installing it, and the fault hook for tests.
//
// The host runs inside this process: hostCreateInstance brings up the
// process's one host (loading its library, starting its worker and event
// threads) or attaches to the one already up. It ends with IiTunes::Quit.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "mediahost/api/itunes.h"

class Clock;
class MediaCodec;

struct HostOptions {
    // Where the host keeps its library, settings and media folder; empty:
    // "$XDG_DATA_HOME/iZEL Media Host/". Ends with '/' once resolved.
    std::string dataFolder;
    // Folder lookup 1006, where iTunesPrefs.xml lives; empty:
    // "$XDG_CONFIG_HOME/Apple Computer/iTunes/".
    std::string prefsFolder;
    // Drives the player position; null: the system clock. Must outlive the host.
    Clock* clock = nullptr;
    // Decoding, encoding and probing; null: the built-in WAV codec.
    std::shared_ptr<MediaCodec> codec;
    // Quit waits at most this long for the sinks of "about to quit" (and as
    // long again for the events queued behind it), so that a sink that waits
    // for the thread calling Quit cannot hold the host up for ever.
    int quitWaitMs = 10000;
};

// Options for the next bring-up (a host that is up keeps its own).
void hostSetOptions(const HostOptions& options);
HostOptions hostOptions();
// The folders the options resolve to, each ending with '/'.
std::string hostDataFolder(const HostOptions& options);
std::string hostPrefsFolder(const HostOptions& options);
// The folder under the data folder where the host writes the files it
// converts and rips (one folder per artist and album below it).
std::string hostMediaFolder(const HostOptions& options);
// The folder of the media folder where a conversion of a track with this
// artist and album puts its new file (a file's conversion has neither), with
// its trailing '/'. The file's own name is only known when it is made.
std::string hostConversionFolder(const HostOptions& options, const std::string& artist,
                                 const std::string& album);

// Brings the host up or attaches to it. S_OK with the application object;
// REGDB_E_CLASSNOTREG when the host is not installed; CO_E_SERVER_EXEC_FAILURE
// when it is set as unavailable, its library is in use by another process, or
// its library file is damaged (hostLastError says which, with the path). A
// damaged library file is left as it is.
HRESULT hostCreateInstance(std::shared_ptr<IiTunes>& app);
// The host window: when the application registers a factory, every
// bring-up (not an attach) calls it, on the calling thread and outside the
// host's locks, with the new application object. Null: no window.
using HostWindowFactory = std::function<void(const std::shared_ptr<IiTunes>& app)>;
void hostSetWindowFactory(HostWindowFactory factory);
// Why the last bring-up failed; empty after a success.
std::string hostLastError();
// True while the process's host is up (stands in for "the host's window
// exists").
bool hostIsRunning();

// Installs the host: its data folder, media folder and settings, and a fresh
// iTunesPrefs.xml in the preferences folder unless one exists. 0 on success,
// 1 with `error` set on failure. Installing again keeps the library.
int hostInstall(const HostOptions& options, std::string& error);
// True when the host is installed in the options' folders (its settings
// file exists), whether or not it is set as available.
bool hostInstalled(const HostOptions& options);
// Marks an installed host as available or unavailable (creation then fails).
int hostSetAvailable(const HostOptions& options, bool available, std::string& error);

// Fault injection for tests. Method keys are "Interface.method" or the bare
// method name for every interface. The interface part names the kind of
// object called: "IiTunes"; "IITTrack" for every method of a track declared in
// IITObject or IITTrack, "IITFileOrCDTrack" for those declared there;
// "IITPlaylist" for every playlist method declared in IITObject or
// IITPlaylist (library playlist included), "IITUserPlaylist" for those
// declared there; "IITSource"; "IITOperationStatus" (get_InProgress,
// get_Tracks) and "IITConvertOperationStatus"; "IITArtwork", "IITEncoder",
// the collections by their interface names; "IMediaHostControl".
// QueryInterface counts as a method of the object it is called on
// ("IITTrack.QueryInterface"). Every call is counted, answered by a fault or
// not. Thread-safe.
class HostFaults {
  public:
    // The next `count` calls of `method` answer `code` without doing anything.
    void failNext(const std::string& method, HRESULT code, int count);
    // The next `count` bring-ups fail with `code`.
    void failCreation(HRESULT code, int count = 1);
    // The next `count` conversions end without a track.
    void failConversions(int count);
    // While held, a started conversion does not finish (it ends when released,
    // stopped, or the host quits).
    void holdConversions(bool hold);
    // Calls made of `method` (exact key) since the last reset.
    int calls(const std::string& method) const;
    void reset();

    // Used by the host: counts the call and answers an armed fault or S_OK.
    HRESULT check(const char* interfaceName, const char* method);
    HRESULT checkCreation();
    bool takeConversionFailure();
    bool conversionsHeld() const;

  private:
    struct Armed {
        HRESULT code = S_OK;
        int remaining = 0;
    };
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Armed> armed_;
    std::unordered_map<std::string, int> calls_;
    Armed creation_;
    int conversionFailures_ = 0;
    bool hold_ = false;
};

HostFaults& hostFaults();
