/*
 * Checks how parse_party_game turns the text of a JSON body into a PartyGame or into an error
 * whose message names the place and the problem. The builders make one valid document; most tests
 * change a copy of it, turn it back into text through parse() and look at the fields or the
 * message that come out. Bodies that a json value cannot hold, such as repeated keys, unusual
 * number spellings or broken syntax, are passed to the parser as raw text instead. The tests share
 * no changeable state, so their order does not matter.
 */
#include "party/parse.hpp"

#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace lanewatch {
namespace {

using json = nlohmann::json;

// The numbers differ from field to field, so a swap of league points, wins and losses (45, 30, 25)
// shows up in ReadsEveryField.
json full_rank() {
    return {
        {"queue_type", {{"name", "RANKED_SOLO_5x5"}}},
        {"tier", {{"id", 4}, {"name", "GOLD"}}},
        {"division", {{"id", 2}, {"number", 2}, {"numeral", "II"}}},
        {"league_points", 45},
        {"wins", 30},
        {"losses", 25},
        {"hot_streak", true},
        {"veteran", false},
        {"fresh_blood", false},
        {"inactive", false},
        {"total_games", 55},
        {"win_percent", "54.5%"},
    };
}

// Both ranks are the same value, so one expected Rank serves for the two. It also means that each
// rank key occurs twice in the dumped text, which matters to a test that searches that text.
json full_member() {
    return {
        {"riot_id", "Sona Main#EUW"},
        {"summoner", {{"level", 412}, {"icon_id", 29}, {"revision_date", 1700000000000}, {"encrypted_puuid", "abc"}}},
        {"champion", {{"id", 37}, {"name", "Sona"}}},
        {"mastery",
         {{"champion", {{"id", 37}, {"name", "Sona"}}},
          {"level", 7},
          {"points", 250000},
          {"tokens", 0},
          {"last_played", 1699999999000}}},
        {"rank", full_rank()},
        {"flex_rank", full_rank()},
        {"party", {{"id", 1}, {"size", 2}}},
        {"role", "UTILITY"},
    };
}

// Wraps one member in one team, so the paths in the expected errors start with
// teams[0].members[0]. The member is copied in, so changes to it must be made before this call.
// json::array is spelled out because nlohmann otherwise guesses from the braces whether a list is
// an array or an object.
json document_with(const json& member) {
    return {
        {"queue", {{"id", 420}, {"name", "Ranked Solo/Duo"}}},
        {"teams", json::array({{{"id", 100}, {"name", "blue"}, {"members", json::array({member})}}})},
    };
}

json full_document() { return document_with(full_member()); }

// Goes through text so that the parser sees what it would get from outside, not a ready json
// value.
Result<PartyGame> parse(const json& doc) { return parse_party_game(doc.dump()); }

TEST(ParsePartyGame, ReadsEveryField) {
    auto game = parse(full_document());
    // An ASSERT leaves the test at once, which keeps the lines below from reading a game that is
    // not there; the error text is streamed only on failure.
    ASSERT_TRUE(game) << game.error().message();
    ASSERT_TRUE(game->queue);
    EXPECT_EQ(game->queue->id, 420);
    EXPECT_EQ(game->queue->name, "Ranked Solo/Duo");
    ASSERT_EQ(game->teams.size(), 1u);
    const Team& team = game->teams[0];
    EXPECT_EQ(team.id, 100);
    EXPECT_EQ(team.name, "blue");
    ASSERT_EQ(team.members.size(), 1u);
    const PartyMember& m = team.members[0];
    EXPECT_EQ(m.riot_id, "Sona Main#EUW");
    // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // commas inside would split the macro's arguments. An absent summoner also compares unequal,
    // so no separate check comes first.
    EXPECT_EQ(m.summoner, (Summoner{412, 29, 1700000000000, "abc"}));
    EXPECT_EQ(m.champion, (Champion{37, "Sona"}));
    EXPECT_EQ(m.mastery, (ChampionMastery{{37, "Sona"}, 7, 250000, 0, 1699999999000}));
    // Positional, so the values must follow the order of the fields in Rank: 45, 30 and 25 are
    // league points, wins and losses, and the four booleans start with hot_streak.
    const Rank rank{{"RANKED_SOLO_5x5"}, Tier{4, "GOLD"}, Division{2, 2, "II"}, 45, 30, 25, true, false, false, false,
                    55, "54.5%"};
    EXPECT_EQ(m.rank, rank);
    EXPECT_EQ(m.flex_rank, rank);
    EXPECT_EQ(m.party, (PartyInfo{1, 2}));
    EXPECT_EQ(m.role, Role::UTILITY);
}

TEST(ParsePartyGame, OptionalFieldsAbsentOrNullReadAsNone) {
    // Runs the whole test twice, once with the keys removed and once with them set to null; both
    // must read the same.
    for (const bool as_null : {false, true}) {
        SCOPED_TRACE(as_null ? "null" : "absent");
        json member = full_member();
        json rank = full_rank();
        json doc;
        for (const char* key : {"summoner", "mastery", "flex_rank", "party"}) {
            if (as_null) member[key] = nullptr; else member.erase(key);
        }
        // Tier and division are optional inside a rank that is itself present, so they are changed
        // in a separate copy, which goes into the member only when finished.
        for (const char* key : {"tier", "division"}) {
            if (as_null) rank[key] = nullptr; else rank.erase(key);
        }
        member["rank"] = rank;
        doc = document_with(member);
        if (as_null) doc["queue"] = nullptr; else doc.erase("queue");

        auto game = parse(doc);
        ASSERT_TRUE(game) << game.error().message();
        EXPECT_FALSE(game->queue);
        const PartyMember& m = game->teams.at(0).members.at(0);
        EXPECT_FALSE(m.summoner);
        EXPECT_FALSE(m.mastery);
        EXPECT_FALSE(m.flex_rank);
        EXPECT_FALSE(m.party);
        ASSERT_TRUE(m.rank);
        EXPECT_FALSE(m.rank->tier);
        EXPECT_FALSE(m.rank->division);
        // The rest of the rank is still read when its optional parts are missing.
        EXPECT_EQ(m.rank->league_points, 45);

        // Now the whole rank goes. Erasing first covers the absent round, and the null round then
        // puts the key back with null.
        member.erase("rank");
        if (as_null) member["rank"] = nullptr;
        auto unranked = parse(document_with(member));
        ASSERT_TRUE(unranked) << unranked.error().message();
        EXPECT_FALSE(unranked->teams[0].members[0].rank);
    }
}

// The numbers sit on the edge of their field's range: -32768 for a signed 16-bit id, 255 for 8
// bits, 65535 for 16 bits. RejectsWrongValues tries the neighbours just outside, such as -32769,
// 256 and 65536.
TEST(ParsePartyGame, AcceptsBoundaryValuesAndIgnoresUnknownKeys) {
    json member = full_member();
    member["puuid"] = "not-ours";
    member["champion"]["id"] = -32768;
    member["summoner"]["level"] = std::numeric_limits<std::int64_t>::min();
    member["rank"]["tier"]["id"] = 255;
    member["rank"]["win_percent"] = "";  // any string is fine
    // Unknown keys are skipped together with what they hold, here a nested array with a fraction,
    // and at depth as well as at the top level.
    member["rank"]["extra"] = {{"nested", json::array({1.5, "x"})}};
    // The largest unsigned 64-bit value does not fit a signed one, so this fails if the id ever
    // passes through a signed integer.
    member["party"] = {{"id", std::numeric_limits<std::uint64_t>::max()}, {"size", 0}};
    json doc = document_with(member);
    doc["teams"][0]["id"] = 65535;
    doc["unknown"] = 1e300;

    auto game = parse(doc);
    ASSERT_TRUE(game) << game.error().message();
    const PartyMember& m = game->teams[0].members[0];
    EXPECT_EQ(game->teams[0].id, 65535);
    EXPECT_EQ(m.champion.id, -32768);
    EXPECT_EQ(m.summoner->level, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(m.rank->tier->id, 255);
    EXPECT_EQ(m.party->id, std::numeric_limits<std::uint64_t>::max());
}

TEST(ParsePartyGame, EveryRoleNameAndEmptyTeams) {
    // Only the first entry names std::pair; it fixes the element type, and the other braces
    // convert to it. UNKNOWN is an accepted name of its own, while a name outside the list is an
    // error and does not turn into Role::UNKNOWN.
    for (const auto& [text, role] : {std::pair{"TOP", Role::TOP}, {"JUNGLE", Role::JUNGLE}, {"MIDDLE", Role::MIDDLE},
                                     {"BOTTOM", Role::BOTTOM}, {"UTILITY", Role::UTILITY}, {"UNKNOWN", Role::UNKNOWN}}) {
        json member = full_member();
        member["role"] = text;
        auto game = parse(document_with(member));
        ASSERT_TRUE(game) << game.error().message();
        EXPECT_EQ(game->teams[0].members[0].role, role) << text;
    }
    // An empty teams array is enough for a valid document, but the key itself is required.
    auto empty = parse_party_game(R"({"teams": []})");
    ASSERT_TRUE(empty) << empty.error().message();
    EXPECT_TRUE(empty->teams.empty());
    EXPECT_FALSE(empty->queue);
}

// Each case changes one thing in a valid document; the whole document must then fail with
// a description naming the place and the problem.
TEST(ParsePartyGame, RejectsWrongValues) {
    // The lambdas capture nothing, so they convert to plain function pointers.
    struct Case {
        const char* what;
        void (*mutate)(json&);
        const char* error;
    };
    // A path joins keys with dots and puts array positions in brackets. A wrong value is reported
    // at its own path, a missing key at the object that should hold it, and a problem with the top
    // object has no path in front. An integer that does not fit is "out of range" and is quoted,
    // as with 256 for 8 bits; a value of another kind is "expected ..., got ...".
    static const Case cases[] = {
        {"role SUPPORT", [](json& d) { d["teams"][0]["members"][0]["role"] = "SUPPORT"; },
         "teams[0].members[0].role: unknown role \"SUPPORT\""},
        {"role lower case", [](json& d) { d["teams"][0]["members"][0]["role"] = "top"; },
         "teams[0].members[0].role: unknown role \"top\""},
        {"role not a string", [](json& d) { d["teams"][0]["members"][0]["role"] = 0; },
         "teams[0].members[0].role: expected a string, got an integer"},
        {"tier id 256", [](json& d) { d["teams"][0]["members"][0]["rank"]["tier"]["id"] = 256; },
         "teams[0].members[0].rank.tier.id: 256 is out of range for an unsigned 8-bit integer"},
        {"division number -1", [](json& d) { d["teams"][0]["members"][0]["rank"]["division"]["number"] = -1; },
         "teams[0].members[0].rank.division.number: -1 is out of range for an unsigned 8-bit integer"},
        {"champion id 40000", [](json& d) { d["teams"][0]["members"][0]["champion"]["id"] = 40000; },
         "teams[0].members[0].champion.id: 40000 is out of range for a signed 16-bit integer"},
        {"champion id -32769", [](json& d) { d["teams"][0]["members"][0]["champion"]["id"] = -32769; },
         "teams[0].members[0].champion.id: -32769 is out of range for a signed 16-bit integer"},
        {"negative party id", [](json& d) { d["teams"][0]["members"][0]["party"]["id"] = -1; },
         "teams[0].members[0].party.id: -1 is out of range for an unsigned 64-bit integer"},
        {"team id 65536", [](json& d) { d["teams"][0]["id"] = 65536; },
         "teams[0].id: 65536 is out of range for an unsigned 16-bit integer"},
        {"icon id beyond i32", [](json& d) { d["teams"][0]["members"][0]["summoner"]["icon_id"] = 2147483648LL; },
         "teams[0].members[0].summoner.icon_id: 2147483648 is out of range for a signed 32-bit integer"},
        {"level beyond i64", [](json& d) { d["teams"][0]["members"][0]["summoner"]["level"] = 9223372036854775808ULL; },
         "teams[0].members[0].summoner.level: 9223372036854775808 is out of range for a signed 64-bit integer"},
        {"win_percent number", [](json& d) { d["teams"][0]["members"][0]["rank"]["win_percent"] = 54.5; },
         "teams[0].members[0].rank.win_percent: expected a string, got a number with a fraction or exponent"},
        {"boolean as integer", [](json& d) { d["teams"][0]["members"][0]["rank"]["veteran"] = 1; },
         "teams[0].members[0].rank.veteran: expected true or false, got an integer"},
        {"integer as string", [](json& d) { d["teams"][0]["members"][0]["rank"]["wins"] = "30"; },
         "teams[0].members[0].rank.wins: expected a signed 32-bit integer, got a string"},
        {"required null", [](json& d) { d["teams"][0]["members"][0]["riot_id"] = nullptr; },
         "teams[0].members[0].riot_id: expected a string, got null"},
        {"rank without league_points", [](json& d) { d["teams"][0]["members"][0]["rank"].erase("league_points"); },
         "teams[0].members[0].rank: missing required key \"league_points\""},
        {"rank without queue_type", [](json& d) { d["teams"][0]["members"][0]["rank"].erase("queue_type"); },
         "teams[0].members[0].rank: missing required key \"queue_type\""},
        {"member without champion", [](json& d) { d["teams"][0]["members"][0].erase("champion"); },
         "teams[0].members[0]: missing required key \"champion\""},
        {"no teams", [](json& d) { d.erase("teams"); }, "missing required key \"teams\""},
        {"teams not an array", [](json& d) { d["teams"] = json::object(); },
         "teams: expected an array, got an object"},
        {"member not an object", [](json& d) { d["teams"][0]["members"][0] = "x"; },
         "teams[0].members[0]: expected an object, got a string"},
        {"optional of the wrong type", [](json& d) { d["teams"][0]["members"][0]["party"] = 3; },
         "teams[0].members[0].party: expected an object, got an integer"},
    };
    for (const Case& c : cases) {
        // Built anew for each case, because mutate edits the document in place.
        json doc = full_document();
        // A mistyped key in a mutate does not fail here: operator[] adds it, the parser ignores it
        // as unknown, and the case then stops at ASSERT_FALSE.
        c.mutate(doc);
        auto game = parse(doc);
        ASSERT_FALSE(game) << c.what;
        EXPECT_EQ(game.error().message(), c.error) << c.what;
    }
}

// Floats in every spelling fail an integer field even when their value is whole.
TEST(ParsePartyGame, RejectsFractionsAndExponentsInIntegerFields) {
    json doc = full_document();
    // The dump sorts its keys, so flex_rank comes before rank and the search would find its
    // league_points first. Without this line the error would name flex_rank.
    doc["teams"][0]["members"][0].erase("flex_rank");
    // The numbers are replaced in the text because a json value keeps no spelling: 4.5e1 would be
    // dumped as 45.0.
    const std::string base = doc.dump();
    const std::string needle = "\"league_points\":45";
    // Without a match, replace would throw out_of_range at npos instead of giving a clear failure.
    ASSERT_NE(base.find(needle), std::string::npos);
    // The last one has neither fraction nor exponent, but it is 2^64, one more than an unsigned
    // 64-bit integer holds. nlohmann reads such a number as a double, so it gets the same message.
    for (const char* spelling : {"45.0", "4.5e1", "45e0", "1E2", "45.5", "-0.0", "18446744073709551616"}) {
        std::string text = base;
        text.replace(text.find(needle), needle.size(), std::string("\"league_points\":") + spelling);
        auto game = parse_party_game(text);
        ASSERT_FALSE(game) << spelling;
        EXPECT_EQ(game.error().message(), "teams[0].members[0].rank.league_points: expected a signed 32-bit integer, got a "
                                "number with a fraction or exponent")
            << spelling;
    }
}

// Written as raw text because a json object keeps one value for each key, so a duplicate would be
// gone before the dump.
TEST(ParsePartyGame, RejectsRepeatedKeysAtAnyDepth) {
    struct Case {
        const char* body;
        const char* error;
    };
    // The path names the object that holds the repeated key, not the key. Equal values do not
    // excuse it: the last case repeats k with 1 both times.
    static const Case cases[] = {
        {R"({"teams": [], "teams": []})", "duplicate key \"teams\""},
        {R"({"teams": [{"id": 100, "id": 200, "name": "blue", "members": []}]})", "teams[0]: duplicate key \"id\""},
        {R"({"teams": [{"id": 100, "name": "blue", "members": [
            {"riot_id": "a", "champion": {"id": 1, "name": "X", "name": "Y"}, "role": "TOP"}]}]})",
         "teams[0].members[0].champion: duplicate key \"name\""},
        // Even inside a key nobody reads.
        {R"({"teams": [], "extra": [0, {"k": 1, "k": 1}]})", "extra[1]: duplicate key \"k\""},
    };
    for (const Case& c : cases) {
        auto game = parse_party_game(c.body);
        ASSERT_FALSE(game) << c.body;
        EXPECT_EQ(game.error().message(), c.error);
    }
    // The same key in sibling objects is fine.
    EXPECT_TRUE(parse_party_game(R"({"teams": [], "a": {"k": 1}, "b": {"k": 1}})"));
}

