/*
 * Tests the code that edits the host's preferences plist so that its encoders use a chosen bit
 * rate. It covers finding key and data elements in the text, building the binary encoder records
 * and their base64 lines, inserting and removing entries, and backing up, restoring and recovering
 * the file. Each test points the settings at a fresh sandbox and reads both file paths from there.
 * The engine link sends traces to a recorder and collects issue messages as code and text pairs.
 * Results are read back with Python's plistlib and with the media host's own reader of encoder
 * rates.
 */
#include "host/prefs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "mediahost/encoder_prefs.h"
#include "platform/settings_paths.h"
#include "platform/status.h"
#include "support/command_runner.h"
#include "support/recording_trace.h"
#include "support/settings_sandbox.h"

using testkit::RecordingTrace;

namespace {

// A small preferences file that every edit must keep intact: a version string with non-ASCII text,
// and a User Preferences dictionary holding two data entries.
const char* const kUserPrefs = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple Computer//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>Application Version</key>
	<string>7.6.1 – Künstler</string>
	<key>User Preferences</key>
	<dict>
		<key>AAC-Default</key>
		<data>
		AAAA
		</data>
		<key>Volume</key>
		<data>
		AAAAZA==
		</data>
	</dict>
</dict>
</plist>
)";

// Lowercase hex with two digits per byte; iterating as unsigned char keeps bytes above 0x7f from
// being sign-extended into longer output.
std::string hex(const std::string& bytes) {
    std::string out;
    char buf[3];
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "%02x", c);
        out += buf;
    }
    return out;
}

// The search restarts one character after the start of each match, so overlapping matches are all
// counted.
size_t occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1))
        ++n;
    return n;
}

class PrefsTest : public ::testing::Test {
  protected:
    // Both paths are read once, after the top folder points into the sandbox. The issue hook only
    // records the code and text and answers OKAY, so no window is needed and tests can compare the
    // issues raised.
    void SetUp() override {
        ASSERT_EQ(itunesZelpSettingsWriteValue(SETTINGS_KEY_TOP_FOLDER, "",
                                               (sandbox.root() / "share").string()),
                  OKAY);
        ASSERT_EQ(itunesSdkPrefsGetPaths(prefsPath, backupPath), OKAY);
        engine.traceSink = &trace;
        engine.traceOn = 1;
        engine.issueMessage = [this](MessageWindow*, int code, const std::string& text) {
            issues.emplace_back(code, text);
            return OKAY;
        };
    }

    void writePrefs(const std::string& text) { sandbox.writeFile(prefsPath, text); }
    std::string readPrefs() { return sandbox.readFile(prefsPath); }

    // Loads the file with Python's plistlib and answers "entry name=hex of the
    // bytes" lines for every data entry of "User Preferences", sorted by name,
    // or the error Python reports.
    std::string plistEntries(const std::string& path) {
        // The path goes in as argv[1] inside single quotes, so it must not contain a single quote
        // itself. Standard error is merged into the output, so a parse failure shows up in the
        // compared text instead of passing silently.
        const std::string command =
            "python3 -c 'import plistlib,sys\n"
            "d=plistlib.load(open(sys.argv[1],\"rb\"))[\"User Preferences\"]\n"
            "for k in sorted(d): print(k+\"=\"+d[k].hex())' '" +
            path + "' 2>&1";
        return testkit::runCommand(command).output;
    }

    SettingsSandbox sandbox;
    RecordingTrace trace;
    ItunesSdkEngineLink engine;
    std::vector<std::pair<int, std::string>> issues;
    std::string prefsPath, backupPath;
};

TEST_F(PrefsTest, PathsLieInTheHostPreferencesFolder) {
    EXPECT_EQ(prefsPath,
              (sandbox.root() / "config/Apple Computer/iTunes/iTunesPrefs.xml").string());
    EXPECT_EQ(backupPath,
              (sandbox.root() / "config/Apple Computer/iTunes/iTunesPrefsBackup.xml").string());
}

