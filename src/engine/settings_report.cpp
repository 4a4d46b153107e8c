#include "engine/settings_report.h"

#include "engine/settings.h"
#include "engine/zelp_engine.h"
#include "platform/registry.h"
#include "platform/status.h"
#include "platform/trace_log.h"

namespace {

std::string yesNo(int value) {
    return value != 0 ? "yes" : "no";
}

// The settings a run goes on with, as the getters read them now.
std::string settingsInUse(ZelpEngine* engine) {
    int replace = 0, backup = 0, format = 0, bitWidth = 0, append = 0;
    std::string appendText;
    itunesZelpSettingsGetRemoveOriginal(engine, replace);
    itunesZelpSettingsGetBackupBeforeReplace(engine, backup);
    itunesZelpSettingsGetConversionFormat(engine, format);
    itunesZelpSettingsGetConversionBitWidth(engine, bitWidth);
    itunesZelpSettingsGetAppendingTrackNameString(engine, append, appendText);
    return "replace original songs: " + yesNo(replace) +
           "; back up before replacing: " + yesNo(backup) +
           "; format: " + (format == CONVERSION_FORMAT_AAC ? "AAC" : "MP3") + " " +
           std::to_string(bitWidth) +
           " kbps; append to song names: " + (append != 0 ? "\"" + appendText + "\"" : "no");
}

}  // namespace

std::string itunesZelpSettingsUnreadableText(ZelpEngine* engine) {
    std::string problem;
    if (engine == nullptr || registryCheckHive(HKEY_CURRENT_USER, problem) != OKAY ||
        problem.empty())
        return {};
    return "The settings file could not be read: " + problem +
           ".\nThese settings are used: " + settingsInUse(engine) + ".";
}

void itunesZelpSettingsReportUnreadable(ZelpEngine* engine) {
    const std::string text = itunesZelpSettingsUnreadableText(engine);
    if (!text.empty() && engine->traceWriter != nullptr)
        engine->traceWriter->ErrorW(1, text);
}
