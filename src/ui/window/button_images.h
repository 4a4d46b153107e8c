#pragma once

// Which button pictures of the main window are shown, from the run's state
// and kind, the number of selected songs that would be enhanced, where the
// pointer is and whether the playback window is open.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

struct ButtonImageInputs {
    bool playbackOpen = false;
    int32_t state = 0;    // a ZelpProcessState
    int32_t runKind = 0;  // a ZelpRunKind, while a run is under way
    int toProcess = 0;    // selected songs that would be enhanced
    // True when the pointer lies in the given region of the main skin.
    std::function<bool(int region)> pointerIn;
};

// Every element the rule decides, with whether it is visible. Elements the
// rule does not name for a state keep what they show.
std::vector<std::pair<int, bool>> buttonImageVisibility(const ButtonImageInputs& inputs);
