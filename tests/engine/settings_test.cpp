/*
 * Checks the engine's settings getters and setters against a sandboxed settings store that each
 * test creates for itself. Most tests follow one path: read the default, try to write refused
 * values through a setter and see nothing change, write an accepted value, then plant raw text
 * with itunesZelpSettingsWriteValue to show how the getters parse what is stored. Stored text that
 * is not a plain decimal in range, or not accepted, reads as the default. The last test shows that
 * an unreadable store makes getters answer defaults and trace why, while setters fail with a
 * reason.
 */
#include "engine/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>

#include "engine/zelp_engine.h"
#include "platform/settings_paths.h"
#include "platform/status.h"
#include "support/recording_trace.h"
#include "support/settings_sandbox.h"

using testkit::RecordingTrace;

namespace {

using IntGetter = int (*)(ZelpEngine*, int&);
using IntSetter = int (*)(ZelpEngine*, int, std::string*);

// One row per integer setting: the value read when nothing is stored, a second value the setting
// accepts, and a value both the setter and the getter must refuse.
struct FlagCase {
    const char* name;
    IntGetter get;
    // Without a setter, the test plants the accepted value through storeRaw instead.
    IntSetter set;  // null: the setting has no setter
    int defaultValue;
    int otherAccepted;
    int refused;
};

// The refused values sit just outside each accepted set; for conversionBitWidth, 192 is refused
// while 256 and 320 are accepted.
const FlagCase kIntSettings[] = {
    {"removeOriginal", itunesZelpSettingsGetRemoveOriginal, itunesZelpSettingsSetRemoveOriginal, 0,
     1, 2},
    {"conversionFormat", itunesZelpSettingsGetConversionFormat,
     itunesZelpSettingsSetConversionFormat, 1, 2, 3},
    {"conversionBitWidth", itunesZelpSettingsGetConversionBitWidth,
     itunesZelpSettingsSetConversionBitWidth, 256, 320, 192},
    {"keepOriginalPath", itunesZelpSettingsGetKeepOriginalPath, nullptr, 0, 1, 2},
    {"alwaysOnTop", itunesZelpSettingsGetAlwaysOnTop, itunesZelpSettingsSetAlwaysOnTop, 1, 0, -1},
    {"bringUpPlayback", itunesZelpSettingsGetBringUpPlayback, itunesZelpSettingsSetBringUpPlayback,
     1, 0, 5},
    {"backupBeforeReplace", itunesZelpSettingsGetBackupBeforeReplace,
     itunesZelpSettingsSetBackupBeforeReplace, 1, 0, 7},
    {"encoderHeadroom", itunesZelpSettingsGetEncoderHeadroom, itunesZelpSettingsSetEncoderHeadroom,
     1, 0, 2},
};

// Writes under the user key by setting name, bypassing the setters' checks, as text written by
// other means would be.
void storeRaw(const std::string& name, const std::string& value) {
    ASSERT_EQ(itunesZelpSettingsWriteValue(SETTINGS_KEY_USER, name, value), OKAY);
}

}  // namespace

TEST(Settings, DefaultsStoredValuesAndRefusals) {
    SettingsSandbox sandbox;
    ZelpEngine engine;
    // For each row, a refused set must fail with a reason and leave the default readable before
    // the accepted value is written; otherwise the accepted value could mask a write that should
    // not have happened.
    for (const FlagCase& c : kIntSettings) {
        SCOPED_TRACE(c.name);
        int value = -99;
        ASSERT_EQ(c.get(&engine, value), OKAY);
        EXPECT_EQ(value, c.defaultValue);
        if (c.set != nullptr) {
            std::string why;
            EXPECT_EQ(c.set(&engine, c.refused, &why), NOT_OKAY);
            EXPECT_FALSE(why.empty());
            ASSERT_EQ(c.get(&engine, value), OKAY);
            EXPECT_EQ(value, c.defaultValue);
            ASSERT_EQ(c.set(&engine, c.otherAccepted, nullptr), OKAY);
        } else {
            storeRaw(c.name, std::to_string(c.otherAccepted));
        }
        ASSERT_EQ(c.get(&engine, value), OKAY);
        EXPECT_EQ(value, c.otherAccepted);
        // A stored value outside the accepted set, or not a number, reads as
        // the default.
        for (std::string stored : {std::to_string(c.refused), std::string("x"), std::string(""),
                                   std::string("1 "), std::string("99999999999")}) {
            // Each stored string must fall back to the default, for example "99999999999", which
            // is too large for an int, and "1 ", which has a trailing space.
            storeRaw(c.name, stored);
            ASSERT_EQ(c.get(&engine, value), OKAY);
            EXPECT_EQ(value, c.defaultValue) << "stored \"" << stored << "\"";
        }
    }
}

