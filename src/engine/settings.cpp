#include "engine/settings.h"

#include <cstdio>

#include "engine/engine_trace.h"
#include "engine/zelp_engine.h"
#include "platform/settings_paths.h"
#include "platform/status.h"
#include "platform/text_utils.h"
#include "platform/trace_log.h"

namespace {

enum class Accept { Flag, Format, BitWidth, NonNegative, Any };

struct IntSetting {
    int group;
    const char* name;
    int defaultValue;
    Accept accept;
};

constexpr IntSetting kRemoveOriginal{SETTINGS_KEY_USER, "removeOriginal", 0, Accept::Flag};
constexpr IntSetting kConversionFormat{SETTINGS_KEY_USER, "conversionFormat", CONVERSION_FORMAT_MP3,
                                       Accept::Format};
constexpr IntSetting kConversionBitWidth{SETTINGS_KEY_USER, "conversionBitWidth", 256,
                                         Accept::BitWidth};
constexpr IntSetting kUseAppending{SETTINGS_KEY_USER, "useAppendingTrackNameString", 1,
                                   Accept::Flag};
constexpr IntSetting kKeepOriginalPath{SETTINGS_KEY_USER, "keepOriginalPath", 0, Accept::Flag};
constexpr IntSetting kAlwaysOnTop{SETTINGS_KEY_USER, "alwaysOnTop", 1, Accept::Flag};
constexpr IntSetting kBringUpPlayback{SETTINGS_KEY_USER, "bringUpPlayback", 1, Accept::Flag};
constexpr IntSetting kBackupBeforeReplace{SETTINGS_KEY_USER, "backupBeforeReplace", 1,
                                          Accept::Flag};
constexpr IntSetting kEnhanceOtherFormats{SETTINGS_KEY_USER, "enhanceOtherFormats", 0,
                                          Accept::Flag};
constexpr IntSetting kEncoderHeadroom{SETTINGS_KEY_USER, "encoderHeadroom", 1, Accept::Flag};
constexpr IntSetting kScanToggle{SETTINGS_KEY_USER, "scan_toggle", 1, Accept::Flag};
constexpr IntSetting kLastScanned{SETTINGS_KEY_USER, "last_scanned", 0, Accept::NonNegative};
constexpr IntSetting kScanFrequency{SETTINGS_KEY_SCAN_FREQUENCY, "", 1209600, Accept::NonNegative};
constexpr IntSetting kFreeSpaceThreshold{SETTINGS_KEY_FREE_SPACE_THRESHOLD, "", 500,
                                         Accept::NonNegative};
constexpr IntSetting kWindowXmin{SETTINGS_KEY_SESSION, "window_xmin", -1, Accept::Any};
constexpr IntSetting kWindowYmin{SETTINGS_KEY_SESSION, "window_ymin", -1, Accept::Any};
constexpr const char* kAppendingTextName = "appendingTrackNameString";

bool accepted(Accept accept, int value) {
    switch (accept) {
        case Accept::Flag:
            return value == 0 || value == 1;
        case Accept::Format:
            return value == CONVERSION_FORMAT_MP3 || value == CONVERSION_FORMAT_AAC;
        case Accept::BitWidth:
            return value == 256 || value == 320;
        case Accept::NonNegative:
            return value >= 0;
        case Accept::Any:
            return true;
    }
    return false;
}

// The settings store could not be read: the getters go on with the defaults
// (a key that cannot be opened reads as "not set", as a registry key does),
// and the reason is traced.
void traceUnreadable(ZelpEngine* engine, const std::string& why) {
    if (!why.empty())
        zelpFailure(engine, "itunesZelpSettings: settings store unreadable, defaults used: " + why);
}

int readInt(ZelpEngine* engine, const IntSetting& setting, int& value, bool traceRead = false) {
    value = setting.defaultValue;
    int exists = 0;
    std::string text;
    std::string why;
    if (itunesZelpSettingsReadValue(setting.group, setting.name, exists, text, &why) != OKAY) {
        return NOT_OKAY;
    }
    traceUnreadable(engine, why);
    if (traceRead && engine->traceOn != nullptr) {
        int root = 0;
        std::string keyPath;
        itunesZelpSettingsBuildKeyPath(setting.group, setting.name, root, keyPath);
        char line[2048];
        std::snprintf(line, sizeof line,
                      "itunesZelpSettingsGetScan() : wcp_full_key_path = %s, "
                      "i_key_exists_flag = %d, wcp_key_value = %s",
                      keyPath.c_str(), exists, exists ? text.c_str() : "");
        zelpTrace(engine, line);
    }
    // A stored number is a plain decimal (textParseDecimal); anything else
    // (" 1", "+1", "1 ", "256kbps", an overflow) is not a number.
    int parsed = 0;
    if (exists && textParseDecimal(text, parsed) && accepted(setting.accept, parsed))
        value = parsed;
    return OKAY;
}

// Why an appended text cannot be used, or empty when it can: it is part of
// every enhanced track's name, so it must fit (511 characters), be valid
// UTF-8 and hold no control character (a line break, a tab, ...).
std::string appendedTextFault(const std::string& text) {
    if (textCountChars(text) > kMaxAppendingTrackNameChars)
        return "the appended text is longer than 511 characters";
    if (!textIsValidUtf8(text))
        return "the appended text is not valid UTF-8";
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return "the appended text holds a control character (such as a line break)";
    }
    return {};
}

