/*
 * UTF-8 helpers in which invalid bytes survive a round trip: textNextChar turns each byte that
 * does not start a well-formed sequence into code point 0xDC00 plus the byte, and textAppendChar
 * writes such a code point back as that byte. Counting, cutting, comparing, upper-casing, sorting
 * and replacing step through textNextChar, so each invalid byte counts as one character.
 * Upper-casing uses a fixed locale's tables. The pstr*_Wide functions wrap these as OKAY/NOT_OKAY
 * operations on UTF-8 strings.
 */
#include "platform/text_utils.h"

#include <locale.h>
#include <wctype.h>
#include <algorithm>

#include "platform/status.h"

namespace {

// Invalid bytes are always 0x80 or above, so escapes fall in U+DC80..U+DCFF, lone surrogates that
// well-formed text cannot contain.
constexpr char32_t kEscapeBase = 0xDC00;
constexpr char32_t kReplacement = 0xFFFD;

bool isContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// Decodes a well-formed sequence at pos (Unicode table 3-7: no overlong forms,
// no surrogates, nothing above U+10FFFF). Returns its length, 0 when the bytes
// there are not well-formed.
std::size_t decodeWellFormed(std::string_view text, std::size_t pos, char32_t& c) {
    // Precondition: pos < text.size(), since byte 0 is read unchecked; left guards the later
    // bytes.
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
    const std::size_t left = text.size() - pos;
    const unsigned char b0 = byte(0);
    if (b0 < 0x80) {
        c = b0;
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // The second byte's range is narrowed per lead byte: E0 needs A0..BF against overlong forms,
    // ED 80..9F against surrogates, F0 90..BF against overlong forms, F4 80..8F against values
    // above U+10FFFF.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        if (b0 == 0xE0)
            low = 0xA0;
        else if (b0 == 0xED)
            high = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        if (b0 == 0xF0)
            low = 0x90;
        else if (b0 == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (left < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (!isContinuation(byte(i)))
            return 0;
    }
    // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
    // Example: C3 A9 gives (3 << 6) | 0x29 = U+00E9.
    char32_t value = b0 & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i)
        value = (value << 6) | (byte(i) & 0x3F);
    c = value;
    return length;
}

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
}

char asciiUpper(char ch) {
    return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
}

// The case tables of glibc's C.UTF-8 locale, which Debian always installs
// (package libc-bin). The process locale is never consulted, so the mapping is
// the same whatever LANG says and needs no setlocale call.
locale_t unicodeCaseLocale() {
    // Looked up once; when none of the listed locales exists, the result is null and textUpperChar
    // leaves non-ASCII characters as they are.
    static const locale_t locale = [] {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
            locale_t l = ::newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr));
            if (l != static_cast<locale_t>(nullptr))
                return l;
        }
        return static_cast<locale_t>(nullptr);
    }();
    return locale;
}

}  // namespace

char32_t textNextChar(std::string_view text, std::size_t& pos) {
    char32_t c = 0;
    std::size_t length = decodeWellFormed(text, pos, c);
    if (length == 0) {
        // Example: a lone 0xFF byte yields U+DCFF and advances one byte.
        c = kEscapeBase + static_cast<unsigned char>(text[pos]);
        length = 1;
    }
    pos += length;
    return c;
}

void textAppendChar(std::string& out, char32_t c) {
    // Only the escape range turns back into raw bytes; any other surrogate or out-of-range value
    // becomes U+FFFD.
    if (c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF) {
        out += static_cast<char>(c - kEscapeBase);
        return;
    }
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        c = kReplacement;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool textIsValidUtf8(std::string_view text) {
    char32_t c = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t length = decodeWellFormed(text, pos, c);
        if (length == 0)
            return false;
        pos += length;
    }
    return true;
}

std::size_t textCountChars(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); ++count)
        textNextChar(text, pos);
    return count;
}

// Cuts on character boundaries only, so the result never splits a well-formed sequence.
std::string textCutToChars(std::string_view text, std::size_t maxChars) {
    std::size_t pos = 0;
    for (std::size_t n = 0; n < maxChars && pos < text.size(); ++n)
        textNextChar(text, pos);
    return std::string(text.substr(0, pos));
}

std::string textMakeValidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    char32_t c = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t length = decodeWellFormed(text, pos, c);
        if (length == 0) {
            // Each invalid byte becomes one U+FFFD of three bytes, so the output can be longer
            // than the input.
            textAppendChar(out, kReplacement);
            pos += 1;
        } else {
            out.append(text.substr(pos, length));
            pos += length;
        }
    }
    return out;
}

char32_t textUpperChar(char32_t c) {
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
    // Surrogates, which include the escapes of invalid bytes, are returned unchanged so they still
    // map back to their bytes.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        return c;
    locale_t locale = unicodeCaseLocale();
    if (locale == static_cast<locale_t>(nullptr))
        return c;
    return static_cast<char32_t>(::towupper_l(static_cast<wint_t>(c), locale));
}

std::string textToUpper(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // All-ASCII text skips decoding and keeps its length exactly; otherwise a character's upper
    // case may encode to a different number of bytes.
    if (isAscii(text)) {
        for (char ch : text)
            out += asciiUpper(ch);
        return out;
    }
    for (std::size_t pos = 0; pos < text.size();) {
        const auto b = static_cast<unsigned char>(text[pos]);
        if (b < 0x80) {
            out += asciiUpper(text[pos++]);
            continue;
        }
        textAppendChar(out, textUpperChar(textNextChar(text, pos)));
    }
    return out;
}

