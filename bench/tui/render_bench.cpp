// Frame cost of a full screen: a box, a list of 50 styled lines, a 6-column table of 12 rows
// and a chart with two 200-point datasets, rendered and diffed through Terminal::draw.
// Counters: bytes written per frame for a changing frame, an unchanged frame and a frame
// in which one cell changed.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "tui/layout.hpp"
#include "tui/terminal.hpp"
#include "tui/widgets/block.hpp"
#include "tui/widgets/chart.hpp"
#include "tui/widgets/list.hpp"
#include "tui/widgets/table.hpp"

namespace tui = lanewatch::tui;

namespace {

// Counts bytes instead of keeping them.
class CountingBackend final : public tui::Backend {
public:
    // `bytes` is borrowed and must outlive the backend, since each write adds to it.
    CountingBackend(std::uint16_t w, std::uint16_t h, std::size_t* bytes) : size_{0, 0, w, h}, bytes_(bytes) {}
    lanewatch::Result<void> enter() override { return {}; }
    lanewatch::Result<void> restore() override { return {}; }
    lanewatch::Result<tui::Rect> size() override { return size_; }
    lanewatch::Result<void> write(std::string_view b) override {
        *bytes_ += b.size();
        return {};
    }
    lanewatch::Result<bool> poll_event(std::chrono::milliseconds) override { return false; }
    lanewatch::Result<tui::Event> read_event() override { return tui::OtherEvent{}; }

private:
    tui::Rect size_;
    std::size_t* bytes_;
};

// Filled before the timed loop starts, so making the strings and points is not charged to a frame.
struct Screen {
    std::vector<tui::Line> lines;
    std::vector<tui::TableRow> rows;
    std::vector<tui::Dataset> datasets;
};

// `phase` alters text and curves but not the number of lines, rows or points, so two phases give
// screens of the same shape.
Screen make_screen(int phase) {
    Screen s;
    const tui::Color colours[] = {tui::Color::Red, tui::Color::Green, tui::Color::Cyan, tui::Color::Yellow};
    for (int i = 0; i < 50; ++i) {
        s.lines.push_back(tui::Line(std::vector<tui::Span>{
            {std::to_string((i + phase) / 60) + ":" + std::to_string(10 + (i + phase) % 50) + " ", tui::fg(tui::Color::DarkGray)},
            {"Player" + std::to_string(i % 10), tui::fg(colours[i % 4]).with_bold()},
            {" killed ", {}},
            {"Opponent" + std::to_string((i + 3) % 10), tui::fg(colours[(i + 1) % 4])},
        }));
    }
    for (int r = 0; r < 12; ++r) {
        tui::TableRow row;
        for (int c = 0; c < 6; ++c) {
            // Numbers run row by row, so phase 1 changes every cell: row 1, column 3 goes from
            // "cell 9" to "cell 10", one character wider.
            tui::Line cell("cell " + std::to_string(r * 6 + c + phase));
            if (c == 2) {
                cell.alignment = tui::Alignment::Right;
            }
            row.cells.push_back(tui::TableCell{cell, c == 0 ? tui::fg(tui::Color::LightBlue) : tui::Style{}});
        }
        s.rows.push_back(std::move(row));
    }
    for (int d = 0; d < 2; ++d) {
        tui::Dataset set{.points = {}, .style = tui::fg(d == 0 ? tui::Color::Cyan : tui::Color::Red)};
        for (int i = 0; i < 200; ++i) {
            // 200 points have 199 gaps, so dividing by 199 puts the last point at 30, the end of
            // the x axis in render().
            const double x = i * 30.0 / 199.0;
            // y stays within 3..9, inside the chart's 0..10 axis. `d` sets the curves one radian
            // apart, and phase 1 lifts the first point of curve 0 from 6.0 to about 6.3.
            set.points.emplace_back(x, 6.0 + 3.0 * std::sin(x / 3.0 + d + phase * 0.1));
        }
        s.datasets.push_back(std::move(set));
    }
    return s;
}

// The widgets are built anew in each call, so the benchmarks time their construction and layout as
// well as the drawing.
void render(const Screen& s, tui::Buffer& buf) {
    // On an 80x24 screen these ask for 15 rows plus half of 24, 27 in all, so split() cannot meet
    // both; at 40 and 60 rows both fit.
    const tui::Constraint rows[] = {tui::Constraint::min(15), tui::Constraint::percentage(50)};
    const auto body = tui::split(buf.area(), tui::Direction::Vertical, rows);
    const tui::Constraint cols[] = {tui::Constraint::percentage(40), tui::Constraint::percentage(60)};
    const auto lists = tui::split(body[0], tui::Direction::Horizontal, cols);
    tui::List{.items = s.lines, .block = tui::Block{.title = " Events ", .border_style = tui::fg(tui::Color::Cyan)}}
        .render(lists[0], buf);
    tui::Table{.header = tui::TableRow{.cells = {{"A"}, {"B"}, {"C"}, {"D"}, {"E"}, {"F"}}, .style = tui::Style{}.with_bold()},
               .rows = s.rows,
               .widths = {10, 8, 8, 6, 6, 8},
               .block = tui::Block{.title = " Summoners "}}
        .render(lists[1], buf);
    tui::Chart{.datasets = s.datasets,
               .x_axis = tui::Axis{.title = "Game Time", .style = tui::fg(tui::Color::DarkGray), .min = 0, .max = 30,
                                   .labels = {"0:00", "15:00", "30:00"}},
               .y_axis = tui::Axis{.title = "CS/min", .style = tui::fg(tui::Color::DarkGray), .min = 0, .max = 10,
                                   .labels = {"0", "5", "10"}},
               .block = tui::Block{.title = " CS/min ", .border_style = tui::fg(tui::Color::Cyan)}}
        .render(body[1], buf);
}

struct Fixture {
    // Declared before `terminal` so that it is initialised before the backend gets its address and
    // is still alive when the terminal is destroyed.
    std::size_t bytes = 0;
    tui::Terminal terminal;

