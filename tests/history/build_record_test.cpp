/*
 * Checks how a finished match becomes a stored record and how that record survives being written
 * as one line of JSON and read back. live_state fakes one poll of the game, steady_farm fakes the
 * CS samples, and match_end feeds a first and a last poll through note_poll before filling in the
 * remaining totals. The tests pass that MatchEnd to build_record and compare the Record, or send
 * it on through to_line and parse_line. The expected numbers are worked out by hand from these
 * fixtures, so changing a fixture value moves expectations in several tests.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include "history/build_record.hpp"
#include "history/record_json.hpp"
#include "match/lane_max.hpp"

namespace lanewatch::history {
namespace {

using namespace std::chrono_literals;

// Tests reach into the player list by index: 0 is the active player, 1 a teammate, and 2 the enemy
// in the same position, who is expected to come out as the lane opponent. The active player's
// creep score of 150 differs on purpose from the sampled farm (196 at minute 25), so a record that
// took the wrong source would show it.
LiveState live_state(std::string mode, double game_time, std::vector<GameEvent> events = {}) {
    LiveState live;
    live.active_name = "Mid#EUW";
    live.game_mode = std::move(mode);
    live.map_number = 11;
    live.game_time = game_time;
    live.phase = GamePhase::InProgress;
    live.players = {
        {"Mid#EUW", "Ahri", "MIDDLE", "ORDER", 14, 3, 1, 4, 150, false},
        {"Top#EUW", "Garen", "TOP", "ORDER", 14, 0, 2, 1, 160, false},
        {"Them#KR", "Zed", "MIDDLE", "CHAOS", 14, 1, 3, 0, 130, false},
    };
    live.events = std::move(events);
    return live;
}

// A player farming 8 CS a minute from minute 1, sampled every half minute up to `minutes`.
// From minute `from` on (a match joined late), or from the start.
std::vector<CsSample> steady_farm(double minutes, double from = 1.0) {
    std::vector<CsSample> out;
    // The small tolerance keeps the sample at the end minute when `minutes` comes from a division.
    // An end between steps stops at the step before: 599 s is 9.98 minutes, so the last sample is
    // at 9.5.
    for (double m = from; m <= minutes + 1e-9; m += 0.5) {
        // The count is cut to a whole number, as CS is: minute 1 gives 4, minute 10 gives 76,
        // minute 25 gives 196. The rate in each sample is computed from the cut count.
        const auto cs = static_cast<std::int64_t>(8 * (m - 0.5));
        out.push_back({m, static_cast<double>(cs) / m, cs});
    }
    return out;
}

// Wall time at which game time is 0. Polls are placed relative to it, so a poll's wall time less
// its game time leads back to 17:18:52.
const std::chrono::system_clock::time_point kMatchStart = std::chrono::sys_days{std::chrono::year{2026} / 12 / 20} + 17h + 18min + 52s;

// The match as the loop saw it: a first poll at `first_seen` (game time, seconds), the last one
// `last`.
MatchEnd match_end(const LiveState& last, double minutes, bool quit = false, double first_seen = 2.0) {
    MatchEnd end;
    LiveState first = last;
    first.game_time = first_seen;
    // The first poll must not know how the match ended, so the events copied from the last poll
    // are dropped.
    first.events.clear();
    note_poll(end.facts, first, kMatchStart + std::chrono::milliseconds(static_cast<std::int64_t>(first_seen * 1000)));
    // The last poll arrives 900 ms late against the game clock, so the two polls imply slightly
    // different start times.
    note_poll(end.facts, last, kMatchStart + std::chrono::milliseconds(static_cast<std::int64_t>(last.game_time * 1000) + 900));
    end.facts.samples = 40;
    end.facts.screen_samples = 30;
    end.cs_history = steady_farm(minutes);
    // The history is empty when `minutes` lies before the first sample, and back() on an empty
    // vector is undefined.
    end.cs = end.cs_history.empty() ? 0 : end.cs_history.back().cs;
    end.cs_from_screen = true;
    end.game_time = minutes * 60.0;
    end.best_cs_per_min = 7.94;
    end.user_quit = quit;
    // Fixed whatever `minutes` says, so it agrees with the polls for a 25-minute match. The
    // 30-minute cases still expect a start of 17:18:52, which shows that the start is not the end
    // less the length.
    end.ended = std::chrono::sys_days{std::chrono::year{2026} / 12 / 20} + 17h + 43min + 52s + 300ms;
    return end;
}

TEST(BuildRecord, FromTheMatchsValues) {
    const Record r = build_record(match_end(live_state("CLASSIC", 1500, {events::GameEnd{1500, "Win"}}), 25));
    EXPECT_EQ(r.format, kFormat);
    // The 300 ms of the end time are dropped.
    EXPECT_EQ(r.ended_at, "2026-12-20T17:43:52Z");
    EXPECT_EQ(r.started_at, "2026-12-20T17:18:52Z");  // the first poll's wall time less its game time
    EXPECT_FALSE(r.watched_from_s);
    EXPECT_EQ(r.length_s, 1500);
    EXPECT_EQ(r.game_mode, "CLASSIC");
    EXPECT_EQ(r.map, 11);
    EXPECT_EQ(r.player, "Mid#EUW");
    EXPECT_EQ(r.champion, "Ahri");
    EXPECT_EQ(r.role, "MIDDLE");
    EXPECT_EQ(r.result, MatchResult::Win);
    // The last sample, 8 * (25 - 0.5) = 196, and not the 150 of the polls.
    EXPECT_EQ(r.cs, 196);
    EXPECT_EQ(r.cs_source, "screen");
    EXPECT_EQ(r.cs_at_10, 76);
    EXPECT_EQ(r.cs_at_15, 116);
    EXPECT_EQ(r.cs_at_20, 156);
    EXPECT_DOUBLE_EQ(r.cs_per_min, 7.8);  // 196 / 25
    EXPECT_DOUBLE_EQ(r.best_cs_per_min, 7.9);
    EXPECT_EQ(r.kills, 3);
    EXPECT_EQ(r.deaths, 1);
    EXPECT_EQ(r.assists, 4);
    EXPECT_EQ(r.opponent_champion, "Zed");
    EXPECT_DOUBLE_EQ(*r.opponent_cs_per_min, 5.2);  // 130 / 25
    // 30 screen samples out of 40.
    EXPECT_DOUBLE_EQ(*r.screen_share, 0.75);
    // An assertion that ends the test, because front(), [1] and back() below need a curve that is
    // not empty. The samples begin at minute 1, so the point at 0.5 is supplied by build_record
    // with 0 CS.
    ASSERT_EQ(r.curve.size(), 50u);  // every 30 s of 25 minutes
    EXPECT_EQ(r.curve.front(), (CurvePoint{0.5, 0}));
    EXPECT_EQ(r.curve[1], (CurvePoint{1.0, 4}));
    EXPECT_EQ(r.curve.back(), (CurvePoint{25.0, 196}));

    // No other player's name goes into the file.
    const std::string line = to_line(r);
    EXPECT_EQ(line.find("Them#KR"), std::string::npos);
    EXPECT_EQ(line.find("Top#EUW"), std::string::npos);
}

// The API's CS comes from the last poll at or before each minute, the opponent's from the same
// poll; the maximum from the first wave's actual spawn.
TEST(BuildRecord, KeepsTheLanesMaximumAndTheApisFiguresAtTenAndFifteen) {
    MatchEnd end = match_end(live_state("CLASSIC", 1500, {events::GameEnd{1500, "Win"}}), 25);
    // Discards the two polls match_end has noted, so that the facts come from the sequence below
    // alone.
    end.facts = {};
    const auto poll = [&](double game_time, std::int64_t mine, std::int64_t theirs, std::vector<GameEvent> events = {}) {
        LiveState live = live_state("CLASSIC", game_time, std::move(events));
        live.players[0].creep_score = mine;
        live.players[2].creep_score = theirs;
        note_poll(end.facts, live, kMatchStart + std::chrono::seconds(static_cast<std::int64_t>(game_time)));
    };
    poll(2, 0, 0);
    // Last poll before 10:00, so its 70 and 60 are the figures for minute 10. The poll at 605
    // already shows 80 and must not replace them. In the same way 890 stands for minute 15.
    poll(595, 70, 60, {events::Other{95, "MinionsSpawning"}});
    poll(605, 80, 60, {events::Other{95, "MinionsSpawning"}});
    // The spawning event is missing from here on, yet 95 is still expected: note_poll has to keep
    // what an earlier poll told it.
    poll(890, 100, 90);
    poll(1500, 190, 130, {events::GameEnd{1500, "Win"}});
    const Record r = build_record(end);
    EXPECT_EQ(r.api_cs_at_10, 70);
    EXPECT_EQ(r.opponent_cs_at_10, 60);
    EXPECT_EQ(r.api_cs_at_15, 100);
    EXPECT_EQ(r.opponent_cs_at_15, 90);
    EXPECT_EQ(r.first_wave_s, 95.0);
    // 16 waves of 6 minions are 96, and 5 cannons make 101. A first wave 30 s earlier, as in the
    // plain match below, adds one wave of 6 and gives 107.
    EXPECT_EQ(r.max_at_10, 101);  // 16 waves reached the lane by 10:00, 5 with a cannon
    EXPECT_EQ(r.max_at_15, lane_max_cs(900, 95));
    EXPECT_EQ(r.max_at_20, lane_max_cs(1200, 95));

    // No spawning event seen: the usual 1:05, and the maxima of the table.
    const Record plain = build_record(match_end(live_state("CLASSIC", 1500, {events::GameEnd{1500, "Win"}}), 25));
    EXPECT_EQ(plain.first_wave_s, 65.0);
    EXPECT_EQ(plain.max_at_10, 107);
    EXPECT_EQ(plain.max_at_15, 171);

    // A match that ended before 15:00 keeps no figure at 15, and none without a lane opponent.
    const Record short_match = build_record(match_end(live_state("CLASSIC", 720), 12));
    EXPECT_FALSE(short_match.max_at_15);
    EXPECT_FALSE(short_match.api_cs_at_15);
    EXPECT_FALSE(short_match.opponent_cs_at_15);
}

// Lines written before these figures were kept read with them absent.
TEST(BuildRecord, AnOlderLineHasNoMaximaNorApiFigures) {
    const ParsedLine parsed = parse_line(
        R"({"champion":"Ahri","cs":187,"cs_10":71,"cs_per_min":7.1,"format":1,"game_mode":"CLASSIC","length_s":1583.0,)"
        R"("opponent_champion":"Zed","result":"win","role":"MIDDLE"})");
    ASSERT_TRUE(std::holds_alternative<Record>(parsed.value));
    const Record& r = std::get<Record>(parsed.value);
    EXPECT_EQ(r.cs_at_10, 71);
    // Tests whether the values are present, not what they are: an optional holding 0 would count
    // as present and fail here.
    EXPECT_FALSE(r.max_at_10 || r.first_wave_s || r.api_cs_at_10 || r.opponent_cs_at_10);
}

// A GameEnd event decides the result even if the user quit afterwards; without one, quitting gives
// Unfinished and anything else Unknown. A figure at a minute needs a match that lasted that long,
// the exact minute included: 1200 s has a figure at 20, 599 s has none at 10.
TEST(BuildRecord, CasesOfMatches) {
    struct Case {
        const char* name;
        LiveState last;
        double minutes;
        bool quit;
        MatchResult result;
        bool at_10, at_15, at_20;
    };
    const Case cases[] = {
        {"win", live_state("CLASSIC", 1800, {events::GameEnd{1800, "Win"}}), 30, false, MatchResult::Win, true, true, true},
        {"loss", live_state("CLASSIC", 1200, {events::GameEnd{1200, "Lose"}}), 20, false, MatchResult::Loss, true, true, true},
        {"no end event", live_state("CLASSIC", 1000), 16.7, false, MatchResult::Unknown, true, true, false},
        {"quit", live_state("CLASSIC", 600), 10, true, MatchResult::Unfinished, true, false, false},
        {"quit on the end screen", live_state("CLASSIC", 900, {events::GameEnd{900, "Lose"}}), 15, true,
         MatchResult::Loss, true, true, false},
        {"aram", live_state("ARAM", 1080, {events::GameEnd{1080, "Win"}}), 18, false, MatchResult::Win, true, true, false},
        {"arena", live_state("CHERRY", 540), 9, false, MatchResult::Unknown, false, false, false},
        {"practice tool", live_state("PRACTICETOOL", 420), 7, true, MatchResult::Unfinished, false, false, false},
        {"just under ten minutes", live_state("CLASSIC", 599), 599.0 / 60, false, MatchResult::Unknown, false, false, false},
    };
    for (const Case& c : cases) {
        const Record r = build_record(match_end(c.last, c.minutes, c.quit));
        EXPECT_EQ(r.game_mode, c.last.game_mode) << c.name;
        EXPECT_EQ(r.result, c.result) << c.name;
        EXPECT_EQ(r.cs_at_10.has_value(), c.at_10) << c.name;
        EXPECT_EQ(r.cs_at_15.has_value(), c.at_15) << c.name;
        EXPECT_EQ(r.cs_at_20.has_value(), c.at_20) << c.name;
        // One point for each full half minute: 16.7 minutes give 33.4, so 33 points. The tolerance
        // guards against a product that lands just under a whole number.
        EXPECT_EQ(r.curve.size(), static_cast<std::size_t>(c.minutes * 2 + 1e-9)) << c.name;
    }
}

// Joined late (a restart, a crash), the minutes before the first sample have no figures:
// absent, never 0; the curve starts at the first sample; CS/min over the match stays.
TEST(BuildRecord, AMatchJoinedLateHasNoFiguresBeforeItsFirstSample) {
    struct Case {
        const char* name;
        double first_seen;  // seconds of game time
        std::optional<double> watched_from;
        // Empty when the first poll came within the first minute, otherwise the game time of that
        // poll in seconds.
        bool at_10, at_15, at_20;
        // The curve stays on whole half minutes. Joined at 65 s, the first sample is at 1.08, so
        // the first point is 1.5.
        double curve_from;  // minute
    };
    const Case cases[] = {
        {"seen at the start", 2, std::nullopt, true, true, true, 0.5},
        {"seen within the first minute", 55, std::nullopt, true, true, true, 0.5},
        {"joined at 1:05", 65, 65.0, true, true, true, 1.5},
        {"joined at 12:00", 720, 720.0, false, true, true, 12.0},
        {"joined at 25:00", 1500, 1500.0, false, false, false, 25.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatchEnd end = match_end(live_state("CLASSIC", 1800, {events::GameEnd{1800, "Win"}}), 30, false, c.first_seen);
        // match_end samples from minute 1, so a late join needs a history that starts at the first
        // poll. end.cs keeps the total of the full match.
        if (c.first_seen > 60) end.cs_history = steady_farm(30, c.first_seen / 60.0);
        const Record r = build_record(end);
        EXPECT_EQ(r.watched_from_s, c.watched_from);
        EXPECT_EQ(joined_late(r), c.watched_from.has_value());
        EXPECT_EQ(r.cs_at_10.has_value(), c.at_10);
        EXPECT_EQ(r.cs_at_15.has_value(), c.at_15);
        EXPECT_EQ(r.cs_at_20.has_value(), c.at_20);
        ASSERT_FALSE(r.curve.empty());
        EXPECT_DOUBLE_EQ(r.curve.front().minute, c.curve_from);
        // A late curve must open with CS already farmed; an early one opens at 0, which -1 lets
        // through.
        EXPECT_GT(r.curve.front().cs, c.first_seen > 60 ? 0 : -1);
        end.cs = 236;
        EXPECT_DOUBLE_EQ(build_record(end).cs_per_min, 7.9);  // 236 / 30: the final CS is the game's
        // Wall time and game time of the first poll move together, so joining late does not shift
        // the start.
        EXPECT_EQ(r.started_at, "2026-12-20T17:18:52Z");
    }
}

TEST(BuildRecord, WithoutScreenReadingOrLaneOpponent) {
    LiveState last = live_state("CLASSIC", 1500);
    // No enemy in the list plays this position, so no lane opponent can be found.
    last.players[0].position = "JUNGLE";
    MatchEnd end = match_end(last, 25);
    end.facts.samples = 0;
    end.facts.screen_samples = 0;
    end.cs_from_screen = false;
    const Record r = build_record(end);
    EXPECT_EQ(r.cs_source, "api");
    EXPECT_FALSE(r.screen_share);
    EXPECT_EQ(r.opponent_champion, "");
    EXPECT_FALSE(r.opponent_cs_per_min);
    EXPECT_EQ(to_line(r).find("opponent"), std::string::npos);
}

// A 60-minute match stays within 4 KiB, even with long names.
TEST(BuildRecord, AnHourLongMatchFitsFourKibibytes) {
    LiveState last = live_state("CLASSIC", 3600, {events::GameEnd{3600, "Win"}});
    // Accented letters take two bytes each in UTF-8, so the name is longer in the file than it
    // looks. Both names are set together to stay equal, as live_state has them.
    last.active_name = last.players[0].name = "Ááááááááááááááá#EUW12";
    last.players[0].champion_name = last.players[2].champion_name = "Nunu & Willump";
    MatchEnd end = match_end(last, 60);
    // Gives every sample a four-digit count, 1004 to 1476, to make the curve's text longer.
    for (auto& p : end.cs_history) p.cs += 1000;
    const std::string line = to_line(build_record(end));
    EXPECT_LE(line.size(), 4096u) << line.size();
    EXPECT_EQ(line.back(), '\n');
    // The newline at the end is the sole one, so a record fills exactly one line.
    EXPECT_EQ(line.find('\n'), line.size() - 1);
}

TEST(BuildRecord, LineReadsBackAsTheSameRecord) {
    const Record r = build_record(match_end(live_state("ARAM", 1500, {events::GameEnd{1500, "Win"}}), 25));
    const ParsedLine parsed = parse_line(to_line(r));
    ASSERT_TRUE(std::holds_alternative<Record>(parsed.value));
    EXPECT_EQ(std::get<Record>(parsed.value), r);
}

// Lines of plain ASCII take a quicker path than the others (other characters, escapes, damage):
// both read what was written, and reject what is no JSON.
TEST(BuildRecord, EveryKindOfLineReadsBackAlike) {
    const Record base = build_record(match_end(live_state("CLASSIC", 1500, {events::GameEnd{1500, "Win"}}), 25));
    for (const std::string name : {"Kai'Sa", "Nunu & Willump", "Björnstad", "quote \" here", "back\\slash", "tab\there",
                                   ""}) {
        Record r = base;
        r.champion = name;
        r.opponent_champion = name;
        // The largest int64 has no exact double, so a reader that went through floating point
        // would return a different number.
        r.cs = std::numeric_limits<std::int64_t>::max();
        r.kills = -3;
        // A number this small is commonly written with an exponent, which the reader must accept
        // too.
        r.length_s = 1e-7;
        for (const bool with_curve : {true, false}) {
            const ParsedLine parsed = parse_line(to_line(r), with_curve);
            ASSERT_TRUE(std::holds_alternative<Record>(parsed.value)) << name;
            Record expected = r;
            // Without the curve, parse_line leaves it empty and reads the other fields as before.
            if (!with_curve) expected.curve.clear();
            EXPECT_EQ(std::get<Record>(parsed.value), expected) << name;
        }
    }
    // In order: a leading zero, text after the object, a point with no digit after it, a minus
    // with no digits, a trailing comma, and a key with no value in an object left open.
    for (const char* damaged : {R"({"format":1,"cs":01})", R"({"format":1,"cs":1}x)", R"({"format":1,"cs":1.})",
                                R"({"format":1,"cs":-})", R"({"format":1,"cs":1,})", R"({"format":1,"cs")"}) {
        EXPECT_TRUE(std::holds_alternative<NotJson>(parse_line(damaged).value)) << damaged;
    }
    // Deeper than any record, and a number past int64: read as the general parser reads them.
    const ParsedLine deep = parse_line(R"({"format":1,"cs":18446744073709551615,"curve":[[[0.5,1]],[1.0,2]]})");
    ASSERT_TRUE(std::holds_alternative<Record>(deep.value));
    // The value is 2^64 - 1, above the int64 maximum. The line still counts as a record, with cs
    // left at 0.
    EXPECT_EQ(std::get<Record>(deep.value).cs, 0);
    // The first element wraps its pair in one array too many and is skipped; the well-formed pair
    // after it is kept.
    EXPECT_EQ(std::get<Record>(deep.value).curve, (std::vector<CurvePoint>{{1.0, 2}}));
}

}  // namespace
}  // namespace lanewatch::history
