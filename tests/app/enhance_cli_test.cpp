// izel enhance, status and backups end to end through the binary, the real
// media host and its codecs: two generated songs enhanced as copies; a run
// stopped with Ctrl-C gives the host's preferences file back as it was; a
// second copy of the program does nothing; a declined library run runs
// nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/instance_lock.h"
#include "support/command_runner.h"

using testkit::CommandResult;
using testkit::runCommand;
using testkit::RunningCommand;

namespace fs = std::filesystem;

namespace {

constexpr const char* kInstanceName = "{F13E6209-D324-4cfe-B6FD-1EF2836E416E}";

class EnhanceCli : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) /
               ("izel_enhance_cli_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        for (const char* folder : {"music", "data", "config", "tmp", "run"})
            fs::create_directories(dir_ / folder);
        ASSERT_EQ(izel("library init").status, 0);
        prefs_ = dir_ / "config" / "Apple Computer" / "iTunes" / "iTunesPrefs.xml";
        prefsBefore_ = readFile(prefs_);
        ASSERT_FALSE(prefsBefore_.empty());
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The environment that keeps the host, settings, work files and the
    // single-instance lock inside the test's folder.
    std::string environment() const {
        std::string env;
        const std::pair<const char*, const char*> vars[] = {{"XDG_DATA_HOME", "data"},
                                                            {"XDG_CONFIG_HOME", "config"},
                                                            {"TMPDIR", "tmp"},
                                                            {"XDG_RUNTIME_DIR", "run"}};
        for (const auto& [name, folder] : vars)
            env += std::string(name) + "='" + (dir_ / folder).string() + "' ";
        return env + "IZEL_SOUND=off ";
    }
    std::string command(const std::string& args) const {
        return environment() + IZEL_BINARY + " " + args;
    }
    CommandResult izel(const std::string& args) { return runCommand(command(args) + " 2>&1"); }

    // A tagged MP3 of a sine tone, imported into the host.
    void importSong(const std::string& title, int seconds) {
        const fs::path path = makeSong(title, seconds);
        const CommandResult r = izel("library import '" + path.string() + "'");
        ASSERT_EQ(r.status, 0) << r.output;
    }
    fs::path makeSong(const std::string& title, int seconds) {
        const fs::path path = dir_ / "music" / (title + ".mp3");
        const std::string make =
            "ffmpeg -nostdin -v error -y -f lavfi -i 'sine=f=440:d=" + std::to_string(seconds) +
            "' -ac 2 -ar 44100 -metadata title='" + title +
            "' -metadata artist=Band -metadata album=Record '" + path.string() + "'";
        EXPECT_EQ(std::system(make.c_str()), 0);
        return path;
    }

    static std::string readFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<fs::path> enhancedFiles() const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(dir_ / "music"))
            if (entry.path().filename().string().find("iZEL") != std::string::npos)
                files.push_back(entry.path());
        return files;
    }

    fs::path dir_;
    fs::path prefs_;
    std::string prefsBefore_;
};

// The path at the end of each "Enhanced "title": path" line.
std::vector<std::string> enhancedPaths(const std::string& output) {
    std::vector<std::string> paths;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("Enhanced \"", 0) == 0)
            paths.push_back(line.substr(line.find("\": ") + 3));
    return paths;
}

