#pragma once
// What is down in the match and when it comes back, and what each side has taken: derived
// from one Live Client answer alone (its players and events), for the match panel.
//
// Only what the game's own scoreboard shows: deaths with their respawn countdown, downed
// inhibitors, dragons, barons, heralds, void grubs, turrets, first blood and first brick.
// Neutral monster and camp timers are left out on purpose.
//
// A game joined late (or spectated) lists its events from the joining time on: the counts
// cover what the answer holds, and nothing is invented for the time before.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "live_client/model.hpp"
#include "match/sides.hpp"

namespace lanewatch {

// The modes whose maps differ in what the panel can show. Any other mode, or none, is
// `Other`: its rows appear only once they have something to count.
enum class MatchMode : std::uint8_t { SummonersRift, Aram, Arena, PracticeTool, Other };

// By gameData.gameMode: "CLASSIC" and the rotating modes played on Summoner's Rift, "ARAM"
// (and the modes of its map), "CHERRY" (Arena), "PRACTICETOOL".
MatchMode match_mode(std::string_view game_mode);

struct DeadPlayer {
    std::string name;  // display name without the tag line
    std::string champion;
    Side side = Side::Unknown;
    bool is_active = false;  // the player the dashboard is for
    // The game time of the respawn; absent where the mode eliminates players instead of
    // respawning them.
    std::optional<double> back_at;
    friend bool operator==(const DeadPlayer&, const DeadPlayer&) = default;
};

enum class Lane : std::uint8_t { Top, Middle, Bottom, Unknown };
// "top", "mid", "bot"; "" for Unknown.
const char* lane_name(Lane lane);

struct DownInhibitor {
    Side side = Side::Unknown;  // whose inhibitor it is
    Lane lane = Lane::Unknown;
    std::string object;  // the name as the event gave it, for a name that does not read
    double back_at = 0;  // the game time of the respawn
    bool soon = false;   // the game announced the respawn
    friend bool operator==(const DownInhibitor&, const DownInhibitor&) = default;
};

struct Dragon {
    std::string type;  // as the event writes it: "Fire", "Earth", ..., "Elder", or any other text
    bool stolen = false;
    friend bool operator==(const Dragon&, const Dragon&) = default;
};

// A count and how many of it were stolen.
struct Taken {
    int count = 0;
    int stolen = 0;
    friend bool operator==(const Taken&, const Taken&) = default;
};

struct SideTally {
    std::int64_t kills = 0;       // champion kills: the sum of the side's players' scores
    std::vector<Dragon> dragons;  // in the order taken
    std::optional<std::string> soul;  // the soul's type, once the side has four elemental dragons
    Taken barons, heralds, grubs;
    int turrets = 0;  // enemy turrets destroyed
    bool first_blood = false;
    bool first_brick = false;
    friend bool operator==(const SideTally&, const SideTally&) = default;
};

// Which rows of the objectives table the mode has.
struct MatchRows {
    bool kills = false, dragons = false, barons = false, heralds = false, grubs = false, turrets = false,
         firsts = false;
    friend bool operator==(const MatchRows&, const MatchRows&) = default;
};

struct MatchSummary {
    double game_time = 0;  // the answer's
    bool ended = false;    // the events hold the game's end
    MatchMode mode = MatchMode::Other;
    Side own_side = Side::Unknown;     // the active player's, for the colours
    std::vector<DeadPlayer> deaths;    // soonest back first
    std::vector<DownInhibitor> inhibitors;  // soonest back first
    SideTally order, chaos;
    MatchRows rows;
    friend bool operator==(const MatchSummary&, const MatchSummary&) = default;
};

// Inhibitors respawn this long after they fall.
inline constexpr double kInhibitorRespawnSecs = 300.0;

// Derived once per answer; the countdowns come from the clock below at each drawing.
// Inhibitors already back at the answer's game time are left out.
MatchSummary derive_match_summary(const LiveState& live);

// The game time to count down to: the answer's, run on by the monotonic seconds since the
// answer arrived (countdowns move between polls), until the game has ended. A saved answer
// passes 0: its time stands still.
double match_clock(const MatchSummary& summary, double seconds_since_answer);

// Whole seconds from `clock` to `back_at`, rounded up as the game's own timers count, never
// below 0.
std::int64_t seconds_until(double back_at, double clock);

}  // namespace lanewatch
