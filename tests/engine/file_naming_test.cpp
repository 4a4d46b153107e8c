/*
 * Tests the engine's three renaming moves against real files in a sandboxed music folder: making
 * the enhanced name, backing up an original, and restoring a backup. Each table case empties the
 * folder and writes the source file. It also writes files that already hold candidate names, runs
 * one operation through run(), and checks where the source landed and that every pre-existing file
 * kept its content. A process-wide move hook, set with itunesZelpSetNamingMoveHook, is called with
 * each candidate name an operation tries, so a test can create a file there mid-operation.
 * TearDown clears the hook for the tests that follow.
 */
#include "engine/file_naming.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/zelp_engine.h"
#include "platform/file_move.h"
#include "platform/status.h"
#include "support/recording_trace.h"
#include "support/settings_sandbox.h"

namespace fs = std::filesystem;

using testkit::RecordingTrace;

namespace {

// Picks which of the three naming functions run() calls.
enum class Op { Enhance, Backup, Restore };

class FileNamingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Sends the engine's trace output to the recorder, so a test can check a reported failure
        // or, as the first test does, that nothing was reported.
        engine.traceWriter = &trace;
        music = sandbox.root() / "music";
        fs::create_directories(music);
    }
    // The hook is process-wide, so a hook left by one test would still fire in later ones.
    void TearDown() override { itunesZelpSetNamingMoveHook(nullptr); }

    // Expectations compare the returned name against this full path, so the functions must return
    // the folder joined to the name in this same form.
    std::string at(const std::string& name) const { return (music / name).string(); }
    void put(const std::string& name, const std::string& content) {
        sandbox.writeFile(music / name, content);
    }
    std::string read(const std::string& name) { return sandbox.readFile(music / name); }

    // Runs one operation on the file `source` in the music folder; the
    // enhanced name takes the folder and the base name "Song".
    int run(Op op, const std::string& source, std::string& out) {
        // Enhance gets the folder with a trailing slash and the base name "Song", so its
        // candidates are "Song iZEL.ext", then "Song iZEL 2.ext", and so on, with ext taken from
        // the source.
        switch (op) {
            case Op::Enhance:
                return itunesZelpMakeEnhancedName(&engine, at(source), music.string() + "/", "Song",
                                                  out);
            case Op::Backup:
                return itunesZelpBackupOriginal(&engine, at(source), out);
            case Op::Restore:
                return itunesZelpRestoreBackupName(&engine, at(source), out);
        }
        // Reached only for a value outside the three enumerators; out is left as it was.
        return NOT_OKAY;
    }

    SettingsSandbox sandbox;
    RecordingTrace trace;
    ZelpEngine engine;
    fs::path music;
};

// One table row: a label for SCOPED_TRACE, the operation, the source file, files created
// beforehand to occupy candidate names, and the name the source should end up at.
struct NamingCase {
    const char* what;
    Op op;
    const char* source;
    std::vector<const char*> existing;
    const char* expected;
};

// Numbering starts at 2 after the bare name: with "Track.mp3b" taken, "Track.mp3" backs up to
// "Track.mp3b2". A restore drops the trailing b and any digits and gives a lower-case extension
// ("a.b.Mp3B7" becomes "a.b.mp3"); when that name is taken it falls back to "Song iZEL 2.m4a" and
// up.
const NamingCase kNamingCases[] = {
    {"enhanced, first try", Op::Enhance, "import.m4a", {}, "Song iZEL.m4a"},
    {"enhanced, two taken",
     Op::Enhance,
     "import.m4a",
     {"Song iZEL.m4a", "Song iZEL 2.m4a"},
     "Song iZEL 3.m4a"},
    {"enhanced keeps the encoded extension",
     Op::Enhance,
     "x.y.mp3",
     {"Song iZEL.m4a"},
     "Song iZEL.mp3"},
    {"backup, first try", Op::Backup, "Track.mp3", {}, "Track.mp3b"},
    {"backup, taken", Op::Backup, "Track.mp3", {"Track.mp3b"}, "Track.mp3b2"},
    {"backup, two taken",
     Op::Backup,
     "Don't – Ü.m4a",
     {"Don't – Ü.m4ab", "Don't – Ü.m4ab2"},
     "Don't – Ü.m4ab3"},
    {"restore a numbered backup", Op::Restore, "Track.mp3b2", {}, "Track.mp3"},
    {"restore, name taken", Op::Restore, "Song.m4ab", {"Song.m4a"}, "Song iZEL 2.m4a"},
    {"restore, two taken",
     Op::Restore,
     "Song.M4AB",
     {"Song.m4a", "Song iZEL 2.m4a"},
     "Song iZEL 3.m4a"},
    {"restore upper-cases the extension", Op::Restore, "a.b.Mp3B7", {}, "a.b.mp3"},
};

}  // namespace

TEST_F(FileNamingTest, MovesToTheFirstFreeNameAndLeavesOthersAlone) {
    for (const NamingCase& c : kNamingCases) {
        SCOPED_TRACE(c.what);
        // Rebuilt empty for every row, so files left by the previous row cannot occupy a
        // candidate.
        fs::remove_all(music);
        fs::create_directories(music);
        put(c.source, "new content");
        for (const char* name : c.existing)
            put(name, std::string("old ") + name);

        std::string out;
        ASSERT_EQ(run(c.op, c.source, out), OKAY);
        EXPECT_EQ(out, at(c.expected));
        EXPECT_EQ(read(c.expected), "new content");
        // The operation is a move, so the source name must be gone.
        EXPECT_FALSE(fs::exists(at(c.source)));
        for (const char* name : c.existing)
            EXPECT_EQ(read(name), std::string("old ") + name);
    }
    // A successful rename writes nothing to the trace.
    EXPECT_TRUE(trace.lines().empty());
}

