#include "history_view/run_history.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>

#include "platform/append_file.hpp"
#include "platform/console.hpp"
#include "platform/file_paths.hpp"
#include "platform/self_exe.hpp"
#include "tui/screen_loop.hpp"
#include "views/history.hpp"

namespace lanewatch::history {

namespace {

void write_stdout(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

HistoryScreen::HistoryScreen(const HistoryFile& file, const std::string& path_text, const Filter& filter)
    : games_(select_games(file, filter)),
      path_text_(path_text),
      filter_(filter),
      input_(screen_input(file, games_, path_text, filter, state_)) {}

void HistoryScreen::draw(tui::Buffer& buf) {
    page_ = history_table_height(buf.area().height);
    state_.first_row = std::min(state_.first_row, games_.size() > page_ ? games_.size() - page_ : 0);
    if (state_.first_row != made_first_ || page_ != made_count_) {
        set_rows(input_, games_, state_.first_row, page_);
        made_first_ = state_.first_row;
        made_count_ = page_;
    }
    render_history(buf, buf.area(), input_);
}

std::vector<tui::KeyBinding> HistoryScreen::keys() {
    std::vector<tui::KeyBinding> keys = tui::scroll_keys(
        [this](const tui::KeyEvent& key) { state_.first_row = tui::scrolled(state_.first_row, key, games_.size(), page_); },
        "game", "the newest / the oldest game");
    for (tui::KeyBinding& key : keys) key.applies = [this] { return games_.size() > page_; };
    keys.push_back(tui::action_key(
        {U'c'}, "c", "chart figure: CS/min, CS@10, CS@15",
        [this](const tui::KeyEvent&) {
            state_.figure = next_figure(state_.figure);
            set_figure(input_, games_, state_.figure, filter_);
        },
        [this] { return !games_.empty(); }));
    keys.push_back(tui::quit_key({U'q', tui::KeyEvent::Code::Esc}, "q, Esc"));
    return keys;
}

tui::HelpContent HistoryScreen::help() { return history_help(path_text_); }

Result<void> run_history_loop(tui::Terminal& terminal, const HistoryFile& file, const std::string& path_text,
                              const Filter& filter) {
    HistoryScreen screen(file, path_text, filter);
    return tui::run_screen(terminal, screen);
}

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
    if (file->skipped > 0) {
        std::cerr << path_text << ": " << file->skipped << " damaged line" << (file->skipped == 1 ? "" : "s")
                  << " skipped\n";
    }
    if (file->foreign_line) {
        std::cerr << path_text << ": not a match history (line " << *file->foreign_line << ")\n";
    }

    if (options.by) {
        if (options.csv) platform::set_stdout_binary();
        write_stdout(figures_output(*file, options.filter, *options.by, options.csv));
        return {};
    }
    if (options.csv) {
        platform::set_stdout_binary();
        write_stdout(to_csv(select_games(*file, options.filter)));
        return {};
    }
    if (!platform::stdout_is_terminal()) {
        const auto games = select_games(*file, options.filter);
        if (games.empty()) {
            const HistoryScreenInput empty = screen_input(*file, games, path_text, options.filter, {});
            std::string text;
            for (const auto& line : empty.empty_text) text += line + "\n";
            write_stdout(text);
        } else {
            write_stdout(to_text(games));
        }
        return {};
    }

    return platform::run_on_console(
        [&](tui::Terminal& terminal) { return run_history_loop(terminal, *file, path_text, options.filter); });
}

}  // namespace lanewatch::history
