/*
 * Loads a saved game snapshot and shows it on an interactive screen. The file's text is checked as
 * UTF-8, parsed as JSON and converted to the live model, and the match summary is derived from
 * that; the usual curve is added from the history file when there is one. The screen then holds a
 * reference to this loaded state and changes only its own view settings through key handlers.
 * Scrolling and drawing share the same area helpers, so a page in the key handling equals the rows
 * that are drawn.
 */
#include "preview/run_preview.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "history/reader.hpp"
#include "live_client/convert.hpp"
#include "match/lane_max.hpp"
#include "match/players.hpp"
#include "platform/console.hpp"
#include "platform/errno_text.hpp"
#include "platform/file_paths.hpp"
#include "preview/preview.hpp"
#include "support/text.hpp"
#include "tui/layout.hpp"
#include "tui/widgets/key_hint.hpp"
#include "tui/widgets/paragraph.hpp"
#include "views/cs_panel.hpp"
#include "views/events_panel.hpp"
#include "views/help_screens.hpp"
#include "views/match_panel.hpp"

namespace lanewatch {

namespace {

// The events' rows kept above the match panel on a narrow screen.
constexpr std::uint32_t kPreviewEventsMin = 8;

// Reads the whole file in chunks of 64 KiB. Text that is not well-formed UTF-8 is an error here,
// so the JSON parser never sees it.
Result<std::string> read_file(const std::filesystem::path& path) {
    // Cleared so that an older error code is not reported as the cause of a failure here.
    errno = 0;
    std::FILE* file = platform::open_file(path, "rb");
    if (file == nullptr) return fail(platform::errno_text(errno));
    std::string text;
    std::array<char, 65536> chunk{};
    std::size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), file)) > 0) text.append(chunk.data(), got);
    // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
    const bool failed = std::ferror(file) != 0;
    // Saved before fclose, which may change errno. EIO stands in when the read failed without
    // setting a code.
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

// Each stage returns its own message, so a user can tell an unreadable file from bad JSON and from
// JSON of another shape. The usual curve is left empty; run_preview fills it afterwards.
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
    // Must come before the return below, which moves the live state away.
    MatchSummary match = derive_match_summary(*live);
    return PreviewState{std::move(*live), "Preview: " + display_file_name(path) + " — Press q to quit",
                        std::move(match), {}};
}

history::UsualCurve snapshot_usual(const LiveState& live, const std::filesystem::path& history_file) {
    const LivePlayer* me = active_player(live);
    if (me == nullptr) return {};
    auto usual = history::usual_curve_from_file(history_file, {me->champion_name, me->position, live.game_mode});
    return usual ? std::move(*usual) : history::UsualCurve{};
}

namespace {

// The CS panel of the snapshot's player: the snapshot's CS as the one point of the player's
// line, and the guides up to its game time.
void render_snapshot_cs(tui::Buffer& buf, tui::Rect area, const PreviewState& state, const Palette& palette) {
    const double minutes = state.live.game_time / 60.0;
    // CS per minute, held at 0 for the first half minute, where a tiny divisor would inflate it.
    // At 600 s with 80 CS the rate is 80 / 10 = 8; at 24 s (0.4 minutes) it is 0 whatever the CS.
    const double rate = minutes > 0.5 ? static_cast<double>(state.live.active_cs) / minutes : 0.0;
    std::vector<CsSample> player;
    // A game time of zero or less gives no point at all, so the player's line stays empty.
    if (minutes > 0.0) player.push_back({minutes, rate, state.live.active_cs});
    const std::vector<CsSample> opponent;
    std::vector<CsAtMinute> usual, lane_max;
    for (const history::UsualPoint& point : state.usual.points) usual.push_back({point.minute, point.cs});
    for (const LaneMaxPoint& point : lane_max_curve(state.live.game_time, first_wave_time(state.live))) {
        lane_max.push_back({point.minute, static_cast<double>(point.cs)});
    }
    CsPanelInput input{player, opponent, rate, state.live.active_cs, state.live.game_time, CsSource::Api};
    input.guides = CsGuides{usual, state.usual.legend, lane_max, history::usual_at(state.usual, minutes)};
    render_cs_panel(buf, area, input, palette);
}

// Splits off the bottom row for the title and key hint and leaves the rest as the body: 24 rows
// give 23 and 1.
std::array<tui::Rect, 2> preview_parts(tui::Rect screen) {
    constexpr std::array constraints{tui::Constraint::min(1), tui::Constraint::length(1)};
    const auto parts = tui::split(screen, tui::Direction::Vertical, constraints);
    return {parts[0], parts[1]};
}

// As on the dashboard: the CS panel takes the lower half, the events keep their minimum.
std::array<tui::Rect, 2> events_and_cs(tui::Rect area) {
    const std::array rows{tui::Constraint::min(8), tui::Constraint::percentage(50)};
    const auto halves = tui::split(area, tui::Direction::Vertical, rows);
    return {halves[0], halves[1]};
}

// The events' box and, when shown, the match panel's: as on the dashboard, a
// column of its own on a wide screen, else under the events.
struct PreviewAreas {
    tui::Rect events;
    std::optional<tui::Rect> match;
};

// Without the match panel the events get the whole body. With it, the width of the body decides
// between a column at the side and a block below.
PreviewAreas preview_areas(tui::Rect body, const PreviewState& state, const PreviewView& view) {
    if (!view.show_match_panel) return {body, std::nullopt};
    // The clock is computed as in draw_preview, so the box is sized for the same content that is
    // drawn in it.
    const MatchPanelSize size = match_panel_size(state.match, match_clock(state.match, 0.0));
    const bool column = body.width >= kMatchPanelColumnScreen;
    // In a column the panel's width is fixed and the events may shrink to nothing; stacked, its
    // height is fixed and the events ask for at least 8 rows.
    const std::array constraints{tui::Constraint::min(column ? 0 : kPreviewEventsMin),
                                 tui::Constraint::length(column ? size.width : size.height)};
    const auto parts = tui::split(body, column ? tui::Direction::Horizontal : tui::Direction::Vertical, constraints);
    return {parts[0], match_panel_box(parts[1], size)};
}

}  // namespace