TEST(ParsePartyGame, OnlyWhiteSpaceMayFollowTheDocument) {
    EXPECT_TRUE(parse_party_game("{\"teams\": []}\n\n"));
    // Space, tab, carriage return and line feed are the four characters JSON counts as white
    // space; they are accepted in front as well.
    EXPECT_TRUE(parse_party_game(" \t\r\n{\"teams\": []} \t\r\n"));
    // A second document, a stray letter and a comma: each follows a document that would be valid
    // alone.
    for (const char* body : {R"({"teams": []} {"teams": []})", R"({"teams": []}x)", R"({"teams": []},)"}) {
        auto game = parse_party_game(body);
        ASSERT_FALSE(game) << body;
        EXPECT_TRUE(game.error().message().starts_with("syntax error at byte ")) << game.error().message();
    }
}

TEST(ParsePartyGame, RejectsMalformedAndNonObjectBodies) {
    struct Case {
        std::string body;
        const char* error_start;
    };
    // The byte is a position from 0: the cut-off body is 11 bytes long, so byte 11 is where the
    // input ends. The last two bodies are well-formed JSON, so they fail on the kind of the top
    // value and not on syntax.
    const Case cases[] = {
        {"", "syntax error at byte 0"},
        {"<!DOCTYPE html><html><body>oops</body></html>", "syntax error at byte 0"},
        {R"({"teams": [)", "syntax error at byte 11"},
        {"{\"teams\": [], \"x\": \"\xff\"}", "syntax error at byte "},  // not UTF-8
        {R"([{"teams": []}])", "expected a JSON object at the top level, got an array"},
        {"null", "expected a JSON object at the top level, got null"},
    };
    for (const Case& c : cases) {
        auto game = parse_party_game(c.body);
        ASSERT_FALSE(game) << c.body;
        // Only the start is compared, which leaves the wording after the position free.
        EXPECT_TRUE(game.error().message().starts_with(c.error_start)) << c.body << " -> " << game.error().message();
    }
}

}  // namespace
}  // namespace lanewatch