TEST_F(EnhanceCli, TwoSelectedSongsBecomeSignedCopies) {
    importSong("Tune A", 3);
    importSong("Tune B", 3);
    ASSERT_EQ(izel("library select 'Tune A' 'Tune B'").status, 0);
    CommandResult r = izel("status");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output,
              "Press ENHANCE to create\nenhanced copies of your songs.\nName\tArtist\tAction\n"
              "Tune A\tBand\tenhance: new enhanced copy beside the original\n"
              "Tune B\tBand\tenhance: new enhanced copy beside the original\n");

    r = izel("enhance selected");
    ASSERT_EQ(r.status, 0) << r.output;
    // Without a terminal: one line per status change, then the summary.
    EXPECT_NE(
        r.output.find("Processing in progress...\nSong 1 of 2 : Tune A\nSong 2 of 2 : Tune B\n"
                      "Processing is complete.\n"),
        std::string::npos)
        << r.output;
    const std::vector<std::string> paths = enhancedPaths(r.output);
    ASSERT_EQ(paths.size(), 2u) << r.output;
    for (const std::string& path : paths) {
        const CommandResult check = izel("tag check '" + path + "'");
        EXPECT_EQ(check.status, 0) << check.output;
        EXPECT_NE(check.output.find("\tenhanced\t"), std::string::npos) << check.output;
    }
    EXPECT_EQ(readFile(prefs_), prefsBefore_);

    // Enhanced once, the songs are not enhanced again.
    r = izel("status");
    EXPECT_EQ(r.output.rfind("An iZEL enhanced version of\nselected song already exists.\n", 0), 0u)
        << r.output;
    r = izel("enhance selected");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_EQ(enhancedFiles().size(), 2u);

    // With a new song beside one of them: the enhanced one is named before
    // the run as skipped, with its reason, and in the summary after it.
    importSong("Tune C", 2);
    ASSERT_EQ(izel("library select 'Tune A' 'Tune C'").status, 0);
    r = izel("enhance selected");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.rfind("1 of 2 selected songs will be skipped.\n"
                             "  Tune A (Band): an enhanced copy exists\n",
                             0),
              0u)
        << r.output;
    EXPECT_NE(r.output.find("The following song was not processed because an iZEL enhanced copy "
                            "already exists in your library.\n\n     Name: Tune A\n"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(enhancedFiles().size(), 3u);
}

TEST_F(EnhanceCli, CtrlCStopsTheRunAndPutsThePreferencesBack) {
    importSong("Long", 90);
    importSong("Later", 3);
    ASSERT_EQ(izel("library select Long Later").status, 0);
    RunningCommand run("env " + command("enhance selected"));
    ASSERT_TRUE(run.waitForOutput("Song 1 of 2 : Long")) << run.finish().output;
    run.signal(SIGINT);
    const CommandResult r = run.finish();
    EXPECT_EQ(r.status, 130) << r.output;
    EXPECT_EQ(r.output.find("Processing is complete."), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Processing was stopped. No song was enhanced.\n"), std::string::npos)
        << r.output;
    EXPECT_EQ(readFile(prefs_), prefsBefore_);
    // The song stopped half-way left no enhanced file, and both originals
    // are still in the library.
    EXPECT_TRUE(enhancedFiles().empty());
    const CommandResult list = izel("library list");
    EXPECT_NE(list.output.find("/Long.mp3"), std::string::npos) << list.output;
    EXPECT_NE(list.output.find("/Later.mp3"), std::string::npos) << list.output;
}

// A second copy on the same data, whatever its runtime folder, could not
// start (3) and does nothing: the running copy's preferences backup is its
// own, not a crash's leftover, for the engine's commands and the library's.
TEST_F(EnhanceCli, ASecondCopySaysSoAndDoesNothing) {
    importSong("Tune", 2);
    ASSERT_EQ(izel("library select Tune").status, 0);
    const fs::path backup = prefs_.parent_path() / "iTunesPrefsBackup.xml";
    {
        // The running copy uses another runtime folder than the commands.
        SingleInstanceLock first(kInstanceName, (dir_ / "data" / "iZEL" / "300").string());
        ASSERT_TRUE(first.acquired());
        fs::copy_file(prefs_, backup);
        for (const char* args :
             {"enhance selected", "enhance library --yes", "status", "backups"}) {
            SCOPED_TRACE(args);
            const CommandResult r = izel(args);
            EXPECT_EQ(r.status, 3);
            EXPECT_EQ(r.output, "iZEL is already running.\n");
        }
        EXPECT_EQ(izel("library list").status, 0);
        EXPECT_TRUE(fs::exists(backup)) << "the running copy's backup was taken for a leftover";
        fs::remove(backup);
    }
    EXPECT_TRUE(enhancedFiles().empty());
    EXPECT_EQ(readFile(prefs_), prefsBefore_);
}

// A confirmation declined, left empty or never answered (no input) runs
// nothing, says so and exits 1; yes runs.
TEST_F(EnhanceCli, ALibraryRunAsksFirstAndRunsNothingOnNo) {
    importSong("Tune", 2);
    for (const char* answer :
         {"printf 'n\\n' | ", "printf '\\n' | ", "printf 'maybe\\n' | ", "</dev/null "}) {
        SCOPED_TRACE(answer);
        const CommandResult r = runCommand(std::string(answer) + command("enhance library"));
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find("iZEL - Enhance Entire Library\n\nYou are about to enhance all the "
                                "non-enhanced songs from your library.\n\nClick OK to Continue."),
                  std::string::npos)
            << r.output;
        EXPECT_NE(r.output.find("\nNothing was done.\n"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("Processing"), std::string::npos) << r.output;
    }
    EXPECT_TRUE(enhancedFiles().empty());
    const CommandResult r = runCommand("echo y | " + command("enhance library"));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(enhancedFiles().size(), 1u) << r.output;
}

TEST_F(EnhanceCli, AReplacedSongsBackupIsCountedAndRestored) {
    importSong("Tune", 2);
    ASSERT_EQ(izel("config set removeOriginal 1").status, 0);
    ASSERT_EQ(izel("library select Tune").status, 0);
    CommandResult r = izel("enhance selected");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_FALSE(fs::exists(dir_ / "music" / "Tune.mp3"));
    r = izel("backups");
    EXPECT_EQ(r.output, "You have 1 original song backed up.\n");
    r = runCommand("echo n | " + command("backups delete") + " 2>&1");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("iZEL Delete Backups\n\nYou have 1 original song backed up.\n\nClick "
                            "OK to delete the backup in order to free up disk space.\n"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("Nothing was done.\n"), std::string::npos) << r.output;
    EXPECT_EQ(izel("backups count").output, "You have 1 original song backed up.\n");
    r = izel("backups restore --yes");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(fs::exists(dir_ / "music" / "Tune.mp3"));
    EXPECT_EQ(izel("backups").output, "You have 0 original song backed up.\n");
    EXPECT_NE(izel("library list").output.find("/Tune.mp3"), std::string::npos);
}

// Two songs replaced with backups, for the restore tests.
class RestoreCli : public EnhanceCli {
  protected:
    void SetUp() override {
        EnhanceCli::SetUp();
        importSong("One", 2);
        importSong("Two", 2);
        ASSERT_EQ(izel("config set removeOriginal 1").status, 0);
        ASSERT_EQ(izel("library select One Two").status, 0);
        const CommandResult r = izel("enhance selected");
        ASSERT_EQ(r.status, 0) << r.output;
        ASSERT_EQ(izel("backups").output, "You have 2 original songs backed up.\n");
    }
    fs::path music(const std::string& name) const { return dir_ / "music" / name; }
};

// A backup that is gone is named, and the restore is no success.
TEST_F(RestoreCli, ABackupThatCannotBeRestoredIsNamedAndTheRestoreFails) {
    fs::remove(music("One.mp3b"));
    const CommandResult r = izel("backups restore --yes");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("These backups could not be found and were not restored:\n   " +
                            music("One.mp3b").string() + "\n"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("The original songs are back in the library."), std::string::npos)
        << r.output;
    EXPECT_TRUE(fs::exists(music("Two.mp3")));
}

// Killed half-way through a restore (a file back at its name, not yet in
// the library), a second restore finishes it: every original is back in
// the library, under its own name, and no backup is left.
TEST_F(RestoreCli, ARestoreKilledHalfWayIsFinishedByTheNext) {
    CommandResult r = runCommand("IZEL_TEST_CRASH_AT=backup-renamed " +
                                 command("backups restore --yes") + " 2>&1");
    EXPECT_TRUE(r.status == -1 || r.status == 128 + SIGKILL) << r.status << r.output;
    r = izel("backups restore --yes");
    EXPECT_EQ(r.status, 0) << r.output;
    const std::string list = izel("library list").output;
    for (const char* name : {"One.mp3", "Two.mp3"}) {
        EXPECT_TRUE(fs::exists(music(name))) << name;
        EXPECT_NE(list.find(music(name).string()), std::string::npos) << name << "\n" << list;
    }
    EXPECT_EQ(izel("backups").output, "You have 0 original song backed up.\n");
}

// The host's preferences file a symbolic link to a file that is not one:
// the start fails, and the link's target is never written (same file,
// same links), nor is a backup left behind.
TEST_F(EnhanceCli, APreferencesLinkToAnotherFileIsNeverWritten) {
    const fs::path target = dir_ / "other.xml";
    const std::string text = "<plist><dict><key>Other</key><string>x</string></dict></plist>\n";
    std::ofstream(target) << text;
    fs::create_hard_link(target, dir_ / "other-link.xml");
    fs::remove(prefs_);
    fs::create_symlink(target, prefs_);
    struct stat before {};
    ASSERT_EQ(::stat(target.c_str(), &before), 0);
    const CommandResult r = izel("status");
    EXPECT_EQ(r.status, 3) << r.output;
    struct stat after {};
    ASSERT_EQ(::stat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the target was replaced by a copy";
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(readFile(target), text);
    EXPECT_FALSE(fs::exists(prefs_.parent_path() / "iTunesPrefsBackup.xml"));
}

// A preferences backup a crash left is put back by the library commands
// too, which bring the host up on their own: the host then reads the
// user's encoder settings, not the crashed run's.
TEST_F(EnhanceCli, ALibraryCommandPutsBackThePreferencesACrashLeft) {
    const fs::path backup = prefs_.parent_path() / "iTunesPrefsBackup.xml";
    for (const char* args : {"library list", "library playlists"}) {
        SCOPED_TRACE(args);
        fs::copy_file(prefs_, backup, fs::copy_options::overwrite_existing);
        std::string edited = prefsBefore_;
        edited.insert(edited.find('\n') + 1, "\n");  // the crashed run's edit
        std::ofstream(prefs_, std::ios::binary | std::ios::trunc) << edited;
        const CommandResult r = izel(args);
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(readFile(prefs_), prefsBefore_);
        EXPECT_FALSE(fs::exists(backup));
    }
}

// A crash after the original left the library: the next start puts it back,
// and that recovery is no issue of the next run.
TEST_F(EnhanceCli, ARecoveryThatPutTheOriginalBackIsNoIssue) {
    importSong("Tune", 2);
    ASSERT_EQ(izel("config set removeOriginal 1").status, 0);
    ASSERT_EQ(izel("library select Tune").status, 0);
    CommandResult r = runCommand("IZEL_TEST_CRASH_AT=original-out-of-library " +
                                 command("enhance selected") + " 2>&1");
    EXPECT_TRUE(r.status == -1 || r.status == 128 + SIGKILL) << r.status << r.output;
    r = izel("status");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("Unable to replace song file"), std::string::npos) << r.output;
    EXPECT_NE(izel("library list").output.find((dir_ / "music" / "Tune.mp3").string()),
              std::string::npos);
}

// A damaged settings file is said, with the file and the settings used.
TEST_F(EnhanceCli, ADamagedSettingsFileIsSaid) {
    importSong("Tune", 2);
    ASSERT_EQ(izel("config set removeOriginal 1").status, 0);
    const fs::path hive = dir_ / "config" / "iZEL" / "user.reg";
    std::string text = readFile(hive);
    text.insert(text.find("@=\""), "\x01\x02garbage\n");
    std::ofstream(hive, std::ios::binary | std::ios::trunc) << text;
    const CommandResult r = izel("status");
    EXPECT_NE(r.output.find("The settings file could not be read: " + hive.string() + ": line "),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("These settings are used: replace original songs: "), std::string::npos)
        << r.output;
}

TEST_F(EnhanceCli, BadCommandLinesAreUsageErrors) {
    for (const char* args :
         {"enhance", "enhance bogus", "enhance selected cd", "enhance selected --yes --yes",
          "status now", "backups count restore", "backups --no"}) {
        SCOPED_TRACE(args);
        const CommandResult r = izel(args);
        EXPECT_EQ(r.status, 2) << r.output;
        EXPECT_NE(r.output.find("usage: izel "), std::string::npos) << r.output;
    }
}

}  // namespace

namespace {

// Every file under `root` whose name passes `pick`.
std::vector<fs::path> filesUnder(const fs::path& root, bool (*pick)(const fs::path&)) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::end(it); it.increment(ec))
        if (pick(it->path()))
            found.push_back(it->path());
    return found;
}