// Positions are byte offsets: start is the '<' of the opening tag, end is the last '>' of the
// closing tag, and the next search begins at end. In "ab<key>Name</key>" that gives 2 and 16, so
// the second key starts at 17. When no further element exists, found is 0 and both positions are
// -1.
TEST_F(PrefsTest, FindElementGivesContentAndPositions) {
    const std::string text = "ab<key>Name</key><key>Second</key>";
    int found = -1;
    std::string content;
    long start = 0, end = 0;
    ASSERT_EQ(itunesSdkPrefsFindKey(text, 0, found, content, 512, start, end), OKAY);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(content, "Name");
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 16);  // the '>' of "</key>"
    ASSERT_EQ(itunesSdkPrefsFindKey(text, end, found, content, 4, start, end), OKAY);
    EXPECT_EQ(content, "Sec");  // capacity 4: three characters
    EXPECT_EQ(start, 17);
    ASSERT_EQ(itunesSdkPrefsFindKey(text, end, found, content, 512, start, end), OKAY);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(start, -1);
    EXPECT_EQ(end, -1);
    // An opening data tag that is never closed counts as not found, and the call still returns
    // OKAY.
    ASSERT_EQ(itunesSdkPrefsFindData("<data>open", 0, found, content, 512, start, end), OKAY);
    EXPECT_EQ(found, 0);
}

// The records have fixed sizes: 620 bytes for MP3 custom, 340 for plain AAC and 100 for AAC
// custom. Plain AAC puts a byte and then its preset name from byte 4, which differs between 256
// and 320. The plain MP3 record at 192 comes back empty.
TEST_F(PrefsTest, RecordsAndTheirBase64Layout) {
    const std::string mp3 = itunesSdkPrefsEncoderRecord("iTunes.exe:MP3 Encoder:Custom", 320);
    ASSERT_EQ(mp3.size(), 620u);
    EXPECT_EQ(hex(mp3.substr(0, 12)), "41000000a000000040010000");
    EXPECT_EQ(hex(mp3.substr(16, 4)), "01000000");
    EXPECT_EQ(hex(mp3.substr(536, 4)), "03000000");
    const std::string aac = itunesSdkPrefsEncoderRecord("iTunes.exe:AAC Encoder", 256);
    ASSERT_EQ(aac.size(), 340u);
    EXPECT_EQ(aac.substr(4, 7), std::string("\x04") + "Bester");
    EXPECT_EQ(itunesSdkPrefsEncoderRecord("iTunes.exe:AAC Encoder", 320).substr(4, 11),
              std::string("\x06") + "CustomPlus");
    EXPECT_EQ(itunesSdkPrefsEncoderRecord("iTunes.exe:AAC Encoder:Custom", 256).size(), 100u);
    EXPECT_TRUE(itunesSdkPrefsEncoderRecord("iTunes.exe:MP3 Encoder", 192).empty());

    // 100 bytes -> 136 base64 characters: lines of 60, 60 and 16.
    const std::string lines = itunesSdkPrefsBase64Lines(
        itunesSdkPrefsEncoderRecord("iTunes.exe:AAC Encoder:Custom", 320));
    EXPECT_EQ(lines,
              "\t\tAAAAAABxAgAA4gQAAAAAAESsAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\n"
              "\t\tAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\n"
              "\t\tAAAAAAAAAAAAAA==");
    // Two bytes make a single padded group of four characters, still led by the two tabs.
    EXPECT_EQ(itunesSdkPrefsBase64Lines("ab"), "\t\tYWI=");
}

