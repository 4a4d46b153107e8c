// The encoders' bit rates from the preferences file, with the four encoder
// records written as the preference editing writes them.

#include "mediahost/encoder_prefs.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/settings_paths.h"
#include "platform/status.h"
#include "support/settings_sandbox.h"

namespace {

std::string base64Lines(const std::string& bytes) {
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string flat;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            v |= static_cast<unsigned char>(bytes[i + 2]);
        flat += abc[(v >> 18) & 63];
        flat += abc[(v >> 12) & 63];
        flat += i + 1 < bytes.size() ? abc[(v >> 6) & 63] : '=';
        flat += i + 2 < bytes.size() ? abc[v & 63] : '=';
    }
    std::string out;
    for (size_t i = 0; i < flat.size(); i += 60)
        out += (i > 0 ? "\n" : "") + std::string("\t\t") + flat.substr(i, 60);
    return out;
}

void put32(std::string& record, size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        record[offset + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}

std::string preset(const std::string& name) {
    std::string r(340, '\0');
    r[4] = static_cast<char>(name == "Bester" ? 4 : 6);  // as the player writes it
    r.replace(5, name.size(), name);
    return r;
}

std::string mp3Custom(uint32_t kbps) {
    std::string r(620, '\0');
    put32(r, 0, 65);
    put32(r, 4, kbps == 320 ? 160 : 128);
    put32(r, 8, kbps);
    put32(r, 16, 1);
    put32(r, 536, 3);
    return r;
}

std::string aacCustom(bool plus) {
    std::string r(100, '\0');
    put32(r, 4, 160000);
    put32(r, 8, 320000);
    if (plus)
        put32(r, 16, 44100);
    return r;
}

std::string entry(const std::string& name, const std::string& record) {
    return "\n\t\t<key>" + name + "</key>\n\t\t<data>\n" + base64Lines(record) + "\n\t\t</data>";
}

// A preferences file with the four records for 256 or 320 kbps, in the order
// the editing leaves them (each inserted at the top of the dictionary).
std::string prefsFile(int kbps, const std::string& extraEntries = "") {
    const bool plus = kbps == 320;
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
           "\t<key>User Preferences</key>\n\t<dict>" +
           extraEntries +
           entry("iTunes.exe:MP3 Encoder:Custom", mp3Custom(static_cast<uint32_t>(kbps))) +
           entry("iTunes.exe:MP3 Encoder", preset("Custom")) +
           entry("iTunes.exe:AAC Encoder:Custom", aacCustom(plus)) +
           entry("iTunes.exe:AAC Encoder", preset(plus ? "CustomPlus" : "Bester")) +
           "\n\t\t<key>Other</key>\n\t\t<data>AAAA</data>\n\t</dict>\n</dict>\n</plist>\n";
}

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
    // Without a preferences folder (no installation folder set) the defaults.
    EncoderBitRates r = readEncoderBitRates();
    EXPECT_EQ(r.aacKbps, 256);
    EXPECT_EQ(r.mp3Kbps, 160);
    EXPECT_FALSE(r.aacFromFile);

    ASSERT_EQ(itunesZelpSettingsWriteValue(SETTINGS_KEY_TOP_FOLDER, "",
                                           (sandbox.root() / "top").string()),
              OKAY);
    std::string folder;
    ASSERT_EQ(itunesZelpGetFolder(FOLDER_HOST_PREFERENCES, folder), OKAY);
    r = readEncoderBitRates();  // folder without the file
    EXPECT_EQ(r.aacKbps, 256);
    EXPECT_EQ(r.mp3Kbps, 160);

    sandbox.writeFile(std::filesystem::path(folder) / "iTunesPrefs.xml", prefsFile(320));
    r = readEncoderBitRates();
    EXPECT_EQ(r.aacKbps, 320);
    EXPECT_EQ(r.mp3Kbps, 320);

    // Only the first record of a name counts, as the editing removes only
    // the first one.
    sandbox.writeFile(std::filesystem::path(folder) / "iTunesPrefs.xml",
                      prefsFile(256, entry("iTunes.exe:AAC Encoder", preset("CustomPlus"))));
    EXPECT_EQ(readEncoderBitRates().aacKbps, 320);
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
