/*
 * Routes a signature check to the ID3v2 or the MP4 check by the path's lower-cased extension, and
 * folds their flag bytes into the caller's outputs. The public entry point clears every output
 * first, so a failed or thrown check leaves "not signed, not checked". checkByExtension sets
 * checked only after a branch answers. An extension other than mp3 or m4a still counts as checked,
 * with no signature.
 */
#include "tags/tags_check.h"

#include <exception>

#include "platform/status.h"
#include "tags/id3_signature.h"
#include "tags/mp4_signature.h"

std::string tagsLowerExtension(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder name, so "a.b/song" gives no extension.
    if (dot == std::string::npos || dot < nameStart)
        return {};
    std::string extension = path.substr(dot + 1);
    // Only ASCII upper-case letters are folded, so "M4A" becomes "m4a".
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return extension;
}

namespace {

int checkByExtension(const std::string& path, int* hasSignature, int* bothFlags, int* checked,
                     std::uint32_t* markerFlags) {
    const std::string extension = tagsLowerExtension(path);
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return NOT_OKAY;

    unsigned char flags[4] = {0, 0, 0, 0};
    int found = 0;
    int resultCode = 0;
    if (extension == "mp3") {
        if (TagsMp3CheckZELTag(path, &found, &resultCode, flags) != OKAY)
            return NOT_OKAY;
    } else if (extension == "m4a") {
        if (TagsMp4CheckZELTag(path, &found, &resultCode, flags) != OKAY)
            return NOT_OKAY;
    }
    *hasSignature = found;
    *bothFlags = (flags[0] & 0x03) == 0x03 ? 1 : 0;
    *checked = 1;
    // The four bytes rebuild the stored little-endian value: bytes 03 00 00 00 give 3.
    if (markerFlags != nullptr)
        *markerFlags = std::uint32_t{flags[0]} | (std::uint32_t{flags[1]} << 8) |
                       (std::uint32_t{flags[2]} << 16) | (std::uint32_t{flags[3]} << 24);
    return OKAY;
}

}  // namespace

int TagsCheckZELTag(const std::string& path, int* hasSignature, int* bothFlags, int* checked,
                    std::uint32_t* markerFlags) {
    if (hasSignature == nullptr || bothFlags == nullptr || checked == nullptr)
        return NOT_OKAY;
    *hasSignature = 0;
    *bothFlags = 0;
    *checked = 0;
    if (markerFlags != nullptr)
        *markerFlags = 0;
    try {
        return checkByExtension(path, hasSignature, bothFlags, checked, markerFlags);
    } catch (const std::exception&) {
        return NOT_OKAY;  // out of memory: not checked
    }
}

int TagsCheckZELTag(const std::string& path, int* hasSignature, int* bothFlags, int* checked) {
    return TagsCheckZELTag(path, hasSignature, bothFlags, checked, nullptr);
}
