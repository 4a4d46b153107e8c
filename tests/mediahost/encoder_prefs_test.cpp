// The encoders' bit rates from the preferences file, with the four encoder
// records written as the preference editing writes them.

#include "mediahost/encoder_prefs.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "mediahost/api/host.h"
#include "mediahost/prefs_fixture.h"
#include "support/settings_sandbox.h"

namespace {

using namespace prefstest;

TEST(EncoderPrefs, BitRatesFollowTheRecords) {
    for (int kbps : {256, 320}) {
        SCOPED_TRACE(kbps);
        const EncoderBitRates r = encoderBitRatesFromText(prefsFile(kbps));
        EXPECT_EQ(r.aacKbps, kbps);
        EXPECT_EQ(r.mp3Kbps, kbps);
        EXPECT_TRUE(r.aacFromFile);
        EXPECT_TRUE(r.mp3FromFile);
    }
    // Records the editing did not write leave the defaults.
    struct Case {
        const char* name;
        std::string text;
        int aac, mp3;
    } cases[] = {
        {"no records", "<plist><dict><key>User Preferences</key><dict></dict></dict></plist>", 256,
         160},
        {"empty", "", 256, 160},
        {"other AAC preset",
         "<key>iTunes.exe:AAC Encoder</key><data>" + base64Lines(preset("High Quality")) +
             "</data>",
         256, 160},
        {"MP3 preset not custom",
         entry("iTunes.exe:MP3 Encoder", preset("Good")) +
             entry("iTunes.exe:MP3 Encoder:Custom", mp3Custom(320)),
         256, 160},
        {"MP3 rate no encoder has",
         entry("iTunes.exe:MP3 Encoder", preset("Custom")) +
             entry("iTunes.exe:MP3 Encoder:Custom", mp3Custom(300)),
         256, 160},
        {"damaged base64",
         "<key>iTunes.exe:AAC Encoder</key><data>!!notbase64!!</data>"
         "<key>iTunes.exe:MP3 Encoder:Custom</key><data>QQ==</data>",
         256, 160},
        {"short records",
         "<key>iTunes.exe:AAC Encoder</key><data>AAAAAAk=</data>"
         "<key>iTunes.exe:MP3 Encoder:Custom</key><data>QQAAAA==</data>",
         256, 160},
        {"data element missing",
         "<key>iTunes.exe:AAC Encoder</key><key>iTunes.exe:MP3 Encoder:Custom</key>", 256, 160},
        {"MP3 settings alone", entry("iTunes.exe:MP3 Encoder:Custom", mp3Custom(192)), 256, 192},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EncoderBitRates r = encoderBitRatesFromText(c.text);
        EXPECT_EQ(r.aacKbps, c.aac);
        EXPECT_EQ(r.mp3Kbps, c.mp3);
    }
}

TEST(EncoderPrefs, ReadsThePreferencesFolderOrFallsBack) {
    SettingsSandbox sandbox;
    // Without a preferences folder the defaults.
    EncoderBitRates r = readEncoderBitRates("");
    EXPECT_EQ(r.aacKbps, 256);
    EXPECT_EQ(r.mp3Kbps, 160);
    EXPECT_FALSE(r.aacFromFile);

    // The host's own preferences folder, as its options resolve it.
    const std::string folder = hostPrefsFolder(HostOptions{});
    ASSERT_FALSE(folder.empty());
    r = readEncoderBitRates(folder);  // folder without the file
    EXPECT_EQ(r.aacKbps, 256);
    EXPECT_EQ(r.mp3Kbps, 160);

    sandbox.writeFile(std::filesystem::path(folder) / "iTunesPrefs.xml", prefsFile(320));
    r = readEncoderBitRates(folder);
    EXPECT_EQ(r.aacKbps, 320);
    EXPECT_EQ(r.mp3Kbps, 320);

    // Only the first record of a name counts, as the editing removes only
    // the first one.
    sandbox.writeFile(std::filesystem::path(folder) / "iTunesPrefs.xml",
                      prefsFile(256, entry("iTunes.exe:AAC Encoder", preset("CustomPlus"))));
    EXPECT_EQ(readEncoderBitRates(folder).aacKbps, 320);
    EXPECT_EQ(encoderBitRatesFromFile((sandbox.root() / "nowhere.xml").string()).mp3Kbps, 160);
}

TEST(EncoderPrefs, DecodesBase64WithWhiteSpace) {
    std::string bytes;
    ASSERT_TRUE(prefsDecodeBase64("\t\tQUJD\n\t\tRA==", bytes));
    EXPECT_EQ(bytes, "ABCD");
    EXPECT_FALSE(prefsDecodeBase64("QUJ", bytes));       // cut short
    EXPECT_FALSE(prefsDecodeBase64("QQ==QQ==", bytes));  // data behind the padding
    EXPECT_FALSE(prefsDecodeBase64("QU*D", bytes));
}

}  // namespace
