#include "preview/run_preview.hpp"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "live_client/convert.hpp"
#include "platform/console.hpp"
#include "platform/file_paths.hpp"
#include "preview/preview.hpp"
#include "tui/layout.hpp"
#include "tui/widgets/paragraph.hpp"
#include "views/events_panel.hpp"
#include "views/match_panel.hpp"

namespace lanewatch {

namespace {

constexpr auto kInputWait = std::chrono::milliseconds(200);

std::string os_error_text(int code) { return fmt::format("{} (os error {})", std::strerror(code), code); }

Result<std::string> read_file(const std::filesystem::path& path) {
    errno = 0;
    std::FILE* file = platform::open_file(path, "rb");
    if (file == nullptr) return fail(os_error_text(errno));
    std::string text;
    std::array<char, 65536> chunk{};
    std::size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), file)) > 0) text.append(chunk.data(), got);
    const bool failed = std::ferror(file) != 0;
    const int code = errno != 0 ? errno : EIO;
    std::fclose(file);
    if (failed) return fail(os_error_text(code));  // e.g. the path is a directory
    if (!is_valid_utf8(text)) return fail("stream did not contain valid UTF-8");
    return text;
}

// The last component, or the whole path when there is none ("dir/", "/").
std::string display_file_name(const std::filesystem::path& path) {
    const auto name = path.filename();
    return name.empty() ? path.string() : name.string();
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
    std::size_t i = 0;
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    while (i < text.size()) {
        const unsigned char lead = byte(i);
        std::size_t len = 0;
        char32_t cp = 0;
        char32_t min = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            len = 2, cp = lead & 0x1F, min = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            len = 3, cp = lead & 0x0F, min = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            len = 4, cp = lead & 0x07, min = 0x10000;
        } else {
            return false;
        }
        if (text.size() - i < len) return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (byte(i + k) & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

Result<PreviewState> load_preview(const std::filesystem::path& path) {
    const std::string shown = path.string();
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

void draw_preview(tui::Buffer& buf, const PreviewState& state, bool show_match_panel) {
    constexpr std::array constraints{tui::Constraint::min(1), tui::Constraint::length(1)};
    const auto parts = tui::split(buf.area(), tui::Direction::Vertical, constraints);
    tui::Rect events_area = parts[0];
    if (show_match_panel) {
        const std::array columns{tui::Constraint::min(kMatchPanelNeighbourMin), tui::Constraint::length(kMatchPanelWidth)};
        const auto sides = tui::split(parts[0], tui::Direction::Horizontal, columns);
        events_area = sides[0];
        render_match_panel(buf, sides[1], state.match, match_clock(state.match, 0.0));
    }
    render_events(buf, events_area, state.live.events, state.live.players, state.live.active_name);
    tui::Paragraph title{{tui::Line(state.title, tui::fg(tui::Color::DarkGray))}};
    title.render(parts[1], buf);
}

Result<void> run_preview_loop(tui::Terminal& terminal, const PreviewState& state) {
    bool show_match_panel = false;
    for (;;) {
        if (auto drawn = terminal.draw([&](tui::Buffer& buf) { draw_preview(buf, state, show_match_panel); });
            !drawn) {
            return std::unexpected(drawn.error());
        }
        auto ready = terminal.poll_event(kInputWait);
        if (!ready) return std::unexpected(ready.error());
        if (!*ready) continue;
        auto event = terminal.read_event();
        if (!event) return std::unexpected(event.error());
        if (const auto* key = std::get_if<tui::KeyEvent>(&*event);
            key != nullptr && key->kind == tui::KeyEvent::Kind::Press &&
            (key->is_press_of(U'q') || key->code == tui::KeyEvent::Code::Esc)) {
            return {};
        }
        if (const auto* key = std::get_if<tui::KeyEvent>(&*event); key != nullptr && key->is_press_of(U'4')) {
            show_match_panel = !show_match_panel;
        }
    }
}

Result<void> run_preview(const std::filesystem::path& path) {
    auto state = load_preview(path);
    if (!state) return std::unexpected(state.error());

    auto terminal = platform::open_console_terminal();
    if (!terminal) return std::unexpected(Error("failed to initialize terminal").caused_by(terminal.error()));

    Result<void> result = run_preview_loop(*terminal, *state);
    if (auto restored = terminal->restore(); !restored) {
        std::fprintf(stderr, "failed to restore the terminal: %s\n", restored.error().message().c_str());
    }
    return result;
}

}  // namespace lanewatch
