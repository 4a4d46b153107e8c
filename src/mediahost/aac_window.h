#pragma once

#include "mediahost/internal.h"

// The window an AAC frame is coded with, read from the head of its first
// element: where two encoders' streams are joined, the frame before the
// join must have the same window in both, or the decoder's overlap of the
// two frames does not cancel and the join clicks.

#include <cstddef>
#include <cstdint>

// The window sequence and shape of a raw AAC frame's first element (a
// channel element, or a channel pair with one window for both channels) as
// one number; -1 when it cannot be told from the head.
int aacFrameWindow(const uint8_t* frame, size_t size);