// The edit must place the four encoder entries ahead of the existing ones, in the order MP3
// custom, MP3, AAC custom, AAC. Each entry is a key followed by a data block whose base64 lines
// begin with two tabs.
TEST_F(PrefsTest, EditInsertsFourEntriesAtTheTopOfUserPreferences) {
    writePrefs(kUserPrefs);
    int done = 0;
    ASSERT_EQ(itunesSdkPrefsSetEncoderBitRate(&engine, 320, done), OKAY);
    EXPECT_EQ(done, 1);
    const std::string text = readPrefs();
    // The insertions land directly after the dictionary's "<dict>", the last
    // one inserted first.
    const size_t dict = text.find("<dict>", text.find("<key>User Preferences</key>"));
    const std::string mp3Lines = itunesSdkPrefsBase64Lines(
        itunesSdkPrefsEncoderRecord("iTunes.exe:MP3 Encoder:Custom", 320));
    // rfind with position 0 only tests whether the 300 characters after "<dict>" begin with the
    // MP3 custom key and its first base64 line, which is 62 characters: two tabs and 60
    // characters.
    EXPECT_EQ(text.substr(dict + 6, 300)
                  .rfind("\n\t\t<key>iTunes.exe:MP3 Encoder:Custom</key>\n"
                         "\t\t<data>\n" +
                             mp3Lines.substr(0, 62) + "\n",
                         0),
              0u);
    const size_t mp3Custom = text.find("iTunes.exe:MP3 Encoder:Custom");
    const size_t mp3 = text.find("iTunes.exe:MP3 Encoder<");
    const size_t aacCustom = text.find("iTunes.exe:AAC Encoder:Custom");
    const size_t aac = text.find("iTunes.exe:AAC Encoder<");
    EXPECT_LT(mp3Custom, mp3);
    EXPECT_LT(mp3, aacCustom);
    EXPECT_LT(aacCustom, aac);
    EXPECT_LT(aac, text.find("<key>AAC-Default</key>"));

    // Python's plistlib reads the result; each record decodes to its bytes.
    std::string expected = "AAC-Default=000000\n";
    // The expected plistlib output is built sorted by name: AAC-Default, then the four records
    // built at 320, with Volume inserted at its sorted place ahead of the AAC records.
    for (const char* name : {"Volume", "iTunes.exe:AAC Encoder", "iTunes.exe:AAC Encoder:Custom",
                             "iTunes.exe:MP3 Encoder", "iTunes.exe:MP3 Encoder:Custom"}) {
        const std::string n = name;
        if (n == "Volume")
            continue;
        expected += n + "=" + hex(itunesSdkPrefsEncoderRecord(n, 320)) + "\n";
    }
    expected.insert(expected.find("iTunes.exe:AAC Encoder="), "Volume=00000064\n");
    EXPECT_EQ(plistEntries(prefsPath), expected);
    EXPECT_NE(plistEntries(prefsPath).find("MP3 Encoder:Custom=41000000a000000040010000"),
              std::string::npos);
}

// The media host takes its encoders' bit rates from the records written here.
TEST_F(PrefsTest, TheMediaHostTakesItsMp3BitRateFromTheEditedFile) {
    // Each width starts from a fresh copy of the file, so the reader cannot take its rate from the
    // entries of an earlier round.
    for (int bitWidth : {256, 320}) {
        SCOPED_TRACE(bitWidth);
        writePrefs(kUserPrefs);
        int done = 0;
        ASSERT_EQ(itunesSdkPrefsSetEncoderBitRate(&engine, bitWidth, done), OKAY);
        const EncoderBitRates rates = encoderBitRatesFromFile(prefsPath);
        EXPECT_TRUE(rates.mp3FromFile);
        EXPECT_EQ(rates.mp3Kbps, bitWidth);
    }
}

// The host reads the preset's name as text from byte 5; byte 4 (4 for
// "Bester", 6 for "CustomPlus") is not its length.
TEST_F(PrefsTest, TheMediaHostTakesItsAacBitRateFromTheEditedFile) {
    // Two widths are checked because 256 and 320 write different preset names into the plain AAC
    // record.
    for (int bitWidth : {256, 320}) {
        SCOPED_TRACE(bitWidth);
        writePrefs(kUserPrefs);
        int done = 0;
        ASSERT_EQ(itunesSdkPrefsSetEncoderBitRate(&engine, bitWidth, done), OKAY);
        const EncoderBitRates rates = encoderBitRatesFromFile(prefsPath);
        EXPECT_TRUE(rates.aacFromFile);
        EXPECT_EQ(rates.aacKbps, bitWidth);
    }
}

