/*
 * Checks the conversion of the game's JSON answer into a LiveState, and the rule that chooses a
 * player's display name. The tests hand documents to convert_live and compare the whole state or
 * single fields. Most keys are strict: one value of the wrong type makes the whole answer fail.
 * Others may be missing or null and then give empty values, and a few are lenient and treat an odd
 * type as absent. The last tests alter a valid document in one place at a time to mark the border
 * between failing and passing.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "live_client/convert.hpp"
#include "live_client/model.hpp"

namespace lanewatch {
namespace {

using json = nlohmann::json;
using std::nullopt;

// One row of the name rule. nullopt stands for a name that is not there, which is different from
// an empty one, and an expected nullopt means that no name can be formed.
struct NameCase {
    std::optional<std::string> game, tag, summoner;
    std::optional<std::string> expected;
};

TEST(DisplayName, FollowsGameNameTagLineThenSummonerName) {
    // The game name decides alone whether the summoner name is looked at. A tag line is added
    // after "#" if it is not empty, and without a game name it is ignored, so a tag line by itself
    // gives no name.
    const NameCase cases[] = {
        {"Faker", "KR1", "old", "Faker#KR1"},
        {"Faker", "", "old", "Faker"},          // empty tag line: game name alone
        {"Faker", nullopt, "old", "Faker"},
        {"", "EUW", nullopt, "#EUW"},
        {"", nullopt, "old", ""},               // an empty game name still beats the summoner name
        {nullopt, "EUW", "old", "old"},
        {nullopt, nullopt, "old", "old"},
        {nullopt, "EUW", nullopt, nullopt},
        {nullopt, nullopt, nullopt, nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(display_name(c.game, c.tag, c.summoner), c.expected)
            << c.game.value_or("<none>") << " / " << c.tag.value_or("<none>") << " / " << c.summoner.value_or("<none>");
    }
}

// Holds every top-level part and a wide mix of events. The second player lacks position, level and
// scores, and the third has null names, so the defaults are covered together with the full
// entries.
json full_document() {
    return json::parse(R"({
      "activePlayer": {"riotIdGameName": "Mid", "riotIdTagLine": "EUW", "summonerName": "Mid#EUW", "level": 7},
      "allPlayers": [
        {"riotIdGameName": "Mid", "riotIdTagLine": "EUW", "championName": "Ahri", "position": "MIDDLE",
         "team": "ORDER", "level": 7, "isDead": true, "items": [],
         "scores": {"kills": 3, "deaths": 1, "assists": 4, "creepScore": 90, "wardScore": 1.5}},
        {"summonerName": "Old Name", "championName": "Lee Sin", "team": "CHAOS"},
        {"riotIdGameName": null, "summonerName": null}
      ],
      "events": {"Events": [
        {"EventID": 0, "EventName": "GameStart", "EventTime": 0.02},
        {"EventName": "ChampionKill", "EventTime": 200.5, "KillerName": "Mid", "VictimName": "Old Name",
         "Assisters": ["A", "B"]},
        {"EventName": "ChampionKill", "EventTime": 210, "KillerName": "Minion_T200L1S03N0117", "VictimName": "Mid",
         "Assisters": null},
        {"EventName": "Multikill", "EventTime": 211, "KillerName": "Mid", "KillStreak": 2},
        {"EventName": "DragonKill", "EventTime": 300, "KillerName": "Mid", "DragonType": "Fire", "Stolen": "False"},
        {"EventName": "HeraldKill", "EventTime": 400, "KillerName": "Mid"},
        {"EventName": "BaronKill", "EventTime": 1300, "KillerName": "Mid"},
        {"EventName": "TurretKilled", "EventTime": 500, "KillerName": "Mid", "TurretKilled": "Turret_TChaos_L1_P3_1"},
        {"EventName": "InhibKilled", "EventTime": 1500, "KillerName": "Mid", "InhibKilled": "Barracks_T2_L1"},
        {"EventName": "Ace", "EventTime": 1501, "Acer": "Mid", "AcingTeam": "ORDER"},
        {"EventName": "FirstBlood", "EventTime": 200.5, "Recipient": "Mid"},
        {"EventName": "multikill", "EventTime": 212},
        {"EventName": "GameEnd", "EventTime": 1800, "Result": "Win"}
      ]},
      "gameData": {"gameMode": "CLASSIC", "gameTime": 1805.25, "mapName": "Map11", "mapNumber": 11}
    })");
}

TEST(ConvertLive, CopiesPlayersAndEventsOfAFullAnswer) {
    const auto state = convert_live(full_document());
    ASSERT_TRUE(state.has_value());

    LiveState expected;
    expected.active_name = "Mid#EUW";
    // The missing keys of the second player become empty texts, zeros and false. Null names are no
    // failure for a listed player: the entry stays, with an empty name.
    expected.players = {
        {"Mid#EUW", "Ahri", "MIDDLE", "ORDER", 7, 3, 1, 4, 90, true},
        {"Old Name", "Lee Sin", "", "CHAOS", 0, 0, 0, 0, 0, false},
        {"", "", "", "", 0, 0, 0, 0, 0, false},
    };
    // The order of the answer is kept. A null Assisters list becomes an empty one, Ace keeps the
    // team and not the player, and EventID is dropped.
    expected.events = {
        events::GameStart{0.02},
        events::ChampionKill{200.5, "Mid", "Old Name", {"A", "B"}},
        events::ChampionKill{210, "Minion_T200L1S03N0117", "Mid", {}},
        events::Multikill{211, "Mid", 2},
        events::DragonKill{300, "Mid", "Fire"},
        events::HeraldKill{400, "Mid"},
        events::BaronKill{1300, "Mid"},
        events::TurretKilled{500, "Mid", "Turret_TChaos_L1_P3_1"},
        events::InhibKilled{1500, "Mid", "Barracks_T2_L1"},
        events::Ace{1501, "ORDER"},
        events::FirstBlood{200.5, "Mid"},
        events::Other{212, "multikill"},
        events::GameEnd{1800, "Win"},
    };
    expected.game_time = 1805.25;
    // Not a field of the answer: it is the creepScore of the listed player whose display name
    // equals active_name.
    expected.active_cs = 90;
    expected.phase = GamePhase::InProgress;
    expected.game_mode = "CLASSIC";
    expected.map_number = 11;
    EXPECT_EQ(*state, expected);
}

// The map is kept for the match history only: an odd mapNumber loses the map, never the answer.
TEST(ConvertLive, MapNumberIsKeptWhenItIsAnInteger) {
    // The literal 12 is stored as a signed number and the parsed 30 as an unsigned one, and both
    // must be taken. 11.0 is refused although its value is whole, because the JSON type is a
    // float.
    const std::pair<json, std::optional<std::int64_t>> cases[] = {
        {12, 12}, {json::parse("30"), 30}, {"11", std::nullopt}, {11.0, std::nullopt}, {nullptr, std::nullopt},
    };
    for (const auto& [map, expected] : cases) {
        // Nested braces build the JSON objects here, each inner pair being a key with its value.
        json doc = {{"activePlayer", {{"summonerName", "S"}}},
                    {"gameData", {{"gameTime", 10}, {"gameMode", "ARAM"}, {"mapNumber", map}}}};
        const auto state = convert_live(doc);
        ASSERT_TRUE(state.has_value()) << map.dump();
        EXPECT_EQ(state->map_number, expected) << map.dump();
        EXPECT_EQ(state->game_mode, "ARAM");
    }
}

// What the match panel reads: respawn timers, stolen flags, the inhibitor names and the events
// of the scoreboard's own counts. These keys are lenient: a value of another type is absent.
TEST(ConvertLive, ReadsTheMatchKeysAndTakesOddTypesAsAbsent) {
    // Stolen is text in the accepted forms: "True" and "true" both count as stolen, while "False"
    // does not. The JSON boolean true is a value of another type and so reads as not stolen.
    json doc = json::parse(R"({"activePlayer": {"summonerName": "S"},
      "allPlayers": [{"summonerName": "S", "isDead": true, "respawnTimer": 12.5}, {"summonerName": "T",
        "respawnTimer": "12"}],
      "events": {"Events": [
        {"EventName": "DragonKill", "EventTime": 1, "KillerName": "S", "DragonType": "Air", "Stolen": "True"},
        {"EventName": "BaronKill", "EventTime": 2, "KillerName": "S", "Stolen": "False"},
        {"EventName": "HeraldKill", "EventTime": 3, "KillerName": "S", "Stolen": true},
        {"EventName": "HordeKill", "EventTime": 4, "KillerName": "S", "Stolen": "true"},
        {"EventName": "FirstBlood", "EventTime": 5, "Recipient": "S"},
        {"EventName": "FirstBrick", "EventTime": 6, "KillerName": "Minion_T100L1S01N0003"},
        {"EventName": "InhibKilled", "EventTime": 7, "KillerName": "S", "InhibKilled": "Barracks_T2_R1"},
        {"EventName": "InhibRespawningSoon", "EventTime": 8, "InhibRespawningSoon": "Barracks_T2_R1"},
        {"EventName": "InhibRespawned", "EventTime": 9, "InhibRespawned": "Barracks_T2_R1"},
        {"EventName": "InhibKilled", "EventTime": 10, "InhibKilled": 7},
        {"EventName": "FirstBlood", "EventTime": 11, "Recipient": null}
      ]},
      "gameData": {"gameTime": 20, "gameMode": "ARAM"}})");
    const auto state = convert_live(doc);
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->game_mode, "ARAM");
    ASSERT_EQ(state->players.size(), 2u);
    EXPECT_EQ(state->players[0].respawn_timer, 12.5);
    // The timer "12" is text, so it is taken as absent and gives 0; it is not parsed into a
    // number.
    EXPECT_EQ(state->players[1].respawn_timer, 0.0);
    // The second InhibKilled has the number 7 as its name and no killer, and the last FirstBlood
    // has a null recipient. All of these become empty texts, and the events stay in the list.
    const std::vector<GameEvent> expected = {
        events::DragonKill{1, "S", "Air", true},
        events::BaronKill{2, "S", false},
        events::HeraldKill{3, "S", false},
        events::HordeKill{4, "S", true},
        events::FirstBlood{5, "S"},
        events::FirstBrick{6, "Minion_T100L1S01N0003"},
        events::InhibKilled{7, "S", "Barracks_T2_R1"},
        events::InhibRespawningSoon{8, "Barracks_T2_R1"},
        events::InhibRespawned{9, "Barracks_T2_R1"},
        events::InhibKilled{10, "", ""},
        events::FirstBlood{11, ""},
    };
    EXPECT_EQ(state->events, expected);
}

TEST(ConvertLive, EventsMissingOptionalKeysGetEmptyValues) {
    // EventName and EventTime are present in each event, since those two are required. For the
    // rest, a missing key and a null give the same result: an empty text, 0, or an empty list.
    json doc = json::parse(R"({"activePlayer": {"summonerName": "S"}, "gameData": {"gameTime": 1},
      "events": {"Events": [
        {"EventName": "Multikill", "EventTime": 1},
        {"EventName": "Multikill", "EventTime": 2, "KillStreak": null, "KillerName": null},
        {"EventName": "ChampionKill", "EventTime": 3},
        {"EventName": "TurretKilled", "EventTime": 4},
        {"EventName": "GameEnd", "EventTime": 5, "Result": null}
      ]}})");
    const auto state = convert_live(doc);
    ASSERT_TRUE(state.has_value());
    const std::vector<GameEvent> expected = {
        events::Multikill{1, "", 0}, events::Multikill{2, "", 0}, events::ChampionKill{3, "", "", {}},
        events::TurretKilled{4, "", ""}, events::GameEnd{5, ""},
    };
    EXPECT_EQ(state->events, expected);
}

TEST(ConvertLive, MinimalDocumentHasNoPlayersAndNoEvents) {
    const auto state = convert_live(json::parse(R"({"activePlayer": {"summonerName": "S"}, "gameData": {"gameTime": 0}})"));
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->active_name, "S");
    EXPECT_TRUE(state->players.empty());
    EXPECT_TRUE(state->events.empty());
    EXPECT_EQ(state->active_cs, 0);
    // The phase needs a game mode. Without one it is Unknown even at time 0, where a mode would
    // have made it Loading.
    EXPECT_EQ(state->phase, GamePhase::Unknown);
    // An events object without its list is no events as well.
    EXPECT_TRUE(convert_live(json::parse(R"({"activePlayer": {"summonerName": "S"}, "gameData": {"gameTime": 0},
                                            "events": {}})"))->events.empty());
}

TEST(ConvertLive, ActiveNameFollowsTheDisplayNameRule) {
    // Shows that the active player follows the same cases as display_name, with a null in the JSON
    // treated like a missing key.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"riotIdGameName": "A", "riotIdTagLine": ""})", "A"},
        {R"({"riotIdGameName": "A"})", "A"},
        {R"({"riotIdGameName": "A", "riotIdTagLine": null, "summonerName": "S"})", "A"},
        {R"({"riotIdGameName": "", "riotIdTagLine": "T"})", "#T"},
        {R"({"summonerName": "S"})", "S"},
        {R"({"riotIdGameName": null, "summonerName": "Sona Main"})", "Sona Main"},
    };
    for (const auto& [active, name] : cases) {
        json doc = {{"activePlayer", json::parse(active)}, {"gameData", {{"gameTime", 10}}}};
        const auto state = convert_live(doc);
        ASSERT_TRUE(state.has_value()) << active;
        EXPECT_EQ(state->active_name, name) << active;
    }
}

TEST(ConvertLive, PhaseFromGameModeAndGameTime) {
    // `game_data` is used whole as the gameData object, so a row can leave gameMode out or set it
    // to null.
    struct Case {
        json game_data;
        GamePhase phase;
        double time;
    };
    // With a mode, the border lies at 1 second: 0.999 is Loading and 1.0 is InProgress. An empty
    // mode text still counts as a mode, while null counts as missing. The whole number 125 is
    // accepted as a time.
    const Case cases[] = {
        {{{"gameTime", 0.5}, {"gameMode", "CLASSIC"}}, GamePhase::Loading, 0.5},
        {{{"gameTime", 0.999}, {"gameMode", ""}}, GamePhase::Loading, 0.999},
        {{{"gameTime", 1.0}, {"gameMode", "CLASSIC"}}, GamePhase::InProgress, 1.0},
        {json::parse(R"({"gameTime": 125, "gameMode": "ARAM"})"), GamePhase::InProgress, 125.0},
        {{{"gameTime", 300.0}}, GamePhase::Unknown, 300.0},
        {{{"gameTime", 300.0}, {"gameMode", nullptr}}, GamePhase::Unknown, 300.0},
    };
    for (const auto& c : cases) {
        json doc = {{"activePlayer", {{"summonerName", "S"}}}, {"gameData", c.game_data}};
        const auto state = convert_live(doc);
        ASSERT_TRUE(state.has_value()) << c.game_data.dump();
        EXPECT_EQ(state->phase, c.phase) << c.game_data.dump();
        // The time is passed on unchanged in every phase, Unknown included.
        EXPECT_EQ(state->game_time, c.time) << c.game_data.dump();
    }
}

TEST(ConvertLive, ActiveCsComesFromTheLastPlayerWithTheActiveName) {
    // The names come out as "Me#1", "Me" and "Me#1". The second does not match the active name,
    // and of the two that do the later one wins, so the result is 70 and not 40 or 99.
    json doc = json::parse(R"({"activePlayer": {"riotIdGameName": "Me", "riotIdTagLine": "1"},
      "gameData": {"gameTime": 100},
      "allPlayers": [
        {"riotIdGameName": "Me", "riotIdTagLine": "1", "scores": {"creepScore": 40}},
        {"riotIdGameName": "Me", "scores": {"creepScore": 99}},
        {"summonerName": "Me#1", "scores": {"creepScore": 70}}
      ]})");
    EXPECT_EQ(convert_live(doc)->active_cs, 70);

    // "me#1" differs from "Me#1" in case, so no player matches and the CS falls back to 0 without
    // a failure.
    doc["allPlayers"] = json::parse(R"([{"riotIdGameName": "me", "riotIdTagLine": "1", "scores": {"creepScore": 40}}])");
    EXPECT_EQ(convert_live(doc)->active_cs, 0);  // byte-for-byte comparison: case matters
}

// A valid document that each case below alters in one place.
json base_document() {
    // Must itself convert without failure, and must contain the parents of all the paths used
    // below, or an alteration would test something other than its one change.
    return json::parse(R"({
      "activePlayer": {"riotIdGameName": "Mid", "riotIdTagLine": "EUW", "summonerName": "Mid#EUW"},
      "allPlayers": [{"riotIdGameName": "Mid", "riotIdTagLine": "EUW", "summonerName": "Mid#EUW",
        "championName": "Ahri", "position": "MIDDLE", "team": "ORDER", "level": 3, "isDead": false,
        "scores": {"kills": 1, "deaths": 0, "assists": 2, "creepScore": 30}}],
      "events": {"Events": [{"EventName": "Multikill", "EventTime": 5.5, "KillerName": "Mid", "KillStreak": 2,
        "Assisters": ["A"]}]},
      "gameData": {"gameMode": "CLASSIC", "gameTime": 300.0}
    })");
}

// A single change to the base document. `pointer` is a JSON pointer such as "/allPlayers/0/level",
// where 0 is an index into the array.
struct Alteration {
    const char* pointer;
    // An optional that holds a JSON null sets the key to null. That is a different case from
    // nullopt, and the two can have opposite results: scores may be missing but not null.
    std::optional<json> value;  // nullopt: remove the key
};

json altered(const Alteration& a) {
    json doc = base_document();
    const json::json_pointer ptr(a.pointer);
    if (a.value) {
        // Replaces the value at the path, or adds the key if the object does not have it.
        doc[ptr] = *a.value;
    } else {
        // Removal goes through the parent: for "/gameData/gameTime" it erases "gameTime" from the
        // gameData object. For "/activePlayer" the parent is the document itself.
        doc[ptr.parent_pointer()].erase(ptr.back());
    }
    return doc;
}

// Names the alteration in a failure message, since the cases run in one loop and have no names of
// their own.
std::string describe(const Alteration& a) {
    return std::string(a.pointer) + " = " + (a.value ? a.value->dump() : "<removed>");
}

TEST(ConvertLive, OneBadValueMakesTheWholeDocumentFail) {
    // This is 2^63, one more than the largest signed 64-bit integer. It must be refused, because a
    // plain cast would turn it into a negative number.
    const std::uint64_t above_int64 = 9223372036854775808ULL;
    // Covers removed required keys, nulls where none is allowed, and values of a neighbouring
    // type. No conversion is attempted: 3.0 is not taken as a level, "300" not as a time, and 0
    // not as false. An active player with just a tag line fails because no name can be formed.
    const Alteration cases[] = {
        {"/activePlayer", nullopt},
        {"/activePlayer", json::object()},
        {"/activePlayer", json::parse(R"({"riotIdTagLine": "EUW"})")},
        {"/activePlayer", nullptr},
        {"/activePlayer/riotIdGameName", 5},
        {"/gameData", nullopt},
        {"/gameData/gameTime", nullopt},
        {"/gameData/gameTime", "300"},
        {"/gameData/gameTime", nullptr},
        {"/gameData/gameMode", 1},
        {"/allPlayers", nullptr},
        {"/allPlayers", json::object()},
        {"/allPlayers/0", "Mid"},
        {"/allPlayers/0/level", 3.0},
        {"/allPlayers/0/level", above_int64},
        {"/allPlayers/0/level", "3"},
        {"/allPlayers/0/championName", nullptr},
        {"/allPlayers/0/position", 1},
        {"/allPlayers/0/isDead", "false"},
        {"/allPlayers/0/isDead", 0},
        {"/allPlayers/0/scores", nullptr},
        {"/allPlayers/0/scores/creepScore", 30.5},
        {"/allPlayers/0/scores/kills", nullptr},
        {"/events", nullptr},
        {"/events/Events", json::object()},
        {"/events/Events/0/EventTime", nullopt},
        {"/events/Events/0/EventTime", "5.5"},
        {"/events/Events/0/EventName", nullopt},
        {"/events/Events/0/EventName", nullptr},
        {"/events/Events/0/KillStreak", 2.0},
        {"/events/Events/0/KillStreak", above_int64},
        {"/events/Events/0/Assisters", json::parse(R"(["A", 1])")},
        {"/events/Events/0/Assisters", "A"},
        {"/events/Events/0/KillerName", false},
    };
    // The control: since the unaltered document converts, each failure in the loop comes from its
    // one alteration.
    ASSERT_TRUE(convert_live(base_document()).has_value());
    for (const auto& c : cases) {
        EXPECT_FALSE(convert_live(altered(c)).has_value()) << describe(c);
    }
    // The answer itself must be an object; an array or a null fails before any key is looked at.
    EXPECT_FALSE(convert_live(json::array()).has_value());
    EXPECT_FALSE(convert_live(json()).has_value());
}

TEST(ConvertLive, NullsAndMissingKeysThatAreAllowed) {
    // The counterpart of the failing cases. Integers are checked for type and not for sense, so
    // level -1 passes, and so does the largest signed 64-bit value. Whole player or event lists
    // may be missing, though a null allPlayers or events fails. EventTime may be a whole number.
    const Alteration cases[] = {
        {"/activePlayer/summonerName", nullptr},
        {"/allPlayers/0/summonerName", nullptr},
        {"/allPlayers/0/riotIdTagLine", nullptr},
        {"/allPlayers/0/level", nullopt},
        {"/allPlayers/0/level", -1},
        {"/allPlayers/0/level", 9223372036854775807LL},
        {"/allPlayers/0/scores", nullopt},
        {"/allPlayers", nullopt},
        {"/events", nullopt},
        {"/events/Events/0/KillStreak", nullptr},
        {"/events/Events/0/Assisters", nullptr},
        {"/events/Events/0/EventTime", 5},
        {"/gameData/gameMode", nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(convert_live(altered(c)).has_value()) << describe(c);
    }
    // Checks the value and not just success: 2^63 - 1 has no exact double, so a detour through
    // floating point would change it.
    EXPECT_EQ(convert_live(altered({"/allPlayers/0/level", 9223372036854775807LL}))->players[0].level,
              9223372036854775807LL);
}

}  // namespace
}  // namespace lanewatch