// Every folder under `root`.
std::set<fs::path> foldersUnder(const fs::path& root) {
    std::set<fs::path> found;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::end(it); it.increment(ec))
        if (it->is_directory(ec))
            found.insert(it->path());
    return found;
}

// Runs of the engine killed (SIGKILL) part-way, then started again: after
// the next start each song is either untouched or fully enhanced, and
// nothing else of the killed attempt is left (files, tracks, folders).
class CrashCli : public EnhanceCli {
  protected:
    void SetUp() override {
        EnhanceCli::SetUp();
        media_ = dir_ / "data" / "iZEL Media Host" / "Media";
        mediaFolders_ = foldersUnder(media_);
    }

    // Sets the mode: copies, or replacements with a backup; AAC copies.
    void setReplacing(bool replace) {
        ASSERT_EQ(izel("config set removeOriginal " + std::string(replace ? "1" : "0")).status, 0);
        ASSERT_EQ(izel("config set backupBeforeReplace 1").status, 0);
        ASSERT_EQ(izel("config set conversionFormat 2").status, 0);
    }

    // New one-second songs, imported in one go and remembered with their
    // bytes for the checks.
    void addSongs(const std::vector<std::string>& titles) {
        std::string paths;
        for (const std::string& title : titles)
            paths += " '" + makeSong(title, 1).string() + "'";
        const CommandResult r = izel("library import" + paths);
        ASSERT_EQ(r.status, 0) << r.output;
        for (const std::string& title : titles)
            originals_[title] = readFile(music(title + ".mp3"));
    }
    static std::string numbered(const char* stem, int n) {
        char title[32];
        std::snprintf(title, sizeof title, "%s%02d", stem, n);
        return title;
    }
    fs::path music(const std::string& name) const { return dir_ / "music" / name; }

