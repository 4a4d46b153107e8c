// izel config: read and change the user's settings through the engine's
// getters and setters, so the command sees exactly what a run would see.
#include <cstdio>
#include <functional>
#include <set>

#include "app/commands.h"
#include "app/help.h"
#include "engine/settings.h"
#include "engine/zelp_engine.h"
#include "platform/status.h"
#include "platform/text_utils.h"
#include "platform/trace_log.h"

namespace {

using Getter = std::function<int(ZelpEngine*, std::string&)>;
using Setter = std::function<int(ZelpEngine*, const std::string&, std::string*)>;

// userSetting false keeps an entry out of `config list`, but `get` still reads it.
struct ConfigEntry {
    const char* name;
    bool userSetting;  // listed by `config list`
    Getter get;
    Setter set;  // empty: the value cannot be set
};

// Numbers on the command line follow the settings store's one rule: a plain
// decimal, nothing else.
bool parseInt(const std::string& text, int& value) {
    return textParseDecimal(text, value);
}

// The engine's failure lines (a settings store that cannot be read, whose
// defaults are then shown) reach the user on standard error, each once.
class StderrTrace final : public CSlout {
  public:
    // insert(...).second is true only the first time a text is seen, so a repeated failure line is
    // printed once. The first argument is ignored, and the method always returns 0.
    int WriteLineW(int, const std::string& text) override {
        if (shown_.insert(text).second)
            std::fprintf(stderr, "izel: %s\n", text.c_str());
        return 0;
    }

  private:
    std::set<std::string> shown_;
};

// The value is turned into text even when the getter fails; printValue then checks the status and
// drops the text.
Getter intGetter(int (*get)(ZelpEngine*, int&)) {
    return [get](ZelpEngine* engine, std::string& out) {
        int value = 0;
        int status = get(engine, value);
        out = std::to_string(value);
        return status;
    };
}

// Text that parseInt refuses never reaches the engine: it returns NOT_OKAY with why filled in.
Setter intSetter(int (*set)(ZelpEngine*, int, std::string*)) {
    return [set](ZelpEngine* engine, const std::string& text, std::string* why) {
        int value = 0;
        if (!parseInt(text, value)) {
            *why = "\"" + text + "\" is not a plain decimal number";
            return NOT_OKAY;
        }
        return set(engine, value, why);
    };
}

// scan_frequency, last_scanned and scan_toggle are read together.
Getter scanGetter(int which) {
    // One call fetches all three scan values; which picks one of them, 0 for frequency, 1 for
    // last_scanned and 2 for the toggle, as the table below uses it.
    return [which](ZelpEngine* engine, std::string& out) {
        int values[3] = {0, 0, 0};
        int status = itunesZelpSettingsGetScan(engine, values[0], values[1], values[2]);
        out = std::to_string(values[which]);
        return status;
    };
}

// Both positions start at -1 before the call.
Getter windowGetter(bool x) {
    return [x](ZelpEngine* engine, std::string& out) {
        int xmin = -1, ymin = -1;
        int status = itunesZelpSettingsGetWindowPosition(engine, xmin, ymin);
        out = std::to_string(x ? xmin : ymin);
        return status;
    };
}

// The flag and the text are stored together; each command changes one, and
// the other is kept as the store holds it at that moment (one locked
// read-modify-write, so concurrent commands never lose a change).
Setter appendingSetter(bool flag) {
    // A null pointer tells the engine to keep the other stored part. The text is passed as given,
    // while the flag must first parse as a decimal.
    return [flag](ZelpEngine* engine, const std::string& value, std::string* why) {
        if (!flag)
            return itunesZelpSettingsChangeAppendingTrackNameString(engine, nullptr, &value, why);
        int use = 0;
        if (!parseInt(value, use)) {
            *why = "\"" + value + "\" is not a plain decimal number";
            return NOT_OKAY;
        }
        return itunesZelpSettingsChangeAppendingTrackNameString(engine, &use, nullptr, why);
    };
}

// Built once, on the first call. Its order is the order used by `config list` and by the usage's
// list of names. Entries with a null setter can only be read.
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
             // Reads both the flag and the text but reports only the flag.
             int use = 1;
             std::string text;
             int status = itunesZelpSettingsGetAppendingTrackNameString(engine, use, text);
             out = std::to_string(use);
             return status;
         },
         appendingSetter(true)},
        {"appendingTrackNameString", true,
         [](ZelpEngine* engine, std::string& out) {
             // The text is written straight into out; the flag is read and dropped.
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
        {"enhanceOtherFormats", true, intGetter(itunesZelpSettingsGetEnhanceOtherFormats),
         intSetter(itunesZelpSettingsSetEnhanceOtherFormats)},
        {"encoderHeadroom", true, intGetter(itunesZelpSettingsGetEncoderHeadroom),
         intSetter(itunesZelpSettingsSetEncoderHeadroom)},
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

// An exact, case-sensitive match on the name; returns nullptr when no entry matches.
const ConfigEntry* findEntry(const std::string& name) {
    for (const ConfigEntry& entry : configEntries()) {
        if (name == entry.name)
            return &entry;
    }
    return nullptr;
}

// Lists every entry's name, including ones that `config list` hides, and returns exit code 2.
int configUsage() {
    printCommandUsage("config", stderr);
    std::fprintf(stderr, "names:");
    for (const ConfigEntry& entry : configEntries())
        std::fprintf(stderr, " %s", entry.name);
    std::fprintf(stderr, "\n");
    return 2;
}

// Returns 1 after printing an error on read failure, or 0 otherwise; withName adds a "name="
// prefix.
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
    StderrTrace trace;
    ZelpEngine engine;
    // The trace writer is set before any engine call, so engine failure lines go through
    // StderrTrace.
    engine.traceWriter = &trace;
    // list needs exactly one argument. Statuses are combined with OR, so every entry is printed
    // and the result is 1 if any read failed.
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
    // The name is looked up before the verb is checked, so an unknown name gives usage whatever
    // the verb.
    const ConfigEntry* entry = findEntry(args[1]);
    if (entry == nullptr)
        return configUsage();
    // get takes exactly two arguments and set exactly three; any other shape gives usage.
    if (args[0] == "get" && args.size() == 2)
        return printValue(engine, *entry, false);
    if (args[0] != "set" || args.size() != 3)
        return configUsage();
    // An entry with an empty setter exits with 2, like a usage error.
    if (!entry->set) {
        std::fprintf(stderr, "izel: %s cannot be set\n", entry->name);
        return 2;
    }
    std::string why;
    // A refused value exits with 1 and shows the setter's reason.
    if (entry->set(&engine, args[2], &why) != OKAY) {
        std::fprintf(stderr, "izel: %s not set: %s\n", entry->name, why.c_str());
        return 1;
    }
    return 0;
}
