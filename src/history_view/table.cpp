/*
 * Turns the history's records into what each output shows: cells for the table, points for the
 * chart, a CSV text and an aligned plain-text listing. A caller first gets pointers to the kept
 * records, newest first, from select_games, then hands that list to to_csv, to_text or
 * screen_input. The screen's input is put together from set_rows for the rows in view and
 * set_figure for the chart, and both can be called again on the same input after a scroll or a
 * change of figure. The table and the text listing share table_columns and table_cells, which must
 * stay in the same order; the CSV has its own column array. A missing value travels as an empty
 * optional or an empty string, so it stays distinct from a real 0.
 */
#include "history_view/table.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "match/lane_max.hpp"
#include "match/roles.hpp"
#include "support/text.hpp"
#include "tui/text.hpp"

namespace lanewatch::history {

namespace {

std::string fixed1(double value) { return fmt::format("{:.1f}", value); }

// Rounds to whole seconds before splitting, so 59.6 s becomes "1:00" and not "0:60"; 1834.6 s
// gives 1835 and so "30:35". A negative length counts as 0.
std::string length_text(double seconds) {
    const auto whole = static_cast<std::int64_t>(std::max(0.0, std::round(seconds)));
    return fmt::format("{}:{:02}", whole / 60, whole % 60);
}

// The table's word for a result; the CSV takes result_key instead. The return after the switch
// answers for a value outside the enumerators.
std::string result_label(MatchResult result) {
    switch (result) {
        case MatchResult::Win: return "Win";
        case MatchResult::Loss: return "Loss";
        case MatchResult::Unknown: return "?";
        case MatchResult::Unfinished: return "Unfinished";
    }
    return "?";
}

std::string optional_number(const std::optional<std::int64_t>& value) {
    return value ? std::to_string(*value) : std::string();
}

// CS per minute less the lane opponent's, with its sign; empty when the opponent's rate was not
// recorded.
std::string difference(const Record& r) {
    if (!r.opponent_cs_per_min) return {};
    // Rounded before formatting because a small negative difference such as -0.04 would otherwise
    // print as "-0.0". Here it rounds to -0.0, which compares equal to 0.0 and is replaced by a
    // positive zero, giving "+0.0".
    const double diff = std::round((r.cs_per_min - *r.opponent_cs_per_min) * 10.0) / 10.0;
    return fmt::format("{:+.1f}", diff == 0.0 ? 0.0 : diff);
}

// The lane's maximum at a minute the record kept its CS at: the record's own, else (a record
// from before it was kept) the schedule's from the usual 1:05 spawn.
std::optional<std::int64_t> max_at(const std::optional<std::int64_t>& cs, const std::optional<std::int64_t>& kept,
                                   double minute) {
    // Without a CS there is no maximum either, so the cell stays empty instead of showing a bound
    // with nothing to compare.
    if (!cs) return std::nullopt;
    return kept ? *kept : lane_max_cs(minute * 60.0);
}

// "82/107": the CS at the minute against the lane's maximum then.
std::string of_max(const std::optional<std::int64_t>& cs, const std::optional<std::int64_t>& kept, double minute) {
    // max_at gives a value only when `cs` has one, so `*cs` is read only when it is set.
    const auto max = max_at(cs, kept, minute);
    return max ? fmt::format("{}/{}", *cs, *max) : std::string();
}

// The player's CS at 10:00 less the lane opponent's, both as the API gave them.
std::optional<std::int64_t> api_diff_at_10(const Record& r) {
    if (!r.api_cs_at_10 || !r.opponent_cs_at_10) return std::nullopt;
    return *r.api_cs_at_10 - *r.opponent_cs_at_10;
}

// A positive difference gets its "+" here and a negative one brings its "-" from to_string; an
// even lane shows a plain "0".
std::string signed_diff_at_10(const Record& r) {
    const auto diff = api_diff_at_10(r);
    if (!diff) return {};
    return *diff > 0 ? fmt::format("+{}", *diff) : std::to_string(*diff);
}

// Compares the whole text without regard to case: a part of a champion's name does not match.
bool same_text(std::string_view a, std::string_view b) { return upper_case(a) == upper_case(b); }

// A record's end as ISO 8601 in local time with its offset ("2026-12-20T18:43:52+01:00"),
// or in UTC ("…Z"); text that is no such time as it is.
std::string iso_date_text(std::string_view ended_at, bool local) {
    const auto seconds = parse_utc_timestamp(ended_at);
    if (!seconds) return printable_line(ended_at);
    // The text just parsed as a UTC timestamp, so it already has the wanted form and is passed on
    // unchanged.
    if (!local) return std::string(ended_at);
    const auto t = static_cast<std::time_t>(*seconds);
    // tm counts years from 1900 and months from 0, hence the additions when the calendar day is
    // built below.
    const std::tm tm = fmt::localtime(t);
    // The offset: the local wall time read as if it were UTC, less the instant.
    const std::chrono::year_month_day day{std::chrono::year{tm.tm_year + 1900},
                                          std::chrono::month{static_cast<unsigned>(tm.tm_mon + 1)},
                                          std::chrono::day{static_cast<unsigned>(tm.tm_mday)}};
    const std::int64_t wall = std::chrono::sys_days{day}.time_since_epoch() / std::chrono::seconds(1) +
                              tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
    // In minutes, positive east of UTC. For 17:43:52Z shown as 18:43:52, the wall time reads 3600
    // s later than the instant, so the offset is 60 and prints as "+01:00".
    const std::int64_t offset = (wall - *seconds) / 60;
    // The sign is printed separately: dividing a negative offset would put a minus in both parts.
    // An offset of -210 becomes '-' with 210 / 60 = 3 and 210 % 60 = 30, so "-03:30".
    const std::int64_t magnitude = offset < 0 ? -offset : offset;
    return fmt::format("{:%Y-%m-%dT%H:%M:%S}{}{:02}:{:02}", tm, offset < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
}

// Minutes with one decimal, not minutes and seconds: 1834 s gives "30.6". A negative time counts
// as 0.
std::string minutes_text(double seconds) { return fixed1(std::max(0.0, seconds) / 60.0); }

// The CSV's columns: the header, and the cell of a record. Text cells are guarded against
// spreadsheet formulas; number cells stay numbers.
struct CsvColumn {
    const char* title;
    // True sends the cell through spreadsheet_text in to_csv. It must stay false for signed
    // numbers, since "-1.2" would otherwise become "'-1.2" and no longer be a number to the
    // spreadsheet.
    bool text;
    // A plain function pointer, so the lambdas below cannot capture anything; what a cell needs
    // besides the record has to come in as a parameter.
    std::string (*cell)(const Record&, bool local_dates);
};

// The order here is the order in the file. to_csv walks this array for the header and again for
// each record, so one new entry adds both a title and its cells, and moving an entry moves both.
const CsvColumn kCsvColumns[] = {
    {"Date", false, [](const Record& r, bool local) { return iso_date_text(r.ended_at, local); }},
    {"Mode", true, [](const Record& r, bool) { return mode_label(r.game_mode); }},
    {"Champion", true, [](const Record& r, bool) { return printable_line(r.champion); }},
    {"Role", true, [](const Record& r, bool) { return role_label(r.role); }},
    {"Result", true, [](const Record& r, bool) { return std::string(result_key(r.result)); }},
    {"Length (min)", false, [](const Record& r, bool) { return minutes_text(r.length_s); }},
    {"CS", false, [](const Record& r, bool) { return std::to_string(r.cs); }},
    {"CS/min", false, [](const Record& r, bool) { return r.length_s > 0 ? fixed1(r.cs_per_min) : std::string(); }},
    {"CS@10", false, [](const Record& r, bool) { return optional_number(r.cs_at_10); }},
    {"vs Opp", false, [](const Record& r, bool) { return difference(r); }},
    {"Player", true, [](const Record& r, bool) { return printable_line(r.player); }},
    {"CS@15", false, [](const Record& r, bool) { return optional_number(r.cs_at_15); }},
    {"CS@20", false, [](const Record& r, bool) { return optional_number(r.cs_at_20); }},
    {"Opponent", true, [](const Record& r, bool) { return printable_line(r.opponent_champion); }},
    {"Opp. CS/min", false,
     [](const Record& r, bool) { return r.opponent_cs_per_min ? fixed1(*r.opponent_cs_per_min) : std::string(); }},
    {"K", false, [](const Record& r, bool) { return std::to_string(r.kills); }},
    {"D", false, [](const Record& r, bool) { return std::to_string(r.deaths); }},
    {"A", false, [](const Record& r, bool) { return std::to_string(r.assists); }},
    {"CS source", true, [](const Record& r, bool) { return printable_line(r.cs_source); }},
    // Empty for a match seen from its start.
    {"Watched from (min)", false,
     [](const Record& r, bool) { return r.watched_from_s ? minutes_text(*r.watched_from_s) : std::string(); }},
    {"Max@10", false, [](const Record& r, bool) { return optional_number(max_at(r.cs_at_10, r.max_at_10, 10)); }},
    {"Max@15", false, [](const Record& r, bool) { return optional_number(max_at(r.cs_at_15, r.max_at_15, 15)); }},
    {"API CS@10", false, [](const Record& r, bool) { return optional_number(r.api_cs_at_10); }},
    {"Opp. API CS@10", false, [](const Record& r, bool) { return optional_number(r.opponent_cs_at_10); }},
    {"vs Opp@10 (API)", false, [](const Record& r, bool) { return optional_number(api_diff_at_10(r)); }},
};

}  // namespace

bool mode_matches(std::string_view game_mode, const std::optional<std::string>& wanted) {
    if (!wanted) return game_mode == "CLASSIC";
    // Either spelling will do: "cherry" matches the raw name CHERRY, and "arena" matches it
    // through its label.
    return ascii_iequals(game_mode, *wanted) || ascii_iequals(mode_label(game_mode), *wanted);
}

// Each filter that is set must hold, and one that is not set lets every game pass.
bool matches(const Record& r, const Filter& filter) {
    // The mode is tested only when it is set, because mode_matches without a wanted mode accepts
    // CLASSIC alone and would drop the other modes from the table.
    if (filter.mode && !mode_matches(r.game_mode, filter.mode)) return false;
    if (filter.champion && !same_text(r.champion, *filter.champion)) return false;
    if (filter.role && !same_text(r.role, *filter.role) && !same_text(role_label(r.role), *filter.role)) return false;
    return true;
}

Figure next_figure(Figure figure) {
    switch (figure) {
        case Figure::CsPerMin: return Figure::CsAt10;
        case Figure::CsAt10: return Figure::CsAt15;
        case Figure::CsAt15: return Figure::CsPerMin;
    }
    return Figure::CsPerMin;
}

const char* figure_label(Figure figure) {
    switch (figure) {
        case Figure::CsPerMin: return "CS/min";
        case Figure::CsAt10: return "CS@10";
        case Figure::CsAt15: return "CS@15";
    }
    return "CS/min";
}

// No value, rather than 0, for a game without the figure: set_figure then leaves the point out and
// the average is not pulled down.
std::optional<double> figure_of(const Record& r, Figure figure) {
    switch (figure) {
        case Figure::CsPerMin: return r.length_s > 0 ? std::optional<double>(r.cs_per_min) : std::nullopt;
        case Figure::CsAt10:
            return r.cs_at_10 ? std::optional<double>(static_cast<double>(*r.cs_at_10)) : std::nullopt;
        case Figure::CsAt15:
            return r.cs_at_15 ? std::optional<double>(static_cast<double>(*r.cs_at_15)) : std::nullopt;
    }
    return std::nullopt;
}

std::string date_text(std::string_view ended_at, bool local) {
    const auto seconds = parse_utc_timestamp(ended_at);
    if (!seconds) return printable_line(ended_at);
    const auto t = static_cast<std::time_t>(*seconds);
    // The format below stops at the minute and names no zone, unlike iso_date_text, which keeps
    // the seconds and the offset.
    const std::tm tm = local ? fmt::localtime(t) : fmt::gmtime(t);
    return fmt::format("{:%Y-%m-%d %H:%M}", tm);
}

// mode_matches compares filters with these labels too, so changing one also changes which words
// the mode filter accepts.
std::string mode_label(std::string_view mode) {
    if (mode == "CLASSIC") return "Classic";
    if (mode == "CHERRY") return "Arena";
    if (mode == "PRACTICETOOL") return "Practice";
    return printable_line(mode);  // "ARAM", "URF", ...
}

// The cells of table_cells are matched to these columns by position, so a column added, removed or
// moved here needs the same change there.
std::vector<HistoryColumn> table_columns() {
    // 80 columns hold the day and 9 characters of champion; wider screens show the whole
    // name, then the time of day.
    // CS@15 and the CS/min difference come next, before any name widens.
    return {
        {"Date", 10, false, 16, true},
        {"Mode", 8},
        {"Champion", 8, false, 16},
        {"Role", 7},
        {"Result", 10},
        {"Length", 6, true, 0, false, true},
        {"CS", 4, true},
        {"CS/min", 6, true},
        {"CS@10", 7, true},
        {"CS@15", 7, true, 0, false, false, true},
        {"vs@10", 5, true},
        {"vs Opp", 6, true, 0, false, false, true},
    };
}

// One cell per entry of table_columns, in the same order. Missing values stay empty here; to_text
// is what turns them into "-".
std::vector<std::string> table_cells(const Record& r, bool local_dates) {
    return {
        date_text(r.ended_at, local_dates),
        mode_label(r.game_mode),
        printable_line(r.champion),
        role_label(r.role),
        result_label(r.result),
        length_text(r.length_s),
        std::to_string(r.cs),
        r.length_s > 0 ? fixed1(r.cs_per_min) : std::string(),
        of_max(r.cs_at_10, r.max_at_10, 10),
        of_max(r.cs_at_15, r.max_at_15, 15),
        signed_diff_at_10(r),
        difference(r),
    };
}

std::string spreadsheet_text(std::string text) {
    // Only the first character decides: "-Name" becomes "'-Name", while "Na-me" stays as it is.
    if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos) {
        text.insert(text.begin(), '\'');
    }
    return text;
}

std::string csv_field(std::string_view text) {
    // Text without a comma, quote or line break needs no quoting and goes out bare.
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string out = "\"";
    for (char c : text) {
        // A quote inside a quoted field is written twice, so a"b becomes "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string to_csv(const std::vector<const Record*>& newest_first, bool local_dates) {
    std::string out;
    const auto end_row = [&] {
        // Each cell is followed by a comma, and the row's last one is overwritten here. This
        // relies on at least one cell having been written before the call.
        out.back() = '\r';  // the last cell's ","
        out += '\n';
    };
    for (const CsvColumn& column : kCsvColumns) {
        out += csv_field(column.title);
        out += ',';
    }
    end_row();
    for (const Record* r : newest_first) {
        for (const CsvColumn& column : kCsvColumns) {
            std::string cell = column.cell(*r, local_dates);
            // The guard runs before the quoting: it has to see the text's own first character, not
            // an opening quote.
            out += csv_field(column.text ? spreadsheet_text(std::move(cell)) : cell);
            out += ',';
        }
        end_row();
    }
    return out;
}

// Works in two passes, since the width of a column is known only once each row's cells are made:
// first the cells, header included, then the padded lines. The widths come from the text itself,
// not from the sizes in table_columns.
std::string to_text(const std::vector<const Record*>& newest_first, bool local_dates) {
    const auto columns = table_columns();
    std::vector<std::vector<std::string>> rows;
    rows.reserve(newest_first.size() + 1);
    std::vector<std::string> header;
    for (const auto& c : columns) header.push_back(c.title);
    rows.push_back(std::move(header));
    bool any_late = false;
    for (const Record* r : newest_first) {
        auto cells = table_cells(*r, local_dates);
        for (std::size_t i = 0; i < cells.size(); ++i) {
            // Filled in before the late mark is added; the other way round, an empty marked cell
            // would hold just the mark and never get its "-".
            if (cells[i].empty()) cells[i] = "-";
            if (columns[i].marks_late && joined_late(*r)) cells[i] += kJoinedLateMark;
        }
        any_late = any_late || joined_late(*r);
        rows.push_back(std::move(cells));
    }
    std::vector<std::size_t> widths(columns.size(), 0);
    for (const auto& row : rows) {
        // Measured in display width, not bytes, so names outside ASCII still line up. The header
        // is one of the rows, so no column gets narrower than its title.
        for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], tui::display_width(row[i]));
    }
    std::string out;
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            // Cannot wrap below zero, as widths[i] is the largest width found in this column.
            const std::size_t pad = widths[i] - tui::display_width(row[i]);
            if (i > 0) line += "  ";
            if (columns[i].right) line.append(pad, ' ');
            line += row[i];
            if (!columns[i].right) line.append(pad, ' ');
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line;
        out += '\n';
    }
    if (any_late) {
        out += kJoinedLateNote;
        out += '\n';
    }
    // Tests whether a difference exists, not its value, so a game with an even lane (0) brings the
    // note too.
    if (std::any_of(newest_first.begin(), newest_first.end(), [](const Record* r) { return api_diff_at_10(*r); })) {
        out += kDiffAt10Note;
        out += '\n';
    }
    return out;
}

