/*
 * Turns an engine action code into a short phrase for the selection list. It also builds the hint
 * line that counts the songs the "Enhance other formats" setting would take.
 */
#include "ui/text/action_texts.h"

#include <array>

namespace {

// Indexed by action code (0 unused).
constexpr std::array<const char*, 15> kActionTexts = {
    "",
    "enhance: new enhanced copy beside the original",
    "enhance: replace the original",
    "enhance again: replace the older enhanced copy",
    "skip: already enhanced",
    "skip: protected",
    "skip: unsupported format",
    "skip: an enhanced copy exists (artist or album missing)",
    "skip: an enhanced copy exists",
    "skip: file missing",
    "skip: on an iPod",
    "skip: unsupported sampling frequency or data rate",
    "skip: unsupported sampling frequency",
    "skip: could not be processed",
    "skip: file appears to be corrupt",
};

}  // namespace

std::string selectionActionText(int32_t action) {
    // Negative codes and codes from 15 up fall outside the table and read as empty. The signed
    // size comparison keeps a negative code from wrapping into a huge index.
    if (action < 0 || action >= static_cast<int32_t>(kActionTexts.size()))
        return "";
    return kActionTexts[static_cast<size_t>(action)];
}

std::string otherFormatsHint(int count) {
    if (count <= 0)
        return {};
    // A count of 1 reads "1 song", and 4 reads "4 songs"; the setting's wording follows either
    // way.
    const std::string songs = count == 1 ? "1 song" : std::to_string(count) + " songs";
    return songs +
           " would be enhanced with \"Enhance other formats\" on (Options, or izel config "
           "set enhanceOtherFormats 1).";
}
