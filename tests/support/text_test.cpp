#include <gtest/gtest.h>

#include <string_view>
#include <utility>

#include "support/text.hpp"

namespace lanewatch {
namespace {

TEST(Text, UpperCaseIsUnicodeAndKeepsBytesThatAreNotUtf8) {
    EXPECT_EQ(upper_case("blue"), "BLUE");
    EXPECT_EQ(upper_case("björn ñu"), "BJÖRN ÑU");
    EXPECT_EQ(upper_case("\u017Fg"), "SG");  // long s
    // The literals are split because a hex escape takes in all hex digits that follow it, and b
    // and B are hex digits.
    EXPECT_EQ(upper_case("a\xff" "b"), "A\xff" "B");
    EXPECT_EQ(upper_case(""), "");
}

TEST(Text, AsciiCaseInsensitiveEqualityFoldsOnlyAsciiLetters) {
    EXPECT_TRUE(ascii_iequals("Sona Main#EUW", "sona main#euw"));
    EXPECT_FALSE(ascii_iequals("Björn", "BJÖRN"));
    EXPECT_FALSE(ascii_iequals("abc", "abcd"));
    EXPECT_TRUE(ascii_iequals("", ""));
}

TEST(Text, TrimTakesBlanksAndLineEndsOffBothEndsOnly) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", ""},           {" \t\r\n", ""},          {"y", "y"},
        {"\ty \r\n", "y"}, {" a b\tc ", "a b\tc"}, {"\va\f", "\va\f"},  // only the four blanks
        {"\xC2\xA0" "a", "\xC2\xA0" "a"},  // a no-break space is text
    };
    for (const auto& [text, trimmed] : cases) EXPECT_EQ(trim(text), trimmed) << text;
}

TEST(Text, PrintableLineReplacesEveryControlCharacter) {
    const std::string r = "\xEF\xBF\xBD";  // U+FFFD
    // Replacement goes by character: CR LF gives two U+FFFD, while the bytes C2 9B are one
    // character, U+009B, and give one. The NUL case passes its length, 5, because construction
    // from the bare literal would stop at the NUL.
    const std::pair<std::string, std::string> cases[] = {
        {"lanewatch 1.4.0", "lanewatch 1.4.0"},
        {"Björn — ✓", "Björn — ✓"},
        {"a\nDownload: x", "a" + r + "Download: x"},
        {"a\r\nb", "a" + r + r + "b"},
        {"\x1b[8mhidden", r + "[8mhidden"},
        {"tab\there", "tab" + r + "here"},
        {std::string("nul\0x", 5), "nul" + r + "x"},
        {"del\x7f", "del" + r},
        {"c1\xC2\x9B" "31m", "c1" + r + "31m"},  // CSI as one C1 character
        {"bad\xff" "byte", "bad" + r + "byte"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(printable_line(in), out) << in;
}

// Well-formed means no overlong forms, no surrogates and nothing past U+10FFFF; each byte of
// anything else is one U+FFFD.
TEST(Text, Utf8IsCheckedAndRepairedByteForByte) {
    const std::string r = "\xEF\xBF\xBD";  // U+FFFD
    struct Case {
        std::string text;
        bool well_formed;
        std::string repaired;
    };
    const Case cases[] = {
        {"plain", true, "plain"},
        {"Bj\xc3\xb6rn \xe2\x80\x94 \xf0\x9f\x98\x80", true, "Bj\xc3\xb6rn \xe2\x80\x94 \xf0\x9f\x98\x80"},
        {std::string("nul\0x", 5), true, std::string("nul\0x", 5)},
        {"", true, ""},
        {"\xc3", false, r},                          // cut short
        {"\xc0\xaf", false, r + r},                  // overlong "/"
        {"\xed\xa0\x80", false, r + r + r},          // surrogate
        {"\xf4\x90\x80\x80", false, r + r + r + r},  // past U+10FFFF
        {"\x80", false, r},
        {"\xe2\x28\xa1", false, r + "(" + r},
        {"a\xff" "b", false, "a" + r + "b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(well_formed_utf8(c.text), c.well_formed) << c.text;
        EXPECT_EQ(replace_invalid_utf8(c.text), c.repaired) << c.text;
    }
}

// E2 82 AC decodes to 0x2000 + 0x80 + 0x2C = 0x20AC. Of the cut sequence only E2 is taken, without
// a code point, which leaves 82 for a following step.
TEST(Text, FirstUtf8StepIsOneCodePointOrOneByte) {
    const auto euro = first_utf8_step("\xe2\x82\xac" "1");
    EXPECT_EQ(euro.bytes, "\xe2\x82\xac");
    EXPECT_EQ(euro.code_point, U'\u20AC');
    const auto cut = first_utf8_step("\xe2\x82");
    EXPECT_EQ(cut.bytes, "\xe2");
    EXPECT_FALSE(cut.code_point.has_value());
    EXPECT_TRUE(first_utf8_step("").bytes.empty());
}

}  // namespace
}  // namespace lanewatch
