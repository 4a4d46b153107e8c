#pragma once

#include "mediahost/internal.h"

// The rule of a smart playlist: "FIELD is VALUE" or "FIELD contains VALUE",
// compared without regard to case; FIELD is one of name, artist, album,
// albumartist, composer, genre, grouping, comment and year.

#include <string>

#include "mediahost/api/itunes.h"

namespace mediahost {

bool smartRuleValid(const std::string& rule);
// An empty rule matches every track.
bool smartRuleMatches(const std::string& rule, const TrackInfo& info);

}  // namespace mediahost
