#pragma once

// The engine's trace lines: announcements go to the trace log only when it
// is on; failure lines are handed to the trace writer whether or not it is.

#include <string>

#include "host/host_types.h"

struct ZelpEngine;

void zelpTrace(ZelpEngine* engine, const std::string& line);
void zelpFailure(ZelpEngine* engine, const std::string& line);

// "s, p, t, d": the four ids as trace lines show them.
std::string zelpIdsText(const TrackIds& ids);