// Only a name that ends in mp3 or m4a once its trailing b is dropped can be restored; "Track" has
// no extension at all.
TEST_F(FileNamingTest, ABackupWithoutMp3OrM4aCannotBeRestored) {
    for (const char* name : {"Track.wavb", "Track.mp4b", "Track.m4pb", "Track"}) {
        SCOPED_TRACE(name);
        put(name, "backup");
        // Preset, so the check below shows that a failed restore leaves out unassigned.
        std::string out = "untouched";
        EXPECT_EQ(itunesZelpRestoreBackupName(&engine, at(name), out), NOT_OKAY);
        EXPECT_EQ(out, "untouched");
        EXPECT_EQ(read(name), "backup");
    }
}

TEST_F(FileNamingTest, AFileThatAppearsAtTheCandidateIsNeverOverwritten) {
    struct RaceCase {
        Op op;
        const char* source;
        const char* intruder;
        const char* expected;
    };
    // Each intruder is the first name its operation would choose, so the expected name is always
    // the second candidate.
    const RaceCase cases[] = {
        {Op::Enhance, "import.m4a", "Song iZEL.m4a", "Song iZEL 2.m4a"},
        {Op::Backup, "Track.mp3", "Track.mp3b", "Track.mp3b2"},
        {Op::Restore, "Track.mp3b", "Track.mp3", "Track iZEL 2.mp3"},
    };
    for (const RaceCase& c : cases) {
        SCOPED_TRACE(c.source);
        fs::remove_all(music);
        fs::create_directories(music);
        put(c.source, "moved");
        std::vector<std::string> offered;
        // Another program creates a file at the first candidate just after it
        // was found free.
        itunesZelpSetNamingMoveHook([&](const std::string& candidate) {
            // Every offered candidate is recorded, but the intruder is planted only on the first
            // call, so the second candidate stays free.
            offered.push_back(candidate);
            if (offered.size() == 1)
                put(c.intruder, "intruder");
        });
        std::string out;
        ASSERT_EQ(run(c.op, c.source, out), OKAY);
        EXPECT_EQ(out, at(c.expected));
        EXPECT_EQ(read(c.intruder), "intruder");
        EXPECT_EQ(read(c.expected), "moved");
        // Exactly two candidates: the first is given up once the intruder holds it, and the
        // intruder's content stays intact.
        EXPECT_EQ(offered, (std::vector<std::string>{at(c.intruder), at(c.expected)}));
    }
}

TEST_F(FileNamingTest, AFailedMoveIsReported) {
    std::string out;
    // The move of a missing file fails, and the trace names both the source and the intended
    // target.
    EXPECT_EQ(itunesZelpBackupOriginal(&engine, at("missing.mp3"), out), NOT_OKAY);
    EXPECT_TRUE(trace.has("Unable to move file \"" + at("missing.mp3") + "\" to \"" +
                          at("missing.mp3b") + "\""));
    // The target folder is gone: the enhanced name cannot be taken.
    put("import.m4a", "x");
    // The target folder does not exist, so no candidate can be taken and the source stays where it
    // is.
    EXPECT_EQ(itunesZelpMakeEnhancedName(&engine, at("import.m4a"), at("nowhere/"), "Song", out),
              NOT_OKAY);
    EXPECT_EQ(read("import.m4a"), "x");
    // An encoded file without an extension gives no enhanced name.
    put("import", "x");
    // With no extension on the source, there is nothing to build the enhanced name from.
    EXPECT_EQ(itunesZelpMakeEnhancedName(&engine, at("import"), music.string() + "/", "Song", out),
              NOT_OKAY);
    // A null engine is refused, and the file stays in place.
    EXPECT_EQ(itunesZelpBackupOriginal(nullptr, at("import"), out), NOT_OKAY);
    EXPECT_EQ(read("import"), "x");
}

TEST_F(FileNamingTest, AMoveToAnotherFileSystemCopiesWithoutReplacing) {
    const fs::path other = "/dev/shm";
    struct stat a {
    }, b{};
    // Runs only when /dev/shm sits on another device than the sandbox, by st_dev, so the move has
    // to copy instead of renaming.
    if (::stat(other.c_str(), &b) != 0 || ::stat(music.c_str(), &a) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system";
    // The process id keeps concurrent test runs out of each other's folder.
    const fs::path folder = other / ("izel_naming_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string taken = (folder / "taken").string();
    const std::string free = (folder / "free").string();
    sandbox.writeFile(taken, "there before");
    put("song.mp3", "song");
    ::chmod(at("song.mp3").c_str(), 0640);

    int existed = 0;
    // With the target already present, the move fails, sets existed to 1, and leaves both files as
    // they were.
    EXPECT_EQ(fileMoveNoReplace_Wide(at("song.mp3"), taken, existed, &trace), NOT_OKAY);
    EXPECT_EQ(existed, 1);
    EXPECT_EQ(sandbox.readFile(taken), "there before");
    EXPECT_EQ(read("song.mp3"), "song");

    EXPECT_EQ(fileMoveNoReplace_Wide(at("song.mp3"), free, existed, &trace), OKAY);
    EXPECT_EQ(existed, 0);
    EXPECT_EQ(sandbox.readFile(free), "song");
    // The copy keeps the source's 0640 mode: owner read and write, group read.
    EXPECT_EQ(fs::status(free).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_FALSE(fs::exists(at("song.mp3")));
    EXPECT_TRUE(trace.lines().empty());
    // The folder lies outside the sandbox, so it is removed by hand.
    fs::remove_all(folder);
}