// Getters and setters alike answer NOT_OKAY when no engine is given.
TEST(Settings, NullEngineIsRefused) {
    SettingsSandbox sandbox;
    int value = 0;
    std::string text;
    EXPECT_EQ(itunesZelpSettingsGetRemoveOriginal(nullptr, value), NOT_OKAY);
    EXPECT_EQ(itunesZelpSettingsGetAppendingTrackNameString(nullptr, value, text), NOT_OKAY);
    EXPECT_EQ(itunesZelpSettingsSetConversionBitWidth(nullptr, 320), NOT_OKAY);
}

TEST(Settings, AppendedTextDefaultEmptyAndLengthLimit) {
    SettingsSandbox sandbox;
    ZelpEngine engine;
    int use = -1;
    std::string text;
    ASSERT_EQ(itunesZelpSettingsGetAppendingTrackNameString(&engine, use, text), OKAY);
    EXPECT_EQ(use, 1);
    EXPECT_EQ(text, " / iZEL");

    // Once the setter writes an empty text, the key exists, so the empty text is returned rather
    // than the default.
    ASSERT_EQ(itunesZelpSettingsSetAppendingTrackNameString(&engine, 0, ""), OKAY);
    ASSERT_EQ(itunesZelpSettingsGetAppendingTrackNameString(&engine, use, text), OKAY);
    EXPECT_EQ(use, 0);
    EXPECT_EQ(text, "");  // the key exists: empty, not the default

    // 511 characters (two bytes each) fit; 512 do not, and nothing is written.
    std::string longest;
    // 511 repetitions of a two-byte sequence make 1022 bytes; the limit counts characters, so
    // adding "x" makes 512 characters and is refused.
    for (int i = 0; i < 511; ++i)
        longest += "\xC3\xA9";
    ASSERT_EQ(itunesZelpSettingsSetAppendingTrackNameString(&engine, 1, longest), OKAY);
    ASSERT_EQ(itunesZelpSettingsGetAppendingTrackNameString(&engine, use, text), OKAY);
    EXPECT_EQ(text, longest);
    std::string why;
    EXPECT_EQ(itunesZelpSettingsSetAppendingTrackNameString(&engine, 1, longest + "x", &why),
              NOT_OKAY);
    // A use flag of 2 is refused as well; after both refusals the earlier text and flag of 1 must
    // still read back.
    EXPECT_EQ(itunesZelpSettingsSetAppendingTrackNameString(&engine, 2, "t", &why), NOT_OKAY);
    ASSERT_EQ(itunesZelpSettingsGetAppendingTrackNameString(&engine, use, text), OKAY);
    EXPECT_EQ(text, longest);
    EXPECT_EQ(use, 1);

    // A longer text stored by other means reads as the default.
    storeRaw("appendingTrackNameString", std::string(600, 'a'));
    ASSERT_EQ(itunesZelpSettingsGetAppendingTrackNameString(&engine, use, text), OKAY);
    EXPECT_EQ(text, " / iZEL");
}

