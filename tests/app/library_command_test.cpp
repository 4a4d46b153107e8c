// `izel library ...` as a person uses it: output lines and exit codes, an
// audio CD image inserted, listed and ejected among them.

#include "app/library_command.h"

#include <sys/stat.h>
#include "mediahost/disc_fixture.h"
#include "mediahost/host_fixture.h"

namespace mhtest {
namespace {

// Drives libraryCommand in-process, with two temporary files standing in for stdout and stderr, so
// each call's exit code and both streams can be checked; root_ and options_ come from HostTest.
class LibraryCliTest : public HostTest {
  protected:
    struct Result {
        int code;
        std::string out, err;
    };
    // Each call gets fresh tmpfiles, so one run's output never reaches the next, and contents()
    // closes both.
    Result run(const std::vector<std::string>& args) {
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        Result r;
        r.code = libraryCommand(args, out, err);
        r.out = contents(out);
        r.err = contents(err);
        return r;
    }
    // The stream is rewound first because it sits at the end of what libraryCommand wrote; the
    // file is closed here, so it must not be used afterwards.
    static std::string contents(std::FILE* f) {
        std::string text;
        std::rewind(f);
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            text.append(buf, n);
        std::fclose(f);
        return text;
    }
    // Counts newline characters, so a last line without a newline is not counted; the tests use
    // this as the number of printed entries.
    static int lines(const std::string& text) {
        return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    }
};

// The folder holds a WAV whose name starts with a dash, a non-ASCII WAV in a folder with a space,
// and a text file that must be skipped. The later steps share one library, so each depends on what
// the earlier steps left.
TEST_F(LibraryCliTest, ImportListPlaylistsSelectAndRemove) {
    const std::string music = root_ + "music/";
    std::filesystem::create_directories(music + "sub folder");
    writeWav(music + "-first song.wav", 4410);
    writeWav(music + "sub folder/Zweites Lied ü.wav", 4410);
    writeText(music + "sub folder/readme.txt", "not audio");

    Result r = run({"import", music});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("added: " + music + "-first song.wav"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("skipped: " + music + "sub folder/readme.txt (not audio"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("2 added, 1 skipped"), std::string::npos) << r.out;
    // A second import of the same file reports it as present instead of adding it again.
    r = run({"import", music + "-first song.wav"});
    EXPECT_NE(r.out.find("already in the library"), std::string::npos) << r.out;
    r = run({"import", root_ + "absent"});
    EXPECT_EQ(r.code, 1);

    r = run({"list"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(lines(r.out), 2);
    EXPECT_NE(r.out.find("\tfile\t-first song\t"), std::string::npos) << r.out;
    // 1411 kbps is 44100 × 16 × 2 / 1000 = 1411.2 cut to a whole number, the rate of 16-bit stereo
    // at 44100 Hz; the short file shows as 0:00.
    EXPECT_NE(r.out.find("1411 kbps\t44100 Hz\t0:00\t"), std::string::npos) << r.out;

    // --folder puts Road Trip inside Holidays, listed one level deeper, while an unparsable
    // --smart rule is a usage error with code 2.
    EXPECT_EQ(run({"playlist", "create", "Road Trip", "--folder", "Holidays"}).code, 0);
    EXPECT_EQ(run({"playlist", "create", "Liked", "--smart", "name contains lied"}).code, 0);
    EXPECT_EQ(run({"playlist", "create", "Bad", "--smart", "nonsense"}).code, 2);
    r = run({"playlists"});
    EXPECT_NE(r.out.find("  Holidays [folder]"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("    Road Trip  "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  Liked [smart]"), std::string::npos) << r.out;

    // "-FIRST SONG" finds "-first song", so the name matches regardless of case, and a leading
    // dash is read as part of a name. Adding to the smart playlist Liked fails with 1, as does
    // adding to a playlist that does not exist.
    r = run({"playlist", "add", "Road Trip", "-FIRST SONG"});
    EXPECT_EQ(r.code, 0) << r.err;
    r = run({"playlist", "add", "Liked", "-first song"});
    EXPECT_EQ(r.code, 1);
    r = run({"playlist", "add", "Nowhere", "-first song"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("no playlist named \"Nowhere\""), std::string::npos) << r.err;
    r = run({"list", "--playlist", "Road Trip"});
    ASSERT_EQ(lines(r.out), 1) << r.out;
    // The first tab-separated field of a list line is the entry's id string, which select and
    // remove accept in place of a name.
    const std::string entryIds = r.out.substr(0, r.out.find('\t'));

    // One select call mixes an id and a name. Selection lists them in the order given, so its
    // output starts with entryIds.
    r = run({"select", entryIds, "Zweites Lied ü"});
    EXPECT_EQ(r.code, 0) << r.err;
    r = run({"selection"});
    EXPECT_EQ(lines(r.out), 2) << r.out;
    EXPECT_EQ(r.out.substr(0, entryIds.size()), entryIds);
    EXPECT_EQ(run({"select", "no such song"}).code, 1);
    EXPECT_EQ(run({"select", "--none"}).code, 0);
    EXPECT_NE(run({"selection"}).out.find("nothing selected"), std::string::npos);

    // Removing a track leaves its file on disk, and a well-formed id that matches nothing fails
    // with 1.
    r = run({"remove", entryIds});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(lines(run({"list"}).out), 1);
    EXPECT_TRUE(std::filesystem::exists(music + "-first song.wav"));
    EXPECT_EQ(run({"remove", "1:2:3:4"}).code, 1);
}

TEST_F(LibraryCliTest, UsageErrorsAndAHostThatCannotStart) {
    // Malformed command lines give 2, while a host made unavailable through hostSetAvailable gives
    // 1 with its reason on stderr.
    EXPECT_EQ(run({}).code, 2);
    EXPECT_EQ(run({"frobnicate"}).code, 2);
    EXPECT_EQ(run({"import"}).code, 2);
    EXPECT_EQ(run({"list", "--bogus"}).code, 2);
    EXPECT_EQ(run({"playlist", "create", "X", "--folder"}).code, 2);

    std::string error;
    ASSERT_EQ(hostSetAvailable(options_, false, error), 0);
    const Result r = run({"list"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("cannot start the media host"), std::string::npos) << r.err;
}

// Every case must give 2 with its message, and the final list must match the earlier one. This
// holds even when a valid option comes before the bad one, as with the two --year values or
// --artist before --bogus. The closing 3/5 shows that only a track number above the count is
// refused.
TEST_F(LibraryCliTest, BadValuesAreUsageErrorsAndChangeNothing) {
    writeWav(root_ + "Song.wav", 4410);
    ASSERT_EQ(run({"import", root_ + "Song.wav"}).code, 0);
    const std::string before = run({"list"}).out;
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"set", "Song", "--name", ""}, "a track needs a name"},
        {{"set", "Song", "--track", "5/3"}, "the track number is above the track count"},
        {{"set", "Song", "--track", "x"}, "--track takes N or N/M"},
        {{"set", "Song", "--year", "1999", "--year", "soon"}, "--year takes a year"},
        {{"set", "Song", "--artist", "A", "--bogus", "x"}, "usage:"},
        {{"playlist", "create", ""}, "a playlist needs a name"},
        {{"playlist", "create", "X", "--folder", ""}, "--folder needs a value"},
        {{"playlist", "add", "", "Song"}, "a playlist needs a name"},
        {{"list", "--playlist", ""}, "a playlist needs a name"},
    };
    for (const auto& c : cases) {
        const Result r = run(c.args);
        // Every case has at least three arguments, so args[1] and back() always exist to name it.
        EXPECT_EQ(r.code, 2) << c.args[1] << " " << c.args.back();
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_EQ(run({"list"}).out, before);
    EXPECT_EQ(lines(run({"playlists"}).out), 3);  // the source, Library and Music
    EXPECT_EQ(run({"set", "Song", "--track", "3/5"}).code, 0);
}

// Importing a FIFO fails with 1 and gives the reason on stdout instead of blocking. Each picture
// source is then refused with its path and reason on stderr.
TEST_F(LibraryCliTest, WhatIsNotARegularFileIsRefusedAtOnceWithItsReason) {
    writeWav(root_ + "Song.wav", 4410);
    ASSERT_EQ(run({"import", root_ + "Song.wav"}).code, 0);
    ASSERT_EQ(::mkfifo((root_ + "fifo.mp3").c_str(), 0600), 0);
    Result r = run({"import", root_ + "fifo.mp3"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("(not a regular file)"), std::string::npos) << r.out;

    // /dev/zero would never end; a FIFO would block; a picture over the
    // limit is not read.
    writeText(root_ + "huge.png", std::string("\x89PNG\r\n\x1a\n", 8));
    // The file starts with a PNG signature but is one byte past kArtworkFileMaxBytes, so only the
    // size limit decides the refusal.
    std::filesystem::resize_file(root_ + "huge.png", kArtworkFileMaxBytes + 1);
    const struct {
        std::string path;
        const char* reason;
    } pictures[] = {{"/dev/zero", "not a regular file"},
                    {root_ + "fifo.mp3", "not a regular file"},
                    {root_ + "huge.png", "larger than 16 MiB"},
                    {root_ + "absent.png", "no such file"},
                    {root_ + "Song.wav", "not a JPEG, PNG or BMP picture"}};
    for (const auto& p : pictures) {
        r = run({"set", "Song", "--artwork", p.path});
        EXPECT_EQ(r.code, 1) << p.path;
        EXPECT_NE(r.err.find("cannot add the picture " + p.path + ": " + p.reason),
                  std::string::npos)
            << r.err;
    }
}

TEST_F(LibraryCliTest, EveryTrackAndPlaylistPrintsOnOneLine) {
    // The name holds a newline, a tab and a terminal colour escape. Import prints two lines and
    // list prints one, with each control character written as a backslash escape and no raw ESC
    // byte left, so a name cannot break the one-line, tab-separated output.
    const std::string odd = root_ + "two\nlines\tand\x1b[31m.wav";
    writeWav(odd, 4410);
    Result r = run({"import", odd});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(lines(r.out), 2) << r.out;  // the file and the count
    r = run({"list"});
    EXPECT_EQ(lines(r.out), 1) << r.out;
    EXPECT_NE(r.out.find("two\\nlines\\tand\\x1b[31m.wav"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
    ASSERT_EQ(run({"playlist", "create", "a\nb"}).code, 0);
    r = run({"playlists"});
    EXPECT_NE(r.out.find("  a\\nb  "), std::string::npos) << r.out;
}

TEST_F(LibraryCliTest, ConvertPrintsTheNewTrackOrWhyNot) {
    writeWav(root_ + "Song.wav", 22050);
    ASSERT_EQ(run({"import", root_ + "Song.wav"}).code, 0);
    // An unknown encoder name is a usage error (2), while an unknown track is a run-time failure
    // (1).
    Result r = run({"convert", "Song", "--encoder", "Ogg Encoder"});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("no encoder named"), std::string::npos) << r.err;
    r = run({"convert", "No Such Song", "--encoder", "WAV Encoder"});
    EXPECT_EQ(r.code, 1);

    r = run({"convert", "Song", "--encoder", "MP3 Encoder"});
    ASSERT_EQ(r.code, 0) << r.err;
    // "created: S:P:T:D  file  Song ...  LOCATION"
    EXPECT_EQ(r.out.rfind("created: ", 0), 0u) << r.out;
    // The location is the last tab-separated field and still ends in the newline, which size() - 1
    // drops before the exists check.
    const std::string location = r.out.substr(r.out.rfind('\t') + 1, std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(location.substr(0, location.size() - 1))) << r.out;
    EXPECT_NE(location.find(".mp3"), std::string::npos);
    EXPECT_EQ(lines(run({"list"}).out), 2);
    // Bought.m4p holds the same WAV data as Song.wav and differs only in its .m4p name, yet
    // converting it fails as protected.
    std::filesystem::copy_file(root_ + "Song.wav", root_ + "Bought.m4p");
    ASSERT_EQ(run({"import", root_ + "Bought.m4p"}).code, 0);
    r = run({"convert", "Bought", "--encoder", "WAV Encoder"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("protected"), std::string::npos) << r.err;
}

// An attached folder is listed as a source of kind 2 with its tracks, and it appears among the
// playlists. Detaching an unknown name fails, while detach with no name succeeds and removes it.
// Attach with no path is a usage error, and attach with a missing path is a run-time failure.
TEST_F(LibraryCliTest, DevicesAttachAndDetach) {
    std::filesystem::create_directories(root_ + "pod");
    writeWav(root_ + "pod/On The Pod.wav", 4410);
    Result r = run({"device", "attach", root_ + "pod", "--name", "Pocket"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Pocket (source "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(", kind 2)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("On The Pod"), std::string::npos) << r.out;
    EXPECT_NE(run({"playlists"}).out.find("Pocket"), std::string::npos);
    r = run({"device", "detach", "Other"});
    EXPECT_EQ(r.code, 1);
    r = run({"device", "detach"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(run({"playlists"}).out.find("Pocket"), std::string::npos);
    EXPECT_EQ(run({"device", "attach"}).code, 2);
    EXPECT_EQ(run({"device", "attach", root_ + "none"}).code, 1);
}

// Uses HostDiscTest, whose makeImage builds the image at cue_. The lambda repeats
// LibraryCliTest::run but reads stdout only when asked. A disc lists as kind 3, with tracks marked
// cd and named like "Track 02.cda". After eject, list fails as it did before insert, and an
// unknown cd subcommand is a usage error.
TEST_F(HostDiscTest, TheCommandLineInsertsListsAndEjects) {
    makeImage();
    const auto run = [](const std::vector<std::string>& args, std::string* out = nullptr) {
        std::FILE* o = std::tmpfile();
        std::FILE* e = std::tmpfile();
        const int code = libraryCommand(args, o, e);
        if (out != nullptr) {
            std::rewind(o);
            char buf[4096];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, o)) > 0)
                out->append(buf, n);
        }
        // stderr is never read, but both files are closed on every return.
        std::fclose(o);
        std::fclose(e);
        return code;
    };
    EXPECT_EQ(run({"cd", "list"}), 1);  // nothing inserted
    ASSERT_EQ(run({"cd", "insert", cue_}), 0);
    std::string listed;
    ASSERT_EQ(run({"cd", "list"}, &listed), 0);
    EXPECT_NE(listed.find("Ríp Tëst (source "), std::string::npos) << listed;
    EXPECT_NE(listed.find(", kind 3)"), std::string::npos) << listed;
    EXPECT_NE(listed.find("\tcd\tFirst Light\tThe Band\tRíp Tëst\t"), std::string::npos) << listed;
    EXPECT_NE(listed.find("Track 02.cda"), std::string::npos) << listed;
    EXPECT_EQ(run({"cd", "eject"}), 0);
    EXPECT_EQ(run({"cd", "list"}), 1);
    EXPECT_EQ(run({"cd", "insert", root_ + "absent.cue"}), 1);
    EXPECT_EQ(run({"cd", "spin"}), 2);
}

}  // namespace
}  // namespace mhtest
