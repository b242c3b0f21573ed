/*
 * Holds read_json to nlohmann::json::parse as the reference: both must accept or reject the same
 * text, and accepted text must give the same tree. The comparison runs over a list of hand-picked
 * edge cases and over thousands of randomly damaged copies of a realistic document. Very deep
 * nesting is tested on its own, by acceptance alone.
 */
#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "live_client/json_reader.hpp"

namespace lanewatch {
namespace {

using json = nlohmann::json;

// Equal values of equal types all the way down (json's == holds 1 and 1.0 equal).
bool same_tree(const json& a, const json& b) {
    // nlohmann keeps signed, unsigned and floating numbers as separate types, so reading 1 as
    // signed where the reference has unsigned already counts as a difference.
    if (a.type() != b.type()) return false;
    if (a.is_object()) {
        if (a.size() != b.size()) return false;
        // Both objects iterate in key order, so walking them in step pairs equal keys; the size
        // check before it keeps ib from running past the end.
        for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
            if (ia.key() != ib.key() || !same_tree(ia.value(), ib.value())) return false;
        }
        return true;
    }
    if (a.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!same_tree(a[i], b[i])) return false;
        }
        return true;
    }
    // Comparing the text tells -0.0 from 0.0, which == treats as equal.
    if (a.is_number_float()) return a.dump() == b.dump();  // also NaN-free infinity as null
    return a == b;
}

// The reader must agree with nlohmann::json::parse on what is JSON and what it means.
::testing::AssertionResult agrees_with_nlohmann(const std::string& text) {
    // With exceptions off, a syntax error yields a discarded value instead of a throw, so
    // rejection can be compared like any other result.
    const json expected = json::parse(text, nullptr, /*allow_exceptions=*/false);
    const auto got = read_json(text);
    // True when exactly one of the two accepts the text. If both reject it, the next check is
    // skipped and they agree.
    if (expected.is_discarded() != !got.has_value()) {
        return ::testing::AssertionFailure() << (got ? "accepted" : "rejected") << " " << ::testing::PrintToString(text);
    }
    if (got && !same_tree(expected, *got)) {
        return ::testing::AssertionFailure() << "read " << got->dump() << " instead of " << expected.dump();
    }
    return ::testing::AssertionSuccess();
}

TEST(ReadJson, AgreesWithNlohmannOnTrickyInput) {
    // No expected verdicts are listed, since the reference decides each one. The groups cover
    // number syntax and the limits of 64-bit integers, such as 18446744073709551615 and the value
    // after it, then escapes and surrogate pairs, malformed UTF-8, byte order marks, misplaced
    // punctuation, repeated keys and trailing text.
    const char* cases[] = {
        "", " ", "null", "true", "false", "nul", "truex", "True", "0", "-0", "-", "01", "1.", ".5", "1.5", "-1.5e3",
        "1e", "1e+", "1E-2", "2.0", "18446744073709551615", "18446744073709551616", "9223372036854775807",
        "9223372036854775808", "-9223372036854775808", "-9223372036854775809", "1e400", "-1e400", "1e-400",
        "123456789012345678901234567890", "0.1000000000000000055511151231257827", "+1", "0x10", "NaN", "Infinity",
        R"("")", R"("abc)", R"("a\"b\\c\/d\b\f\n\r\t")", R"("\u00e9\u20AC")", R"("\ud83d\ude00")", R"("\ud83d")",
        R"("\ude00")", R"("\ud83d\u0041")", R"("\u12")", R"("\uZZZZ")", R"("\x")", "\"tab\there\"", "\"nl\nhere\"",
        "\"\x7f\"", "\"caf\xc3\xa9\"", "\"\xc3\"", "\"\xc0\x80\"", "\"\xed\xa0\x80\"", "\"\xf4\x90\x80\x80\"",
        "\"\xf0\x9f\x98\x80\"", "\"\xe2\x82\"", "\"\xff\"", "\xef\xbb\xbf{}", "\xef\xbb{}",
        "{}", "[]", "{ }", "[ ]", "{\"a\":1}", "{\"a\" : 1 , \"b\" : [1, 2, {\"c\": null}]}", "{\"a\":1,}", "[1,]",
        "[,1]", "{,}", "{\"a\"}", "{\"a\":}", "{1:2}", "{'a':1}", "[1 2]", "{\"a\":1 \"b\":2}", "[[[]]]", "[[[]]",
        "[]]", "{\"b\":1,\"a\":2}", "{\"a\":1,\"a\":2}", "{\"a\":[1],\"a\":{\"x\":1}}", "{\"a\":{\"x\":1},\"a\":3}",
        "[1] ", " \t\r\n[1]\n", "[1] x", "[1][2]", "{} {}", "1 2", "[1]\f", "\"\\u0000\"", "[1e5, -0.0, 0e0]",
    };
    for (const char* text : cases) EXPECT_TRUE(agrees_with_nlohmann(text));
}

