#pragma once

#include "mediahost/internal.h"

// The AAC and MP3 bit rates the host's encoders use, from the encoder records
// in the preferences file (iTunesPrefs.xml). The host reads them once at
// bring-up; an edit takes effect when the host is started again.

#include <string>

struct EncoderBitRates {
    static constexpr int kDefaultAacKbps = 256;
    static constexpr int kDefaultMp3Kbps = 160;

    int aacKbps = kDefaultAacKbps;
    int mp3Kbps = kDefaultMp3Kbps;
    bool aacFromFile = false;  // false: the default, no usable record
    bool mp3FromFile = false;
};

// From the text of a preferences file: the AAC preset record "Bester" gives
// 256 and "CustomPlus" 320; the MP3 settings record gives the bit rate at its
// offset 8 when the MP3 preset is "Custom" (or absent). Anything missing or
// unreadable keeps the default.
EncoderBitRates encoderBitRatesFromText(const std::string& text);
// From a preferences file; a missing or unreadable file gives the defaults.
EncoderBitRates encoderBitRatesFromFile(const std::string& path);
// From iTunesPrefs.xml in the host's preferences folder (HostOptions'
// prefsFolder); an empty folder gives the defaults.
EncoderBitRates readEncoderBitRates(const std::string& prefsFolder);

// Standard base64 with any white space between the characters; false for
// any other character or a bad length.
bool prefsDecodeBase64(const std::string& text, std::string& bytes);