    // The library's file paths.
    std::set<std::string> libraryPaths() {
        std::set<std::string> paths;
        std::istringstream lines(izel("library list").output);
        for (std::string line; std::getline(lines, line);)
            if (const size_t tab = line.rfind('\t'); tab != std::string::npos)
                paths.insert(line.substr(tab + 1));
        return paths;
    }

    // Each song untouched or enhanced; no file, track or folder of an
    // attempt left; every backup the original's bytes and listed. Answers
    // the songs not enhanced yet.
    std::vector<std::string> checkEverySong(bool countBackups = true) {
        const std::set<std::string> library = libraryPaths();
        for (const std::string& path : library) {
            EXPECT_TRUE(fs::exists(path)) << "a track without its file: " << path;
            EXPECT_NE(path.rfind(media_.string(), 0), 0u)
                << "a track of the host's output: " << path;
        }
        for (const fs::path& left : filesUnder(dir_, [](const fs::path& p) {
                 const std::string name = p.filename().string();
                 return p.extension() == ".wav" || name == "attempt.journal" ||
                        name.rfind("run-", 0) == 0 || name.find(".izel-") != std::string::npos;
             }))
            ADD_FAILURE() << "left behind: " << left;
        for (const fs::path& left : filesUnder(media_, [](const fs::path& p) {
                 return fs::is_regular_file(fs::symlink_status(p));
             }))
            ADD_FAILURE() << "left in the media folder: " << left;
        EXPECT_EQ(foldersUnder(media_), mediaFolders_) << "a folder of an attempt was left";
        std::vector<std::string> pending;
        size_t backups = 0;
        for (const auto& [title, bytes] : originals_)
            if (!checkSong(title, bytes, library, backups))
                pending.push_back(title);
        if (countBackups) {
            EXPECT_EQ(izel("backups count").output,
                      "You have " + std::to_string(backups) + " original song" +
                          (backups <= 1 ? "" : "s") + " backed up.\n");
        }
        return pending;
    }

