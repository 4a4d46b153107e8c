// Events, conversions, faults and calls from several threads at once.

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>

#include "mediahost/host_fixture.h"

namespace mhtest {
namespace {

// Records every event; optionally calls back into the host from Invoke.
class RecordingSink final : public IEventSink {
  public:
    // One delivery as the sink saw it; the delivering thread is kept so a test can check that
    // events never arrive on the test's own thread.
    struct Event {
        int32_t dispid;
        EventArgs args;
        std::thread::id thread;
    };
    // Runs before the sink's mutex is taken, so a callback that calls into the host or quits it
    // does not hold that mutex meanwhile; left empty, the sink only records.
    std::function<void(int32_t)> onInvoke;

    // Runs the callback first, then appends under the mutex and wakes every waitFor; its only
    // return is S_OK, so the host sees each delivery as accepted.
    HRESULT Invoke(int32_t dispid, const EventArgs& args) override {
        if (onInvoke)
            onInvoke(dispid);
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back({dispid, args, std::this_thread::get_id()});
        changed_.notify_all();
        return S_OK;
    }
    // Returns a copy taken under the lock, so the caller can walk it while the event thread keeps
    // appending.
    std::vector<Event> events() {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }
    // Counts what has arrived by now without waiting; tests first wait or quit the host, which
    // delivers what is queued, before they count.
    size_t count(int32_t dispid) {
        std::lock_guard<std::mutex> lock(mutex_);
        return static_cast<size_t>(std::count_if(
            events_.begin(), events_.end(), [&](const Event& e) { return e.dispid == dispid; }));
    }
    // Waits (bounded) for `n` events of `dispid`.
    bool waitFor(int32_t dispid, size_t n) {
        // The predicate is checked again after each notify from Invoke and after spurious wakeups;
        // it passes at n or more, and the call answers false if 20 seconds go by first.
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] {
            return static_cast<size_t>(
                       std::count_if(events_.begin(), events_.end(),
                                     [&](const Event& e) { return e.dispid == dispid; })) >= n;
        });
    }

  private:
    // Guards events_; changed_ is notified after each append.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Event> events_;
};

using EventsTest = HostTest;

TEST_F(EventsTest, PlayEventsArriveOncePerStartFromTheEventThreadOutsideTheLock) {
    up();
    // Ten seconds at 44100 frames a second, so the file does not end while the play, pause and
    // stop calls below run.
    const auto t = addWav("song.wav", 44100 * 10);
    auto sink = std::make_shared<RecordingSink>();
    std::atomic<int> callbacksOk{0};
    // The callback holds its own copy of the application pointer rather than reading app_ through
    // the fixture.
    auto app = app_;
    // A sink that calls into the host while handling the event: under the
    // host's lock this would wait and answer busy (or deadlock).
    sink->onInvoke = [&, app](int32_t dispid) {
        // Only play events call back; a callback counts only when both calls made from inside
        // Invoke answer S_OK.
        if (dispid != ITEventPlayerPlay)
            return;
        ITPlayerState state;
        std::shared_ptr<IITTrack> current;
        if (app->get_PlayerState(state) == S_OK && app->get_CurrentTrack(current) == S_OK)
            ++callbacksOk;
    };
    uint32_t cookie = 0;
    ASSERT_EQ(app_->Advise(sink, cookie), S_OK);
    // Zero is never handed out as a cookie here, and the two sinks get different ones, so Unadvise
    // can drop the second alone.
    EXPECT_NE(cookie, 0u);
    auto second = std::make_shared<RecordingSink>();
    uint32_t cookie2 = 0;
    ASSERT_EQ(app_->Advise(second, cookie2), S_OK);
    EXPECT_NE(cookie, cookie2);

    std::string location;
    std::shared_ptr<IITFileOrCDTrack> file;
    ASSERT_EQ(t->QueryInterface(file), S_OK);
    ASSERT_EQ(file->get_Location(location), S_OK);
    ASSERT_EQ(app_->PlayFile(location), S_OK);  // start 1
    ASSERT_EQ(app_->Play(), S_OK);              // already playing: no start
    ASSERT_EQ(app_->Pause(), S_OK);
    ASSERT_EQ(app_->Play(), S_OK);  // start 2
    // Both starts must reach the second sink before it is unadvised; otherwise the unadvise could
    // overtake delivery and its count would fall below 2.
    ASSERT_TRUE(sink->waitFor(ITEventPlayerPlay, 2));
    ASSERT_EQ(app_->Unadvise(cookie2), S_OK);
    // A cookie is good for one Unadvise; the second answers E_INVALIDARG.
    EXPECT_EQ(app_->Unadvise(cookie2), E_INVALIDARG);
    ASSERT_EQ(app_->Stop(), S_OK);
    ASSERT_EQ(app_->Play(), S_OK);  // start 3, the second sink no longer hears it
    ASSERT_TRUE(sink->waitFor(ITEventPlayerPlay, 3));

    app_->Quit();  // delivers everything queued first
    // Three starts give three events: the Play while already playing adds none.
    EXPECT_EQ(sink->count(ITEventPlayerPlay), 3u);
    EXPECT_EQ(second->count(ITEventPlayerPlay), 2u);
    // Each of the three callbacks got S_OK from the host while inside Invoke, which could not
    // happen if delivery ran under the host's lock.
    EXPECT_EQ(callbacksOk.load(), 3);
    for (const auto& e : sink->events())
        EXPECT_NE(e.thread, std::this_thread::get_id());
}

