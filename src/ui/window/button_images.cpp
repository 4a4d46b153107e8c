/*
 * Decides which main-window button images are shown or hidden, as a list of (image id, visible)
 * pairs. An open playback dialog greys the library and CD buttons. Idle shows hover images under
 * the pointer, with the selected-songs button ready only when songs would be processed. A run
 * shows the stop button and marks its own button as on while greying the others. Each branch lists
 * each image id at most once.
 */
#include "ui/window/button_images.h"

#include "engine/zelp_engine.h"
#include "ui/skin/skin_ids.h"

namespace {

using Visibility = std::vector<std::pair<int, bool>>;

void set(Visibility& out, std::initializer_list<int> ids, bool visible) {
    for (int id : ids)
        out.emplace_back(id, visible);
}

bool in(const ButtonImageInputs& inputs, int region) {
    // With no pointer test supplied, the pointer counts as outside every region.
    return inputs.pointerIn && inputs.pointerIn(region);
}

Visibility playbackOpen() {
    Visibility out;
    set(out, {MAIN_ALL_GREYED, MAIN_CD_GREYED}, true);
    set(out,
        {MAIN_ALL_HOVER, MAIN_ALL_ON, MAIN_SELECTED_READY, MAIN_SELECTED_HOVER, MAIN_SELECTED_ON,
         MAIN_CD_HOVER, MAIN_CD_ON, MAIN_STOP_ACTIVE, MAIN_STOP_HOVER},
        false);
    return out;
}

Visibility idle(const ButtonImageInputs& inputs) {
    const bool songs = inputs.toProcess > 0;
    Visibility out;
    out.emplace_back(MAIN_SELECTED_READY, songs);
    // The selected-songs hover appears only when that button is ready, so hovering a disabled
    // button shows nothing.
    out.emplace_back(MAIN_SELECTED_HOVER, songs && in(inputs, MAIN_REGION_SELECTED));
    out.emplace_back(MAIN_ALL_HOVER, in(inputs, MAIN_REGION_ALL));
    out.emplace_back(MAIN_CD_HOVER, in(inputs, MAIN_REGION_CD));
    set(out,
        {MAIN_ALL_ON, MAIN_ALL_GREYED, MAIN_SELECTED_ON, MAIN_CD_ON, MAIN_CD_GREYED,
         MAIN_STOP_ACTIVE, MAIN_STOP_HOVER},
        false);
    return out;
}

Visibility running(const ButtonImageInputs& inputs) {
    Visibility out;
    out.emplace_back(MAIN_STOP_ACTIVE, true);
    out.emplace_back(MAIN_STOP_HOVER, in(inputs, MAIN_REGION_STOP));
    set(out, {MAIN_ALL_HOVER, MAIN_SELECTED_HOVER, MAIN_CD_HOVER, MAIN_SELECTED_READY}, false);
    switch (inputs.runKind) {
        case RUN_SELECTED_SONGS:
            set(out, {MAIN_SELECTED_ON, MAIN_ALL_GREYED, MAIN_CD_GREYED}, true);
            set(out, {MAIN_ALL_ON, MAIN_CD_ON}, false);
            break;
        case RUN_ENTIRE_LIBRARY:
            set(out, {MAIN_ALL_ON, MAIN_CD_GREYED}, true);
            set(out, {MAIN_SELECTED_ON, MAIN_ALL_GREYED, MAIN_CD_ON}, false);
            break;
        case RUN_AUDIO_CD:
            set(out, {MAIN_CD_ON, MAIN_ALL_GREYED}, true);
            set(out, {MAIN_SELECTED_ON, MAIN_ALL_ON, MAIN_CD_GREYED}, false);
            break;
        // For any other run kind, the on and greyed images are left out of the list, so they are
        // neither shown nor hidden here.
        default:
            break;
    }
    return out;
}

}  // namespace

std::vector<std::pair<int, bool>> buttonImageVisibility(const ButtonImageInputs& inputs) {
    // An open playback dialog takes precedence over the engine state, even during a run.
    if (inputs.playbackOpen)
        return playbackOpen();
    if (inputs.state == STATE_IDLE)
        return idle(inputs);
    // Every state other than idle is drawn as a run in progress.
    return running(inputs);
}
