/*
 * Checks how positions from the live game override the roles in a PartyGame, and how request URLs
 * and HTTP error texts are built. The table cases go through role_after, which puts one member in
 * a one-team game, runs apply_live_roles on it in place and reads the role back; a second test
 * runs one call over two teams. The request tests compare whole strings and need neither server
 * nor worker.
 */
#include "party/roles.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "party/request.hpp"

namespace lanewatch {
namespace {

// The champion id is 1 for every member, so the cases tell champions apart by name alone.
PartyMember member(std::string riot_id, std::string champion, Role role) {
    PartyMember m;
    m.riot_id = std::move(riot_id);
    m.champion = Champion{1, std::move(champion)};
    m.role = role;
    return m;
}

LivePlayer live(std::string name, std::string champion, std::string position, std::string team) {
    LivePlayer p;
    p.name = std::move(name);
    p.champion_name = std::move(champion);
    p.position = std::move(position);
    p.team = std::move(team);
    return p;
}

// The member is copied into the game, so the table case itself stays unchanged. The team is named
// "blue" whatever team_id is, so only the id can decide the side.
Role role_after(std::uint16_t team_id, const PartyMember& m, const std::vector<LivePlayer>& players) {
    PartyGame game;
    game.teams.push_back(Team{team_id, "blue", {m}});
    apply_live_roles(game, players);
    return game.teams[0].members[0].role;
}

TEST(ApplyLiveRoles, MatchesByRiotIdThenByChampionOnTheSameSide) {
    struct Case {
        const char* what;
        std::uint16_t team_id;
        PartyMember m;
        std::vector<LivePlayer> players;
        Role expected;
    };
    // Where no match is expected, the live position differs from the starting role, so a wrong
    // match shows up. In the case of name against champion, the member is on team 200 but the
    // named player is in ORDER: a name match ignores the side.
    const Case cases[] = {
        {"name differs only in ASCII case", 100, member("sona main#euw", "Sona", Role::BOTTOM),
         {live("Sona Main#EUW", "Other", "UTILITY", "CHAOS")}, Role::UTILITY},
        {"non-ASCII letters must match exactly", 100, member("BJÖRN#EUW", "Darius", Role::BOTTOM),
         {live("Björn#EUW", "Zed", "TOP", "ORDER")}, Role::BOTTOM},
        {"first match in list order wins", 100, member("A#1", "X", Role::UNKNOWN),
         {live("a#1", "X", "JUNGLE", "ORDER"), live("A#1", "X", "TOP", "ORDER")}, Role::JUNGLE},
        {"name match beats an earlier champion match", 200, member("A#1", "Jinx", Role::UNKNOWN),
         {live("B#2", "Jinx", "TOP", "CHAOS"), live("A#1", "Ahri", "MIDDLE", "ORDER")}, Role::MIDDLE},
        {"champion fallback on team 100 uses ORDER, any case", 100, member("Gone#1", "Jinx", Role::TOP),
         {live("X#1", "Jinx", "BOTTOM", "CHAOS"), live("Y#1", "Jinx", "bottom", "order")}, Role::BOTTOM},
        {"champion fallback on team 200 uses CHAOS", 200, member("Gone#1", "Jinx", Role::TOP),
         {live("X#1", "Jinx", "MIDDLE", "ORDER"), live("Y#1", "Jinx", "JUNGLE", "CHAOS")}, Role::JUNGLE},
        {"champion must match byte for byte", 100, member("Gone#1", "jinx", Role::TOP),
         {live("Y#1", "Jinx", "BOTTOM", "ORDER")}, Role::TOP},
        {"team 300 has no champion fallback", 300, member("Gone#1", "Jinx", Role::TOP),
         {live("Y#1", "Jinx", "BOTTOM", "ORDER"), live("Z#1", "Jinx", "BOTTOM", "CHAOS")}, Role::TOP},
        {"SUPPORT in any case is UTILITY", 100, member("A#1", "X", Role::BOTTOM),
         {live("A#1", "X", "Support", "ORDER")}, Role::UTILITY},
        {"lower-case position is upper-cased", 100, member("A#1", "X", Role::UNKNOWN),
         {live("A#1", "X", "middle", "ORDER")}, Role::MIDDLE},
        {"empty position keeps the service's role", 100, member("A#1", "X", Role::JUNGLE),
         {live("A#1", "X", "", "ORDER")}, Role::JUNGLE},
        {"unknown position keeps the service's role", 100, member("A#1", "X", Role::JUNGLE),
         {live("A#1", "X", "NONE", "ORDER")}, Role::JUNGLE},
        {"no live players", 100, member("A#1", "X", Role::JUNGLE), {}, Role::JUNGLE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(role_after(c.team_id, c.m, c.players), c.expected) << c.what;
    }
}

TEST(ApplyLiveRoles, CorrectsEveryTeamAndMember) {
    PartyGame game;
    game.teams.push_back(Team{100, "blue", {member("A#1", "Sona", Role::BOTTOM), member("B#1", "Jinx", Role::BOTTOM)}});
    game.teams.push_back(Team{200, "red", {member("C#1", "Thresh", Role::MIDDLE)}});
    // "Q#9" names no member, so Thresh is found by champion, with CHAOS fitting team 200.
    apply_live_roles(game, {live("A#1", "Sona", "UTILITY", "ORDER"), live("B#1", "Jinx", "BOTTOM", "ORDER"),
                            live("Q#9", "Thresh", "SUPPORT", "CHAOS")});
    EXPECT_EQ(game.teams[0].members[0].role, Role::UTILITY);
    EXPECT_EQ(game.teams[0].members[1].role, Role::BOTTOM);
    EXPECT_EQ(game.teams[1].members[0].role, Role::UTILITY);
}

TEST(PartyRequest, EncodesEverythingButAsciiLettersAndDigits) {
    // An unescaped "#" would start the URL fragment, which clients do not send to the server.
    EXPECT_EQ(party_request_url("https://svc.example", "EUW1", "Sona Main#EUW"),
              "https://svc.example/data/EUW1/Sona%20Main%23EUW");
    EXPECT_EQ(percent_encode_key("a-b_c.d~e/f?g%h+0"), "a%2Db%5Fc%2Ed%7Ee%2Ff%3Fg%25h%2B0");
    // The UTF-8 form of "ö" is two bytes, C3 and B6, and each is escaped on its own.
    EXPECT_EQ(percent_encode_key("Björn"), "Bj%C3%B6rn");
    // The length of 3 keeps the leading NUL; from the pointer alone the string would end there and
    // be empty.
    EXPECT_EQ(percent_encode_key(std::string("\x00\x7f\xff", 3)), "%00%7F%FF");
    EXPECT_EQ(percent_encode_key(""), "");
}

TEST(PartyRequest, DescribesErrorStatuses) {
    EXPECT_EQ(describe_http_status(503, "http://h/data/X/y"), "HTTP status 503 Service Unavailable for url (http://h/data/X/y)");
    EXPECT_EQ(describe_http_status(404, "u"), "HTTP status 404 Not Found for url (u)");
    // A status without a known reason phrase leaves no gap: "599" is followed by a single space.
    EXPECT_EQ(describe_http_status(599, "u"), "HTTP status 599 for url (u)");
}

}  // namespace
}  // namespace lanewatch
