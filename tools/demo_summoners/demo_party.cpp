/*
 * Builds the canned JSON answer about the demo match and tells which Riot IDs belong to it. Names,
 * champions and sides come from match_roster, while levels, ranks, parties and service roles come
 * from a second table joined to it by position alone. Each player passes through member_json into
 * one of two teams, and in_demo_match spells IDs through the same helper as the answer, so the two
 * agree.
 */
#include "demo_party.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "common/match_roster.hpp"

namespace lanewatch::demo {
namespace {

using json = nlohmann::json;

struct RankSpec {
    std::string_view tier;  // empty: no tier (and no division)
    int tier_id;
    std::string_view numeral;  // empty: no division
    int division;
    int lp;
    int wins;
    int losses;
};

// What the service knows beyond the roster, in roster order.
struct Extra {
    // Must be the id of the champion named at the same position in match_roster, since the answer
    // pairs this id with that name.
    std::int16_t champion_id;
    std::int64_t level;
    std::optional<RankSpec> rank;  // none: unranked
    std::optional<std::uint64_t> party_id;
    std::string_view service_role;
};

// Party 1 is the ORDER bottom duo, party 2 a CHAOS trio.
constexpr std::array<Extra, 10> extras{{
    {86, 212, RankSpec{"GOLD", 4, "II", 2, 45, 61, 52}, std::nullopt, "TOP"},
    {254, 87, RankSpec{"SILVER", 3, "I", 1, 12, 40, 44}, std::nullopt, "JUNGLE"},
    {103, 412, RankSpec{"PLATINUM", 5, "IV", 4, 78, 120, 101}, std::nullopt, "MIDDLE"},
    {222, 156, RankSpec{"GOLD", 4, "I", 1, 99, 75, 60}, 1, "BOTTOM"},
    {37, 301, std::nullopt, 1, "BOTTOM"},  // unranked; the service mistakes the support for a carry
    {122, 530, RankSpec{"DIAMOND", 6, "III", 3, 20, 210, 190}, std::nullopt, "TOP"},
    {64, 98, RankSpec{"BRONZE", 2, "II", 2, 67, 33, 41}, 2, "JUNGLE"},
    {134, 260, RankSpec{"MASTER", 7, "", 0, 143, 250, 221}, 2, "MIDDLE"},
    {51, 45, RankSpec{"IRON", 1, "IV", 4, 0, 5, 12}, std::nullopt, "BOTTOM"},
    {412, 333, RankSpec{"EMERALD", 8, "II", 2, 51, 88, 79}, 2, "UTILITY"},
}};

std::string riot_id(const RosterEntry& entry) {
    return std::string(entry.game_name) + "#" + std::string(entry.tag_line);
}

// Needs at least one game played, as the win rate divides by wins plus losses. That division
// truncates: 61 wins and 52 losses give 6100 / 113, shown as "53%".
json rank_json(const RankSpec& r) {
    json rank = {
        {"queue_type", {{"name", "RANKED_SOLO_5x5"}}},
        {"league_points", r.lp},
        {"wins", r.wins},
        {"losses", r.losses},
        {"hot_streak", r.wins > r.losses + 10},
        {"veteran", r.wins + r.losses > 300},
        {"fresh_blood", r.wins + r.losses < 30},
        {"inactive", false},
        {"total_games", r.wins + r.losses},
        {"win_percent", std::to_string(r.wins * 100 / (r.wins + r.losses)) + "%"},
    };
    if (!r.tier.empty()) rank["tier"] = {{"id", r.tier_id}, {"name", std::string(r.tier)}};
    // MASTER has a tier but no division, so the two keys are added independently.
    if (!r.numeral.empty()) {
        rank["division"] = {{"id", r.division}, {"number", r.division}, {"numeral", std::string(r.numeral)}};
    }
    return rank;
}

// The index makes the filler values differ between players yet stay the same on every run: index 4
// gets icon 4004, mastery level 6 and 56676 points.
json member_json(const RosterEntry& entry, const Extra& extra, std::size_t index) {
    const json champion = {{"id", extra.champion_id}, {"name", std::string(entry.champion)}};
    json member = {
        {"riot_id", riot_id(entry)},
        {"summoner",
         {{"level", extra.level},
          {"icon_id", 4000 + static_cast<int>(index)},
          {"revision_date", 1718000000000 + static_cast<std::int64_t>(index) * 3600000},
          {"encrypted_puuid", "demo-puuid-" + std::to_string(index)}}},
        {"champion", champion},
        {"mastery",
         {{"champion", champion},
          {"level", 5 + static_cast<int>(index % 3)},
          {"points", 25000 + static_cast<int>(index) * 7919},
          {"tokens", 0},
          {"last_played", 1717900000000 + static_cast<std::int64_t>(index) * 86400000}}},
        {"role", std::string(extra.service_role)},
    };
    // Unranked players and those without a party lack the key altogether; it is not sent as null.
    if (extra.rank) member["rank"] = rank_json(*extra.rank);
    // The size is not counted from the table: party 1 is reported as 2 and any other id as 3, so
    // changing who is in a party means changing this too.
    if (extra.party_id) member["party"] = {{"id", *extra.party_id}, {"size", *extra.party_id == 1 ? 2 : 3}};
    return member;
}

}  // namespace

json demo_party_answer() {
    // Starting from an explicit array keeps "members" an array even for a side with no players.
    json blue = {{"id", 100}, {"name", "blue"}, {"members", json::array()}};
    json red = {{"id", 200}, {"name", "red"}, {"members", json::array()}};
    for (std::size_t i = 0; i < match_roster.size(); ++i) {
        // Any team other than ORDER lands in red. The reference matters, as a copy would lose the
        // added member.
        json& team = match_roster[i].team == "ORDER" ? blue : red;
        team["members"].push_back(member_json(match_roster[i], extras[i], i));
    }
    return {
        {"queue", {{"id", 420}, {"name", "Ranked Solo/Duo"}}},
        {"teams", json::array({std::move(blue), std::move(red)})},
    };
}

bool in_demo_match(std::string_view id) {
    for (const RosterEntry& entry : match_roster) {
        if (riot_id(entry) == id) return true;
    }
    return false;
}

}  // namespace lanewatch::demo
