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

TEST(Text, ControlCharactersBecomeReplacementCharacters) {
    EXPECT_EQ(replace_control_characters("a\x1b[2Jb\tc\x7f"), "a\uFFFD[2Jb\uFFFDc\uFFFD");
    EXPECT_EQ(replace_control_characters("\u0085x\u00a0Bj\u00f6rn"), "\uFFFDx\u00a0Bj\u00f6rn");  // C1 only
    EXPECT_EQ(replace_control_characters("\xc2"), "\xc2");
}

}  // namespace
}  // namespace lanewatch