bool textParseDecimal(std::string_view text, int& value) {
    // Accepts an optional '-' and digits only: no '+', no spaces, no empty digit string. The
    // running limit 2147483648 keeps parsed from overflowing yet admits the minimum int. Example:
    // "-2147483648" passes, "2147483648" fails at the check after the sign.
    std::size_t pos = (!text.empty() && text[0] == '-') ? 1 : 0;
    if (pos == text.size())
        return false;
    long long parsed = 0;
    for (std::size_t i = pos; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        parsed = parsed * 10 + (text[i] - '0');
        if (parsed > 2147483648LL)
            return false;
    }
    if (pos == 1)
        parsed = -parsed;
    if (parsed > 2147483647LL)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

std::string textEscapeControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Backslash is doubled so it cannot be confused with an escape in the output; bytes 0x80
        // and above are kept as they are.
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7f) {
            static const char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xf];
        } else {
            out += c;
        }
    }
    return out;
}

int textCompare(std::string_view a, std::string_view b, std::size_t maxChars, bool caseSensitive) {
    std::size_t pa = 0;
    std::size_t pb = 0;
    // At most maxChars characters are compared; when one text ends first, it sorts first. Example:
    // "abc" and "abd" with maxChars 2 compare equal.
    for (std::size_t n = 0; n < maxChars; ++n) {
        const bool endA = pa >= a.size();
        const bool endB = pb >= b.size();
        if (endA || endB)
            return (endA && endB) ? 0 : (endA ? -1 : 1);
        char32_t ca = textNextChar(a, pa);
        char32_t cb = textNextChar(b, pb);
        if (!caseSensitive) {
            // Without case, both sides are upper-cased per character before their code points are
            // compared.
            ca = textUpperChar(ca);
            cb = textUpperChar(cb);
        }
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return 0;
}

namespace {

// Where the file name starts: after the last '/'.
std::size_t fileNameStart(const std::string& text) {
    std::size_t slash = text.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

// The last dot of the file name, npos when it has none.
std::size_t extensionDot(const std::string& text) {
    std::size_t dot = text.rfind('.');
    // A dot before the last '/' belongs to a folder name, so "dir.d/file" has no extension.
    if (dot == std::string::npos || dot < fileNameStart(text))
        return std::string::npos;
    return dot;
}

}  // namespace

int pstrStripExtension_Wide(std::string& text) {
    std::size_t dot = extensionDot(text);
    if (dot == std::string::npos)
        return OKAY;
    // A dot that starts the file name (".profile") is refused and the text left as it is; no dot
    // at all is OKAY and leaves it unchanged.
    if (dot == fileNameStart(text))
        return NOT_OKAY;
    text.erase(dot);
    return OKAY;
}

int pstrCalcExtension_Wide(const std::string& text, std::string& extension) {
    // Texts under two characters fail. Example: "a." yields an empty extension with OKAY, ".rc"
    // yields "rc".
    if (textCountChars(text) < 2)
        return NOT_OKAY;
    std::size_t dot = extensionDot(text);
    if (dot == std::string::npos)
        return NOT_OKAY;
    extension = text.substr(dot + 1);
    return OKAY;
}

int pstrToUpper_Wide(const std::string& text, std::string& out) {
    // An empty text leaves out as it was.
    if (!text.empty())
        out = textToUpper(text);
    return OKAY;
}

int pstrReplaceChar_Wide(const std::string& text, std::string& out, char32_t character,
                         const std::string& replacement) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t start = pos;
        // An invalid byte matches only when character is its escape code point; characters that do
        // not match are copied as their original bytes.
        if (textNextChar(text, pos) == character)
            result += replacement;
        else
            result.append(text, start, pos - start);
    }
    out = std::move(result);
    return OKAY;
}

int pstrCompare_Wide(const std::string& a, const std::string& b, int caseSensitive, int& order) {
    // The limit is kCompareMaxChars; order is -1, 0 or 1.
    order = textCompare(a, b, kCompareMaxChars, caseSensitive != 0);
    return OKAY;
}

int pstrSort_Wide(std::vector<std::string>& texts, std::size_t count, int caseSensitive) {
    // A count larger than the vector fails with texts untouched; only the first count entries are
    // sorted, and the rest stay in place.
    if (count > texts.size())
        return NOT_OKAY;
    // Sorting by decoded characters keeps the order of textCompare also for
    // text with invalid bytes, where byte order and character order differ.
    std::vector<std::pair<std::u32string, std::string>> keyed;
    keyed.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::u32string key;
        for (std::size_t pos = 0; pos < texts[i].size();) {
            char32_t c = textNextChar(texts[i], pos);
            key += caseSensitive ? c : textUpperChar(c);
        }
        // Texts are moved into keyed and moved back below, so texts[i] holds no useful value in
        // between.
        keyed.emplace_back(std::move(key), std::move(texts[i]));
    }
    // Stable, so texts with equal keys, such as texts differing only in case when sorting without
    // case, keep their order.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    for (std::size_t i = 0; i < count; ++i)
        texts[i] = std::move(keyed[i].second);
    return OKAY;
}

int pstrWideToNarrow_Wide(const std::string& wide, std::string& narrow) {
    // Both forms are UTF-8: the conversion only checks validity, and on failure the output is left
    // as it was.
    if (!textIsValidUtf8(wide))
        return NOT_OKAY;
    narrow = wide;
    return OKAY;
}

int pstrNarrowToWide_Wide(const std::string& narrow, std::string& wide) {
    if (!textIsValidUtf8(narrow))
        return NOT_OKAY;
    wide = narrow;
    return OKAY;
}