// A second edit with another width must replace the four entries of the first edit, not add to
// them, and the 320 record must be the one left.
TEST_F(PrefsTest, EditingTwiceKeepsOneEntryOfEachName) {
    writePrefs(kUserPrefs);
    int done = 0;
    ASSERT_EQ(itunesSdkPrefsSetEncoderBitRate(&engine, 256, done), OKAY);
    const size_t firstSize = readPrefs().size();
    ASSERT_EQ(itunesSdkPrefsSetEncoderBitRate(&engine, 320, done), OKAY);
    const std::string text = readPrefs();
    for (const char* name : {"iTunes.exe:AAC Encoder</key>", "iTunes.exe:AAC Encoder:Custom</key>",
                             "iTunes.exe:MP3 Encoder</key>", "iTunes.exe:MP3 Encoder:Custom</key>"})
        EXPECT_EQ(occurrences(text, name), 1u) << name;
    EXPECT_GT(text.size(), firstSize);  // the white space before each removed key stays
    EXPECT_NE(plistEntries(prefsPath).find("MP3 Encoder:Custom=41000000a000000040010000"),
              std::string::npos);
    // No temporary file is left beside the preferences.
    int files = 0;
    // Every entry in the preferences folder is counted; no backup was made in this test, so only
    // the preferences file itself may be there.
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(prefsPath).parent_path())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1);
}

// Only the first key and its data element are cut. The tab before that key stays, which leaves the
// "\n\t\n\t" at the top, and the second entry with its own data is kept.
TEST_F(PrefsTest, RemoveTakesOnlyTheFirstEntryOfAName) {
    const std::string twice =
        "<dict>\n\t<key>iTunes.exe:AAC Encoder</key>\n\t<data>\n\tAQ==\n\t</data>\n"
        "\t<key>iTunes.exe:AAC Encoder</key>\n\t<data>\n\tAg==\n\t</data>\n</dict>\n";
    writePrefs(twice);
    ASSERT_EQ(itunesSdkPrefsRemoveEntry(prefsPath, "iTunes.exe:AAC Encoder", &trace), OKAY);
    EXPECT_EQ(readPrefs(),
              "<dict>\n\t\n\t<key>iTunes.exe:AAC Encoder</key>\n\t<data>\n\tAg==\n\t</data>\n"
              "</dict>\n");
}

TEST_F(PrefsTest, RemoveLeavesAKeyWhoseValueIsNotData) {
    // The value of the first key is a dictionary; the data element further on
    // belongs to another key and must not be cut out together with it.
    const std::string text =
        "<dict><key>iTunes.exe:MP3 Encoder</key><dict><key>x</key><string>y</string></dict>"
        "<key>Other</key><data>AQ==</data></dict>";
    writePrefs(text);
    ASSERT_EQ(itunesSdkPrefsRemoveEntry(prefsPath, "iTunes.exe:MP3 Encoder", &trace), OKAY);
    // The text is unchanged, so the key and the unrelated data entry further on both remain.
    EXPECT_EQ(readPrefs(), text);
}