    Fixture(std::uint16_t w, std::uint16_t h)
        : terminal(*tui::Terminal::with_backend(std::make_unique<CountingBackend>(w, h, &bytes), false)) {}
};

void BM_ChangingFrame(benchmark::State& state) {
    Fixture f(static_cast<std::uint16_t>(state.range(0)), static_cast<std::uint16_t>(state.range(1)));
    const Screen screens[2] = {make_screen(0), make_screen(1)};
    // The untimed first draw shows screen 1 and the loop starts with screen 0, so the first timed
    // frame already differs from its predecessor and the initial paint is not counted.
    int i = 0;
    (void)f.terminal.draw([&](tui::Buffer& buf) { render(screens[1], buf); });
    std::size_t bytes = 0;
    for (auto _ : state) {
        (void)f.terminal.draw([&](tui::Buffer& buf) { render(screens[i], buf); });
        bytes += f.terminal.last_write_size();
        i ^= 1;
    }
    state.counters["bytes_per_frame"] = benchmark::Counter(static_cast<double>(bytes) / state.iterations());
}

void BM_UnchangedFrame(benchmark::State& state) {
    Fixture f(static_cast<std::uint16_t>(state.range(0)), static_cast<std::uint16_t>(state.range(1)));
    // Each frame is still rendered in full from the same data and then diffed, so this measures
    // the fixed cost of a redraw.
    const Screen screen = make_screen(0);
    (void)f.terminal.draw([&](tui::Buffer& buf) { render(screen, buf); });
    std::size_t bytes = 0;
    for (auto _ : state) {
        (void)f.terminal.draw([&](tui::Buffer& buf) { render(screen, buf); });
        bytes += f.terminal.last_write_size();
    }
    state.counters["bytes_per_frame"] = benchmark::Counter(static_cast<double>(bytes) / state.iterations());
}

void BM_OneCellChanged(benchmark::State& state) {
    Fixture f(static_cast<std::uint16_t>(state.range(0)), static_cast<std::uint16_t>(state.range(1)));
    const Screen screen = make_screen(0);
    bool mark = false;
    auto frame = [&](tui::Buffer& buf) {
        render(screen, buf);
        const tui::Rect a = buf.area();
        // Drawn after render() so that it overwrites what the chart put there. At 80x24 this is
        // column 40, row 22, counted from 0.
        buf.set_string(static_cast<std::uint16_t>(a.width / 2), static_cast<std::uint16_t>(a.height - 2),
                       mark ? "#" : "*", tui::fg(tui::Color::Yellow));
    };
    (void)f.terminal.draw(frame);
    std::size_t bytes = 0;
    std::size_t max_bytes = 0;
    for (auto _ : state) {
        // Flipped before each draw: the untimed frame shows "*", the first timed one "#", so no
        // two consecutive frames are alike.
        mark = !mark;
        (void)f.terminal.draw(frame);
        bytes += f.terminal.last_write_size();
        // The largest frame reveals an outlier that the average would hide.
        max_bytes = std::max(max_bytes, f.terminal.last_write_size());
    }
    state.counters["bytes_per_frame"] = benchmark::Counter(static_cast<double>(bytes) / state.iterations());
    state.counters["max_bytes"] = benchmark::Counter(static_cast<double>(max_bytes));
}

// Each pair is width then height, the order in which the benchmarks read range(0) and range(1).
void sizes(benchmark::internal::Benchmark* b) {
    b->Args({80, 24})->Args({120, 40})->Args({200, 60})->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_ChangingFrame)->Apply(sizes);
BENCHMARK(BM_UnchangedFrame)->Apply(sizes);
BENCHMARK(BM_OneCellChanged)->Apply(sizes);

BENCHMARK_MAIN();
