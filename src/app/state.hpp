#pragma once
// The event loop's state record. Only the loop's thread reads or writes it.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "history/record.hpp"
#include "live_client/model.hpp"
#include "match/facts.hpp"
#include "match/samples.hpp"
#include "match/summary.hpp"
#include "ocr/reading.hpp"
#include "party/status.hpp"

namespace lanewatch {

// A transient status text: the save result for 5 s; a problem found at start for longer.
struct StatusMessage {
    std::string text;
    std::chrono::steady_clock::time_point created;
    std::chrono::seconds lifetime{5};
    bool warning = false;  // something went wrong that the user should fix
};

struct App {
    std::vector<CsSample> cs_history;
    std::vector<CsSample> opponent_cs_history;
    std::vector<GameEvent> events;
    std::vector<LivePlayer> players;
    std::string active_name;
    std::optional<std::string> error;
    PartyStatus party = party_status::Idle{};
    std::optional<OcrReading> ocr;
    double max_cs_per_min = 0.0;
    std::int64_t cs = 0;
    double game_time = 0.0;
    CsSource cs_source = CsSource::None;
    std::optional<StatusMessage> status;
    std::optional<std::string> update_version;
    std::optional<std::string> update_advice;  // a package manager's copy: how to upgrade it
    std::uint64_t tick = 0;
    bool show_cs_panel = true;
    bool show_events = true;
    bool show_summoners = true;
    std::optional<LiveState> live;
    bool in_game = false;
    bool show_help = false;   // "?" or F1 opened the key help; the next key press closes it
    std::string config_file;  // where the key help says the configuration file is
    bool config_ignored = false;  // and that the program ignores it
    MatchFacts match_facts;                         // what the history keeps of the current match
    std::optional<history::Record> finished_match;  // a match that ended, until it is handed on
    // The match panel (key "4"): derived once per answer of a match, kept after it like the
    // players; its countdowns run on between polls by the monotonic time since the live
    // state last arrived.
    bool show_match_panel = false;
    MatchSummary match;
    std::optional<std::chrono::steady_clock::time_point> live_received;
    double live_age = 0.0;  // seconds since live_received, as of this iteration
};

}  // namespace lanewatch
