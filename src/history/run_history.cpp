/*
 * Shows the stored match history as CSV, as plain text or full screen. run_history() reads the
 * file, warns about lines it couldn't use and picks the form, with CSV ahead of the terminal
 * check. run_history_loop() keeps a ScreenState that key presses change, and the next draw brings
 * the rows in line with it. The selected games are pointers into the HistoryFile, which must
 * outlive the loop.
 */
#include "history/run_history.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>

#include "platform/append_file.hpp"
#include "platform/console.hpp"
#include "platform/file_paths.hpp"
#include "platform/self_exe.hpp"
#include "views/history.hpp"

namespace lanewatch::history {

namespace {

// The longest wait for a key before the loop draws again, so a resized terminal is redrawn without
// one.
constexpr auto kInputWait = std::chrono::milliseconds(200);

void write_stdout(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// The row at the top after `key`, for `rows` rows of which `page` fit.
std::size_t scrolled(std::size_t first, const tui::KeyEvent& key, std::size_t rows, std::size_t page) {
    // With 30 rows and a page of 12 the last top is 18, so PageDown from 10 reaches 22 and is cut
    // back to 18. When all rows fit it is 0, and no key scrolls.
    const std::size_t last_top = rows > page ? rows - page : 0;
    switch (key.code) {
        case tui::KeyEvent::Code::Up: first = first > 0 ? first - 1 : 0; break;
        case tui::KeyEvent::Code::Down: ++first; break;
        case tui::KeyEvent::Code::PageUp: first = first > page ? first - page : 0; break;
        case tui::KeyEvent::Code::PageDown: first += page; break;
        case tui::KeyEvent::Code::Home: first = 0; break;
        case tui::KeyEvent::Code::End: first = last_top; break;
        default: break;
    }
    return std::min(first, last_top);
}

}  // namespace

Result<void> run_history_loop(tui::Terminal& terminal, const HistoryFile& file, const std::string& path_text,
                              const Filter& filter) {
    const std::vector<const Record*> games = select_games(file, filter);
    ScreenState state;
    bool show_help = false;  // "?" or F1 opened the key help; the next key press only closes it
    // state.rows_shown is still 0 here, so this makes the chart and the status but no rows. The
    // first draw adds them, as made_count is 0 too.
    HistoryScreenInput input = screen_input(file, games, path_text, filter, state);
    std::size_t page = 1;
    std::size_t made_first = 0, made_count = 0;  // the rows in `input`
    for (;;) {
        auto drawn = terminal.draw([&](tui::Buffer& buf) {
            // The height is known only while drawing, so the scroll keys below work with the page
            // of the last frame.
            page = history_table_height(buf.area().height);
            // A taller window can leave the top row past the last full page, so it is clamped on
            // each draw and not just after a key.
            state.first_row = std::min(state.first_row, games.size() > page ? games.size() - page : 0);
            if (state.first_row != made_first || page != made_count) {
                set_rows(input, games, state.first_row, page);
                made_first = state.first_row;
                made_count = page;
            }
            render_history(buf, buf.area(), input);
            if (show_help) render_help_overlay(buf, buf.area(), history_help(path_text));
        });
        if (!drawn) return std::unexpected(drawn.error());
        auto event = terminal.wait_event(kInputWait);
        if (!event) return std::unexpected(event.error());
        // The outer result fails on a terminal error; the optional inside is empty when no event
        // came.
        if (!*event) continue;
        const auto* key = std::get_if<tui::KeyEvent>(&**event);
        // A key's release must not count, or letting go of "?" would close the help it just
        // opened.
        if (key == nullptr || key->kind != tui::KeyEvent::Kind::Press) continue;
        if (show_help) {
            show_help = false;
            continue;
        }
        if (key->is_press_of(U'?') || key->is_press_of(tui::KeyEvent::Code::F1)) {
            show_help = true;
            continue;
        }
        if (key->is_press_of(U'q') || key->code == tui::KeyEvent::Code::Esc) return {};
        if (key->is_press_of(U'c')) {
            state.figure = next_figure(state.figure);
            // The chart doesn't depend on the window's height, so it is remade here and not in the
            // draw.
            set_figure(input, games, state.figure);
        } else {
            state.first_row = scrolled(state.first_row, *key, games.size(), page);
        }
    }
}

Result<void> run_history(const HistoryOptions& options) {
    const auto path = history_path();
    if (!path) return fail("cannot find the local application-data folder, where the match history is kept");
    const std::string path_text = platform::path_display(*path);
    auto file = read_history(*path, /*with_curve=*/false);
    if (!file) return fail("Failed to read " + path_text + ": " + file.error().message());
    // Warnings go to stderr, so redirected CSV or text holds only the history.
    if (file->skipped > 0) {
        std::cerr << path_text << ": " << file->skipped << " damaged line" << (file->skipped == 1 ? "" : "s")
                  << " skipped\n";
    }
    if (file->foreign_line) {
        std::cerr << path_text << ": not a match history (line " << *file->foreign_line << ")\n";
    }

    if (options.csv) {
        // to_csv() ends its rows with "\r\n" already; in text mode Windows would turn that into
        // "\r\r\n".
        platform::set_stdout_binary();
        write_stdout(to_csv(select_games(*file, options.filter)));
        return {};
    }
    if (!platform::stdout_is_terminal()) {
        const auto games = select_games(*file, options.filter);
        if (games.empty()) {
            // Made only for its empty_text, so the listing explains an empty history in the
            // screen's words.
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
