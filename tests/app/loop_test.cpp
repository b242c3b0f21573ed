#include "app/loop.hpp"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app/draw.hpp"
#include "app/usual_lookup.hpp"
#include "history/record_json.hpp"
#include "players.hpp"
#include "views/screen.hpp"
#include "tui/test_backend.hpp"
#include "testkit/scratch.hpp"

namespace lanewatch {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

const Clock::time_point kT0 = Clock::time_point{} + 1h;

AppChannels wire() { return make_app_channels(); }

using test::player;

LiveState in_progress(double seconds, std::int64_t api_cs, std::string active = "Me#EUW") {
    LiveState live;
    live.active_name = active;
    live.players = {player(active, "ORDER", "TOP", api_cs), player("Opp#EUW", "CHAOS", "TOP", 50)};
    live.events = {events::GameStart{0.0}, events::ChampionKill{seconds - 1, "Opp#EUW", active, {}}};
    live.game_time = seconds;
    live.active_cs = api_cs;
    live.phase = GamePhase::InProgress;
    return live;
}

tui::Event press(char32_t c, tui::KeyEvent::Kind kind = tui::KeyEvent::Kind::Press) {
    tui::KeyEvent key;
    key.code = tui::KeyEvent::Code::Char;
    key.ch = c;
    key.kind = kind;
    return key;
}

// Takes the pending lookup request, if a new one was sent.
std::optional<std::string> take_lookup(Receiver<std::optional<std::string>>& lookups) {
    if (!lookups.changed()) return std::nullopt;
    return lookups.get_and_mark_seen();
}

// The channels, the App and one match's tracking, fed a poll at a time.
class EventLoop : public ::testing::Test {
protected:
    // One pass of the loop, 200 ms after the last.
    void step() { update_app(app, w.loop, tracking, at += 200ms); }
    // A poll's outcome as the poll task leaves it in the channels, then a pass of the loop.
    void poll(std::optional<LiveState> live, std::optional<std::string> error = std::nullopt) {
        w.live.send(std::move(live));
        w.poll_error.send(std::move(error));
        step();
    }