    // One song: true when enhanced, false when untouched; anything else fails.
    bool checkSong(const std::string& title, const std::string& bytes,
                   const std::set<std::string>& library, size_t& backups) {
        SCOPED_TRACE(title);
        const fs::path original = music(title + ".mp3"), backup = music(title + ".mp3b"),
                       enhanced = music(title + " iZEL.m4a");
        for (const auto& entry : fs::directory_iterator(dir_ / "music")) {
            const std::string name = entry.path().filename().string();
            if ((name.rfind(title + ".", 0) == 0 || name.rfind(title + " ", 0) == 0) &&
                entry.path() != original && entry.path() != backup && entry.path() != enhanced)
                ADD_FAILURE() << "left beside the song: " << entry.path();
        }
        if (fs::exists(original)) {
            EXPECT_EQ(library.count(original.string()), 1u) << "the original is out of the library";
        }
        if (fs::exists(backup)) {
            ++backups;
            EXPECT_FALSE(fs::exists(original));
            EXPECT_EQ(readFile(backup), bytes) << "the backup is not the original";
        }
        if (!fs::exists(enhanced)) {
            EXPECT_TRUE(fs::exists(original)) << "the song was lost";
            EXPECT_FALSE(fs::exists(backup));
            return false;
        }
        EXPECT_TRUE(fs::exists(original) || fs::exists(backup)) << "the original was lost";
        EXPECT_EQ(library.count(enhanced.string()), 1u)
            << "the enhanced copy is out of the library";
        if (signed_.insert(title).second) {  // once signed, the file is not written again
            const CommandResult check = izel("tag check '" + enhanced.string() + "'");
            EXPECT_NE(check.output.find("\tenhanced\t"), std::string::npos) << check.output;
        }
        return true;
    }

