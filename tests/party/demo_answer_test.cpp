// The demo service's answer must satisfy the strict reader and fit the demo game's roster,
// or the demo would show a parse error instead of the table.

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "common/match_roster.hpp"
#include "demo_party.hpp"
#include "party/parse.hpp"
#include "party/roles.hpp"

namespace lanewatch {
namespace {

// Sends the demo answer through the real parser as text, then walks its members in step with the
// demo roster to compare identity, champion, side and party. Last, it applies the live positions
// built from the same roster and counts the roles that change.
TEST(DemoSummonersAnswer, ParsesAndMatchesTheDemoRoster) {
    auto game = parse_party_game(demo::demo_party_answer().dump(2));
    ASSERT_TRUE(game) << game.error().message();
    ASSERT_EQ(game->teams.size(), 2u);
    EXPECT_EQ(game->teams[0].id, 100);
    EXPECT_EQ(game->teams[0].name, "blue");
    EXPECT_EQ(game->teams[1].id, 200);
    EXPECT_EQ(game->teams[1].name, "red");

    std::vector<LivePlayer> live;
    for (const auto& entry : demo::match_roster) {
        const std::string id = std::string(entry.game_name) + "#" + std::string(entry.tag_line);
        EXPECT_TRUE(demo::in_demo_match(id)) << id;
        live.push_back(LivePlayer{.name = id, .champion_name = std::string(entry.champion),
                                  .position = std::string(entry.position), .team = std::string(entry.team)});
    }
    EXPECT_FALSE(demo::in_demo_match("Nobody#EUW"));

    int unranked = 0;
    std::map<std::uint64_t, std::uint64_t> party_sizes;
    std::map<std::uint64_t, int> party_counts;
    // Runs on across both teams, so the roster must list the blue players first and in the
    // answer's order. Too many members make at() throw, and too few fail the check after the
    // loops.
    std::size_t i = 0;
    for (std::size_t t = 0; t < 2; ++t) {
        for (const PartyMember& m : game->teams[t].members) {
            const auto& entry = demo::match_roster.at(i++);
            EXPECT_EQ(m.riot_id, std::string(entry.game_name) + "#" + std::string(entry.tag_line));
            EXPECT_EQ(m.champion.name, entry.champion);
            EXPECT_EQ(game->teams[t].id, entry.team == "ORDER" ? 100 : 200);
            if (!m.rank) ++unranked;
            if (m.party) {
                party_sizes[m.party->id] = m.party->size;
                ++party_counts[m.party->id];
            }
        }
    }
    EXPECT_EQ(i, demo::match_roster.size());
    EXPECT_EQ(unranked, 1);
    ASSERT_EQ(party_counts.size(), 2u);
    // The size a party states must equal the members carrying its id: a size of 3 with two such
    // members would fail.
    for (const auto& [id, count] : party_counts) EXPECT_EQ(party_sizes[id], static_cast<std::uint64_t>(count));

    // Exactly one role is wrong at the service, and the live positions put it right.
    PartyGame corrected = *game;
    apply_live_roles(corrected, live);
    int changed = 0;
    for (std::size_t t = 0; t < 2; ++t) {
        for (std::size_t k = 0; k < game->teams[t].members.size(); ++k) {
            changed += game->teams[t].members[k].role != corrected.teams[t].members[k].role;
        }
    }
    EXPECT_EQ(changed, 1);
}

}  // namespace
}  // namespace lanewatch
