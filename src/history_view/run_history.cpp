/*
 * Reads the match history and shows it in the form the options and the output call for: CSV, plain
 * text, or the full screen on a terminal. HistoryScreen holds the selected matches and switches
 * its table between the games and the figures by group. Key actions change the scroll position,
 * the chart or the table, and draw then brings the visible rows up to date. Page size is set by
 * draw and read by the scroll keys, so a screen has to be drawn before scrolling makes sense.
 */
#include "history_view/run_history.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>

#include <fmt/format.h>

#include "platform/append_file.hpp"
#include "platform/console.hpp"
#include "platform/file_paths.hpp"
#include "platform/self_exe.hpp"
#include "tui/screen_loop.hpp"
#include "views/history.hpp"

namespace lanewatch::history {

namespace {

// Writes by length and flushes at once, so the text does not wait in the buffer.
void write_stdout(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

namespace {

// The figures' table at 80 columns holds every column; a wider screen widens the names.
std::vector<HistoryColumn> figure_columns(GroupBy by) {
    const auto titles = figure_titles(by);
    // One width for each title of figure_titles, in the same order; a title more than there are
    // widths would read past the array. After the first, each width is exactly its title's length,
    // as 9 for "vs Opp@10", so a longer title needs a wider entry.
    const std::uint16_t widths[] = {14, 5, 4, 5, 5, 6, 5, 6, 4, 9};
    std::vector<HistoryColumn> columns;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        columns.push_back(HistoryColumn{titles[i], widths[i], i > 0, static_cast<std::uint16_t>(i == 0 ? 24 : 0)});
    }
    return columns;
}

// Wording for the middle of the table's title, hence lower case and "lane opponent" where the
// column says "Opponent".
const char* group_name(GroupBy by) {
    switch (by) {
        case GroupBy::Champion: return "champion";
        case GroupBy::Role: return "role";
        case GroupBy::Opponent: return "lane opponent";
    }
    return "";
}

}  // namespace

// input_ is built from games_ and state_, so the class has to declare both before it: members are
// initialised in the order of their declaration. games_ holds pointers to records, so the history
// must outlive the screen.
HistoryScreen::HistoryScreen(const HistoryFile& file, const std::string& path_text, const Filter& filter,
                             const Palette& palette, std::optional<GroupBy> by)
    : games_(select_games(file, filter)),
      path_text_(path_text),
      palette_(palette),
      filter_(filter),
      input_(screen_input(file, games_, path_text, filter, state_)) {
    // With no games there is nothing to group, so the screen stays on the games table even when a
    // grouping was asked for.
    if (by && !games_.empty()) show_table(by);
}

// Scrolling and the keys' conditions go by this count, so they follow whichever table is shown.
std::size_t HistoryScreen::table_rows() const { return figures_ ? figures_->groups.size() : games_.size(); }

// Switches to the figures by the given group, or back to the games for none. The scroll position
// returns to the top, and clearing made_ makes the next draw rebuild the rows even if position and
// page size are unchanged.
void HistoryScreen::show_table(std::optional<GroupBy> by) {
    by_ = by;
    state_.first_row = 0;
    made_ = false;
    if (!by) {
        figures_.reset();
        input_.columns = table_columns();
        input_.table_title.clear();
        return;
    }
    // Taken from the matches already selected, so the champion and role filters hold here too. The
    // mode is passed on because the figures cover one mode and name it in their note.
    figures_ = figures_by(games_, FigureOptions{*by, filter_.mode});
    input_.columns = figure_columns(*by);
    input_.table_title = fmt::format("{} by {} — {}", figures_->groups.empty() ? "No figures" : "Figures",
                                     group_name(*by), figures_note(*figures_));
}

void HistoryScreen::draw(tui::Buffer& buf) {
    page_ = history_table_height(buf.area().height);
    const std::size_t rows = table_rows();
    // Keeps the last page full after a resize or a change of table: 25 rows on a page of 10 allow
    // a first row of at most 15. The comparison comes first because the unsigned subtraction would
    // wrap when the rows fit on one page.
    state_.first_row = std::min(state_.first_row, rows > page_ ? rows - page_ : 0);
    // Redraws come often, so the rows are rebuilt only when the table, its first row or the page
    // size has changed.
    if (!made_ || state_.first_row != made_first_ || page_ != made_count_) {
        if (figures_) {
            input_.total_rows = figures_->groups.size();
            input_.table_note.clear();
            input_.rows.clear();
            // Only the visible slice is turned into cells; the last page may be shorter.
            const std::size_t end = std::min(rows, state_.first_row + page_);
            for (std::size_t i = state_.first_row; i < end; ++i) {
                input_.rows.push_back(HistoryTableRow{figure_row(figures_->groups[i])});
            }
        } else {
            set_rows(input_, games_, state_.first_row, page_);
        }
        made_first_ = state_.first_row;
        made_count_ = page_;
        made_ = true;
    }
    // Worked out after page_ is set, since the scroll keys apply only while the table has more
    // rows than the page.
    input_.key_hint = tui::key_hint(keys());
    render_history(buf, buf.area(), input_, palette_);
}

// The bindings capture this screen, so they must not outlive it. Their wording depends on the
// table shown, so the list has to be made again after a switch.
std::vector<tui::KeyBinding> HistoryScreen::keys() {
    std::vector<tui::KeyBinding> keys = tui::scroll_keys(
        [this](const tui::KeyEvent& key) {
            state_.first_row = tui::scrolled(state_.first_row, key, table_rows(), page_);
        },
        by_ ? "row" : "game", by_ ? "the first / the last row" : "the newest / the oldest game");
    // A table that fits on one page has nowhere to scroll.
    for (tui::KeyBinding& key : keys) key.applies = [this] { return table_rows() > page_; };
    keys.push_back(tui::action_key(
        {U'c'}, "c", "chart figure: CS/min, CS@10, CS@15",
        [this](const tui::KeyEvent&) {
            // The chart has its own figure, so the table's rows need no rebuilding here.
            state_.figure = next_figure(state_.figure);
            set_figure(input_, games_, state_.figure, filter_);
        },
        [this] { return !games_.empty(); }));
    keys.push_back(tui::action_key(
        {U'b'}, "b", "table: games, figures by champion / role / lane opponent",
        [this](const tui::KeyEvent&) {
            // Goes round from the games to champion, role, lane opponent and back to the games.
            if (!by_) return show_table(GroupBy::Champion);
            if (*by_ == GroupBy::Champion) return show_table(GroupBy::Role);
            if (*by_ == GroupBy::Role) return show_table(GroupBy::Opponent);
            show_table(std::nullopt);
        },
        [this] { return !games_.empty(); }));
    keys.push_back(tui::quit_key({U'q', tui::KeyEvent::Code::Esc}, "q, Esc"));
    return keys;
}

tui::HelpContent HistoryScreen::help() {
    tui::HelpContent help = history_help(path_text_);
    help.style = palette_.help;
    return help;
}

// The colour depth is set before the screen first draws. The caller's history has to stay alive
// until the loop returns, as the screen points into it.
Result<void> run_history_loop(tui::Terminal& terminal, const HistoryFile& file, const std::string& path_text,
                              const Filter& filter, const ScreenColours& colours, std::optional<GroupBy> by) {
    terminal.set_colour_depth(colours.depth);
    HistoryScreen screen(file, path_text, filter, colours.palette, by);
    return tui::run_screen(terminal, screen);
}

// Selects and groups just as the screen does, so piped output and the screen agree on the same
// filter.
std::string figures_output(const HistoryFile& file, const Filter& filter, GroupBy by, bool csv) {
    const std::vector<const Record*> games = select_games(file, filter);
    const Figures figures = figures_by(games, FigureOptions{by, filter.mode});
    return csv ? figures_csv(figures) : figures_text(figures);
}

Result<void> run_history(const HistoryOptions& options) {
    const auto path = history_path();
    if (!path) return fail("cannot find the local application-data folder, where the match history is kept");
    const std::string path_text = platform::path_display(*path);
    auto file = read_history(*path, /*with_curve=*/false);
    if (!file) return fail("Failed to read " + path_text + ": " + file.error().message());
    // Warnings go to the error stream, so redirected text or CSV stays free of them. Neither
    // warning stops the run: what could be read is still shown.
    if (file->skipped > 0) {
        std::cerr << path_text << ": " << file->skipped << " damaged line" << (file->skipped == 1 ? "" : "s")
                  << " skipped\n";
    }
    if (file->foreign_line) {
        std::cerr << path_text << ": not a match history (line " << *file->foreign_line << ")\n";
    }

    const bool terminal = platform::stdout_is_terminal();
    // On a terminal without CSV the grouping is not handled here but passed on to the screen,
    // which opens with it.
    if (options.by && (options.csv || !terminal)) {
        // Has to come before the first write: in text mode Windows would turn the "\r\n" line ends
        // into "\r\r\n". Plain text keeps the platform's own line ends.
        if (options.csv) platform::set_stdout_binary();
        write_stdout(figures_output(*file, options.filter, *options.by, options.csv));
        return {};
    }
    if (options.csv) {
        platform::set_stdout_binary();
        write_stdout(to_csv(select_games(*file, options.filter)));
        return {};
    }
    if (!terminal) {
        const auto games = select_games(*file, options.filter);
        if (games.empty()) {
            // Built only for its empty_text, so plain output gives the same explanation as the
            // screen when no match is selected.
            const HistoryScreenInput empty = screen_input(*file, games, path_text, options.filter, {});
            std::string text;
            for (const auto& line : empty.empty_text) text += line + "\n";
            write_stdout(text);
        } else {
            write_stdout(to_text(games));
        }
        return {};
    }

    // Reached only on a terminal and without CSV. The history read above is a local of this
    // function, so it lasts as long as the loop that refers to it.
    return platform::run_on_console(
        [&](tui::Terminal& console) {
            return run_history_loop(console, *file, path_text, options.filter, options.colours, options.by);
        });
}

}  // namespace lanewatch::history