TEST(ReadJson, AgreesWithNlohmannOnMutatedDocuments) {
    const std::string original = json::parse(R"({
      "activePlayer": {"riotIdGameName": "Bj\u00f6rnstad", "riotIdTagLine": "EUW", "level": 12},
      "allPlayers": [{"championName": "Lee Sin", "scores": {"creepScore": 120, "wardScore": 10.5}, "isDead": false,
                      "summonerName": null, "items": [{"itemID": 3031, "price": -1}]}],
      "events": {"Events": [{"EventName": "ChampionKill", "EventTime": 1234.5678, "Assisters": ["a", "\ud83d\ude00"]}]},
      "gameData": {"gameTime": 1.0e3, "gameMode": "CLASSIC", "big": 18446744073709551615}
    })").dump();
    // Made of characters that matter to a parser: punctuation, digits, letters of the literals, a
    // control byte and pieces of UTF-8 sequences.
    const std::string alphabet = "{}[]:,\"\\ 0123456789.-+eEtrufalsn\x01\xc3\xa9\xff";
    // The standard fixes this generator's sequence for a given seed, so a failing round number
    // leads to the same text on each run.
    std::mt19937 rng(12345);
    for (int round = 0; round < 4000; ++round) {
        std::string text = original;
        // One to three edits keep the text close to valid JSON, where the two parsers are
        // likeliest to disagree. The empty check protects the modulo below from a zero divisor.
        for (int edits = 1 + static_cast<int>(rng() % 3); edits > 0 && !text.empty(); --edits) {
            const std::size_t at = rng() % text.size();
            const char c = alphabet[rng() % alphabet.size()];
            switch (rng() % 3) {
                case 0: text.erase(at, 1); break;
                case 1: text.insert(at, 1, c); break;
                default: text[at] = c; break;
            }
        }
        ASSERT_TRUE(agrees_with_nlohmann(text)) << "round " << round;
    }
}

TEST(ReadJson, DeepNestingNeitherCrashesNorFails) {
    // Deep enough that a reader using a stack frame per level would risk overflowing the stack.
    // same_tree recurses that way itself, so these checks call read_json directly.
    const std::size_t depth = 100000;
    EXPECT_TRUE(read_json(std::string(depth, '[') + std::string(depth, ']')).has_value());
    // One closing bracket short: depth must not hide an unfinished document.
    EXPECT_FALSE(read_json(std::string(depth, '[') + std::string(depth - 1, ']')).has_value());
    std::string objects;
    // Objects take their own path through a reader, so they get the same depth: {"a": repeated,
    // then 1, then as many closing braces.
    for (std::size_t i = 0; i < depth; ++i) objects += "{\"a\":";
    objects += "1" + std::string(depth, '}');
    EXPECT_TRUE(read_json(objects).has_value());
}

}  // namespace
}  // namespace lanewatch