int writeInt(const IntSetting& setting, int value, std::string* why) {
    if (!accepted(setting.accept, value)) {
        if (why)
            *why = std::to_string(value) + " is not an accepted value of " + setting.name;
        return NOT_OKAY;
    }
    return itunesZelpSettingsWriteValue(setting.group, setting.name, std::to_string(value), why);
}

}  // namespace

int itunesZelpSettingsGetRemoveOriginal(ZelpEngine* engine, int& value) {
    return engine ? readInt(engine, kRemoveOriginal, value) : NOT_OKAY;
}

int itunesZelpSettingsGetConversionFormat(ZelpEngine* engine, int& value) {
    return engine ? readInt(engine, kConversionFormat, value) : NOT_OKAY;
}

int itunesZelpSettingsGetConversionBitWidth(ZelpEngine* engine, int& value) {
    return engine ? readInt(engine, kConversionBitWidth, value) : NOT_OKAY;
}

int itunesZelpSettingsGetAppendingTrackNameString(ZelpEngine* engine, int& use, std::string& text) {
    if (engine == nullptr)
        return NOT_OKAY;
    text = kDefaultAppendingTrackNameString;
    if (readInt(engine, kUseAppending, use) != OKAY)
        return NOT_OKAY;
    int exists = 0;
    std::string stored;
    std::string why;
    if (itunesZelpSettingsReadValue(SETTINGS_KEY_USER, kAppendingTextName, exists, stored, &why) !=
        OKAY) {
        return NOT_OKAY;
    }
    traceUnreadable(engine, why);
    // The setter's rule is the accepted set on read: a text it would refuse
    // (stored by other means) reads as the default.
    if (exists && appendedTextFault(stored).empty())
        text = stored;
    return OKAY;
}

int itunesZelpSettingsGetKeepOriginalPath(ZelpEngine* engine, int& value) {
    return engine ? readInt(engine, kKeepOriginalPath, value) : NOT_OKAY;
}

int itunesZelpSettingsGetAlwaysOnTop(ZelpEngine* engine, int& value) {
    return engine ? readInt(engine, kAlwaysOnTop, value) : NOT_OKAY;
}

int itunesZelpSettingsGetBringUpPlayback(ZelpEngine* engine, int& value) {
    return engine ? readInt(engine, kBringUpPlayback, value) : NOT_OKAY;
}

int itunesZelpSettingsGetBackupBeforeReplace(ZelpEngine* engine, int& value) {
    return engine ? readInt(engine, kBackupBeforeReplace, value) : NOT_OKAY;
}

int itunesZelpSettingsGetEnhanceOtherFormats(ZelpEngine* engine, int& value) {
    return engine ? readInt(engine, kEnhanceOtherFormats, value) : NOT_OKAY;
}

int itunesZelpSettingsGetEncoderHeadroom(ZelpEngine* engine, int& value) {
    return engine ? readInt(engine, kEncoderHeadroom, value) : NOT_OKAY;
}

int itunesZelpSettingsGetScan(ZelpEngine* engine, int& frequency, int& lastScanned, int& toggle) {
    if (engine == nullptr)
        return NOT_OKAY;
    zelpTrace(engine, "itunesZelpSettingsGetScan() : Entered");
    int status = readInt(engine, kScanFrequency, frequency, true);
    status |= readInt(engine, kLastScanned, lastScanned, true);
    status |= readInt(engine, kScanToggle, toggle, true);
    return status == OKAY ? OKAY : NOT_OKAY;
}

int itunesZelpSettingsGetFreeSpaceThreshold(ZelpEngine* engine, int& value) {
    return engine ? readInt(engine, kFreeSpaceThreshold, value) : NOT_OKAY;
}