// Each case removes the preferences file and rewrites it only when the case says it exists. Every
// case must fail with done 0 and leave the file byte for byte as it was, or still absent.
TEST_F(PrefsTest, FilesTheEditCannotUse) {
    struct Case {
        const char* name;
        bool exists;
        std::string content;
        int expected;
    };
    const Case cases[] = {
        {"missing", false, "", NOT_OKAY},
        {"empty", true, "", NOT_OKAY},
        // Nowhere to put the entries: the edit is not done (the host would
        // keep its old rate), and the file is not touched.
        {"not xml", true, "\x01\x02 binary junk without tags", NOT_OKAY},
        {"no user preferences", true,
         "<plist><dict><key>Other</key><dict>\n</dict></dict></plist>\n", NOT_OKAY},
        {"user preferences without a dictionary", true,
         "<plist><dict><key>User Preferences</key><string>x</string><key>B</key><dict>"
         "</dict></dict></plist>",
         NOT_OKAY},
        {"entries but no user preferences", true,
         "<plist><dict><key>iTunes.exe:AAC Encoder</key><data>AQ==</data></dict></plist>",
         NOT_OKAY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(prefsPath);
        if (c.exists)
            writePrefs(c.content);
        int done = 0;
        EXPECT_EQ(itunesSdkPrefsSetEncoderBitRate(&engine, 256, done), c.expected);
        EXPECT_EQ(done, c.expected == OKAY ? 1 : 0);
        EXPECT_EQ(std::filesystem::exists(prefsPath), c.exists);
        if (c.exists) {
            EXPECT_EQ(readPrefs(), c.content);  // nothing written, nothing truncated
        }
    }
}

// A width without records still removes the entries of the earlier 256 edit before it fails, so no
// encoder key is left, while the user's two original entries survive.
TEST_F(PrefsTest, UnknownBitWidthRemovesTheEntriesAndFails) {
    writePrefs(kUserPrefs);
    int done = 0;
    ASSERT_EQ(itunesSdkPrefsSetEncoderBitRate(&engine, 256, done), OKAY);
    EXPECT_EQ(itunesSdkPrefsSetEncoderBitRate(&engine, 192, done), NOT_OKAY);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(readPrefs().find("iTunes.exe:"), std::string::npos);
    EXPECT_EQ(plistEntries(prefsPath), "AAC-Default=000000\nVolume=00000064\n");
}

// Backup copies the file aside and the edit changes only the original. Restore writes the copy
// back, deletes the backup and raises no issue.
TEST_F(PrefsTest, BackupEditRestoreGivesBackTheUsersFile) {
    writePrefs(kUserPrefs);
    int done = 0;
    ASSERT_EQ(itunesSdkPrefsBackup(&engine, done), OKAY);
    EXPECT_EQ(done, 1);
    ASSERT_EQ(itunesSdkPrefsSetEncoderBitRate(&engine, 320, done), OKAY);
    EXPECT_NE(readPrefs(), kUserPrefs);
    EXPECT_EQ(sandbox.readFile(backupPath), kUserPrefs);
    ASSERT_EQ(itunesSdkPrefsRestore(&engine, done), OKAY);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(readPrefs(), kUserPrefs);
    EXPECT_FALSE(std::filesystem::exists(backupPath));
    EXPECT_TRUE(issues.empty());
}

// A run that ends without its restore (a crash) leaves the edited file and
// the user's original in the backup. The next start puts the original back
// instead of backing up the edited file over it.
TEST_F(PrefsTest, BackupLeftByACrashIsTheUsersFile) {
    writePrefs(kUserPrefs);
    int done = 0;
    ASSERT_EQ(itunesSdkPrefsBackup(&engine, done), OKAY);
    ASSERT_EQ(itunesSdkPrefsSetEncoderBitRate(&engine, 320, done), OKAY);
    const std::string edited = readPrefs();
    ASSERT_NE(edited, kUserPrefs);

    // This backup finds the earlier backup still present, puts it back and keeps it rather than
    // copying the edited file over it. The following edit then yields the same text as the first
    // one did.
    ASSERT_EQ(itunesSdkPrefsBackup(&engine, done), OKAY);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(readPrefs(), kUserPrefs);
    EXPECT_EQ(sandbox.readFile(backupPath), kUserPrefs);
    EXPECT_TRUE(trace.has("      itunesSdkPrefsBackup: " + backupPath + " was left by a run"));
    ASSERT_EQ(itunesSdkPrefsSetEncoderBitRate(&engine, 320, done), OKAY);
    EXPECT_EQ(readPrefs(), edited);
    ASSERT_EQ(itunesSdkPrefsRestore(&engine, done), OKAY);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(readPrefs(), kUserPrefs);
    EXPECT_FALSE(std::filesystem::exists(backupPath));
    EXPECT_TRUE(issues.empty());
}

// A preferences file kept elsewhere through a link stays a link: the edit and
// the restore rewrite the file it points to.
TEST_F(PrefsTest, LinkedPreferencesFileStaysALink) {
    // The real file lives outside the preferences folder, and the preferences path is a symbolic
    // link to it.
    const std::filesystem::path real = sandbox.root() / "elsewhere" / "prefs.xml";
    sandbox.writeFile(real.string(), kUserPrefs);
    std::filesystem::create_directories(std::filesystem::path(prefsPath).parent_path());
    std::filesystem::create_symlink(real, prefsPath);
    int done = 0;
    ASSERT_EQ(itunesSdkPrefsBackup(&engine, done), OKAY);
    ASSERT_EQ(itunesSdkPrefsSetEncoderBitRate(&engine, 256, done), OKAY);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(std::filesystem::is_symlink(prefsPath));
    EXPECT_NE(sandbox.readFile(real.string()), kUserPrefs);
    ASSERT_EQ(itunesSdkPrefsRestore(&engine, done), OKAY);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(std::filesystem::is_symlink(prefsPath));
    EXPECT_EQ(std::filesystem::read_symlink(prefsPath), real);
    EXPECT_EQ(sandbox.readFile(real.string()), kUserPrefs);
    EXPECT_FALSE(std::filesystem::exists(backupPath));
}

// A restore after a backup but no edit (the file took no encoder entries)
// never writes the preferences file or what it links to: its inode, owner
// and other hard links stay; only the backup goes.
TEST_F(PrefsTest, AnUneditedFileIsNotWrittenByTheRestore) {
    // The file has no User Preferences, so the edit fails and leaves it alone. The hard link gives
    // it a link count of 2, and the inode and link-count checks would catch a file written anew
    // under the same name.
    const std::filesystem::path real = sandbox.root() / "elsewhere" / "other.xml";
    const std::string other = "<plist><dict><key>Other</key><string>x</string></dict></plist>\n";
    sandbox.writeFile(real.string(), other);
    std::filesystem::create_hard_link(real, sandbox.root() / "elsewhere" / "other-link.xml");
    std::filesystem::create_directories(std::filesystem::path(prefsPath).parent_path());
    std::filesystem::create_symlink(real, prefsPath);
    struct stat before {};
    ASSERT_EQ(::stat(real.c_str(), &before), 0);
    int done = 0;
    ASSERT_EQ(itunesSdkPrefsBackup(&engine, done), OKAY);
    EXPECT_EQ(itunesSdkPrefsSetEncoderBitRate(&engine, 256, done), NOT_OKAY);
    ASSERT_EQ(itunesSdkPrefsRestore(&engine, done), OKAY);
    struct stat after {};
    ASSERT_EQ(::stat(real.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(sandbox.readFile(real.string()), other);
    EXPECT_FALSE(std::filesystem::exists(backupPath));
}

// A backup a crash left is put back and deleted by the recovery of a start
// that does not edit the file; without one nothing happens.
TEST_F(PrefsTest, TheRecoveryPutsBackALeftBackup) {
    writePrefs(kUserPrefs);
    // done starts at 1 so that the first call is seen clearing it when no backup exists; the
    // second call finds the backup made below and reports 1.
    int done = 1;
    ASSERT_EQ(itunesSdkPrefsRecoverLeftBackup(&engine, done), OKAY);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(readPrefs(), kUserPrefs);
    ASSERT_EQ(itunesSdkPrefsBackup(&engine, done), OKAY);
    ASSERT_EQ(itunesSdkPrefsSetEncoderBitRate(&engine, 320, done), OKAY);
    ASSERT_NE(readPrefs(), kUserPrefs);
    ASSERT_EQ(itunesSdkPrefsRecoverLeftBackup(&engine, done), OKAY);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(readPrefs(), kUserPrefs);
    EXPECT_FALSE(std::filesystem::exists(backupPath));
    EXPECT_TRUE(issues.empty());
}

TEST_F(PrefsTest, MissingFilesRaiseTheirIssues) {
    // With no preferences file, the backup raises issue 4 with the preferences path and the
    // restore raises issue 6 with the backup path. Both still return OKAY with done 0.
    int done = 1;
    ASSERT_EQ(itunesSdkPrefsBackup(&engine, done), OKAY);
    EXPECT_EQ(done, 0);
    ASSERT_EQ(itunesSdkPrefsRestore(&engine, done), OKAY);
    EXPECT_EQ(done, 0);
    ASSERT_EQ(issues.size(), 2u);
    EXPECT_EQ(issues[0], std::make_pair(4, prefsPath));
    EXPECT_EQ(issues[1], std::make_pair(6, backupPath));
    EXPECT_FALSE(std::filesystem::exists(prefsPath));

    // A backup that cannot be written (a folder stands in its place).
    writePrefs(kUserPrefs);
    // A directory at the backup path makes the copy fail: issue 5 names the preferences path, and
    // the preferences file itself is left untouched.
    std::filesystem::create_directories(backupPath);
    ASSERT_EQ(itunesSdkPrefsBackup(&engine, done), OKAY);
    EXPECT_EQ(done, 0);
    ASSERT_EQ(issues.size(), 3u);
    EXPECT_EQ(issues[2], std::make_pair(5, prefsPath));
    EXPECT_EQ(readPrefs(), kUserPrefs);
}

}  // namespace
