#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Text is UTF-8 everywhere outside the user interface. A "character" is a
// Unicode code point.
//
// Text from outside (file contents, tags, file names) may hold bytes that are
// not valid UTF-8. The helpers never reject or alter such bytes: each byte that
// does not start a well-formed sequence stands for one character of its own,
// decoded as U+DC80..U+DCFF (the byte's value plus 0xDC00, a value valid UTF-8
// can never produce). So invalid text still counts, compares and upper-cases
// deterministically and comes back out byte for byte. The narrow/wide
// conversions are where validity is checked.

// --- Unicode helpers -------------------------------------------------------

// The character starting at byte `pos`; `pos` moves past it. An invalid byte
// gives 0xDC00 + byte and advances by one. `pos` must be below text.size().
char32_t textNextChar(std::string_view text, std::size_t& pos);

// Appends the UTF-8 form of `c`; an escaped byte (U+DC80..U+DCFF) is written
// back as that raw byte.
void textAppendChar(std::string& out, char32_t c);

bool textIsValidUtf8(std::string_view text);

// The number of characters (code points; each invalid byte counts as one).
std::size_t textCountChars(std::string_view text);

// The first `maxChars` characters of the text (all of it when shorter).
std::string textCutToChars(std::string_view text, std::size_t maxChars);

// The text with every invalid byte replaced by U+FFFD, for display.
std::string textMakeValidUtf8(std::string_view text);

// Simple (one code point to one code point) Unicode upper-case mapping, the
// same for every process locale: 'a' -> 'A', U+00E9 -> U+00C9, U+03C2 and
// U+03C3 -> U+03A3. Characters whose upper case is longer than one code point
// keep their form (U+00DF stays U+00DF).
char32_t textUpperChar(char32_t c);

// Upper-cased copy, character by character; pure ASCII takes a fast path.
std::string textToUpper(std::string_view text);

// Orders the first `maxChars` characters of a and b by code point: -1, 0 or 1.
// Without caseSensitive both are upper-cased (textUpperChar) first, so
// "straße" sorts after "STRASSE" rather than equal to it. A text that is
// a prefix of the other sorts first.
int textCompare(std::string_view a, std::string_view b, std::size_t maxChars, bool caseSensitive);

// A stored or typed number: an optional '-' and one or more decimal digits,
// nothing else (no blanks, no '+', no base prefix), within 32 bits. The one
// rule for numbers in the settings store and on the command line.
bool textParseDecimal(std::string_view text, int& value);

// A text for one line of terminal output: control characters (tab, line
// breaks, escape, DEL, ...) become "\t", "\n", "\r" or "\xHH", and a
// backslash is doubled, so every text prints on its own line and reads back
// unambiguously. Everything else is kept as it is.
std::string textEscapeControls(std::string_view text);

// --- Text operations of the engine ------------------------------------------
// All answer OKAY or NOT_OKAY; an output is left untouched on failure.

// The number of characters pstrCompare_Wide looks at.
inline constexpr std::size_t kCompareMaxChars = 512;

// Removes the last dot of the file name and what follows it. A text without
// such a dot stays unchanged (OKAY). A name that is nothing but a dot and an
// extension (".gz", "music/.gz") fails. Dots in folder names (before the last
// '/') are not extensions.
int pstrStripExtension_Wide(std::string& text);

// The characters after the last dot of the file name, without the dot
// ("archive.tar.gz" -> "gz"). Fails when the text is shorter than two
// characters or its file name holds no dot.
int pstrCalcExtension_Wide(const std::string& text, std::string& extension);

// Upper-cased copy (textToUpper). An empty text leaves `out` untouched.
int pstrToUpper_Wide(const std::string& text, std::string& out);

// Copies the text writing `replacement` in place of every occurrence of the
// character `character` (a code point), e.g. U'\'' -> "''" to double
// apostrophes.
int pstrReplaceChar_Wide(const std::string& text, std::string& out, char32_t character,
                         const std::string& replacement);

// order = -1, 0 or 1 over at most kCompareMaxChars characters; without
// caseSensitive both texts are upper-cased first.
int pstrCompare_Wide(const std::string& a, const std::string& b, int caseSensitive, int& order);

// Sorts the first `count` texts in place by the order of pstrCompare_Wide
// applied to the whole texts (ordinal, or case-insensitive without
// caseSensitive); equal texts keep their order. Fails when count exceeds the
// array.
int pstrSort_Wide(std::vector<std::string>& texts, std::size_t count, int caseSensitive);

// Wide and narrow text are both UTF-8: the conversions copy the text and fail
// on text that is not valid UTF-8.
int pstrWideToNarrow_Wide(const std::string& wide, std::string& narrow);
int pstrNarrowToWide_Wide(const std::string& narrow, std::string& wide);
