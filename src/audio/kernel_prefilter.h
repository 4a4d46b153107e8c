#pragma once

// Pre-filter section of "ply0" (ply0::kPreFilterOn; kPreFilterSelect 1..10): a side
// signal from a band-limiting filter pair is mixed into the stereo outputs.
// The filter state is shared by all instances.
void preFilterProcess(float* buffer, int frames, bool stereo, int selection, int variant);
void preFilterReset();
