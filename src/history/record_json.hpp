#pragma once
// A record's form in history.jsonl: one JSON object on one line, with its format version.
//
//   {"api_cs_10":70,"api_cs_15":100,"assists":4,"best_cs_per_min":8.2,"champion":"Ahri","cs":187,
//    "cs_10":71,"cs_15":104,"cs_20":140,"cs_per_min":7.1,"cs_source":"screen",
//    "curve":[[0.5,2],[1.0,8],...],"deaths":1,"ended_at":"2026-12-20T17:43:52Z","format":1,
//    "game_mode":"CLASSIC","kills":3,"length_s":1583.0,"map":11,"max_10":107,"max_15":171,
//    "max_20":235,"minions_at_s":65.0,"opponent_api_cs_10":60,"opponent_api_cs_15":90,
//    "opponent_champion":"Zed","opponent_cs_per_min":6.4,"player":"Mid#EUW","result":"win",
//    "role":"MIDDLE","screen_share":0.93}
//
// Absent values (a CS@10 the match never reached, no lane opponent) are left out.

#include <string>
#include <string_view>
#include <variant>

#include "history/record.hpp"

namespace lanewatch::history {

// The record as one line, "\n" included.
std::string to_line(const Record& record);

// What one line of a history file is.
struct NotJson {};     // cut short, or not JSON at all; starts like a record when `looks_ours`
struct NotARecord {};  // JSON, but not a record of ours
struct ParsedLine {
    std::variant<Record, NotJson, NotARecord> value;
    bool looks_ours = false;  // a record, or text that starts as this program writes them
};

// Reads one line (without its "\n"; a trailing "\r" is allowed). A record of a newer format
// gives the fields this build knows; a field of the wrong type is left at its default.
// Without `with_curve` the CS curve is passed over, not read (the table and chart need only
// the figures, and the curve is most of a line).
ParsedLine parse_line(std::string_view line, bool with_curve = true);

}  // namespace lanewatch::history