int itunesZelpSettingsGetWindowPosition(ZelpEngine* engine, int& xmin, int& ymin) {
    if (engine == nullptr)
        return NOT_OKAY;
    int status = readInt(engine, kWindowXmin, xmin);
    status |= readInt(engine, kWindowYmin, ymin);
    return status == OKAY ? OKAY : NOT_OKAY;
}

int itunesZelpSettingsSetRemoveOriginal(ZelpEngine* engine, int value, std::string* why) {
    return engine ? writeInt(kRemoveOriginal, value, why) : NOT_OKAY;
}

int itunesZelpSettingsSetConversionFormat(ZelpEngine* engine, int value, std::string* why) {
    return engine ? writeInt(kConversionFormat, value, why) : NOT_OKAY;
}

int itunesZelpSettingsSetConversionBitWidth(ZelpEngine* engine, int value, std::string* why) {
    return engine ? writeInt(kConversionBitWidth, value, why) : NOT_OKAY;
}

int itunesZelpSettingsSetAppendingTrackNameString(ZelpEngine* engine, int use,
                                                  const std::string& text, std::string* why) {
    return itunesZelpSettingsChangeAppendingTrackNameString(engine, &use, &text, why);
}

int itunesZelpSettingsChangeAppendingTrackNameString(ZelpEngine* engine, const int* use,
                                                     const std::string* text, std::string* why) {
    if (engine == nullptr)
        return NOT_OKAY;
    // A text the getter could not give back, or that no track name should
    // carry, is refused rather than stored.
    if (text != nullptr) {
        std::string fault = appendedTextFault(*text);
        if (!fault.empty()) {
            if (why)
                *why = fault;
            return NOT_OKAY;
        }
    }
    if (use != nullptr && !accepted(kUseAppending.accept, *use)) {
        if (why)
            *why = std::to_string(*use) + " is not an accepted value of " + kUseAppending.name;
        return NOT_OKAY;
    }
    // The flag and the text are written together, the one not given taken
    // from the store (as its getter reads it) under the same lock, so two
    // writers changing one each never lose the other's change.
    return itunesZelpSettingsUpdate(
        SETTINGS_KEY_USER,
        [&](SettingsEdit& edit) {
            int newUse = kUseAppending.defaultValue;
            std::string newText = kDefaultAppendingTrackNameString;
            int exists = 0;
            std::string stored;
            if (use != nullptr) {
                newUse = *use;
            } else {
                edit.read(SETTINGS_KEY_USER, kUseAppending.name, exists, stored);
                int parsed = 0;
                if (exists && textParseDecimal(stored, parsed) &&
                    accepted(kUseAppending.accept, parsed))
                    newUse = parsed;
            }
            if (text != nullptr) {
                newText = *text;
            } else {
                edit.read(SETTINGS_KEY_USER, kAppendingTextName, exists, stored);
                if (exists && appendedTextFault(stored).empty())
                    newText = stored;
            }
            if (edit.write(SETTINGS_KEY_USER, kAppendingTextName, newText, why) != OKAY)
                return NOT_OKAY;
            return edit.write(SETTINGS_KEY_USER, kUseAppending.name, std::to_string(newUse), why);
        },
        why);
}

int itunesZelpSettingsSetAlwaysOnTop(ZelpEngine* engine, int value, std::string* why) {
    return engine ? writeInt(kAlwaysOnTop, value, why) : NOT_OKAY;
}

int itunesZelpSettingsSetBringUpPlayback(ZelpEngine* engine, int value, std::string* why) {
    return engine ? writeInt(kBringUpPlayback, value, why) : NOT_OKAY;
}

int itunesZelpSettingsSetBackupBeforeReplace(ZelpEngine* engine, int value, std::string* why) {
    return engine ? writeInt(kBackupBeforeReplace, value, why) : NOT_OKAY;
}

int itunesZelpSettingsSetEnhanceOtherFormats(ZelpEngine* engine, int value, std::string* why) {
    return engine ? writeInt(kEnhanceOtherFormats, value, why) : NOT_OKAY;
}

int itunesZelpSettingsSetEncoderHeadroom(ZelpEngine* engine, int value, std::string* why) {
    return engine ? writeInt(kEncoderHeadroom, value, why) : NOT_OKAY;
}

int itunesZelpSettingsSetScanToggle(ZelpEngine* engine, int value, std::string* why) {
    return engine ? writeInt(kScanToggle, value, why) : NOT_OKAY;
}

int itunesZelpSettingsSetWindowPosition(ZelpEngine* engine, int xmin, int ymin, std::string* why) {
    if (engine == nullptr)
        return NOT_OKAY;
    if (writeInt(kWindowXmin, xmin, why) != OKAY)
        return NOT_OKAY;
    return writeInt(kWindowYmin, ymin, why);
}