// Walks the records backwards, which gives newest first for a file that was appended to in order.
// The pointers lead into `file.records`, so the file must outlive the list and its records must
// not be changed meanwhile.
std::vector<const Record*> select_games(const HistoryFile& file, const Filter& filter) {
    std::vector<const Record*> out;
    out.reserve(file.records.size());
    for (auto it = file.records.rbegin(); it != file.records.rend(); ++it) {
        if (matches(*it, filter)) out.push_back(&*it);
    }
    return out;
}

// Keeps a running sum instead of adding up each window anew. `window` must be at least 1, since it
// becomes the divisor.
std::vector<std::pair<double, double>> moving_average(const std::vector<std::pair<double, double>>& values,
                                                      std::size_t window) {
    std::vector<std::pair<double, double>> out;
    out.reserve(values.size());
    double sum = 0.0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        sum += values[i].second;
        // Drops the value that has just left the window. With a window of 2 and the values 6, 8,
        // 10, the sums are 6, 14 and 24 - 6 = 18, and the averages 6, 7 and 9.
        if (i >= window) sum -= values[i - window].second;
        // The first points have fewer values than the window holds and are averaged over those
        // there are.
        const std::size_t n = std::min(i + 1, window);
        out.emplace_back(values[i].first, sum / static_cast<double>(n));
    }
    return out;
}