// Every stored change of the library is told, with the tracks it touched;
// the player's own tracks (a file played from outside the library) are not.
TEST_F(EventsTest, LibraryChangesAreToldWithTheTracksTheyTouch) {
    up();
    auto sink = std::make_shared<RecordingSink>();
    uint32_t cookie = 0;
    ASSERT_EQ(app_->Advise(sink, cookie), S_OK);
    const auto song = addInfo("Song");
    const int32_t songId = idsOf(song).t;
    // The add of the song must be told before the first step, or its event would be counted
    // against the rename.
    ASSERT_TRUE(sink->waitFor(ITEventDatabaseChanged, 1));
    // ORs the kind flags of argument 0 over every DatabaseChanged event from index first, and
    // gathers the later arguments as track ids; other events are skipped. An add then a rename of
    // track 5 give the OR of both kinds with the set {5}. std::get throws if an argument is not an
    // int32_t.
    const auto changesSince = [&](size_t first) {
        int32_t kinds = 0;
        std::set<int32_t> tracks;
        const auto events = sink->events();
        for (size_t i = first; i < events.size(); ++i) {
            if (events[i].dispid != ITEventDatabaseChanged)
                continue;
            kinds |= std::get<int32_t>(events[i].args.at(0));
            for (size_t a = 1; a < events[i].args.size(); ++a)
                tracks.insert(std::get<int32_t>(events[i].args[a]));
        }
        return std::make_pair(kinds, tracks);
    };
    // Makes a change (which answers the tracks it touches) and waits
    // (bounded) until what was told adds up to what is expected: one change
    // may arrive as one event or as several.
    const auto step = [&](int32_t kinds, const std::function<std::set<int32_t>()>& change) {
        // Counted before the change, so only its events are looked at.
        const size_t before = sink->events().size();
        const auto expected = std::make_pair(kinds, change());
        // Polls at most 500 times 10 ms, five seconds, and stops as soon as the sum matches.
        for (int i = 0; i < 500 && changesSince(before) != expected; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Checked once more so a mismatch after the bound is reported with both values.
        EXPECT_EQ(changesSince(before), expected);
    };
    EXPECT_EQ(changesSince(0),
              std::make_pair(int32_t{ITLibraryChangeTracksAdded}, std::set<int32_t>{songId}));
    step(ITLibraryChangeTracksChanged, [&] {
        EXPECT_EQ(song->put_Name("Renamed"), S_OK);
        return std::set<int32_t>{songId};
    });
    std::shared_ptr<IITUserPlaylist> mix;
    // Creating a playlist is told with no track ids.
    step(ITLibraryChangePlaylists, [&] {
        mix = createPlaylist("Mix");
        return std::set<int32_t>{};
    });
    // Adding a track to a playlist is told as a playlist-tracks change, also with no track ids.
    step(ITLibraryChangePlaylistTracks, [&] {
        std::shared_ptr<IITTrack> added;
        EXPECT_EQ(mix->AddTrack(song, added), S_OK);
        return std::set<int32_t>{};
    });
    step(ITLibraryChangeTracksRemoved, [&] {
        EXPECT_EQ(song->Delete(), S_OK);
        return std::set<int32_t>{songId};
    });
    // A file imported through addWav is told as an added track with its new id.
    step(ITLibraryChangeTracksAdded, [&] { return std::set<int32_t>{idsOf(addWav("in.wav")).t}; });
    // Events before this index belong to the import; only what follows the loose file's playback
    // is checked.
    const size_t afterImport = sink->events().size();
    writeWav(root_ + "loose.wav", 4410);
    ASSERT_EQ(app_->PlayFile(root_ + "loose.wav"), S_OK);
    ASSERT_TRUE(sink->waitFor(ITEventPlayerPlay, 1));
    app_->Quit();  // delivers everything queued first
    EXPECT_EQ(changesSince(afterImport).first, 0) << "a played file is no library change";
}

TEST_F(EventsTest, QuitTellsEverySinkAndDisconnectsTheObjects) {
    up();
    const auto t = addInfo("Song");
    auto a = std::make_shared<RecordingSink>();
    auto b = std::make_shared<RecordingSink>();
    uint32_t cookie = 0;
    ASSERT_EQ(app_->Advise(a, cookie), S_OK);
    // Both sinks are advised through one cookie variable; the first value is overwritten and no
    // cookie is used afterwards.
    ASSERT_EQ(app_->Advise(b, cookie), S_OK);
    EXPECT_TRUE(hostIsRunning());
    ASSERT_EQ(app_->Quit(), S_OK);
    // Quit returns after the sinks were told.
    EXPECT_EQ(a->count(ITEventAboutToQuit), 1u);
    EXPECT_EQ(b->count(ITEventAboutToQuit), 1u);
    EXPECT_FALSE(hostIsRunning());
    std::string name;
    // Objects handed out before Quit, the application included, now answer RPC_E_DISCONNECTED.
    EXPECT_EQ(t->get_Name(name), RPC_E_DISCONNECTED);
    EXPECT_EQ(app_->Quit(), RPC_E_DISCONNECTED);
    // Bringing it up again gives a new host on the same library.
    up();
    // The immediately called lambda fetches all tracks of the new host; its first one still being
    // Song shows the library outlived the quit.
    EXPECT_EQ(nameOf(items([&] {
                  std::shared_ptr<IITTrackCollection> all;
                  EXPECT_EQ(library()->get_Tracks(all), S_OK);
                  return all;
              }())[0]),
              "Song");
}

TEST_F(EventsTest, QuitFromInsideASinkDoesNotDeadlock) {
    up();
    auto sink = std::make_shared<RecordingSink>();
    // Shared with the event thread, which may still run after the test body.
    auto quitResult = std::make_shared<std::atomic<HRESULT>>(E_FAIL);
    auto quitDone = std::make_shared<std::atomic<bool>>(false);
    // The callback holds only a weak reference, so the sink does not own the application; lock()
    // gives null once it is gone.
    std::weak_ptr<IiTunes> weakApp = app_;
    // Captures only by value, since the event thread may run the callback after the test body has
    // returned and its locals are gone.
    sink->onInvoke = [weakApp, quitResult, quitDone](int32_t dispid) {
        const auto app = weakApp.lock();
        if (dispid == ITEventPlayerPlay && app) {
            // Quit runs on the event thread from inside Invoke, the case that must not deadlock.
            quitResult->store(app->Quit());
            quitDone->store(true);
        }
    };
    uint32_t cookie = 0;
    ASSERT_EQ(app_->Advise(sink, cookie), S_OK);
    // Gives Play a track to start, so a play event is sent.
    addInfo("x");
    ASSERT_EQ(app_->Play(), S_OK);
    // Polls at most 20000 times 1 ms, about twenty seconds.
    for (int i = 0; i < 20000 && !quitDone->load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(quitDone->load());
    EXPECT_EQ(quitResult->load(), S_OK);
    // The sink that asked for the quit still hears AboutToQuit, exactly once.
    EXPECT_EQ(sink->count(ITEventAboutToQuit), 1u);
    EXPECT_FALSE(hostIsRunning());
}

TEST_F(EventsTest, QuitDoesNotWaitForEverForASinkThatWaitsForTheQuittingThread) {
    // The host is taken down so the new quitWaitMs of 50 is in the options when up() starts the
    // next one.
    quit();
    options_.quitWaitMs = 50;
    hostSetOptions(options_);
    up();
    // The sink stands for one that sends a synchronous message to the UI
    // thread, which is the thread inside Quit: it returns only after Quit.
    struct Gate {
        std::mutex mutex;
        std::condition_variable open;
        bool quitReturned = false;
        bool sinkReturned = false;
    };
    auto gate = std::make_shared<Gate>();
    auto sink = std::make_shared<RecordingSink>();
    // Blocks on AboutToQuit until the test says Quit returned, so Quit can only return by giving
    // up waiting for this sink.
    sink->onInvoke = [gate](int32_t dispid) {
        if (dispid != ITEventAboutToQuit)
            return;
        std::unique_lock<std::mutex> lock(gate->mutex);
        gate->open.wait(lock, [&] { return gate->quitReturned; });
        gate->sinkReturned = true;
        gate->open.notify_all();
    };
    uint32_t cookie = 0;
    ASSERT_EQ(app_->Advise(sink, cookie), S_OK);
    // Quit answers S_OK and the host stops although the sink has not returned.
    EXPECT_EQ(app_->Quit(), S_OK);
    EXPECT_FALSE(hostIsRunning());
    // Only now, after Quit returned, is the sink released; it must then finish within twenty
    // seconds.
    std::unique_lock<std::mutex> lock(gate->mutex);
    gate->quitReturned = true;
    gate->open.notify_all();
    EXPECT_TRUE(
        gate->open.wait_for(lock, std::chrono::seconds(20), [&] { return gate->sinkReturned; }));
}

TEST_F(EventsTest, FaultHookMakesAMethodAnswerACodeForTheNextCalls) {
    up();
    const auto t = addInfo("Busy");
    // The next three calls of get_Name answer the given code; Play fails once with another code.
    hostFaults().failNext("IITTrack.get_Name", RPC_E_SERVERCALL_RETRYLATER, 3);
    hostFaults().failNext("Play", ITUNES_E_OBJECTLOCKED, 1);
    std::string name;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(t->get_Name(name), RPC_E_SERVERCALL_RETRYLATER);
    // The fourth call finds the faults used up and answers normally.
    EXPECT_EQ(t->get_Name(name), S_OK);
    EXPECT_EQ(name, "Busy");
    // calls counts every call of the name, the three failed ones included.
    EXPECT_EQ(hostFaults().calls("IITTrack.get_Name"), 4);
    EXPECT_EQ(app_->Play(), ITUNES_E_OBJECTLOCKED);
    EXPECT_EQ(app_->Play(), S_OK);

    // Faults are named by interface and method, as here, or by the bare method, as for Play and
    // GetITObjectByID.
    hostFaults().failNext("IITTrack.QueryInterface", E_FAIL, 1);
    std::shared_ptr<IITFileOrCDTrack> file;
    EXPECT_EQ(t->QueryInterface(file), E_FAIL);
    EXPECT_EQ(t->QueryInterface(file), S_OK);

    hostFaults().failNext("GetITObjectByID", E_FAIL, 2);
    std::shared_ptr<IITObject> object;
    const Ids ids = idsOf(t);
    EXPECT_EQ(app_->GetITObjectByID(ids.s, ids.p, ids.t, ids.d, object), E_FAIL);
    EXPECT_EQ(app_->GetITObjectByID(ids.s, ids.p, ids.t, ids.d, object), E_FAIL);
    EXPECT_EQ(app_->GetITObjectByID(ids.s, ids.p, ids.t, ids.d, object), S_OK);
}

TEST_F(EventsTest, CreationFailsWhenNotInstalledUnavailableInUseOrDamaged) {
    quit();
    std::shared_ptr<IiTunes> app;
    // Only the next creation fails; the one after is free to go on.
    hostFaults().failCreation(E_FAIL, 1);
    EXPECT_EQ(hostCreateInstance(app), E_FAIL);

    std::string error;
    // hostSetAvailable answers 0 on success and puts the reason in error otherwise.
    ASSERT_EQ(hostSetAvailable(options_, false, error), 0) << error;
    EXPECT_EQ(hostCreateInstance(app), CO_E_SERVER_EXEC_FAILURE);
    EXPECT_NE(hostLastError().find("unavailable"), std::string::npos) << hostLastError();
    ASSERT_EQ(hostSetAvailable(options_, true, error), 0) << error;

    // Another process holds the library.
    const std::string lockPath = options_.dataFolder + "library.lock";
    // flock locks belong to the open file description, so this separate open conflicts with the
    // host's lock even from the same process.
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // LOCK_NB makes the call fail at once rather than wait if the lock is already held.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(hostCreateInstance(app), CO_E_SERVER_EXEC_FAILURE);
    EXPECT_NE(hostLastError().find("in use"), std::string::npos) << hostLastError();
    ::close(fd);
    // Closing the descriptor drops the lock, and creation succeeds.
    EXPECT_EQ(hostCreateInstance(app), S_OK) << hostLastError();
    // A second creation attaches to the same host.
    std::shared_ptr<IiTunes> attached;
    // The attached handle reaches the same host, which already holds the Shared playlist made
    // through the first.
    EXPECT_EQ(hostCreateInstance(attached), S_OK);
    std::shared_ptr<IITPlaylist> p;
    ASSERT_EQ(app->CreatePlaylist("Shared", p), S_OK);
    std::shared_ptr<IITLibraryPlaylist> lib;
    ASSERT_EQ(attached->get_LibraryPlaylist(lib), S_OK);
    // Quitting through the attached handle ends the host before the library file is replaced
    // below.
    ASSERT_EQ(attached->Quit(), S_OK);

    // A damaged library file stops the host and stays as it was.
    const std::string dbPath = options_.dataFolder + "Library.sqlite";
    // SQLite's write-ahead log and shared-memory files are removed so nothing from them can be
    // read back into the damaged file.
    for (const char* suffix : {"-wal", "-shm"})
        std::filesystem::remove(dbPath + suffix);
    // The file begins with the SQLite header text but the rest is no valid database.
    const std::string garbage = "SQLite format 3" + std::string(200, '\x7f');
    writeText(dbPath, garbage);
    EXPECT_EQ(hostCreateInstance(app), CO_E_SERVER_EXEC_FAILURE);
    EXPECT_NE(hostLastError().find(dbPath), std::string::npos) << hostLastError();
    // The host leaves the damaged file as it was, byte for byte.
    EXPECT_EQ(readText(dbPath), garbage);
    EXPECT_FALSE(hostIsRunning());

    // So does a database of some other program.
    std::filesystem::remove(dbPath);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE other(x); INSERT INTO other VALUES(1);", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    const std::string foreign = readText(dbPath);
    // A valid database without the host's tables is refused too and left unchanged.
    EXPECT_EQ(hostCreateInstance(app), CO_E_SERVER_EXEC_FAILURE);
    EXPECT_EQ(readText(dbPath), foreign);

    // An empty file holds nothing to lose: it becomes a new library.
    writeText(dbPath, "");
    // An empty library file is taken as a new library, so creation succeeds.
    ASSERT_EQ(hostCreateInstance(app), S_OK) << hostLastError();
    ASSERT_EQ(app->Quit(), S_OK);

    std::filesystem::remove_all(options_.dataFolder);
    // Without the data folder, creation answers REGDB_E_CLASSNOTREG, the not-installed case.
    EXPECT_EQ(hostCreateInstance(app), REGDB_E_CLASSNOTREG);
}

TEST_F(EventsTest, BringUpOpensTheRegisteredWindowAttachDoesNot) {
    quit();
    int windows = 0;
    // Counts the factory's calls; get_Version inside it must answer S_OK.
    hostSetWindowFactory([&](const std::shared_ptr<IiTunes>& app) {
        ++windows;
        std::string version;
        EXPECT_EQ(app->get_Version(version), S_OK);  // the host is usable from the factory
    });
    up();
    std::shared_ptr<IiTunes> attached;
    ASSERT_EQ(hostCreateInstance(attached), S_OK);
    // Cleared because the factory captures the local counter by reference and must not run after
    // this test.
    hostSetWindowFactory(nullptr);
    // up() brought a host up and called the factory; attaching to it did not.
    EXPECT_EQ(windows, 1);
}

TEST_F(EventsTest, InstallWritesAPreferencesPropertyListAndKeepsAnExistingOne) {
    const std::string prefs = options_.prefsFolder + "iTunesPrefs.xml";
    const std::string text = readText(prefs);
    // A text check: the User Preferences key, the dict after it and at least one key inside that
    // dict.
    const size_t key = text.find("<key>User Preferences</key>");
    ASSERT_NE(key, std::string::npos);
    const size_t dict = text.find("<dict>", key);
    ASSERT_NE(dict, std::string::npos);
    EXPECT_NE(text.find("<key>", dict), std::string::npos);
    // A real property-list reader accepts it (when Python is there).
    const std::string command =
        "python3 -c 'import plistlib,sys; d=plistlib.load(open(sys.argv[1],\"rb\")); "
        "sys.exit(0 if len(d[\"User Preferences\"]) >= 2 else 1)' '" +
        prefs + "' 2>/dev/null";
    const int rc = std::system(command.c_str());
    // Exit status 127 from the shell means python3 was not found, and the check is skipped.
    if (!(WIFEXITED(rc) && WEXITSTATUS(rc) == 127)) {
        EXPECT_EQ(rc, 0);
    }
    writeText(prefs, "edited");
    std::string error;
    // Installing again with a file present leaves the edited text untouched.
    ASSERT_EQ(hostInstall(options_, error), 0) << error;
    EXPECT_EQ(readText(prefs), "edited");
}

TEST_F(EventsTest, VersionIsOnePointFive) {
    up();
    std::string version;
    ASSERT_EQ(app_->get_Version(version), S_OK);
    EXPECT_EQ(version, "1.5");
    struct Case {
        int32_t major, minor;
        VARIANT_BOOL expected;
    };
    // The host accepts 1.5 and 1.0 and refuses 1.6 and 2.0: only versions up to its own 1.5.
    for (const Case& c : {Case{1, 5, VARIANT_TRUE}, Case{1, 0, VARIANT_TRUE},
                          Case{1, 6, VARIANT_FALSE}, Case{2, 0, VARIANT_FALSE}}) {
        VARIANT_BOOL ok = 0;
        ASSERT_EQ(app_->CheckVersion(c.major, c.minor, ok), S_OK);
        EXPECT_EQ(ok, c.expected) << c.major << "." << c.minor;
    }
}

// ---- Conversions ------------------------------------------------------------------

TEST_F(EventsTest, ConversionReportsProgressAndGivesOneTrackInTheMediaFolder) {
    up();
    const auto source = addWav("Source Song.wav", 44100 * 2);
    // The slash in the artist appears as an underscore in the folder name below, so it makes no
    // extra subfolder.
    ASSERT_EQ(source->put_Artist("The/Artist"), S_OK);
    ASSERT_EQ(source->put_Album("First Album"), S_OK);
    ASSERT_EQ(app_->put_CurrentEncoder(encoder(app_, "WAV Encoder")), S_OK);

    // Held, the conversion stays in progress while the sink is advised and the running state is
    // checked, so no progress event can come before the sink.
    hostFaults().holdConversions(true);
    std::shared_ptr<IITConvertOperationStatus> status;
    ASSERT_EQ(app_->ConvertTrack2(source, status), S_OK);
    auto sink = std::make_shared<RecordingSink>();
    uint32_t cookie = 0;
    ASSERT_EQ(status->Advise(sink, cookie), S_OK);
    VARIANT_BOOL busy = VARIANT_FALSE;
    ASSERT_EQ(status->get_InProgress(busy), S_OK);
    EXPECT_EQ(busy, VARIANT_TRUE);
    std::shared_ptr<IITTrackCollection> none;
    ASSERT_EQ(status->get_Tracks(none), S_OK);
    EXPECT_TRUE(items(none).empty());

    // A second conversion while the first runs.
    std::shared_ptr<IITConvertOperationStatus> other;
    // While one conversion runs, both ConvertFile2 and ConvertTrack2 answer
    // ITUNES_E_CONVERSIONINPROGRESS.
    EXPECT_EQ(app_->ConvertFile2(root_ + "Source Song.wav", other), ITUNES_E_CONVERSIONINPROGRESS);
    EXPECT_EQ(app_->ConvertTrack2(source, other), ITUNES_E_CONVERSIONINPROGRESS);

    hostFaults().holdConversions(false);
    ASSERT_TRUE(waitFinished(status));
    ASSERT_TRUE(sink->waitFor(ITConvertOperationComplete, 1));

    const auto events = sink->events();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.back().dispid, ITConvertOperationComplete);
    int32_t last = -1;
    // Each event but the last is a status change with the song name, a progress that rises
    // strictly and a maximum of 100; progress ends at 100.
    for (size_t i = 0; i + 1 < events.size(); ++i) {
        ASSERT_EQ(events[i].dispid, ITConvertOperationStatusChanged);
        ASSERT_EQ(events[i].args.size(), 3u);
        EXPECT_EQ(std::get<std::string>(events[i].args[0]), "Source Song");
        const int32_t progress = std::get<int32_t>(events[i].args[1]);
        EXPECT_GT(progress, last);
        last = progress;
        EXPECT_EQ(std::get<int32_t>(events[i].args[2]), 100);
    }
    EXPECT_EQ(last, 100);
    EXPECT_EQ(sink->count(ITConvertOperationComplete), 1u);

    std::shared_ptr<IITTrackCollection> result;
    ASSERT_EQ(status->get_Tracks(result), S_OK);
    const auto tracks = items(result);
    ASSERT_EQ(tracks.size(), 1u);
    // The new track shares the source's playlist id, the library's, but has its own track id.
    EXPECT_EQ(idsOf(tracks[0]).p, idsOf(source).p);  // a library entry
    EXPECT_NE(idsOf(tracks[0]).t, idsOf(source).t);
    EXPECT_EQ(nameOf(tracks[0]), "Source Song");
    std::shared_ptr<IITFileOrCDTrack> file;
    ASSERT_EQ(tracks[0]->QueryInterface(file), S_OK);
    std::string location;
    ASSERT_EQ(file->get_Location(location), S_OK);
    std::string media;
    ASSERT_EQ(control()->get_MediaFolder(media), S_OK);
    EXPECT_EQ(location, std::filesystem::canonical(media).string() +
                            "/The_Artist/First Album/Source Song.wav");
    // A 44-byte header plus 4 bytes per frame: 88200 frames give 352800 + 44 = 352844 bytes.
    EXPECT_EQ(std::filesystem::file_size(location), 44u + 44100 * 2 * 4);

    // Again: a new file beside the first, never over it.
    std::shared_ptr<IITConvertOperationStatus> again;
    ASSERT_EQ(app_->ConvertTrack2(source, again), S_OK);
    ASSERT_TRUE(waitFinished(again));
    ASSERT_EQ(again->get_Tracks(result), S_OK);
    ASSERT_EQ(items(result).size(), 1u);
    ASSERT_EQ(items(result)[0]->QueryInterface(file), S_OK);
    std::string second;
    ASSERT_EQ(file->get_Location(second), S_OK);
    EXPECT_NE(second, location);
    // The first file still exists after the second conversion.
    EXPECT_TRUE(std::filesystem::exists(location));
}

TEST_F(EventsTest, FailedConversionsEndWithoutATrack) {
    up();
    ASSERT_EQ(app_->put_CurrentEncoder(encoder(app_, "WAV Encoder")), S_OK);
    writeWav(root_ + "in.wav", 1000);
    struct Case {
        const char* what;
        std::string path;
        bool inject;
    };
    writeText(root_ + "text.wav", "not audio");
    const Case cases[] = {
        {"injected", root_ + "in.wav", true},
        {"missing file", root_ + "absent.wav", false},
        {"not audio", root_ + "text.wav", false},
    };
    for (const Case& c : cases) {
        // Only the injected case arms a fault, for one conversion.
        if (c.inject)
            hostFaults().failConversions(1);
        std::shared_ptr<IITConvertOperationStatus> status;
        // ConvertFile2 answers S_OK even for a missing or unreadable file; the failure shows only
        // as an empty result.
        ASSERT_EQ(app_->ConvertFile2(c.path, status), S_OK) << c.what;
        ASSERT_TRUE(waitFinished(status)) << c.what;
        std::shared_ptr<IITTrackCollection> result;
        ASSERT_EQ(status->get_Tracks(result), S_OK);
        EXPECT_TRUE(items(result).empty()) << c.what;
    }
    // A protected song is never converted, and the host says why.
    ASSERT_EQ(app_->put_CurrentEncoder(encoder(app_, "AAC Encoder")), S_OK);
    // The content is a plain WAV copy; the .m4p name alone makes the host treat it as protected.
    std::filesystem::copy_file(root_ + "in.wav", root_ + "bought.m4p");
    std::shared_ptr<IITConvertOperationStatus> status;
    ASSERT_EQ(app_->ConvertFile2(root_ + "bought.m4p", status), S_OK);
    ASSERT_TRUE(waitFinished(status));
    std::shared_ptr<IITTrackCollection> result;
    ASSERT_EQ(status->get_Tracks(result), S_OK);
    EXPECT_TRUE(items(result).empty());
    std::string reason;
    ASSERT_EQ(control()->get_LastConversionError(reason), S_OK);
    EXPECT_NE(reason.find("protected"), std::string::npos) << reason;
    // None of the failed conversions added a track to the library or left a file in the media
    // folder.
    std::shared_ptr<IITTrackCollection> all;
    ASSERT_EQ(library()->get_Tracks(all), S_OK);
    EXPECT_TRUE(items(all).empty());
    std::string media;
    ASSERT_EQ(control()->get_MediaFolder(media), S_OK);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(media))
        EXPECT_FALSE(entry.is_regular_file()) << entry.path();
}

