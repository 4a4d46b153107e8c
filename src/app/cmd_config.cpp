// izel config: read and change the user's settings through the engine's
// getters and setters, so the command sees exactly what a run would see.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "app/commands.h"
#include "engine/settings.h"
#include "engine/zelp_engine.h"
#include "platform/status.h"

namespace {

using Getter = std::function<int(ZelpEngine*, std::string&)>;
using Setter = std::function<int(ZelpEngine*, const std::string&, std::string*)>;

struct ConfigEntry {
    const char* name;
    bool userSetting;  // listed by `config list`
    Getter get;
    Setter set;  // empty: the value cannot be set
};

bool parseInt(const std::string& text, int& value) {
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    long parsed = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < INT_MIN || parsed > INT_MAX)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

Getter intGetter(int (*get)(ZelpEngine*, int&)) {
    return [get](ZelpEngine* engine, std::string& out) {
        int value = 0;
        int status = get(engine, value);
        out = std::to_string(value);
        return status;
    };
}

Setter intSetter(int (*set)(ZelpEngine*, int, std::string*)) {
    return [set](ZelpEngine* engine, const std::string& text, std::string* why) {
        int value = 0;
        if (!parseInt(text, value)) {
            *why = "\"" + text + "\" is not a whole number";
            return NOT_OKAY;
        }
        return set(engine, value, why);
    };
}

// scan_frequency, last_scanned and scan_toggle are read together.
Getter scanGetter(int which) {
    return [which](ZelpEngine* engine, std::string& out) {
        int values[3] = {0, 0, 0};
        int status = itunesZelpSettingsGetScan(engine, values[0], values[1], values[2]);
        out = std::to_string(values[which]);
        return status;
    };
}

Getter windowGetter(bool x) {
    return [x](ZelpEngine* engine, std::string& out) {
        int xmin = -1, ymin = -1;
        int status = itunesZelpSettingsGetWindowPosition(engine, xmin, ymin);
        out = std::to_string(x ? xmin : ymin);
        return status;
    };
}

// The flag and the text are stored together; each command changes one.
Setter appendingSetter(bool flag) {
    return [flag](ZelpEngine* engine, const std::string& value, std::string* why) {
        int use = 1;
        std::string text;
        if (itunesZelpSettingsGetAppendingTrackNameString(engine, use, text) != OKAY) {
            *why = "cannot read the current appended text";
            return NOT_OKAY;
        }
        if (flag && !parseInt(value, use)) {
            *why = "\"" + value + "\" is not a whole number";
            return NOT_OKAY;
        }
        return itunesZelpSettingsSetAppendingTrackNameString(engine, use, flag ? text : value, why);
    };
}

const std::vector<ConfigEntry>& configEntries() {
    static const std::vector<ConfigEntry> entries = {
        {"removeOriginal", true, intGetter(itunesZelpSettingsGetRemoveOriginal),
         intSetter(itunesZelpSettingsSetRemoveOriginal)},
        {"conversionFormat", true, intGetter(itunesZelpSettingsGetConversionFormat),
         intSetter(itunesZelpSettingsSetConversionFormat)},
        {"conversionBitWidth", true, intGetter(itunesZelpSettingsGetConversionBitWidth),
         intSetter(itunesZelpSettingsSetConversionBitWidth)},
        {"useAppendingTrackNameString", true,
         [](ZelpEngine* engine, std::string& out) {
             int use = 1;
             std::string text;
             int status = itunesZelpSettingsGetAppendingTrackNameString(engine, use, text);
             out = std::to_string(use);
             return status;
         },
         appendingSetter(true)},
        {"appendingTrackNameString", true,
         [](ZelpEngine* engine, std::string& out) {
             int use = 1;
             return itunesZelpSettingsGetAppendingTrackNameString(engine, use, out);
         },
         appendingSetter(false)},
        {"keepOriginalPath", true, intGetter(itunesZelpSettingsGetKeepOriginalPath), nullptr},
        {"alwaysOnTop", true, intGetter(itunesZelpSettingsGetAlwaysOnTop),
         intSetter(itunesZelpSettingsSetAlwaysOnTop)},
        {"bringUpPlayback", true, intGetter(itunesZelpSettingsGetBringUpPlayback),
         intSetter(itunesZelpSettingsSetBringUpPlayback)},
        {"backupBeforeReplace", true, intGetter(itunesZelpSettingsGetBackupBeforeReplace),
         intSetter(itunesZelpSettingsSetBackupBeforeReplace)},
        {"scan_toggle", true, scanGetter(2), intSetter(itunesZelpSettingsSetScanToggle)},
        {"last_scanned", true, scanGetter(1), nullptr},
        {"scan_frequency", false, scanGetter(0), nullptr},
        {"free_space_threshold", false, intGetter(itunesZelpSettingsGetFreeSpaceThreshold),
         nullptr},
        {"window_xmin", false, windowGetter(true), nullptr},
        {"window_ymin", false, windowGetter(false), nullptr},
    };
    return entries;
}

const ConfigEntry* findEntry(const std::string& name) {
    for (const ConfigEntry& entry : configEntries()) {
        if (name == entry.name)
            return &entry;
    }
    return nullptr;
}

int configUsage() {
    std::fprintf(stderr, "usage: izel config get NAME | set NAME VALUE | list\nnames:");
    for (const ConfigEntry& entry : configEntries())
        std::fprintf(stderr, " %s", entry.name);
    std::fprintf(stderr, "\n");
    return 2;
}

int printValue(ZelpEngine& engine, const ConfigEntry& entry, bool withName) {
    std::string value;
    if (entry.get(&engine, value) != OKAY) {
        std::fprintf(stderr, "izel: cannot read %s from the settings store\n", entry.name);
        return 1;
    }
    if (withName)
        std::printf("%s=", entry.name);
    std::printf("%s\n", value.c_str());
    return 0;
}

}  // namespace

int cmdConfig(const std::vector<std::string>& args) {
    ZelpEngine engine;
    if (args.size() == 1 && args[0] == "list") {
        int status = 0;
        for (const ConfigEntry& entry : configEntries()) {
            if (entry.userSetting)
                status |= printValue(engine, entry, true);
        }
        return status;
    }
    if (args.size() < 2)
        return configUsage();
    const ConfigEntry* entry = findEntry(args[1]);
    if (entry == nullptr)
        return configUsage();
    if (args[0] == "get" && args.size() == 2)
        return printValue(engine, *entry, false);
    if (args[0] != "set" || args.size() != 3)
        return configUsage();
    if (!entry->set) {
        std::fprintf(stderr, "izel: %s cannot be set\n", entry->name);
        return 2;
    }
    std::string why;
    if (entry->set(&engine, args[2], &why) != OKAY) {
        std::fprintf(stderr, "izel: %s not set: %s\n", entry->name, why.c_str());
        return 1;
    }
    return 0;
}
