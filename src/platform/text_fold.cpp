/*
 * Lower-cases UTF-8 text for comparison without regard to case. ASCII bytes are mapped directly.
 * Other sequences that decode are mapped through towlower_l of the C.UTF-8 locale and re-encoded.
 * Bytes that do not start a decodable sequence are copied as they are.
 */
#include "platform/text_fold.h"

#include <locale.h>
#include <wctype.h>

#include <cstdint>

namespace {

locale_t utf8Locale() {
    // Created once, on first use, under the language's guarantee for local statics; null when the
    // locale is missing, and then non-ASCII characters pass through unchanged.
    static const locale_t locale = [] {
        locale_t l = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        return l;
    }();
    return locale;
}

// Decodes one UTF-8 sequence at `i`; answers its length, 0 when invalid.
size_t decode(const std::string& s, size_t i, uint32_t& cp) {
    // Lead bytes are accepted by range and continuation bytes by their top two bits only. Example:
    // C3 A9 gives (0x03 << 6) | 0x29 = U+00E9, length 2.
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    size_t len = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid, so no byte past the end is read.
    if (i + len > s.size())
        return 0;
    for (size_t k = 1; k < len; ++k) {
        if ((b(i + k) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    return len;
}

void encode(uint32_t cp, std::string& out) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

std::string foldCase(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out.push_back((c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32)
                                                 : static_cast<char>(c));
            ++i;
            continue;
        }
        uint32_t cp = 0;
        const size_t len = decode(text, i, cp);
        if (len == 0) {
            // Only the lead byte is copied; the bytes after it are examined afresh, so a stray
            // continuation byte is copied as well.
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        const locale_t locale = utf8Locale();
        if (locale != static_cast<locale_t>(nullptr))
            cp = static_cast<uint32_t>(::towlower_l(static_cast<wint_t>(cp), locale));
        encode(cp, out);
        i += len;
    }
    return out;
}