TEST(Settings, InstallationScanAndWindowValues) {
    SettingsSandbox sandbox;
    ZelpEngine engine;
    int frequency = 0, last = -5, toggle = -5, threshold = 0, x = 0, y = 0;
    ASSERT_EQ(itunesZelpSettingsGetScan(&engine, frequency, last, toggle), OKAY);
    EXPECT_EQ(frequency, 1209600);
    EXPECT_EQ(last, 0);
    EXPECT_EQ(toggle, 1);
    ASSERT_EQ(itunesZelpSettingsGetFreeSpaceThreshold(&engine, threshold), OKAY);
    EXPECT_EQ(threshold, 500);
    ASSERT_EQ(itunesZelpSettingsGetWindowPosition(&engine, x, y), OKAY);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);

    // A stored threshold of "-3" reads as the default of 500, while a scan frequency of "0" is
    // kept; the window position accepts negative coordinates such as -20.
    ASSERT_EQ(itunesZelpSettingsWriteValue(SETTINGS_KEY_FREE_SPACE_THRESHOLD, "", "-3"), OKAY);
    ASSERT_EQ(itunesZelpSettingsWriteValue(SETTINGS_KEY_SCAN_FREQUENCY, "", "0"), OKAY);
    ASSERT_EQ(itunesZelpSettingsSetScanToggle(&engine, 0), OKAY);
    ASSERT_EQ(itunesZelpSettingsSetWindowPosition(&engine, -20, 300), OKAY);
    ASSERT_EQ(itunesZelpSettingsGetFreeSpaceThreshold(&engine, threshold), OKAY);
    EXPECT_EQ(threshold, 500);
    ASSERT_EQ(itunesZelpSettingsGetScan(&engine, frequency, last, toggle), OKAY);
    EXPECT_EQ(frequency, 0);
    EXPECT_EQ(toggle, 0);
    ASSERT_EQ(itunesZelpSettingsGetWindowPosition(&engine, x, y), OKAY);
    EXPECT_EQ(x, -20);
    EXPECT_EQ(y, 300);
    // Installation values live in the machine hive.
    EXPECT_NE(sandbox.readFile(sandbox.machineHive()).find("[SOFTWARE\\iZEL\\300\\scan_frequency]"),
              std::string::npos);
    // Session values such as window_xmin are written to the user hive, found here by their
    // bracketed section name in the hive file's text.
    EXPECT_NE(
        sandbox.readFile(sandbox.userHive()).find("[SOFTWARE\\iZEL\\1\\300\\session\\window_xmin]"),
        std::string::npos);
}

// One rule for stored numbers: a plain decimal (an optional '-' and digits),
// nothing else; anything else reads as the default.
TEST(Settings, StoredNumbersArePlainDecimalsOnly) {
    struct Case {
        const char* stored;
        int flag;    // removeOriginal (default 0, accepts 0 and 1)
        int window;  // window_xmin (default -1, accepts any number)
    };
    // Both settings read the same stored text, so each row shows the strict decimal rule once for
    // a two-valued flag and once for an unbounded number: "-7" is a valid number but not an
    // accepted flag, so the flag reads 0 and the window reads -7.
    const Case cases[] = {
        {"1", 1, 1},
        {"01", 1, 1},
        {"-7", 0, -7},
        {" 1", 0, -1},
        {"+1", 0, -1},
        {"1 ", 0, -1},
        {"1\t", 0, -1},
        {"", 0, -1},
        {"-", 0, -1},
        {"--1", 0, -1},
        {"0x1", 0, -1},
        {"1e0", 0, -1},
        {"2147483647", 0, 2147483647},
        {"2147483648", 0, -1},
        {"-2147483648", 0, -2147483647 - 1},
        {"-2147483649", 0, -1},
    };
    SettingsSandbox sandbox;
    ZelpEngine engine;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("stored \"") + c.stored + "\"");
        storeRaw("removeOriginal", c.stored);
        ASSERT_EQ(itunesZelpSettingsWriteValue(SETTINGS_KEY_SESSION, "window_xmin", c.stored),
                  OKAY);
        int flag = -99, x = -99, y = -99;
        ASSERT_EQ(itunesZelpSettingsGetRemoveOriginal(&engine, flag), OKAY);
        // Only x is checked; y keeps whatever the store held for it.
        ASSERT_EQ(itunesZelpSettingsGetWindowPosition(&engine, x, y), OKAY);
        EXPECT_EQ(flag, c.flag);
        EXPECT_EQ(x, c.window);
    }
}

