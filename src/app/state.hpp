#pragma once
// The event loop's state record. Only the loop's thread reads or writes it.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "history/record.hpp"
#include "history/usual.hpp"
#include "live_client/model.hpp"
#include "match/cs_sample.hpp"
#include "match/facts.hpp"
#include "match/lane_max.hpp"
#include "match/summary.hpp"
#include "ocr/reading.hpp"
#include "party/status.hpp"
#include "views/in_game.hpp"
#include "views/palette.hpp"

namespace lanewatch {

// A transient status text (the save result), shown for 5 s.
struct StatusMessage {
    std::string text;
    std::chrono::steady_clock::time_point created;
    std::chrono::seconds lifetime{5};
    bool warning = false;  // something went wrong that the user should fix
};

// Everything the screen shows of one match, and what the history keeps of it. It stays
// after the match for the after-game screen; the next match starts again from MatchState{}.
struct MatchState {
    std::vector<CsSample> cs_history;
    std::vector<CsSample> opponent_cs_history;
    std::vector<GameEvent> events;    // the last non-empty list a poll brought
    std::vector<LivePlayer> players;  // likewise, with the active name beside it
    std::string active_name;
    PartyStatus party = party_status::Idle{};
    double max_cs_per_min = 0.0;
    std::int64_t cs = 0;  // the CS last chosen for display
    double game_time = 0.0;
    CsSource cs_source = CsSource::None;
    MatchFacts match_facts;          // what the history keeps of the match
    // The match panel (key "4"): derived once per answer; its countdowns run on between
    // polls by the monotonic time since the live state last arrived.
    MatchSummary match;
    // The CS chart's guides (key "g"): the player's usual curve, taken once from the history
    // when the champion and role are known, and the lane's maximum at each half minute so
    // far; both kept as the chart draws them, so a frame only draws them.
    history::UsualCurve usual;
    std::vector<CsAtMinute> usual_line;
    std::vector<CsAtMinute> lane_max_line;
    double first_wave_s = kFirstWaveSecs;  // the MinionsSpawning event's time, once seen
};

// The loop's state: the match shown (the one running, or the last one), the screen's
// switches, and the copies of the channels each iteration refreshes.
struct App : MatchState {
    PanelSwitches panels;
    Palette palette;              // the theme the screen is drawn in
    bool guides = false;  // the CS chart's usual and maximum lines
    std::string region;           // the lookups' region, for the waiting screen and the key help
    std::string config_file;      // where the key help says the configuration file is
    bool config_found = false;    // that it is there
    bool config_ignored = false;  // and that the program ignores it
    std::optional<LiveState> live;
    std::optional<OcrReading> ocr;
    std::optional<std::string> error;  // the last poll's failure
    std::optional<StatusMessage> status;
    std::optional<std::string> update_version;
    std::optional<std::string> update_advice;  // a package manager's copy: how to upgrade it
    std::uint64_t tick = 0;  // completed draws (the waiting spinner)
    bool in_game = false;
    std::optional<history::Record> finished_match;  // a match that ended, until it is handed on
    std::optional<std::chrono::steady_clock::time_point> live_received;
    double live_age = 0.0;  // seconds since live_received, as of this iteration

    MatchState& match_state() { return *this; }
    const MatchState& match_state() const { return *this; }
};

}  // namespace lanewatch
