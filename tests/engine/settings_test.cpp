#include "engine/settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/zelp_engine.h"
#include "platform/settings_paths.h"
#include "platform/status.h"
#include "support/settings_sandbox.h"

namespace {

using IntGetter = int (*)(ZelpEngine*, int&);
using IntSetter = int (*)(ZelpEngine*, int, std::string*);

struct FlagCase {
    const char* name;
    IntGetter get;
    IntSetter set;  // null: the setting has no setter
    int defaultValue;
    int otherAccepted;
    int refused;
};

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
};

void storeRaw(const std::string& name, const std::string& value) {
    ASSERT_EQ(itunesZelpSettingsWriteValue(SETTINGS_KEY_USER, name, value), OKAY);
}

}  // namespace

TEST(Settings, DefaultsStoredValuesAndRefusals) {
    SettingsSandbox sandbox;
    ZelpEngine engine;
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
            storeRaw(c.name, stored);
            ASSERT_EQ(c.get(&engine, value), OKAY);
            EXPECT_EQ(value, c.defaultValue) << "stored \"" << stored << "\"";
        }
    }
}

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

    ASSERT_EQ(itunesZelpSettingsSetAppendingTrackNameString(&engine, 0, ""), OKAY);
    ASSERT_EQ(itunesZelpSettingsGetAppendingTrackNameString(&engine, use, text), OKAY);
    EXPECT_EQ(use, 0);
    EXPECT_EQ(text, "");  // the key exists: empty, not the default

    // 511 characters (two bytes each) fit; 512 do not, and nothing is written.
    std::string longest;
    for (int i = 0; i < 511; ++i)
        longest += "\xC3\xA9";
    ASSERT_EQ(itunesZelpSettingsSetAppendingTrackNameString(&engine, 1, longest), OKAY);
    ASSERT_EQ(itunesZelpSettingsGetAppendingTrackNameString(&engine, use, text), OKAY);
    EXPECT_EQ(text, longest);
    std::string why;
    EXPECT_EQ(itunesZelpSettingsSetAppendingTrackNameString(&engine, 1, longest + "x", &why),
              NOT_OKAY);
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
    EXPECT_NE(
        sandbox.readFile(sandbox.userHive()).find("[SOFTWARE\\iZEL\\1\\300\\session\\window_xmin]"),
        std::string::npos);
}

TEST(Settings, ReadFailureOfTheStoreAnswersNotOkayWithTheDefault) {
    SettingsSandbox sandbox;
    ZelpEngine engine;
    // A folder where the hive should be cannot be read as a hive.
    std::filesystem::create_directories(sandbox.userHive());
    int value = -1;
    EXPECT_EQ(itunesZelpSettingsGetConversionBitWidth(&engine, value), NOT_OKAY);
    EXPECT_EQ(value, 256);
    EXPECT_EQ(itunesZelpSettingsSetConversionBitWidth(&engine, 320), NOT_OKAY);
}