// The appended text becomes part of track names: the setter refuses, with a
// reason, what no name should carry, and such a text stored by other means
// reads as the default.
TEST(Settings, AppendedTextMustBeOneLineOfValidUtf8) {
    struct Case {
        const char* name;
        std::string text;
        bool accepted;
    };
    // The rows cover control characters, bytes that are not valid UTF-8, a sequence cut short, and
    // an encoded surrogate, all refused, alongside multi-byte text that is accepted.
    const Case cases[] = {
        {"plain", " / iZEL", true},
        {"apostrophe and accents", "l'\xC3\xA9t\xC3\xA9", true},
        {"four-byte character", "\xF0\x9F\x8E\xB5", true},
        {"line break", "a\nb", false},
        {"carriage return", "a\rb", false},
        {"tab", "a\tb", false},
        {"escape character", "a\x1B[1m", false},
        {"invalid byte", "a\xFF", false},
        {"truncated sequence", "a\xC3", false},
        {"encoded surrogate", "\xED\xA0\x80", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh sandbox per row keeps one row's writes from reaching the next.
        SettingsSandbox sandbox;
        ZelpEngine engine;
        // The text starts as "before" with the flag 0, so a refused write is seen as leaving both
        // exactly as they were.
        ASSERT_EQ(itunesZelpSettingsSetAppendingTrackNameString(&engine, 0, "before"), OKAY);
        std::string why;
        EXPECT_EQ(itunesZelpSettingsSetAppendingTrackNameString(&engine, 1, c.text, &why),
                  c.accepted ? OKAY : NOT_OKAY);
        // why starts empty in each row, so an accepted write must leave it untouched and a refusal
        // must fill it.
        EXPECT_EQ(why.empty(), c.accepted) << why;
        int flagOnly = 1;
        // A null flag pointer asks the change call to replace only the text; it must apply the
        // same validation as the setter.
        EXPECT_EQ(itunesZelpSettingsChangeAppendingTrackNameString(&engine, nullptr, &c.text, &why),
                  c.accepted ? OKAY : NOT_OKAY);
        int use = -1;
        std::string text;
        ASSERT_EQ(itunesZelpSettingsGetAppendingTrackNameString(&engine, use, text), OKAY);
        EXPECT_EQ(text, c.accepted ? c.text : "before");
        EXPECT_EQ(use, c.accepted ? 1 : 0);  // a refusal writes neither half
        // Changing the flag alone keeps the text.
        ASSERT_EQ(itunesZelpSettingsChangeAppendingTrackNameString(&engine, &flagOnly, nullptr),
                  OKAY);
        ASSERT_EQ(itunesZelpSettingsGetAppendingTrackNameString(&engine, use, text), OKAY);
        EXPECT_EQ(text, c.accepted ? c.text : "before");
        EXPECT_EQ(use, 1);
        // Stored by other means.
        storeRaw("appendingTrackNameString", c.text);
        ASSERT_EQ(itunesZelpSettingsGetAppendingTrackNameString(&engine, use, text), OKAY);
        EXPECT_EQ(text, c.accepted ? c.text : " / iZEL");
    }
}

// A store that cannot be read is "not set" for the getters, as a registry key
// that cannot be opened: defaults, OKAY, at once, and the reason
// traced. Setters fail with the reason and leave it alone.
TEST(Settings, UnreadableStoreReadsAsDefaultsWithTheReasonTraced) {
    struct Case {
        const char* name;
        std::function<void(SettingsSandbox&)> prepare;
    };
    // Each row leaves a path that cannot be read as a settings file: a directory, a named pipe, or
    // a regular file where a directory is expected.
    const Case cases[] = {
        {"a folder at the hive's name",
         [](SettingsSandbox& s) { std::filesystem::create_directories(s.userHive()); }},
        {"a FIFO at the hive's name",
         [](SettingsSandbox& s) {
             std::filesystem::create_directories(s.userHive().parent_path());
             // A pipe with no writer would block an ordinary read, so a getter that answers here
             // has not waited on it.
             ASSERT_EQ(::mkfifo(s.userHive().c_str(), 0600), 0);
         }},
        {"a file where the config folder should be",
         [](SettingsSandbox& s) { s.writeFile(s.root() / "config", "x"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsSandbox sandbox;
        c.prepare(sandbox);
        RecordingTrace trace;
        ZelpEngine engine;
        // The engine traces through this recorder, so the test can look for the reason and the
        // hive path among the traced lines.
        engine.traceWriter = &trace;
        int value = -1, use = -1;
        std::string text;
        EXPECT_EQ(itunesZelpSettingsGetConversionBitWidth(&engine, value), OKAY);
        EXPECT_EQ(value, 256);
        EXPECT_EQ(itunesZelpSettingsGetAppendingTrackNameString(&engine, use, text), OKAY);
        EXPECT_EQ(use, 1);
        EXPECT_EQ(text, " / iZEL");
        EXPECT_TRUE(trace.has("settings store unreadable"))
            << ::testing::PrintToString(trace.lines());
        EXPECT_TRUE(trace.has(sandbox.userHive().string()));
        std::string why;
        // Setters do not fall back to defaults: each write fails and fills why.
        EXPECT_EQ(itunesZelpSettingsSetConversionBitWidth(&engine, 320, &why), NOT_OKAY);
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(itunesZelpSettingsSetAppendingTrackNameString(&engine, 1, "x", &why), NOT_OKAY);
    }
}
