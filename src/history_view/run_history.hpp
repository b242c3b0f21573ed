#pragma once
// `lanewatch --history`: the match history full screen, or as plain text when the output is
// not a terminal, or as CSV with --csv.

#include <optional>
#include <string>

#include "history/reader.hpp"
#include "history_view/figures.hpp"
#include "history_view/table.hpp"
#include "support/error.hpp"
#include "tui/screen_loop.hpp"
#include "tui/terminal.hpp"
#include "views/palette.hpp"

namespace lanewatch::history {

struct HistoryOptions {
    Filter filter;
    bool csv = false;
    ScreenColours colours{};
    // The figures by group instead of the games (text, or CSV with `csv`).
    std::optional<GroupBy> by{};
};

// The figures of `--by` over the games the filter keeps: finished matches of the filter's mode
// (Summoner's Rift's without one), as aligned text or as CSV.
std::string figures_output(const HistoryFile& file, const Filter& filter, GroupBy by, bool csv);

Result<void> run_history(const HistoryOptions& options);

// The history screen on the screen loop (tui/screen_loop.hpp): the table scrolls (arrows,
// Page Up/Down, Home, End), "c" changes the chart's figure, "b" switches the table from the
// games to the figures by champion, by role, by lane opponent and back, "q" and Esc quit.
// Only the rows in view are made, again when the scroll, the table or the screen's height
// changed.
class HistoryScreen final : public tui::Screen {
public:
    // `by`: start on the figures by that group.
    HistoryScreen(const HistoryFile& file, const std::string& path_text, const Filter& filter, const Palette& palette,
                  std::optional<GroupBy> by = std::nullopt);
    void draw(tui::Buffer& buf) override;
    std::vector<tui::KeyBinding> keys() override;
    tui::HelpContent help() override;
    // The history read at start is all it shows: it changes only on a key or a resize.
    bool changed() override { return false; }

private:
    std::size_t table_rows() const;
    void show_table(std::optional<GroupBy> by);

    std::vector<const Record*> games_;
    std::string path_text_;
    Palette palette_;
    Filter filter_;
    ScreenState state_;
    HistoryScreenInput input_;
    std::size_t page_ = 1;
    std::size_t made_first_ = 0, made_count_ = 0;  // the rows in `input_`
    bool made_ = false;
    std::optional<GroupBy> by_;   // the figures' table, else the games'
    std::optional<Figures> figures_;  // by `by_`, made when switched to
};

// The screen over a history read before, on the screen loop, until "q" or Esc.
Result<void> run_history_loop(tui::Terminal& terminal, const HistoryFile& file, const std::string& path_text,
                              const Filter& filter, const ScreenColours& colours,
                              std::optional<GroupBy> by = std::nullopt);

}  // namespace lanewatch::history