    AppChannels w = wire();
    App app;
    MatchTracking tracking;
    Clock::time_point at = kT0;
};

LiveState in_phase(GamePhase phase, double seconds) {
    LiveState live = in_progress(seconds, 0);
    live.phase = phase;
    return live;
}

TEST_F(EventLoop, ResetsPerMatchAndLooksUpOncePerMatch) {
    w.live.send(in_progress(120, 12));
    w.ocr.send(OcrReading{at, 14});
    update_app(app, w.loop, tracking, at);
    EXPECT_TRUE(app.in_game);
    EXPECT_EQ(take_lookup(w.lookups), std::optional<std::string>("Me#EUW"));
    EXPECT_TRUE(std::holds_alternative<party_status::Loading>(app.party));
    // The first poll of the match is taken in after the reset: its reading, lists and name.
    EXPECT_EQ(app.cs, 14);
    EXPECT_EQ(app.cs_source, CsSource::Ocr);
    EXPECT_EQ(app.game_time, 120);
    EXPECT_EQ(app.events.size(), 2u);
    EXPECT_EQ(app.active_name, "Me#EUW");
    ASSERT_EQ(app.cs_history.size(), 1u);
    EXPECT_EQ(app.cs_history[0].cs, 14);

    step();
    EXPECT_EQ(take_lookup(w.lookups), std::nullopt);
    EXPECT_EQ(app.cs, 14);
    EXPECT_EQ(app.cs_source, CsSource::Ocr);
    EXPECT_EQ(app.game_time, 120);
    EXPECT_EQ(app.events.size(), 2u);
    EXPECT_EQ(app.active_name, "Me#EUW");

    PartyStatus loaded = party_status::Loaded{};
    w.party.send(loaded);
    step();
    EXPECT_EQ(app.party, loaded);

    // The match ends (a poll finds no game): everything stays for the after-game screen.
    poll(std::nullopt);
    EXPECT_FALSE(app.in_game);
    EXPECT_EQ(app.cs, 14);
    EXPECT_EQ(app.events.size(), 2u);
    EXPECT_EQ(app.party, loaded);
    EXPECT_FALSE(app.cs_history.empty());
    EXPECT_TRUE(shows_in_game(app));

    // A new match clears the old one, takes in its first poll and looks the party up again.
    LiveState next = in_progress(20, 0, "Other#NA1");
    next.events = {events::GameStart{0.0}};
    w.ocr.send(OcrReading{at, 2});
    poll(next);
    EXPECT_TRUE(app.in_game);
    EXPECT_EQ(take_lookup(w.lookups), std::optional<std::string>("Other#NA1"));
    EXPECT_TRUE(std::holds_alternative<party_status::Loading>(app.party));
    EXPECT_TRUE(app.cs_history.empty());  // nothing is sampled in the first 30 s
    EXPECT_TRUE(app.opponent_cs_history.empty());
    EXPECT_EQ(app.events.size(), 1u);
    ASSERT_EQ(app.players.size(), 2u);
    EXPECT_EQ(app.players[0].name, "Other#NA1");
    EXPECT_EQ(app.active_name, "Other#NA1");
    EXPECT_EQ(app.max_cs_per_min, 0.0);
    EXPECT_EQ(app.cs, 2);
    EXPECT_EQ(app.cs_source, CsSource::Ocr);
    EXPECT_EQ(app.game_time, 20);
}

// Failed polls in the middle of a match keep it: its history, its best figure and its
// lookup. Only a good poll whose game time went back (a new match began meanwhile) resets.
TEST_F(EventLoop, FailedPollsKeepTheMatchUntilTheGameTimeGoesBack) {
    const std::string failure = "error sending request for url (https://127.0.0.1:2999/liveclientdata/allgamedata)";
    auto poll_fails = [&] { poll(std::nullopt, failure); };
    auto poll_succeeds = [&](double seconds, std::int64_t cs) { poll(in_progress(seconds, cs)); };

    poll_succeeds(120, 14);  // 7.0 CS/min
    EXPECT_TRUE(take_lookup(w.lookups).has_value());
    const PartyStatus loaded = party_status::Loaded{};
    w.party.send(loaded);
    poll_succeeds(180, 18);  // 6.0 CS/min
    ASSERT_EQ(app.cs_history.size(), 2u);
    EXPECT_EQ(app.max_cs_per_min, 7.0);

    for (int i = 0; i < 3; ++i) {  // the failure stays in its channel until the next poll
        poll_fails();
        EXPECT_TRUE(app.in_game);
        EXPECT_EQ(app.error, failure);
        EXPECT_TRUE(shows_in_game(app));
    }
    EXPECT_EQ(app.cs_history.size(), 2u);
    EXPECT_EQ(app.max_cs_per_min, 7.0);
    EXPECT_EQ(app.cs, 18);
    EXPECT_EQ(app.game_time, 180);

    // The same match goes on: nothing reset, no second lookup. A few seconds less than the
    // last good poll is still the same match.
    for (double seconds : {184.0, 180.0}) {
        poll_succeeds(seconds, 20);
        poll_fails();
    }
    poll_succeeds(240, 28);
    EXPECT_TRUE(app.in_game);
    EXPECT_EQ(take_lookup(w.lookups), std::nullopt);
    EXPECT_EQ(app.party, loaded);
    EXPECT_FALSE(app.error.has_value());
    EXPECT_EQ(app.cs_history.size(), 4u);
    EXPECT_EQ(app.max_cs_per_min, 7.0);

    // A new match began while the client could not be reached.
    poll_fails();
    poll_succeeds(30, 0);
    EXPECT_TRUE(app.in_game);
    EXPECT_EQ(take_lookup(w.lookups), std::optional<std::string>("Me#EUW"));
    EXPECT_TRUE(std::holds_alternative<party_status::Loading>(app.party));
    EXPECT_TRUE(app.cs_history.empty());
    EXPECT_EQ(app.max_cs_per_min, 0.0);
    EXPECT_EQ(app.game_time, 30);
}

// A game client that restarts between two polls shows no failed poll in between: the game
// time going back more than 5 s is the only sign of the new match.
TEST_F(EventLoop, AGoodPollWhoseGameTimeWentBackStartsANewMatch) {
    poll(in_progress(120, 14));
    EXPECT_TRUE(take_lookup(w.lookups).has_value());
    const PartyStatus loaded = party_status::Loaded{};
    w.party.send(loaded);
    poll(in_progress(180, 18));
    poll(in_progress(176, 18));  // 4 s back: the same match
    EXPECT_EQ(take_lookup(w.lookups), std::nullopt);
    EXPECT_EQ(app.party, loaded);
    EXPECT_EQ(app.max_cs_per_min, 7.0);

    poll(in_progress(170.5, 3));  // more than 5 s before the last good poll's 176
    EXPECT_TRUE(app.in_game);
    EXPECT_EQ(take_lookup(w.lookups), std::optional<std::string>("Me#EUW"));
    EXPECT_TRUE(std::holds_alternative<party_status::Loading>(app.party));
    ASSERT_EQ(app.cs_history.size(), 1u);
    EXPECT_EQ(app.cs, 3);
    EXPECT_EQ(app.game_time, 170.5);
    EXPECT_NE(app.max_cs_per_min, 7.0);
}

TEST_F(EventLoop, LoadingPhaseStartsAMatchAndUnknownEndsIt) {
    poll(in_phase(GamePhase::Loading, 0.5));
    EXPECT_TRUE(app.in_game);
    EXPECT_TRUE(take_lookup(w.lookups).has_value());

    poll(in_phase(GamePhase::Unknown, 0));
    EXPECT_FALSE(app.in_game);
    EXPECT_FALSE(tracking.lookup_sent);
}

// ---- recording finished matches ----

LiveState with_champion(LiveState live, std::string champion) {
    live.players[0].champion_name = std::move(champion);
    live.game_mode = "CLASSIC";
    return live;
}

using MatchRecords = EventLoop;

TEST_F(MatchRecords, EveryEndOfAMatchRecordsItOnce) {
    // A poll without a game ends the match; the game's end event gave the result.
    poll(with_champion(in_progress(600, 60), "Ahri"));
    LiveState last = with_champion(in_progress(1200, 130), "Ahri");
    last.events.push_back(events::GameEnd{1200, "Lose"});
    poll(last);
    EXPECT_FALSE(app.finished_match);
    poll(std::nullopt);
    ASSERT_TRUE(app.finished_match);
    EXPECT_EQ(app.finished_match->champion, "Ahri");
    EXPECT_EQ(app.finished_match->result, history::MatchResult::Loss);
    EXPECT_EQ(app.finished_match->cs, 130);
    EXPECT_EQ(app.finished_match->cs_source, "api");
    EXPECT_EQ(app.finished_match->length_s, 1200);
    EXPECT_EQ(app.finished_match->cs_at_10, 60);
    EXPECT_EQ(app.finished_match->opponent_champion, "");
    EXPECT_EQ(app.finished_match->game_mode, "CLASSIC");
    app.finished_match.reset();
    poll(std::nullopt);
    EXPECT_FALSE(app.finished_match);  // once

    // A good poll after failed ones whose game time went back: the old match is recorded
    // from its own values, not the new match's.
    poll(with_champion(in_progress(900, 90), "Zed"));
    poll(std::nullopt, "connection refused");
    poll(with_champion(in_progress(40, 1), "Lux"));
    ASSERT_TRUE(app.finished_match);
    EXPECT_EQ(app.finished_match->champion, "Zed");
    EXPECT_EQ(app.finished_match->cs, 90);
    EXPECT_EQ(app.finished_match->result, history::MatchResult::Unknown);
    app.finished_match.reset();

    // An unknown phase ends it too.
    poll(in_phase(GamePhase::Unknown, 0));
    ASSERT_TRUE(app.finished_match);
    EXPECT_EQ(app.finished_match->champion, "Lux");
}

TEST_F(MatchRecords, NothingForAMatchThatNeverLeftLoading) {
    poll(in_phase(GamePhase::Loading, 0.5));
    poll(std::nullopt);
    EXPECT_FALSE(app.in_game);
    EXPECT_FALSE(app.finished_match);
}

TEST_F(MatchRecords, QuittingRecordsAMatchOfFiveMinutesAsUnfinished) {
    for (const auto& [seconds, recorded] : {std::pair{299.0, false}, std::pair{300.0, true}}) {
        AppChannels channels = wire();
        App quitting;
        MatchTracking match;
        channels.live.send(in_progress(seconds, 30));
        update_app(quitting, channels.loop, match, kT0);
        end_match_on_quit(quitting, match);
        ASSERT_EQ(quitting.finished_match.has_value(), recorded) << seconds;
        if (recorded) {
            EXPECT_EQ(quitting.finished_match->result, history::MatchResult::Unfinished);
        }
    }
    // Not during a match: nothing.
    end_match_on_quit(app, tracking);
    EXPECT_FALSE(app.finished_match);
}

TEST_F(MatchRecords, TheLoopHandsRecordsToTheRecorderAndShowsTheOutcome) {
    const fs::path dir = testkit::make_temp_dir("lanewatch-loop-history");
    const fs::path file = dir / "lanewatch" / "history.jsonl";
    auto backend = std::make_unique<tui::TestBackend>(120, 40);
    auto state = backend->state();
    auto terminal = tui::Terminal::with_backend(std::move(backend), true);
    ASSERT_TRUE(terminal.has_value());
    {
        history::Recorder recorder(file);
        // A match that ended before the loop's turn (its record waits in App), then the user
        // quits ten minutes into the next one.
        poll(with_champion(in_progress(1500, 200), "Ahri"));
        poll(std::nullopt);
        ASSERT_TRUE(app.finished_match);
        w.live.send(with_champion(in_progress(600, 70), "Zed"));
        state->events = {press(U'x'), press(U'q')};
        ASSERT_TRUE(run_event_loop(*terminal, w.loop, app, &recorder).has_value());
        EXPECT_FALSE(app.finished_match);
    }  // the recorder's writes are done once it is gone
    std::ifstream in(file, std::ios::binary);
    std::string first, second, third;
    ASSERT_TRUE(std::getline(in, first));
    ASSERT_TRUE(std::getline(in, second));
    EXPECT_FALSE(std::getline(in, third));
    EXPECT_NE(first.find("\"champion\":\"Ahri\""), std::string::npos) << first;
    EXPECT_NE(second.find("\"result\":\"unfinished\""), std::string::npos) << second;
    EXPECT_NE(second.find("\"champion\":\"Zed\""), std::string::npos) << second;
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

// The system asking the program to end, or a terminal that is gone, keeps the match as the
// quit key does: the loop ends and the match so far is on the disk once the recorder is done.
TEST(EventLoopEnds, AStopRequestOrATerminalFailureKeepsTheMatch) {
    const fs::path dir = testkit::make_temp_dir("lanewatch-loop-stop");
    for (const bool terminal_fails : {false, true}) {
        SCOPED_TRACE(terminal_fails ? "terminal failure" : "stop request");
        auto backend = std::make_unique<tui::TestBackend>(120, 40);
        backend->state()->fail_writes = terminal_fails;
        auto terminal = tui::Terminal::with_backend(std::move(backend), true);
        ASSERT_TRUE(terminal.has_value());
        const fs::path file = dir / (terminal_fails ? "failed.jsonl" : "stopped.jsonl");
        history::Recorder recorder(file);
        AppChannels channels = wire();
        App app;
        channels.live.send(with_champion(in_progress(301, 30), "Lux"));
        int asked = 0;
        const auto stop = [&] { return ++asked > 2; };  // on the third iteration
        const Result<void> ended = run_event_loop(*terminal, channels.loop, app, &recorder, stop);
        EXPECT_EQ(ended.has_value(), !terminal_fails);
        EXPECT_EQ(asked, terminal_fails ? 1 : 3);
        EXPECT_FALSE(app.in_game);
        recorder.wait();
        std::ifstream in(file, std::ios::binary);
        std::string line;
        ASSERT_TRUE(std::getline(in, line));
        EXPECT_NE(line.find("\"result\":\"unfinished\""), std::string::npos) << line;
        EXPECT_NE(line.find("\"champion\":\"Lux\""), std::string::npos) << line;
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

TEST_F(EventLoop, EmptyListsKeepThePreviousCopies) {
    LoopInputs first;
    first.live = in_progress(300, 40);
    apply_inputs(app, first, kT0);

    LoopInputs second;
    second.live = in_progress(305, 41, "Renamed#EUW");
    second.live->players.clear();
    second.live->events.clear();
    apply_inputs(app, second, kT0);
    EXPECT_EQ(app.events.size(), 2u);
    EXPECT_EQ(app.players.size(), 2u);
    EXPECT_EQ(app.active_name, "Me#EUW");  // copied only together with the players
    EXPECT_EQ(app.live->active_name, "Renamed#EUW");
}

TEST_F(EventLoop, AStatusWithItsOwnLifetimeStaysThatLong) {
    app.status = StatusMessage{"Settings file ignored: x", kT0, 10s, true};
    apply_inputs(app, LoopInputs{}, kT0 + 9999ms);
    EXPECT_TRUE(app.status.has_value());
    apply_inputs(app, LoopInputs{}, kT0 + 10s);
    EXPECT_FALSE(app.status.has_value());
}

TEST_F(EventLoop, StatusIsClearedAfterFiveWholeSecondsAndTheUpdateNoticeSticks) {
    app.status = StatusMessage{"Saved", kT0};
    LoopInputs inputs;
    inputs.update_notice = "1.4.0";
    apply_inputs(app, inputs, kT0 + 4999ms);
    EXPECT_TRUE(app.status.has_value());
    EXPECT_EQ(app.update_version, std::optional<std::string>("1.4.0"));

    apply_inputs(app, LoopInputs{}, kT0 + 5s);
    EXPECT_FALSE(app.status.has_value());
    EXPECT_EQ(app.update_version, std::optional<std::string>("1.4.0"));

    LoopInputs later;
    later.update_notice = "2.0.0";
    apply_inputs(app, later, kT0 + 6s);
    EXPECT_EQ(app.update_version, std::optional<std::string>("1.4.0"));
}

TEST_F(EventLoop, PartyStatusIsTakenOnlyWhenItChanged) {
    w.party.send(PartyStatus{party_status::Error{"boom"}});
    EXPECT_TRUE(read_inputs(w.loop).party.has_value());
    EXPECT_FALSE(read_inputs(w.loop).party.has_value());
    w.party.send(std::nullopt);  // a change to nothing leaves the shown state alone
    EXPECT_FALSE(read_inputs(w.loop).party.has_value());
}

// Three matches of Zyra as support, 8 CS a minute to 10:00, and one on another champion.
void write_support_history(const fs::path& file) {
    std::ofstream out(file, std::ios::binary);
    for (const char* champion : {"Zyra", "Lux", "Zyra", "Zyra"}) {
        history::Record r;
        r.game_mode = "CLASSIC";
        r.player = "Me#EUW";
        r.champion = champion;
        r.role = "UTILITY";
        r.length_s = 600;
        for (int i = 1; i <= 20; ++i) r.curve.push_back({i * 0.5, (champion == std::string("Lux") ? 2 : 4) * i});
        out << history::to_line(r);
    }
}

LiveState as_support(LiveState live, std::string champion = "Zyra") {
    live.players[0].champion_name = std::move(champion);
    live.players[0].position = "UTILITY";
    live.game_mode = "CLASSIC";
    return live;
}

TEST_F(EventLoop, TheUsualIsAskedOnceAMatchAndDrawnWithTheLanesMaximum) {
    testkit::ScratchDir dir;
    write_support_history(dir.path() / "history.jsonl");
    UsualLookup lookup(dir.path() / "history.jsonl");
    poll(as_support(in_progress(300, 38)));
    follow_usual(app, tracking, lookup);
    ASSERT_TRUE(tracking.usual_asked);
    for (int i = 0; i < 500 && app.usual.games == 0; ++i) {
        std::this_thread::sleep_for(10ms);
        follow_usual(app, tracking, lookup);
    }
    EXPECT_EQ(app.usual.legend, "usual Zyra SUPPORT, 3 games");
    ASSERT_EQ(app.usual_line.size(), 20u);
    EXPECT_EQ(app.usual_line.back(), (CsAtMinute{10.0, 80.0}));
    // The maximum up to 5:00 from the usual first wave (1:05): 7 waves have reached the lane.
    ASSERT_EQ(app.lane_max_line.size(), 10u);
    EXPECT_EQ(app.lane_max_line.back(), (CsAtMinute{5.0, 44.0}));

    // Drawn only with the guides on; 38 CS at 5:00 against the usual 40.
    tui::Buffer screen({0, 0, 100, 40});
    draw_screen(screen, app);
    EXPECT_FALSE(test::contains(screen, "usual Zyra SUPPORT, 3 games"));
    app.guides = true;
    draw_screen(screen, app);
    EXPECT_TRUE(test::contains(screen, "usual Zyra SUPPORT, 3 games"));
    EXPECT_TRUE(test::contains(screen, "-2 vs usual"));
    EXPECT_TRUE(test::contains(screen, "max"));

    // A later first wave (the MinionsSpawning event) moves the maximum back.
    LiveState late = as_support(in_progress(305, 38));
    late.events.push_back(events::Other{95.0, "MinionsSpawning"});
    poll(late);
    EXPECT_EQ(app.lane_max_line.back(), (CsAtMinute{5.0, 38.0}));

    // The next match asks again, and the last one's curve is gone until its answer comes.
    poll(as_support(in_progress(20, 0), "Lux"));
    EXPECT_TRUE(app.usual_line.empty());
    EXPECT_TRUE(app.lane_max_line.empty());
    follow_usual(app, tracking, lookup);
    for (int i = 0; i < 500 && app.usual.basis == history::UsualBasis::None; ++i) {
        std::this_thread::sleep_for(10ms);
        follow_usual(app, tracking, lookup);
    }
    EXPECT_EQ(app.usual.legend, "usual SUPPORT, 4 games");  // one Lux match: the role's four instead
}

// The dashboard's keys through the screen loop, as the user presses them.
class KeysTest : public ::testing::Test {
protected:
    tui::KeyOutcome key(const tui::Event& event) { return loop.handle(event); }

    AppChannels w = wire();
    App app;
    Clock::time_point now = kT0;
    Dashboard dashboard{app, w.loop, nullptr, {}, [this] { return now; }};
    tui::ScreenLoop loop{dashboard};
};

TEST_F(KeysTest, OnlyPlainLowerCaseQQuits) {
    tui::KeyEvent esc;
    esc.code = tui::KeyEvent::Code::Esc;
    tui::KeyEvent ctrl_c = std::get<tui::KeyEvent>(press(U'c'));
    ctrl_c.ctrl = true;
    for (const tui::Event& e : {press(U'Q'), tui::Event{esc}, tui::Event{ctrl_c}, press(U'q', tui::KeyEvent::Kind::Release),
                                press(U'q', tui::KeyEvent::Kind::Repeat), tui::Event{tui::ResizeEvent{80, 24}}}) {
        EXPECT_EQ(key(e), tui::KeyOutcome::Continue);
    }
    EXPECT_EQ(key(press(U'q')), tui::KeyOutcome::Quit);
}

TEST_F(KeysTest, TogglesFlipTheirPanelOnlyOnPresses) {
    key(press(U'1'));
    EXPECT_FALSE(app.panels.show_cs_panel);
    key(press(U'2'));
    key(press(U'2', tui::KeyEvent::Kind::Release));
    EXPECT_FALSE(app.panels.show_events);
    key(press(U'3'));
    key(press(U'3'));
    EXPECT_TRUE(app.panels.show_summoners);
    EXPECT_FALSE(app.panels.show_match_panel);  // hidden unless the settings ask for it
    key(press(U'4'));
    EXPECT_TRUE(app.panels.show_match_panel);
    EXPECT_FALSE(app.guides);
    key(press(U'g'));
    EXPECT_TRUE(app.guides);
    key(press(U'g', tui::KeyEvent::Kind::Release));
    key(press(U'g'));
    EXPECT_FALSE(app.guides);
}

TEST_F(KeysTest, HelpOpensOnQuestionMarkOrF1AndTheNextKeyOnlyClosesIt) {
    tui::KeyEvent f1;
    f1.code = tui::KeyEvent::Code::F1;
    tui::KeyEvent esc;
    esc.code = tui::KeyEvent::Code::Esc;
    for (const tui::Event& open : {press(U'?'), tui::Event{f1}}) {
        for (const tui::Event& close : {press(U'q'), press(U'1'), press(U'?'), tui::Event{esc}, tui::Event{f1}}) {
            App fresh;
            Dashboard screen(fresh, w.loop);
            tui::ScreenLoop fresh_loop(screen);
            EXPECT_EQ(fresh_loop.handle(open), tui::KeyOutcome::Continue);
            ASSERT_TRUE(fresh_loop.help_open());
            // A release, a resize: the help stays.
            fresh_loop.handle(press(U'?', tui::KeyEvent::Kind::Release));
            fresh_loop.handle(tui::ResizeEvent{80, 24});
            ASSERT_TRUE(fresh_loop.help_open());
            EXPECT_EQ(fresh_loop.handle(close), tui::KeyOutcome::Continue);
            EXPECT_FALSE(fresh_loop.help_open());
            EXPECT_TRUE(fresh.panels.show_cs_panel);  // the closing key did nothing else
        }
    }
}

std::string text_of(const tui::Buffer& buf) {
    std::string all;
    for (const auto& line : buf.lines()) all += line + "\n";
    return all;
}

TEST_F(KeysTest, HelpOverTheScreenShownNowWhichKeepsUpdating) {
    app.panels.show_events = false;
    app.config_file = "/home/me/.config/lanewatch/config.toml";
    app.config_found = true;
    app.region = "EUW1";
    key(press(U'?'));
    tui::Buffer buf({0, 0, 80, 24});
    loop.draw(buf);
    const auto text = [&] { return text_of(buf); };
    EXPECT_NE(text().find(" Keys: waiting for a game "), std::string::npos) << text();
    EXPECT_NE(text().find("Region: EUW1   Settings file: /home/me/.config/lanewatch/config.toml"), std::string::npos);
    EXPECT_NE(text().find("Waiting for game to start..."), std::string::npos);  // the status bar, below

    app.events = {events::GameStart{.time = 0}};
    buf.reset();
    loop.draw(buf);
    EXPECT_NE(text().find(" Keys: dashboard "), std::string::npos) << text();
    EXPECT_NE(text().find("Hidden now: the events panel (press 2), the match panel (press 4)."), std::string::npos)
        << text();
    key(press(U'x'));
    buf.reset();
    loop.draw(buf);
    EXPECT_EQ(text().find("Keys"), std::string::npos);
}

// The key rows come from the loop's table: only the keys that do something now are there; the
// bottom line ends with the quit key and the help's.
TEST_F(KeysTest, TheHelpListsTheTablesKeysAndFitsAt80x24) {
    key(press(U'?'));
    const auto drawn = [&] {
        tui::Buffer buf = test::filled(80, 24);
        loop.draw(buf);
        return buf;
    };
    // Waiting: nothing to save, no one to look up, no panel to switch.
    tui::Buffer buf = drawn();
    EXPECT_TRUE(test::contains(buf, "q      quit")) << text_of(buf);
    EXPECT_TRUE(test::contains(buf, "?, F1  show this help"));
    for (const char* text : {"s      save", "r      look", "1      show", "4      show"}) {
        EXPECT_FALSE(test::contains(buf, text)) << text << "\n" << text_of(buf);
    }
    EXPECT_TRUE(test::box_lines_whole(buf)) << text_of(buf);
    EXPECT_EQ(test::cells_text(buf, 80 - 14, 23, 14), "q quit  ? keys");

    app.live = in_progress(100, 10);
    w.raw_body.send(nlohmann::json::object());
    buf = drawn();
    for (const char* text : {"q      quit", "s      save the game client's answer",
                             "r      look the players of the match up again", "1      show or hide the CS panel",
                             "2      show or hide the events panel", "3      show or hide the summoners table",
                             "4      show or hide the match panel", "?, F1  show this help"}) {
        EXPECT_TRUE(test::contains(buf, text)) << text << "\n" << text_of(buf);
    }
    EXPECT_TRUE(test::box_lines_whole(buf)) << text_of(buf);
    EXPECT_TRUE(test::contains(buf, "registered trademarks of Riot Games, Inc.")) << text_of(buf);
}

TEST_F(KeysTest, RetryResendsTheLiveNameOnlyWithLiveData) {
    app.party = party_status::Error{"down"};
    key(press(U'r'));
    EXPECT_FALSE(w.lookups.changed());
    EXPECT_TRUE(std::holds_alternative<party_status::Error>(app.party));

    app.live = in_progress(100, 10, "Live#EUW");
    app.active_name = "Stale#EUW";
    w.lookups.mark_seen();
    key(press(U'r'));
    EXPECT_EQ(take_lookup(w.lookups), std::optional<std::string>("Live#EUW"));
    EXPECT_TRUE(std::holds_alternative<party_status::Loading>(app.party));
}

TEST_F(KeysTest, SaveReportsMissingDataOrWritesTheBody) {
    key(press(U's'));
    ASSERT_TRUE(app.status.has_value());
    EXPECT_EQ(app.status->text, "Save failed: no live data available yet");
    EXPECT_EQ(app.status->created, kT0);

    const fs::path dir = testkit::make_temp_dir("lanewatch-save");
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    w.raw_body.send(nlohmann::json{{"gameData", {{"gameTime", 12.5}}}});
    now = kT0 + 1s;
    key(press(U's'));
    fs::current_path(before);
    EXPECT_EQ(app.status->text.rfind("Saved live client data to live-client-data-", 0), 0u) << app.status->text;
    EXPECT_EQ(app.status->created, kT0 + 1s);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1);
    fs::remove_all(dir);
}

// ---- drawing ----

TEST(Draw, ChoosesTheInGameScreenWhileSomethingOfAMatchIsThere) {
    struct Case {
        const char* name;
        void (*setup)(App&);
        bool in_game;
    };
    const Case cases[] = {
        {"nothing", [](App&) {}, false},
        {"live without a game", [](App& a) { a.live = LiveState{}; }, false},
        {"live in progress", [](App& a) { a.live = in_progress(10, 0); }, true},
        {"party loaded", [](App& a) { a.party = party_status::Loaded{}; }, true},
        {"party loading", [](App& a) { a.party = party_status::Loading{}; }, false},
        {"cs history", [](App& a) { a.cs_history.push_back({1, 1, 1}); }, true},
        {"events", [](App& a) { a.events.push_back(events::GameStart{}); }, true},
        {"players only", [](App& a) { a.players.push_back(LivePlayer{}); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        App app;
        c.setup(app);
        EXPECT_EQ(shows_in_game(app), c.in_game);
    }
}

TEST(Draw, StatusBarFollowsLiveEvenAfterTheMatch) {
    App app;
    app.events.push_back(events::GameStart{});
    app.error = "timeout";
    app.status = StatusMessage{"Saved", kT0};
    app.update_version = "9.9.9";
    app.update_advice = "installed with winget: run winget upgrade lanewatch";
    StatusBarInput input = status_bar_input(app);
    EXPECT_EQ(input.phase, GamePhase::Unknown);
    EXPECT_EQ(input.game_time, 0.0);
    EXPECT_EQ(input.error, std::optional<std::string>("timeout"));
    EXPECT_EQ(input.status, std::optional<std::string>("Saved"));
    EXPECT_EQ(input.update_version, std::optional<std::string>("9.9.9"));
    EXPECT_EQ(input.update_advice, app.update_advice);

    app.live = in_progress(754.9, 3);
    input = status_bar_input(app);
    EXPECT_EQ(input.phase, GamePhase::InProgress);
    EXPECT_EQ(input.game_time, 754.9);
}

// The match panel counts down from the instant the answer arrived, not from each copy of it,
// through failed polls of a running match; after the match its time stands still.
TEST_F(EventLoop, MatchPanelCountsDownBetweenPollsAndStandsStillAfterTheMatch) {
    app.panels.show_match_panel = true;
    LiveState live = in_progress(600, 40);
    live.players[1].is_dead = true;
    live.players[1].respawn_timer = 10.0;
    live.game_mode = "CLASSIC";
    // The time column of the dead player's row: the last four cells inside the panel.
    const auto respawn_shown = [&] {
        tui::Buffer buf({0, 0, 120, 40});
        draw_screen(buf, app);
        for (const std::string& line : buf.lines()) {
            if (line.find("│-Opp ") != std::string::npos) return line.substr(line.size() - 3 - 4, 4);
        }
        return std::string("none");
    };

    w.live.send(live);
    update_app(app, w.loop, tracking, kT0);
    EXPECT_EQ(app.live_received, kT0);
    EXPECT_EQ(app.match.mode, MatchMode::SummonersRift);
    EXPECT_EQ(respawn_shown(), " 10s");
    update_app(app, w.loop, tracking, kT0 + 3500ms);  // the same answer, read again
    EXPECT_EQ(app.live_received, kT0);
    EXPECT_EQ(respawn_shown(), "  7s");

    w.live.send(std::nullopt);  // a failed poll: the match goes on
    w.poll_error.send("error sending request");
    update_app(app, w.loop, tracking, kT0 + 6s);
    EXPECT_TRUE(app.in_game);
    EXPECT_EQ(respawn_shown(), "  4s");

    live.game_time = 612;
    live.players[1].respawn_timer = 2.0;
    w.live.send(live);
    w.poll_error.send(std::nullopt);
    update_app(app, w.loop, tracking, kT0 + 8s);
    EXPECT_EQ(app.live_received, kT0 + 8s);
    EXPECT_EQ(respawn_shown(), "  2s");

    w.live.send(std::nullopt);  // no game: the match is over
    update_app(app, w.loop, tracking, kT0 + 9s);
    update_app(app, w.loop, tracking, kT0 + 20s);
    EXPECT_FALSE(app.in_game);
    EXPECT_EQ(respawn_shown(), "  2s");
}

// ---- the whole loop on a test terminal ----

std::string row(const tui::Buffer& screen, std::size_t y) { return screen.lines().at(y); }

TEST(EventLoopOnTerminal, DrawsEveryIterationAndQuitsOnQ) {
    auto backend = std::make_unique<tui::TestBackend>(120, 40);
    auto state = backend->state();
    state->events = {press(U'2'), press(U's'), tui::ResizeEvent{120, 40}, press(U'q'), press(U'x')};
    auto terminal = tui::Terminal::with_backend(std::move(backend), true);
    ASSERT_TRUE(terminal.has_value());

    AppChannels w = wire();
    App app;
    ASSERT_TRUE(run_event_loop(*terminal, w.loop, app).has_value());
    EXPECT_EQ(app.tick, 4u);  // one draw per handled event
    EXPECT_FALSE(app.panels.show_events);
    EXPECT_EQ(state->events.size(), 1u);  // nothing read after "q"
    const tui::Buffer screen = state->screen();
    EXPECT_NE(row(screen, 39).find("Save failed: no live data available yet"), std::string::npos) << row(screen, 39);
    bool waiting = false;
    for (std::size_t y = 0; y < 39; ++y) waiting |= row(screen, y).find("Waiting for game to start...") != std::string::npos;
    EXPECT_TRUE(waiting);
}

TEST(EventLoopOnTerminal, ShowsTheMatchAndEndsOnATerminalFailure) {
    auto backend = std::make_unique<tui::TestBackend>(120, 40);
    auto state = backend->state();
    auto terminal = tui::Terminal::with_backend(std::move(backend), true);
    ASSERT_TRUE(terminal.has_value());

    AppChannels w = wire();
    w.live.send(in_progress(754.9, 30));
    App app;
    state->events = {press(U'1'), press(U'q')};
    ASSERT_TRUE(run_event_loop(*terminal, w.loop, app).has_value());
    const tui::Buffer screen = state->screen();
    EXPECT_NE(row(screen, 39).find("In game — 12:34"), std::string::npos) << row(screen, 39);

    // A frame that differs from the last must be written; the failed write ends the loop.
    w.live.send(in_progress(800, 31));
    state->fail_writes = true;
    EXPECT_FALSE(run_event_loop(*terminal, w.loop, app).has_value());
}

}  // namespace
}  // namespace lanewatch
