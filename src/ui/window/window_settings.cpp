#include "ui/window/window_settings.h"

#include "engine/settings.h"
#include "engine/zelp_engine.h"
#include "platform/status.h"

namespace {

// The settings operations take the engine to trace through; while there is
// none, an engine that was never started (no trace, no host) stands in.
template <typename Use>
void withEngine(ZelpEngine* engine, Use use) {
    if (engine != nullptr) {
        use(engine);
        return;
    }
    ZelpEngine settingsOnly;
    use(&settingsOnly);
}

}  // namespace

void readWindowPosition(ZelpEngine* engine, int& x, int& y) {
    x = -1;
    y = -1;
    withEngine(engine, [&](ZelpEngine* e) {
        if (itunesZelpSettingsGetWindowPosition(e, x, y) != OKAY) {
            x = -1;
            y = -1;
        }
    });
}

void saveWindowPosition(ZelpEngine* engine, int x, int y) {
    withEngine(engine, [&](ZelpEngine* e) { itunesZelpSettingsSetWindowPosition(e, x, y); });
}

bool readAlwaysOnTop(ZelpEngine* engine) {
    int value = 0;
    withEngine(engine, [&](ZelpEngine* e) { itunesZelpSettingsGetAlwaysOnTop(e, value); });
    return value != 0;
}
