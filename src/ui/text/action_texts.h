#pragma once

// What a run would do with a selected song, by its action code, in a few
// words for a list of the selection.

#include <cstdint>
#include <string>

// "new enhanced copy", "already enhanced", ...; empty for an unknown code.
std::string selectionActionText(int32_t action);

// The line that names the setting for songs refused for their format or
// sample rate that "Enhance other formats" would take (`count` of them);
// empty for none.
std::string otherFormatsHint(int count);
