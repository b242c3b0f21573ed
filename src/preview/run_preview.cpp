#include "preview/run_preview.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "live_client/convert.hpp"
#include "platform/console.hpp"
#include "platform/errno_text.hpp"
#include "platform/file_paths.hpp"
#include "preview/preview.hpp"
#include "support/text.hpp"
#include "tui/layout.hpp"
#include "tui/widgets/paragraph.hpp"
#include "views/events_panel.hpp"
#include "views/help_screens.hpp"
#include "views/match_panel.hpp"

namespace lanewatch {

namespace {

constexpr auto kInputWait = std::chrono::milliseconds(200);

Result<std::string> read_file(const std::filesystem::path& path) {
    errno = 0;
    std::FILE* file = platform::open_file(path, "rb");
    if (file == nullptr) return fail(platform::errno_text(errno));
    std::string text;
    std::array<char, 65536> chunk{};
    std::size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), file)) > 0) text.append(chunk.data(), got);
    const bool failed = std::ferror(file) != 0;
    const int code = errno != 0 ? errno : EIO;
    std::fclose(file);
    if (failed) return fail(platform::errno_text(code));  // e.g. the path is a directory
    if (!well_formed_utf8(text)) return fail("stream did not contain valid UTF-8");
    return text;
}

// The last component, or the whole path when there is none ("dir/", "/").
std::string display_file_name(const std::filesystem::path& path) {
    const auto name = path.filename();
    return platform::path_display(name.empty() ? path : name);
}

}  // namespace

Result<PreviewState> load_preview(const std::filesystem::path& path) {
    const std::string shown = platform::path_display(path);
    auto text = read_file(path);
    if (!text) return fail("Failed to read " + shown + ": " + text.error().message());

    nlohmann::json document;
    try {
        document = nlohmann::json::parse(*text);
    } catch (const nlohmann::json::exception& e) {
        return fail("Failed to parse " + shown + " as JSON: " + e.what());
    }

    auto live = convert_live(document);
    if (!live) {
        return fail(shown + " doesn't look like a Live Client API response (missing activePlayer/gameData fields)");
    }
    MatchSummary match = derive_match_summary(*live);
    return PreviewState{std::move(*live), "Preview: " + display_file_name(path) + " — Press q to quit",
                        std::move(match)};
}

namespace {

std::array<tui::Rect, 2> preview_parts(tui::Rect screen) {
    constexpr std::array constraints{tui::Constraint::min(1), tui::Constraint::length(1)};
    const auto parts = tui::split(screen, tui::Direction::Vertical, constraints);
    return {parts[0], parts[1]};
}

}  // namespace

std::size_t preview_page_rows(tui::Rect screen) { return events_page_rows(preview_parts(screen)[0]); }

PreviewKey handle_preview_key(PreviewView& view, const tui::KeyEvent& key, std::size_t page_rows, std::size_t shown) {
    using Code = tui::KeyEvent::Code;
    if (key.kind != tui::KeyEvent::Kind::Press) return PreviewKey::Continue;
    if (view.show_help) {
        view.show_help = false;
        return PreviewKey::Continue;
    }
    if (key.is_press_of(U'q') || key.code == Code::Esc) return PreviewKey::Quit;
    const std::size_t last = shown > page_rows ? shown - page_rows : 0;
    const std::size_t page = std::max<std::size_t>(page_rows, 1);
    switch (key.code) {
        case Code::Up: view.skip = view.skip > 0 ? view.skip - 1 : 0; break;
        case Code::Down: view.skip = std::min(view.skip + 1, last); break;
        case Code::PageUp: view.skip = view.skip > page ? view.skip - page : 0; break;
        case Code::PageDown: view.skip = std::min(view.skip + page, last); break;
        case Code::Home: view.skip = 0; break;
        case Code::End: view.skip = last; break;
        case Code::F1: view.show_help = true; break;
        case Code::Char:
            if (key.ch == U'?') view.show_help = true;
            if (key.ch == U'4') view.show_match_panel = !view.show_match_panel;
            break;
        default: break;
    }
    // A taller screen shows more lines: the last page stays full.
    view.skip = std::min(view.skip, last);
    return PreviewKey::Continue;
}

void draw_preview(tui::Buffer& buf, const PreviewState& state, const PreviewView& view) {
    const auto parts = preview_parts(buf.area());
    const std::size_t shown = shown_event_count(state.live.events);
    const std::size_t rows = events_page_rows(parts[0]);
    // After the screen grew, the last page is filled from above.
    const std::size_t skip = std::min(view.skip, shown > rows ? shown - rows : 0);
    tui::Rect events_area = parts[0];
    if (view.show_match_panel) {
        const std::array columns{tui::Constraint::min(kMatchPanelNeighbourMin), tui::Constraint::length(kMatchPanelWidth)};
        const auto sides = tui::split(parts[0], tui::Direction::Horizontal, columns);
        events_area = sides[0];
        render_match_panel(buf, sides[1], state.match, match_clock(state.match, 0.0));
    }
    render_events_page(buf, events_area, state.live.events, state.live.players, state.live.active_name, skip);
    tui::Paragraph title{{tui::Line(state.title, tui::fg(tui::Color::DarkGray))}};
    title.render(parts[1], buf);
    if (view.show_help) render_help_overlay(buf, buf.area(), preview_help());
}

Result<void> run_preview_loop(tui::Terminal& terminal, const PreviewState& state) {
    PreviewView view;
    std::size_t page_rows = 0;
    const std::size_t shown = shown_event_count(state.live.events);
    for (;;) {
        auto drawn = terminal.draw([&](tui::Buffer& buf) {
            page_rows = preview_page_rows(buf.area());
            draw_preview(buf, state, view);
        });
        if (!drawn) return std::unexpected(drawn.error());
        auto event = terminal.wait_event(kInputWait);
        if (!event) return std::unexpected(event.error());
        if (!*event) continue;
        if (const auto* key = std::get_if<tui::KeyEvent>(&**event);
            key != nullptr && handle_preview_key(view, *key, page_rows, shown) == PreviewKey::Quit) {
            return {};
        }
    }
}

Result<void> run_preview(const std::filesystem::path& path) {
    auto state = load_preview(path);
    if (!state) return std::unexpected(state.error());

    return platform::run_on_console([&](tui::Terminal& terminal) { return run_preview_loop(terminal, *state); });
}

}  // namespace lanewatch
