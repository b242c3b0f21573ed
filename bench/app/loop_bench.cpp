// One event-loop iteration (channel copies, match logic, CS history, full draw and diff
// output) with a busy match: 300 events, 10 players, a loaded party, on a 120x40 screen.

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

#include "app/draw.hpp"
#include "app/loop.hpp"
#include "match/summary.hpp"
#include "tui/test_backend.hpp"

namespace lanewatch {
namespace {

LiveState busy_match() {
    LiveState live;
    live.active_name = "Player2#EUW";
    for (int i = 0; i < 10; ++i) {
        LivePlayer p;
        p.name = "Player" + std::to_string(i) + "#EUW";
        p.champion_name = "Champion" + std::to_string(i);
        static constexpr const char* kLanes[] = {"TOP", "JUNGLE", "MIDDLE", "BOTTOM", "UTILITY"};
        p.position = kLanes[i % 5];
        p.team = i < 5 ? "ORDER" : "CHAOS";
        p.level = 12;
        p.creep_score = 100 + i;
        live.players.push_back(p);
    }
    live.events.push_back(events::GameStart{0.0});
    for (int i = 1; i < 300; ++i) {
        const std::string killer = "Player" + std::to_string(i % 10) + "#EUW";
        const std::string victim = "Player" + std::to_string((i + 5) % 10) + "#EUW";
        switch (i % 4) {
            case 0: live.events.push_back(events::ChampionKill{i * 5.0, killer, victim, {victim}}); break;
            case 1: live.events.push_back(events::TurretKilled{i * 5.0, killer, "Turret_T2_L1_P3_1"}); break;
            case 2: live.events.push_back(events::DragonKill{i * 5.0, killer, "Fire"}); break;
            default: live.events.push_back(events::Multikill{i * 5.0, killer, 2}); break;
        }
    }
    live.game_time = 1500.0;
    live.active_cs = 102;
    live.phase = GamePhase::InProgress;
    return live;
}

PartyGame loaded_party(const LiveState& live) {
    PartyGame game;
    game.queue = Queue{420, "Ranked Solo/Duo"};
    for (int t = 0; t < 2; ++t) {
        Team team;
        team.id = static_cast<std::uint16_t>(100 * (t + 1));
        team.name = t == 0 ? "Blue" : "Red";
        for (int i = 0; i < 5; ++i) {
            const LivePlayer& p = live.players[static_cast<std::size_t>(t * 5 + i)];
            PartyMember m;
            m.riot_id = p.name;
            m.summoner = Summoner{200 + i, 1, 0, "puuid"};
            m.champion = Champion{static_cast<std::int16_t>(i + 1), p.champion_name};
            Rank rank;
            rank.queue_type = QueueType{"RANKED_SOLO_5x5"};
            rank.tier = Tier{4, "GOLD"};
            rank.division = Division{2, 2, "II"};
            rank.league_points = 42;
            m.rank = rank;
            if (i < 2) m.party = PartyInfo{static_cast<std::uint64_t>(t + 1), 2};
            m.role = static_cast<Role>(i);
            team.members.push_back(m);
        }
        game.teams.push_back(team);
    }
    return game;
}

// The screen as the loop shows it during `live`, with a loaded party and a CS history of
// `minutes`: what the draw benchmarks draw.
App shown_match(LiveState live, int minutes) {
    App app;
    app.events = live.events;
    app.players = live.players;
    app.active_name = live.active_name;
    app.party = party_status::Loaded{loaded_party(live)};
    app.live = std::move(live);
    app.in_game = true;
    for (int m = 1; m <= minutes; ++m) app.cs_history.push_back({m + 0.0, 7.0, 7 * m});
    return app;
}

// A terminal on an in-memory screen of `width` x `height`.
struct TestScreen {
    TestScreen(std::uint16_t width, std::uint16_t height) {
        auto backend = std::make_unique<tui::TestBackend>(width, height);
        state = backend->state();
        terminal.emplace(std::move(tui::Terminal::with_backend(std::move(backend), true)).value());
    }
    std::shared_ptr<tui::TestBackend::State> state;
    std::optional<tui::Terminal> terminal;
};

// The draw alone, into a buffer of `width` x `height`: no diff, no output.
void draw_into_buffer(benchmark::State& bench, const App& app, std::uint16_t width, std::uint16_t height) {
    tui::Buffer buf(tui::Rect{0, 0, width, height});
    for (auto _ : bench) {
        buf.reset();
        draw_screen(buf, app);
        benchmark::DoNotOptimize(buf);
    }
}

// One frame as the loop renders it: the draw, the diff against the last frame and the output.
bool draw_frame(benchmark::State& bench, tui::Terminal& terminal, App& app) {
    auto drawn = terminal.draw([&](tui::Buffer& buf) { draw_screen(buf, app); });
    if (!drawn) {
        bench.SkipWithError("draw failed");
        return false;
    }
    ++app.tick;
    return true;
}

void BM_LoopIteration(benchmark::State& bench) {
    TestScreen screen(120, 40);

    AppChannels wiring = make_app_channels();
    auto& live_tx = wiring.live;
    auto& party_tx = wiring.party;
    LoopChannels& channels = wiring.loop;

    LiveState live = busy_match();
    live_tx.send(live);
    party_tx.send(PartyStatus{party_status::Loaded{loaded_party(live)}});
    App app;
    MatchTracking tracking;

    std::size_t bytes = 0;
    for (auto _ : bench) {
        update_app(app, channels, tracking, std::chrono::steady_clock::now());
        if (!draw_frame(bench, *screen.terminal, app)) break;
        bytes += screen.terminal->last_write_size();
        screen.state->written.clear();
        screen.state->writes.clear();
    }
    bench.counters["bytes_per_frame"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LoopIteration)->Unit(benchmark::kMicrosecond);

// The same with the clock advancing every iteration, so every frame writes its changes.
void BM_LoopIterationChangingClock(benchmark::State& bench) {
    TestScreen screen(120, 40);

    AppChannels wiring = make_app_channels();
    auto& live_tx = wiring.live;
    LoopChannels& channels = wiring.loop;

    LiveState live = busy_match();
    App app;
    MatchTracking tracking;
    std::size_t bytes = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        live.game_time += 1.0;
        live.active_cs += 1;
        live_tx.send(live);
        screen.state->written.clear();
        screen.state->writes.clear();
        bench.ResumeTiming();

        update_app(app, channels, tracking, std::chrono::steady_clock::now());
        if (!draw_frame(bench, *screen.terminal, app)) break;
        bytes += screen.terminal->last_write_size();
    }
    bench.counters["bytes_per_frame"] =
        benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LoopIterationChangingClock)->Unit(benchmark::kMicrosecond);

// The two halves of an iteration on their own: the channel copies and match logic, and the draw.
void BM_UpdateOnly(benchmark::State& bench) {
    AppChannels wiring = make_app_channels();
    auto& live_tx = wiring.live;
    LoopChannels& channels = wiring.loop;
    live_tx.send(busy_match());
    App app;
    MatchTracking tracking;
    for (auto _ : bench) {
        update_app(app, channels, tracking, std::chrono::steady_clock::now());
        benchmark::DoNotOptimize(app.cs);
    }
}
BENCHMARK(BM_UpdateOnly)->Unit(benchmark::kMicrosecond);

void BM_DrawOnly(benchmark::State& bench) {
    App app = shown_match(busy_match(), 25);
    app.panels.show_events = bench.range(0) != 0;  // 0: the events panel hidden, to see its share
    draw_into_buffer(bench, app, 120, 40);
}
BENCHMARK(BM_DrawOnly)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// A late-game answer for the match panel: 500 events of every kind it counts, three players
// dead, inhibitors down and back.
LiveState late_game() {
    LiveState live = busy_match();
    live.events.clear();
    live.game_mode = "CLASSIC";
    live.game_time = 2400.0;
    for (int i = 0; i < 10; i += 3) {
        live.players[static_cast<std::size_t>(i)].is_dead = true;
        live.players[static_cast<std::size_t>(i)].respawn_timer = 10.0 + i;
    }
    static constexpr const char* kDragons[] = {"Fire", "Water", "Earth", "Air", "Hextech", "Chemtech", "Elder"};
    static constexpr const char* kInhibitors[] = {"Barracks_T1_L1", "Barracks_T2_C1", "Barracks_T2_R1"};
    live.events.push_back(events::GameStart{0.0});
    for (int i = 1; i < 500; ++i) {
        const double t = i * 4.8;
        const std::string killer = "Player" + std::to_string(i % 10);
        const std::string victim = "Player" + std::to_string((i + 5) % 10);
        switch (i % 10) {
            case 0: live.events.push_back(events::DragonKill{t, killer, kDragons[i / 10 % 7], i % 30 == 0}); break;
            case 1: live.events.push_back(events::TurretKilled{t, "Minion_T100L1S03N0117", "Turret_T2_L_03_A"}); break;
            case 2: live.events.push_back(events::HordeKill{t, killer, false}); break;
            case 3: live.events.push_back(events::InhibKilled{t, killer, kInhibitors[i / 10 % 3]}); break;
            case 4: live.events.push_back(events::InhibRespawned{t, kInhibitors[i / 10 % 3]}); break;
            case 5: live.events.push_back(events::Multikill{t, killer, 2}); break;
            default: live.events.push_back(events::ChampionKill{t, killer, victim, {victim}}); break;
        }
    }
    return live;
}

void BM_DeriveMatchSummary(benchmark::State& bench) {
    const LiveState live = late_game();
    for (auto _ : bench) {
        MatchSummary summary = derive_match_summary(live);
        benchmark::DoNotOptimize(summary);
    }
    bench.counters["events"] = static_cast<double>(live.events.size());
}
BENCHMARK(BM_DeriveMatchSummary)->Unit(benchmark::kMicrosecond);

// One frame at 200x60 with everything shown, the match panel hidden (0) or shown (1): its
// share of a frame's render (the summary is derived once per answer, not per frame).
void BM_DrawWithMatchPanel(benchmark::State& bench) {
    App app = shown_match(late_game(), 40);
    app.match = derive_match_summary(*app.live);  // once per answer, in the loop
    app.game_time = app.live->game_time;
    app.live_age = 1.5;
    app.panels.show_match_panel = bench.range(0) != 0;
    draw_into_buffer(bench, app, 200, 60);
}
BENCHMARK(BM_DrawWithMatchPanel)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same as the terminal renders a frame: the draw, the diff against the last frame and
// the output, with the match clock moving every frame (as between polls).
void BM_FrameWithMatchPanel(benchmark::State& bench) {
    TestScreen screen(200, 60);
    App app = shown_match(late_game(), 40);
    app.game_time = app.live->game_time;
    app.match = derive_match_summary(*app.live);
    app.panels.show_match_panel = bench.range(0) != 0;
    for (auto _ : bench) {
        app.live_age += 1.0;
        if (!draw_frame(bench, *screen.terminal, app)) break;
        screen.state->written.clear();
        screen.state->writes.clear();
    }
}
BENCHMARK(BM_FrameWithMatchPanel)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A frame's draw at 120x40 at 25:00 with the guides off (0) or on (1): the usual of a
// 40-minute curve and the lane's maximum, kept as the loop keeps them, are two more lines.
void BM_DrawWithGuides(benchmark::State& bench) {
    App app = shown_match(busy_match(), 25);
    app.game_time = app.live->game_time;
    follow_lane_max(app);
    history::UsualCurve usual;
    usual.legend = "usual Champion2 MID, 10 games";
    for (int i = 1; i <= 80; ++i) usual.points.push_back({i * 0.5, 3.5 * i});
    set_usual(app, std::move(usual));
    app.guides = bench.range(0) != 0;
    draw_into_buffer(bench, app, 120, 40);
}
BENCHMARK(BM_DrawWithGuides)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lanewatch

BENCHMARK_MAIN();
