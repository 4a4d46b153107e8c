// Reading the encoder records of the preferences file: the key elements
// "iTunes.exe:AAC Encoder" and "iTunes.exe:MP3 Encoder" (presets) and
// "iTunes.exe:MP3 Encoder:Custom" (settings), each followed by a data element
// holding the record in base64.

#include "mediahost/encoder_prefs.h"

#include <cstdint>
#include <cstdio>
#include <memory>

#include "mediahost/host_paths.h"
#include "platform/files.h"

namespace {

constexpr size_t kMaxPrefsBytes = 64u << 20;

// The bytes of the data element behind the first key element named `name`;
// false when there is none or it is not valid base64.
bool recordOf(const std::string& text, const std::string& name, std::string& record) {
    const std::string key = "<key>" + name + "</key>";
    const size_t at = text.find(key);
    if (at == std::string::npos)
        return false;
    size_t pos = at + key.size();
    while (pos < text.size() &&
           (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\r' || text[pos] == '\n'))
        ++pos;
    if (text.compare(pos, 6, "<data>") != 0)
        return false;
    const size_t end = text.find("</data>", pos + 6);
    if (end == std::string::npos)
        return false;
    return prefsDecodeBase64(text.substr(pos + 6, end - pos - 6), record);
}

// A preset record: the preset's name is the zero-terminated ASCII text from
// byte 5 (byte 4 is a kind word, 4 for "Bester", 6 for the custom presets,
// not the name's length).
std::string presetName(const std::string& record) {
    if (record.size() < 6)
        return "";
    const size_t end = record.find('\0', 5);
    return record.substr(5, (end == std::string::npos ? record.size() : end) - 5);
}

uint32_t le32(const std::string& bytes, size_t offset) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(bytes[offset + static_cast<size_t>(i)]);
    return v;
}

bool isMp3BitRate(uint32_t kbps) {
    static const uint32_t rates[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    for (uint32_t r : rates)
        if (r == kbps)
            return true;
    return false;
}

}  // namespace

bool prefsDecodeBase64(const std::string& text, std::string& bytes) {
    bytes.clear();
    uint32_t acc = 0;
    int bits = 0;
    size_t padding = 0, symbols = 0;
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        else if (c == '=') {
            ++padding;
            ++symbols;
            continue;
        } else
            return false;
        if (padding > 0)
            return false;  // data behind the padding
        ++symbols;
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<char>((acc >> bits) & 0xff));
        }
    }
    return symbols % 4 == 0 && padding <= 2;
}

EncoderBitRates encoderBitRatesFromText(const std::string& text) {
    EncoderBitRates rates;
    std::string record;
    if (recordOf(text, "iTunes.exe:AAC Encoder", record)) {
        const std::string preset = presetName(record);
        if (preset == "Bester") {
            rates.aacKbps = 256;
            rates.aacFromFile = true;
        } else if (preset == "CustomPlus") {
            rates.aacKbps = 320;
            rates.aacFromFile = true;
        }
    }
    std::string preset;
    const bool havePreset = recordOf(text, "iTunes.exe:MP3 Encoder", preset);
    if ((!havePreset || presetName(preset) == "Custom") &&
        recordOf(text, "iTunes.exe:MP3 Encoder:Custom", record) && record.size() >= 12) {
        const uint32_t kbps = le32(record, 8);
        if (isMp3BitRate(kbps)) {
            rates.mp3Kbps = static_cast<int>(kbps);
            rates.mp3FromFile = true;
        }
    }
    return rates;
}

EncoderBitRates encoderBitRatesFromFile(const std::string& path) {
    const files::File f = files::open(path, "rb");
    if (!f)
        return EncoderBitRates{};
    std::string text;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f.get())) > 0) {
        text.append(buffer, got);
        if (text.size() > kMaxPrefsBytes)
            return EncoderBitRates{};  // not a preferences file
    }
    if (std::ferror(f.get()))
        return EncoderBitRates{};
    return encoderBitRatesFromText(text);
}

EncoderBitRates readEncoderBitRates(const std::string& prefsFolder) {
    if (prefsFolder.empty())
        return EncoderBitRates{};
    return encoderBitRatesFromFile(files::withSlash(prefsFolder) + "iTunesPrefs.xml");
}