void set_figure(HistoryScreenInput& in, const std::vector<const Record*>& newest_first, Figure figure,
                const Filter& filter) {
    in.figure = figure_label(figure);
    // The chart runs from the oldest game of its mode (1) to the newest; games without the
    // figure (a match shorter than 10 minutes has no CS@10) leave a gap in the numbering, not a
    // point.
    in.values.clear();
    in.values.reserve(newest_first.size());
    std::size_t number = 0;
    for (auto it = newest_first.rbegin(); it != newest_first.rend(); ++it) {
        const Record& r = **it;
        if (!mode_matches(r.game_mode, filter.mode)) continue;
        // Counted before the figure is looked up, which is what makes the gap: of three games
        // whose second has no CS@10, the points sit at 1 and 3 and `games` is 3.
        ++number;
        if (auto value = figure_of(r, figure)) in.values.emplace_back(static_cast<double>(number), *value);
    }
    in.games = number;
    // Averages over the points, not the game numbers, so a gap does not use up a place in the
    // window.
    in.average = moving_average(in.values);
}

void set_rows(HistoryScreenInput& in, const std::vector<const Record*>& newest_first, std::size_t first,
              std::size_t count, bool local_dates) {
    // The length of the whole list, not of the rows made below.
    in.total_rows = newest_first.size();
    in.rows.clear();
    first = std::min(first, newest_first.size());
    // Comes after `first` was clamped, so the subtraction cannot wrap and first + count stays
    // within the list. With 25 games, first 20 and count 10 give 5 rows; first 30 becomes 25 and
    // gives none.
    count = std::min(count, newest_first.size() - first);
    in.rows.reserve(count);
    for (std::size_t i = first; i < first + count; ++i) {
        const Record& r = *newest_first[i];
        const HistoryTone tone = r.result == MatchResult::Win    ? HistoryTone::Win
                                 : r.result == MatchResult::Loss ? HistoryTone::Loss
                                                                 : HistoryTone::Plain;
        in.rows.push_back(HistoryTableRow{table_cells(r, local_dates), tone, joined_late(r)});
    }
    // Looks at the rows in view alone, so the note comes and goes with scrolling, whereas to_text
    // checks every game it lists.
    const bool any_diff = std::any_of(newest_first.begin() + static_cast<std::ptrdiff_t>(first),
                                      newest_first.begin() + static_cast<std::ptrdiff_t>(first + count),
                                      [](const Record* r) { return api_diff_at_10(*r).has_value(); });
    in.table_note = any_diff ? kDiffAt10Short : "";
}

