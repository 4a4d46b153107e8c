/*
 * Checks the UTF-8 text helpers and the pstr*_Wide calls that work on std::string. Counting,
 * cutting and decoding treat each byte of an invalid sequence as one character of its own.
 * textNextChar decodes such a byte to 0xDC00 plus the byte, and textAppendChar writes it back as
 * that byte, so any byte string survives a round trip. The pstr calls return OKAY or NOT_OKAY, and
 * those tested for failure leave their output as it was. Comparing and sorting use textCompare's
 * order, with a flag that chooses ordinal or case-insensitive comparison, and textParseDecimal
 * accepts only a plain decimal within int.
 */
#include "platform/text_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/status.h"

namespace {

// One row of the UTF-8 table: the bytes, whether they form valid UTF-8, and how many characters
// textCountChars reports for them.
struct Utf8Case {
    const char* text;
    bool valid;
    std::size_t chars;
};

TEST(TextUtf8Test, ValidityAndCharacterCount) {
    // Each byte of an invalid sequence counts as one character. So an overlong two-byte '/' counts
    // 2, and a three-byte lead cut short before x counts 3 (two stray bytes plus x).
    const Utf8Case cases[] = {
        {"", true, 0},
        {"abc", true, 3},
        {"caf\xC3\xA9", true, 4},        // é, two bytes
        {"\xE2\x82\xAC", true, 1},       // €, three bytes
        {"\xF0\x9F\x98\x80", true, 1},   // emoji, four bytes
        {"\xF4\x8F\xBF\xBF", true, 1},   // U+10FFFF, the last code point
        {"\xC0\xAF", false, 2},          // overlong '/'
        {"\xE0\x80\xAF", false, 3},      // overlong, three bytes
        {"\xED\xA0\x80", false, 3},      // surrogate U+D800
        {"\xF4\x90\x80\x80", false, 4},  // above U+10FFFF
        {"\xE2\x82", false, 2},          // truncated at the end
        {"\xE2\x82x", false, 3},         // truncated before ASCII
        {"\x80", false, 1},              // stray continuation byte
        {"a\xFF"
         "b",
         false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        EXPECT_EQ(textIsValidUtf8(c.text), c.valid);
        EXPECT_EQ(textCountChars(c.text), c.chars);
    }
}

TEST(TextUtf8Test, DecodingAndEncodingGiveBackEveryByteString) {
    std::vector<std::string> texts = {"a\xC3\xA9\xF0\x9F\x98\x80", "\xC0\xAF\xED\xA0\x80\xE2\x82",
                                      "\xF4\x90\x80\x80z"};
    // Every possible first byte is followed by a lone 0xC3 lead byte, so the round trip is tried
    // on each byte value and on a sequence cut short at the end.
    for (int b = 0; b < 256; ++b)
        texts.push_back(std::string(1, static_cast<char>(b)) + "\xC3");
    for (const auto& text : texts) {
        std::string out;
        // textNextChar advances pos past whatever it decoded, so the loop ends exactly at the end
        // of the text.
        for (std::size_t pos = 0; pos < text.size();)
            textAppendChar(out, textNextChar(text, pos));
        EXPECT_EQ(out, text);
    }
    std::size_t pos = 0;
    // A two-byte character decodes to its code point and moves pos by 2.
    EXPECT_EQ(textNextChar("\xC3\xA9", pos), U'\u00E9');
    EXPECT_EQ(pos, 2u);
    pos = 0;
    // An invalid byte decodes to 0xDC00 plus the byte, here 0xDCFF, and moves pos by only 1.
    EXPECT_EQ(textNextChar("\xFF", pos), char32_t{0xDCFF});
    EXPECT_EQ(pos, 1u);
}

TEST(TextUtf8Test, CutToCharsAndMakeValid) {
    // The limit counts characters, not bytes: the first four are a, é, b and the emoji, 8 bytes in
    // all, and the trailing c is dropped.
    EXPECT_EQ(textCutToChars("a\xC3\xA9"
                             "b\xF0\x9F\x98\x80"
                             "c",
                             4),
              "a\xC3\xA9"
              "b\xF0\x9F\x98\x80");
    EXPECT_EQ(textCutToChars("abc", 0), "");
    EXPECT_EQ(textCutToChars("abc", 100), "abc");
    // Each invalid byte is one character, so a limit of 1 keeps just 0xFF.
    EXPECT_EQ(textCutToChars("\xFF\xFE", 1), "\xFF");
    // Each invalid byte becomes its own U+FFFD (EF BF BD), including each byte of a sequence cut
    // short at the end, so the truncated E2 82 yields two.
    EXPECT_EQ(textMakeValidUtf8("a\xFF"
                                "b\xE2\x82"),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD\xEF\xBF\xBD");
    // Valid input comes back byte for byte.
    EXPECT_EQ(textMakeValidUtf8("caf\xC3\xA9"), "caf\xC3\xA9");
}

// The test program never calls setlocale, so it runs in the "C" locale, where
// the C library's own towupper knows ASCII only.
TEST(TextUpperTest, UnicodeSimpleMapping) {
    // Upper-casing maps one code point to one code point: ß stays, and the final ς becomes Σ just
    // as σ does. The result may change length in bytes, and invalid bytes pass through as they
    // are.
    const std::pair<const char*, const char*> cases[] = {
        {"song.m4a", "SONG.M4A"},
        {"1-2_3 !?", "1-2_3 !?"},
        {"caf\xC3\xA9", "CAF\xC3\x89"},  // é -> É
        {"stra\xC3\x9F"
         "e",
         "STRA\xC3\x9F"
         "E"},                                     // ß has no one-letter upper case
        {"\xCF\x83\xCF\x82", "\xCE\xA3\xCE\xA3"},  // σς -> ΣΣ
        {"\xD1\x91\xD0\xBB\xD0\xBA\xD0\xB0", "\xD0\x81\xD0\x9B\xD0\x9A\xD0\x90"},  // ёлка
        {"\xF0\x90\x90\xA8", "\xF0\x90\x90\x80"},  // Deseret, four bytes
        {"\xC4\xB1", "I"},                         // dotless i: shorter in UTF-8
        {"\xC7\x86", "\xC7\x84"},                  // dž -> DŽ
        {"a\xFF"
         "b\xC3",
         "A\xFF"
         "B\xC3"},  // invalid bytes kept
    };
    for (const auto& [in, expected] : cases) {
        SCOPED_TRACE(in);
        EXPECT_EQ(textToUpper(in), expected);
    }
    // ÿ maps outside Latin-1, to U+0178.
    EXPECT_EQ(textUpperChar(U'\u00FF'), U'\u0178');
    // A decoded invalid byte (0xDC00 plus the byte) has no upper case and comes back unchanged,
    // which is how textToUpper keeps invalid bytes.
    EXPECT_EQ(textUpperChar(char32_t{0xDC80}), char32_t{0xDC80});
}

// One comparison row: expected is -1, 0 or 1, and only the first maxChars characters take part.
struct CompareCase {
    const char* a;
    const char* b;
    std::size_t maxChars;
    bool caseSensitive;
    int expected;
};

TEST(TextCompareTest, OrderOfCharacters) {
    // Case-insensitive comparison looks at upper-cased characters, so Z against a becomes Z
    // against A and gives 1. ß does not expand, so straße stays above STRASSE because ß lies above
    // S. With a limit of 3, abcX and abcY compare equal; with 4, X against Y decides.
    const CompareCase cases[] = {
        {"", "", 512, true, 0},
        {"abc", "ABC", 512, false, 0},
        {"abc", "ABC", 512, true, 1},
        {"Z", "a", 512, true, -1},  // 'Z' < 'a'
        {"Z", "a", 512, false, 1},  // 'Z' > 'A'
        {"caf\xC3\xA9", "CAF\xC3\x89", 512, false, 0},
        {"stra\xC3\x9F"
         "e",
         "STRASSE", 512, false, 1},
        {"a", "ab", 512, false, -1},
        {"ab", "a", 512, false, 1},
        {"abcX", "abcY", 3, true, 0},
        {"abcX", "abcY", 4, true, -1},
        {"\xE2\x82\xAC", "\xF0\x9F\x98\x80", 512, true, -1},  // U+20AC < U+1F600
        {"\x80", "\x81", 512, true, -1},
        {"\xFF", "\xC3\xA9", 512, true, 1},  // invalid byte after U+00E9
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " | " + c.b);
        EXPECT_EQ(textCompare(c.a, c.b, c.maxChars, c.caseSensitive), c.expected);
    }
}

TEST(TextCompareTest, CompareLooksAt512CharactersNotBytes) {
    // 511 two-byte é make 1022 bytes. One more letter makes 512 characters and 1024 bytes, so that
    // last letter still falls inside a 512-character limit and decides the order.
    std::string e;
    for (int i = 0; i < 511; ++i)
        e += "\xC3\xA9";
    int order = 7;
    // The third argument selects case sensitivity. With 0, a against B compares as A against B and
    // gives -1; with 1, the codes 0x61 and 0x42 are compared and give 1.
    EXPECT_EQ(pstrCompare_Wide(e + "a", e + "B", 0, order), OKAY);
    EXPECT_EQ(order, -1);
    EXPECT_EQ(pstrCompare_Wide(e + "a", e + "B", 1, order), OKAY);
    EXPECT_EQ(order, 1);
    // These texts differ at character 512 (é against É, equal without case) and at 513 (a against
    // b); the answer 0 shows that character 513 is never looked at.
    EXPECT_EQ(pstrCompare_Wide(e + "\xC3\xA9"
                                   "a",
                               e + "\xC3\x89"
                                   "b",
                               0, order),
              OKAY);
    EXPECT_EQ(order, 0);
}

TEST(PstrExtensionTest, CalcExtension) {
    // The extension is whatever follows the last dot of the last path component. It may be empty
    // (a.) or non-ASCII, and a dot in a folder name does not count.
    const std::pair<const char*, const char*> found[] = {
        {"archive.tar.gz", "gz"},
        {".gz", "gz"},
        {"a.", ""},
        {"/music/Mr. Big/Song.m4a", "m4a"},
        {"/music/B\xC3\xA4nd/Song.\xC3\x84\x62", "\xC3\x84\x62"},
    };
    for (const auto& [text, expected] : found) {
        std::string extension = "unset";
        EXPECT_EQ(pstrCalcExtension_Wide(text, extension), OKAY) << text;
        EXPECT_EQ(extension, expected) << text;
    }
    // too short, no dot, or a dot only in a folder name
    for (const char* text : {"", ".", "\xC3\xA9", "noext", "/music/Mr. Big/Song"}) {
        // On failure the output keeps its previous value, which the unset marker checks.
        std::string extension = "unset";
        EXPECT_EQ(pstrCalcExtension_Wide(text, extension), NOT_OKAY) << text;
        EXPECT_EQ(extension, "unset") << text;
    }
}

TEST(PstrExtensionTest, StripExtension) {
    // Stripping removes the last dot of the file name and what follows it. Text without such a
    // dot, including empty text, is returned as is and still counts as success.
    const std::pair<const char*, const char*> stripped[] = {
        {"archive.tar.gz", "archive.tar"},
        {"noext", "noext"},
        {"a.", "a"},
        {"/music/song.mp3", "/music/song"},
        {"/music/Mr. Big/Song", "/music/Mr. Big/Song"},
        {"", ""},
    };
    for (const auto& [in, expected] : stripped) {
        std::string text = in;
        EXPECT_EQ(pstrStripExtension_Wide(text), OKAY) << in;
        EXPECT_EQ(text, expected);
    }
    // A name that begins with its dot, alone or after a folder, is refused and left unchanged.
    for (const char* in : {".gz", ".", "/music/.gz"}) {
        std::string text = in;
        EXPECT_EQ(pstrStripExtension_Wide(text), NOT_OKAY) << in;
        EXPECT_EQ(text, in);
    }
}

TEST(PstrTextTest, ToUpperLeavesOutputAloneForEmptyText) {
    std::string out = "before";
    EXPECT_EQ(pstrToUpper_Wide("", out), OKAY);
    EXPECT_EQ(out, "before");
    // Non-empty input replaces whatever out held.
    EXPECT_EQ(pstrToUpper_Wide("wav", out), OKAY);
    EXPECT_EQ(out, "WAV");
}

TEST(PstrTextTest, ReplaceChar) {
    std::string out;
    // The replacement is a string, so it can double a character. The target is matched as a code
    // point, so a two-byte é is replaced whole.
    EXPECT_EQ(pstrReplaceChar_Wide("Rock 'n' Roll", out, U'\'', "''"), OKAY);
    EXPECT_EQ(out, "Rock ''n'' Roll");
    EXPECT_EQ(pstrReplaceChar_Wide("caf\xC3\xA9 \xC3\xA9t\xC3\xA9", out, U'\u00E9', "e"), OKAY);
    EXPECT_EQ(out, "cafe ete");
    // An empty replacement deletes the character, and an invalid byte in the text is copied
    // through untouched.
    EXPECT_EQ(pstrReplaceChar_Wide("a/b\xFF/c", out, U'/', ""), OKAY);
    EXPECT_EQ(out,
              "ab\xFF"
              "c");
    // Input and output may be the same string.
    std::string same = "x'y";
    EXPECT_EQ(pstrReplaceChar_Wide(same, same, U'\'', "''"), OKAY);
    EXPECT_EQ(same, "x''y");
}

TEST(PstrTextTest, SortOrdinalOrCaseInsensitiveAndStable) {
    // With 1 the order is by code point: capitals come before small letters, and É (U+00C9) before
    // é (U+00E9). With 0 case is ignored and the sort is stable, so each equal pair keeps its
    // input order: b before B, a before A, é before É.
    std::vector<std::string> texts = {"b", "\xC3\xA9", "B", "a", "A", "\xC3\x89"};
    EXPECT_EQ(pstrSort_Wide(texts, texts.size(), 1), OKAY);
    EXPECT_EQ(texts, (std::vector<std::string>{"A", "B", "a", "b", "\xC3\x89", "\xC3\xA9"}));

    texts = {"b", "\xC3\xA9", "B", "a", "A", "\xC3\x89"};
    EXPECT_EQ(pstrSort_Wide(texts, texts.size(), 0), OKAY);
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "A", "b", "B", "\xC3\xA9", "\xC3\x89"}));

    texts = {"c", "b", "a"};
    // The count sorts only that many leading elements; a count above the size fails and leaves the
    // vector as it was.
    EXPECT_EQ(pstrSort_Wide(texts, 2, 1), OKAY);
    EXPECT_EQ(texts, (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(pstrSort_Wide(texts, 4, 1), NOT_OKAY);
    EXPECT_EQ(texts, (std::vector<std::string>{"b", "c", "a"}));

    // Invalid bytes sort as textCompare orders them (after U+00E9), not by byte.
    texts = {"\xFF", "\xC3\xA9"};
    EXPECT_EQ(pstrSort_Wide(texts, 2, 1), OKAY);
    EXPECT_EQ(texts, (std::vector<std::string>{"\xC3\xA9", "\xFF"}));
}

TEST(PstrTextTest, NarrowWideConversionsCheckUtf8) {
    // Both directions check that the text is valid UTF-8. On invalid input they fail and out keeps
    // its earlier contents, while empty input succeeds with an empty result.
    std::string out = "untouched";
    EXPECT_EQ(pstrWideToNarrow_Wide("caf\xC3\xA9", out), OKAY);
    EXPECT_EQ(out, "caf\xC3\xA9");
    EXPECT_EQ(pstrNarrowToWide_Wide("", out), OKAY);
    EXPECT_EQ(out, "");
    out = "untouched";
    EXPECT_EQ(pstrWideToNarrow_Wide("a\xFF", out), NOT_OKAY);
    EXPECT_EQ(pstrNarrowToWide_Wide("\xED\xA0\x80", out), NOT_OKAY);
    EXPECT_EQ(out, "untouched");
}

}  // namespace

TEST(TextParseDecimalTest, PlainDecimalsOnly) {
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    // Only an optional minus followed by digits is accepted, leading zeros allowed, and the value
    // must fit in int; spaces, a plus sign, hex, a decimal point and overflow all fail. The
    // minimum is written as -2147483647 - 1 because 2147483648 alone does not fit in int.
    const Case cases[] = {
        {"0", true, 0},
        {"42", true, 42},
        {"-7", true, -7},
        {"007", true, 7},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"99999999999999999999", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"+1", false, 0},
        {" 1", false, 0},
        {"1 ", false, 0},
        {"1\n", false, 0},
        {"0x10", false, 0},
        {"1.0", false, 0},
        {"--1", false, 0},
    };
    for (const Case& c : cases) {
        // 12345 is a marker: a failed parse must leave value untouched.
        int value = 12345;
        EXPECT_EQ(textParseDecimal(c.text, value), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(value, c.ok ? c.value : 12345) << '"' << c.text << '"';
    }
}
