#pragma once

// Preferences files with the four encoder records, written as the
// preference editing writes them, for the tests of the host's bit rates.

#include <cstdint>
#include <string>

namespace prefstest {

inline std::string base64Lines(const std::string& bytes) {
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

inline void put32(std::string& record, size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        record[offset + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}

inline std::string preset(const std::string& name) {
    std::string r(340, '\0');
    r[4] = static_cast<char>(name == "Bester" ? 4 : 6);  // as the player writes it
    r.replace(5, name.size(), name);
    return r;
}

inline std::string mp3Custom(uint32_t kbps) {
    std::string r(620, '\0');
    put32(r, 0, 65);
    put32(r, 4, kbps == 320 ? 160 : 128);
    put32(r, 8, kbps);
    put32(r, 16, 1);
    put32(r, 536, 3);
    return r;
}

inline std::string aacCustom(bool plus) {
    std::string r(100, '\0');
    put32(r, 4, 160000);
    put32(r, 8, 320000);
    if (plus)
        put32(r, 16, 44100);
    return r;
}

inline std::string entry(const std::string& name, const std::string& record) {
    return "\n\t\t<key>" + name + "</key>\n\t\t<data>\n" + base64Lines(record) + "\n\t\t</data>";
}

// A preferences file with the four records for 256 or 320 kbps, in the order
// the editing leaves them (each inserted at the top of the dictionary).
inline std::string prefsFile(int kbps, const std::string& extraEntries = "") {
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

}  // namespace prefstest