TEST_F(EventsTest, StoppedConversionEndsWithoutATrack) {
    up();
    ASSERT_EQ(app_->put_CurrentEncoder(encoder(app_, "WAV Encoder")), S_OK);
    writeWav(root_ + "in.wav", 1000);
    hostFaults().holdConversions(true);
    std::shared_ptr<IITConvertOperationStatus> status;
    ASSERT_EQ(app_->ConvertFile2(root_ + "in.wav", status), S_OK);
    std::string name;
    int32_t progress = -1, maximum = -1;
    // While held, the status already names the source without its extension, with progress 0.
    ASSERT_EQ(status->GetConversionStatus(name, progress, maximum), S_OK);
    EXPECT_EQ(name, "in");
    EXPECT_EQ(progress, 0);
    ASSERT_EQ(status->StopConversion(), S_OK);
    ASSERT_TRUE(waitFinished(status));
    std::shared_ptr<IITTrackCollection> result;
    ASSERT_EQ(status->get_Tracks(result), S_OK);
    EXPECT_TRUE(items(result).empty());
    // The host takes the next conversion at once.
    hostFaults().holdConversions(false);
    // The stopped conversion no longer blocks: the next one is accepted at once and ends with one
    // track.
    ASSERT_EQ(app_->ConvertFile2(root_ + "in.wav", status), S_OK);
    ASSERT_TRUE(waitFinished(status));
    ASSERT_EQ(status->get_Tracks(result), S_OK);
    EXPECT_EQ(items(result).size(), 1u);
}