    // Each step in a run of its own song (named after the step) killed
    // there; each start recovers what the run before it left. After the last
    // start every song is checked; then one library run enhances the rest.
    void crashAtEachStep(const std::vector<std::string>& steps) {
        addSongs(steps);
        for (const std::string& step : steps) {
            SCOPED_TRACE(step);
            ASSERT_EQ(izel("library select '" + step + "'").status, 0);
            const CommandResult r = runCommand("IZEL_TEST_CRASH_AT=" + step + " " +
                                               command("enhance selected") + " 2>&1");
            EXPECT_TRUE(r.status == -1 || r.status == 128 + SIGKILL) << r.status << r.output;
        }
        EXPECT_EQ(izel("status").status, 0);
        checkEverySong();
        const CommandResult r = izel("enhance library --yes");
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(r.output.find("failed"), std::string::npos) << r.output;
        EXPECT_TRUE(checkEverySong().empty());
        EXPECT_EQ(readFile(prefs_), prefsBefore_);
    }

    fs::path media_;
    std::set<fs::path> mediaFolders_;
    std::map<std::string, std::string> originals_;
    std::set<std::string> signed_;
};

// The crash points just before and just after each file, track or folder
// an attempt creates.
const std::vector<std::string> kAttemptSteps = {
    "wav-ahead",          "wav-converted",       "wav-imported",      "wav-out-of-library",
    "wav-enhanced",       "encode-ahead",        "encoded",           "encoded-and-imported",
    "moving-beside-song", "enhanced-name-taken", "moved-beside-song", "enhanced-track-made",
    "enhanced-added",     "details-written",     "validated",         "playlists-copied",
    "action-done"};

TEST_F(CrashCli, ACrashAtAnyStepOfACopyLeavesNothingOfTheAttempt) {
    setReplacing(false);
    crashAtEachStep(kAttemptSteps);
}

// With the replacement's own steps: the original leaving the library and
// moving to its backup name.
TEST_F(CrashCli, ACrashAtAnyStepOfAReplacementLosesNothingAndLeavesNothing) {
    setReplacing(true);
    std::vector<std::string> steps = kAttemptSteps;
    steps.insert(steps.end() - 1, {"original-out-of-library", "original-backed-up"});
    crashAtEachStep(steps);
}

// A library run with replacements and backups killed at seeded random
// moments, a dozen times, each followed by a start: every song untouched or
// enhanced, nothing of an attempt left, and the last run completes.
TEST_F(CrashCli, ALibraryRunKilledAtRandomMomentsLeavesEachSongWholeOrEnhanced) {
    setReplacing(true);
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> delayMs(0, 1500);
    int n = 0;
    for (int trial = 0; trial < 12; ++trial) {
        const int delay = delayMs(random);
        SCOPED_TRACE("trial " + std::to_string(trial) + ", killed after " + std::to_string(delay) +
                     " ms");
        addSongs({numbered("Tune", n + 1), numbered("Tune", n + 2)});
        n += 2;
        RunningCommand run("env " + command("enhance library --yes"));
        ASSERT_TRUE(run.waitForOutput("Song 1 of")) << run.finish().output;
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        run.signal(SIGKILL);
        run.finish();
        EXPECT_EQ(izel("status").status, 0);
        checkEverySong(false);  // the backups are counted at the end
    }
    const CommandResult r = izel("enhance library --yes");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(checkEverySong().empty());
    EXPECT_EQ(readFile(prefs_), prefsBefore_);
}

}  // namespace