// Repeats the splits of draw_preview in the same order: bottom line, match panel, then CS panel. A
// change to one must be made in the other, or paging would move by a different number of rows than
// the box shows.
std::size_t preview_page_rows(tui::Rect screen, const PreviewState& state, const PreviewView& view) {
    const tui::Rect events = preview_areas(preview_parts(screen)[0], state, view).events;
    return events_page_rows(view.show_cs_panel ? events_and_cs(events)[0] : events);
}

// The state is kept by reference and must outlive the screen, while the palette is a copy. The
// event count is taken once, which holds because the snapshot does not change.
PreviewScreen::PreviewScreen(const PreviewState& state, const Palette& palette)
    : state_(state), palette_(palette), shown_(shown_event_count(state.live.events)) {}

void PreviewScreen::draw(tui::Buffer& buf) {
    // Measured on every draw, since a resize or a toggled panel changes the page. It comes before
    // keys() because the scroll bindings test it.
    page_rows_ = preview_page_rows(buf.area(), state_, view_);
    draw_preview(buf, state_, palette_, view_, tui::key_hint(keys()));
}

// The bindings capture this, so they must not be used after the screen is gone. They read the
// counts when they run, not when the list is built, and the toggles only flip a flag that the next
// draw picks up.
std::vector<tui::KeyBinding> PreviewScreen::keys() {
    std::vector<tui::KeyBinding> keys = tui::scroll_keys(
        [this](const tui::KeyEvent& key) { view_.skip = tui::scrolled(view_.skip, key, shown_, page_rows_); }, "event",
        "the newest / the oldest events");
    // Only while the events are more than a page.
    for (tui::KeyBinding& key : keys) key.applies = [this] { return shown_ > page_rows_; };
    keys.push_back(tui::action_key({U'4'}, "4", "show or hide the match panel",
                                   [this](const tui::KeyEvent&) { view_.show_match_panel = !view_.show_match_panel; }));
    keys.push_back(tui::action_key({U'g'}, "g", "show or hide the CS panel with the usual and the lane's maximum",
                                   [this](const tui::KeyEvent&) { view_.show_cs_panel = !view_.show_cs_panel; }));
    keys.push_back(tui::quit_key({U'q', tui::KeyEvent::Code::Esc}, "q, Esc"));
    return keys;
}

tui::HelpContent PreviewScreen::help() {
    tui::HelpContent help = preview_help();
    help.style = palette_.help;
    return help;
}

// Works from its arguments alone and leaves the view unchanged, so a scroll position that is too
// large is corrected only for this drawing.
void draw_preview(tui::Buffer& buf, const PreviewState& state, const Palette& palette, const PreviewView& view,
                  std::string_view key_hint) {
    const auto parts = preview_parts(buf.area());
    const PreviewAreas areas = preview_areas(parts[0], state, view);
    tui::Rect events_area = areas.events;
    if (view.show_cs_panel) {
        const auto halves = events_and_cs(events_area);
        events_area = halves[0];
        render_snapshot_cs(buf, halves[1], state, palette);
    }
    const std::size_t shown = shown_event_count(state.live.events);
    // Counted after the CS panel took its share. With 30 events and a skip of 20, a box grown to
    // 15 rows caps the skip at 15; when all events fit, the cap is 0, which also keeps the
    // unsigned subtraction from wrapping.
    const std::size_t rows = events_page_rows(events_area);
    // After the screen grew, the last page is filled from above.
    const std::size_t skip = std::min(view.skip, shown > rows ? shown - rows : 0);
    if (areas.match) render_match_panel(buf, *areas.match, state.match, match_clock(state.match, 0.0), palette);
    render_events_page(buf, events_area, state.live.events, state.live.players, state.live.active_name, skip, palette);
    tui::Paragraph title{{tui::Line(state.title, palette.dim)}};
    // The hint is drawn first, and the title gets the area that call returns.
    title.render(tui::render_key_hint(buf, parts[1], key_hint, palette.muted), buf);
}

Result<void> run_preview_loop(tui::Terminal& terminal, const PreviewState& state, const ScreenColours& colours) {
    terminal.set_colour_depth(colours.depth);
    PreviewScreen screen(state, colours.palette);
    return tui::run_screen(terminal, screen);
}

// A snapshot that fails to load returns its error before the console is used. A missing history
// path is no error: the usual curve just stays empty. The loaded state lives in this function for
// as long as the screen refers to it.
Result<void> run_preview(const std::filesystem::path& path, const ScreenColours& colours) {
    auto state = load_preview(path);
    if (!state) return std::unexpected(state.error());
    // The player's own matches, for "g": the history file and nothing else.
    if (auto history_file = history::history_path()) state->usual = snapshot_usual(state->live, *history_file);

    return platform::run_on_console([&](tui::Terminal& terminal) { return run_preview_loop(terminal, *state, colours); });
}

}  // namespace lanewatch