TEST_F(EventsTest, HeldConversionEndsWhenTheHostQuits) {
    up();
    ASSERT_EQ(app_->put_CurrentEncoder(encoder(app_, "WAV Encoder")), S_OK);
    writeWav(root_ + "in.wav", 1000);
    hostFaults().holdConversions(true);
    std::shared_ptr<IITConvertOperationStatus> status;
    ASSERT_EQ(app_->ConvertFile2(root_ + "in.wav", status), S_OK);
    std::string media;
    ASSERT_EQ(control()->get_MediaFolder(media), S_OK);
    // Quit during a held conversion ends it; its status object is then disconnected.
    ASSERT_EQ(app_->Quit(), S_OK);
    VARIANT_BOOL busy;
    EXPECT_EQ(status->get_InProgress(busy), RPC_E_DISCONNECTED);
    // No partial output is left in the media folder.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(media))
        EXPECT_FALSE(entry.is_regular_file()) << entry.path();
}

TEST_F(EventsTest, CallsFromSeveralThreadsAtOnce) {
    up();
    ASSERT_EQ(app_->put_CurrentEncoder(encoder(app_, "WAV Encoder")), S_OK);
    // Twenty library tracks named Track 0 to Track 19 for the searches and selections below.
    for (int i = 0; i < 20; ++i)
        addInfo("Track " + std::to_string(i));
    writeWav(root_ + "conv.wav", 44100);
    auto app = app_;
    auto ctl = control();
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};

    // The selection watcher: reads the selection and the current track.
    std::thread watcher([&] {
        while (!stop) {
            std::shared_ptr<IITTrackCollection> selected;
            const HRESULT hr = app->get_SelectedTracks(selected);
            // S_FALSE is accepted as an answer as well as S_OK; anything else counts as a failure.
            if (hr != S_OK && hr != S_FALSE)
                ++failures;
            for (const auto& t : items(selected)) {
                std::string name;
                const HRESULT r = t->get_Name(name);
                // A track may be deleted by the worker between reading the selection and asking
                // its name, so ITUNES_E_OBJECTDELETED is accepted.
                if (r != S_OK && r != ITUNES_E_OBJECTDELETED)
                    ++failures;
            }
            std::shared_ptr<IITTrack> current;
            const HRESULT c = app->get_CurrentTrack(current);
            if (c != S_OK && c != S_FALSE)
                ++failures;
        }
    });
    // The worker: conversions, renames and deletions.
    std::thread worker([&] {
        for (int round = 0; round < 5; ++round) {
            std::shared_ptr<IITConvertOperationStatus> status;
            HRESULT hr;
            // Another conversion may still be running; the worker yields and asks again until it
            // is accepted.
            while ((hr = app->ConvertFile2(root_ + "conv.wav", status)) ==
                   ITUNES_E_CONVERSIONINPROGRESS)
                std::this_thread::yield();
            if (hr != S_OK || !waitFinished(status)) {
                ++failures;
                continue;
            }
            std::shared_ptr<IITTrackCollection> result;
            if (status->get_Tracks(result) != S_OK || items(result).size() != 1) {
                ++failures;
                continue;
            }
            const auto t = items(result)[0];
            // Each converted track is renamed, then deleted, so converted tracks do not pile up
            // across rounds.
            if (t->put_Name("converted " + std::to_string(round)) != S_OK || t->Delete() != S_OK)
                ++failures;
        }
    });
    // The UI thread: selects, plays and searches.
    std::shared_ptr<IITLibraryPlaylist> lib;
    ASSERT_EQ(app->get_LibraryPlaylist(lib), S_OK);
    for (int i = 0; i < 50; ++i) {
        std::shared_ptr<IITTrackCollection> found;
        // The query is lowercase while the names start with Track, and a match is still expected.
        ASSERT_EQ(lib->Search("track 1", ITPlaylistSearchFieldSongNames, found), S_OK);
        const auto tracks = items(found);
        ASSERT_FALSE(tracks.empty());
        // Cycles the selection through the found tracks, index i modulo their count.
        ASSERT_EQ(ctl->SetSelection({tracks[static_cast<size_t>(i) % tracks.size()]}), S_OK);
        ASSERT_EQ(app->Play(), S_OK);
        int32_t position = 0;
        ASSERT_EQ(app->get_PlayerPosition(position), S_OK);
    }
    // The worker is joined before the watcher is told to stop, so the watcher reads throughout
    // every round of conversions.
    worker.join();
    stop = true;
    watcher.join();
    EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace mhtest