HistoryScreenInput screen_input(const HistoryFile& file, const std::vector<const Record*>& newest_first,
                                const std::string& path_text, const Filter& filter, const ScreenState& state,
                                bool local_dates) {
    HistoryScreenInput in;
    in.columns = table_columns();
    set_rows(in, newest_first, state.first_row, state.rows_shown, local_dates);
    set_figure(in, newest_first, state.figure, filter);
    // The chart's games: its mode (as the games name it, else as asked), then the filter.
    std::string chart_mode = filter.mode ? printable_line(*filter.mode) : mode_label("CLASSIC");
    // Takes the label from the newest game of the mode, so a filter typed as "cherry" is headed
    // "Arena". With no such game the text set above stays.
    const auto of_mode = std::find_if(newest_first.begin(), newest_first.end(),
                                      [&](const Record* r) { return mode_matches(r->game_mode, filter.mode); });
    if (of_mode != newest_first.end()) chart_mode = mode_label((*of_mode)->game_mode);
    in.chart_games = chart_mode;
    if (filter.champion) in.chart_games += ", " + printable_line(*filter.champion);
    if (filter.role) in.chart_games += ", " + printable_line(*filter.role);

    const std::string shown_path = printable_line(path_text);
    if (newest_first.empty()) {
        // Two reasons for an empty table: nothing recorded yet, which explains how recording
        // works, or a filter that kept nothing, which names the filter.
        if (file.records.empty()) {
            in.empty_text = {"No matches recorded yet.", "",
                             "lanewatch keeps every match you play while it runs in", "  " + shown_path,
                             "one line per match, written when the match ends (or when you quit lanewatch",
                             "after at least 5 minutes of a match). Turn it off with --no-history or",
                             "history = false in config.toml."};
        } else {
            // The first part starts with a space and later ones with a comma: champion Ahri and
            // role mid over 40 records read "No match with champion Ahri, role mid among the 40
            // games in".
            std::string what;
            if (filter.champion) what += " champion " + printable_line(*filter.champion);
            if (filter.role) what += (what.empty() ? " role " : ", role ") + printable_line(*filter.role);
            if (filter.mode) what += (what.empty() ? " mode " : ", mode ") + printable_line(*filter.mode);
            in.empty_text = {fmt::format("No match with{} among the {} games in", what, file.records.size()),
                             "  " + shown_path};
        }
    }
    std::string status = shown_path;
    // Counts the games the filter kept. The parts added below describe the file as a whole, and
    // each appears only when it has something to report.
    status += fmt::format(" — {} game{}", newest_first.size(), newest_first.size() == 1 ? "" : "s");
    if (file.skipped > 0) {
        status += fmt::format(", {} damaged line{} skipped", file.skipped, file.skipped == 1 ? "" : "s");
    }
    if (file.newer > 0) status += fmt::format(", {} of a newer version shown in part", file.newer);
    if (file.repeats > 0) {
        status += fmt::format(", {} more record{} of a match counted once", file.repeats, file.repeats == 1 ? "" : "s");
    }
    if (file.foreign_line) status += fmt::format(" — not a match history (line {})", *file.foreign_line);
    in.status = std::move(status);
    return in;
}

}  // namespace lanewatch::history
