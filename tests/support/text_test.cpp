#include <gtest/gtest.h>

#include "support/text.hpp"

namespace lanewatch {
namespace {

TEST(Text, UpperCaseIsUnicodeAndKeepsBytesThatAreNotUtf8) {
    EXPECT_EQ(upper_case("blue"), "BLUE");
    EXPECT_EQ(upper_case("björn ñu"), "BJÖRN ÑU");
    EXPECT_EQ(upper_case("\u017Fg"), "SG");  // long s
    EXPECT_EQ(upper_case("a\xff" "b"), "A\xff" "B");
    EXPECT_EQ(upper_case(""), "");
}

TEST(Text, AsciiCaseInsensitiveEqualityFoldsOnlyAsciiLetters) {
    EXPECT_TRUE(ascii_iequals("Sona Main#EUW", "sona main#euw"));
    EXPECT_FALSE(ascii_iequals("Björn", "BJÖRN"));
    EXPECT_FALSE(ascii_iequals("abc", "abcd"));
    EXPECT_TRUE(ascii_iequals("", ""));
}

TEST(Text, PrintableLineReplacesEveryControlCharacter) {
    const std::string r = "\xEF\xBF\xBD";  // U+FFFD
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

}  // namespace
}  // namespace lanewatch
