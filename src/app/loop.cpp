/*
 * Drives a match from channel values to the screen and the match history. Each pass copies the
 * workers' latest values, decides whether a match began or ended, takes the values into App, and
 * derives the CS, facts and guide curves from them. The order matters: a match's end is judged
 * against App as the previous good poll left it, and its record is built before a new match clears
 * that state. MatchTracking holds what is asked once per match and is reset when one ends.
 * Dashboard wraps these steps for the screen loop, and run_event_loop closes a match still running
 * afterwards.
 */
#include "app/loop.hpp"

#include <algorithm>
#include <cmath>

#include "app/draw.hpp"
#include "app/snapshot.hpp"
#include "history/build_record.hpp"
#include "match/facts.hpp"
#include "match/samples.hpp"
#include "views/help_screens.hpp"

namespace lanewatch {

namespace {

constexpr auto kInputWait = std::chrono::milliseconds(200);

history::MatchEnd match_end_of(const App& app, bool user_quit) {
    history::MatchEnd end;
    end.facts = app.match_facts;
    end.cs_history = app.cs_history;
    end.cs = app.cs;
    end.cs_from_screen = app.cs_source == CsSource::Ocr;
    end.game_time = app.game_time;
    end.best_cs_per_min = app.max_cs_per_min;
    end.user_quit = user_quit;
    end.ended = std::chrono::system_clock::now();
    return end;
}

// Finished matches to the recorder, and its outcome to the status bar.
void hand_over_records(App& app, history::Recorder* recorder) {
    if (app.finished_match) {
        if (recorder != nullptr) recorder->record(*app.finished_match);
        // Cleared even without a recorder, so a match is handed over at most once and none lingers
        // when the history is off.
        app.finished_match.reset();
    }
    if (recorder == nullptr) return;
    if (auto text = recorder->take_status()) app.status = StatusMessage{std::move(*text), std::chrono::steady_clock::now()};
}

}  // namespace

void end_match(App& app, MatchTracking& tracking, bool user_quit) {
    // in_game makes this count once: a second call finds it false and builds no record. The facts
    // are read before follow_match can replace them, and a match that never got started leaves no
    // record.
    if (app.in_game && app.match_facts.started) app.finished_match = history::build_record(match_end_of(app, user_quit));
    app.in_game = false;
    tracking = MatchTracking{};
}

void end_match_on_quit(App& app, MatchTracking& tracking) {
    // game_time is the last good poll's: 299 s leaves no record, 300 s does.
    if (app.in_game && app.game_time >= kUnfinishedRecordSecs) end_match(app, tracking, true);
}

AppChannels make_app_channels() {
    auto [live_tx, live_rx] = make_channel<std::optional<LiveState>>(std::nullopt);
    auto [raw_tx, raw_rx] = make_channel<std::optional<nlohmann::json>>(std::nullopt);
    auto [error_tx, error_rx] = make_channel<std::optional<std::string>>(std::nullopt);
    auto [ocr_tx, ocr_rx] = make_channel<std::optional<OcrReading>>(std::nullopt);
    // The lookup channel runs the other way: here the loop keeps the sending end and the worker
    // gets the receiver.
    auto [lookup_tx, lookup_rx] = make_channel<std::optional<std::string>>(std::nullopt);
    auto [party_tx, party_rx] = make_channel<std::optional<PartyStatus>>(std::nullopt);
    auto [update_tx, update_rx] = make_channel<std::optional<std::string>>(std::nullopt);
    return AppChannels{std::move(live_tx),  std::move(raw_tx),    std::move(error_tx),  std::move(ocr_tx),
                       std::move(lookup_rx), std::move(party_tx), std::move(update_tx),
                       LoopChannels{std::move(live_rx), std::move(raw_rx), std::move(error_rx), std::move(ocr_rx),
                                    std::move(lookup_tx), std::move(party_rx), std::move(update_rx)}};
}

LoopInputs read_inputs(LoopChannels& channels) {
    LoopInputs inputs;
    inputs.live_arrived = channels.live.changed();
    // Marked seen before the value is read: a poll published between the two is read now and
    // reported as arrived again next pass. The other order could mark a poll seen that was never
    // read.
    if (inputs.live_arrived) channels.live.mark_seen();
    inputs.live = channels.live.get();
    inputs.ocr = channels.ocr.get();
    inputs.error = channels.poll_error.get();
    inputs.update_notice = channels.update_notice.get();
    if (!channels.party.closed() && channels.party.changed()) inputs.party = channels.party.get_and_mark_seen();
    return inputs;
}

void apply_inputs(App& app, LoopInputs inputs, std::chrono::steady_clock::time_point now) {
    app.live = std::move(inputs.live);
    app.ocr = inputs.ocr;
    app.error = std::move(inputs.error);
    if (!app.update_version) app.update_version = std::move(inputs.update_notice);
    // Whole seconds are compared, so a message with a 10 s lifetime stays at 9.9 s and goes at 10.
    if (app.status && std::chrono::duration_cast<std::chrono::seconds>(now - app.status->created) >= app.status->lifetime) {
        app.status.reset();
    }
    // Only a newly arrived poll with a known phase renews the summary, so the last one outlives a
    // failed poll and the end of the match.
    if (app.live && inputs.live_arrived) {
        app.live_received = now;
        if (app.live->phase != GamePhase::Unknown) app.match = derive_match_summary(*app.live);
    }
    if (app.live_received) app.live_age = std::chrono::duration<double>(now - *app.live_received).count();
    if (app.live) {
        // An empty list leaves the last one standing, which gives the in-game screen something to
        // show after a match. The active name moves with the player list, so the two come from the
        // same poll.
        if (!app.live->events.empty()) app.events = app.live->events;
        if (!app.live->players.empty()) {
            app.players = app.live->players;
            app.active_name = app.live->active_name;
        }
    }
    if (inputs.party) app.party = std::move(*inputs.party);
}

void follow_match(App& app, MatchTracking& tracking, const LoopInputs& inputs) {
    const std::optional<LiveState>& live = inputs.live;
    if (live && live->phase != GamePhase::Unknown) {
        // app.game_time is still the last good poll's, because the inputs are not applied yet.
        // With 900 s there, a poll at 894 s ends the match and one at 895 s continues it; the
        // block below then starts the new match in the same pass.
        if (app.in_game && live->game_time < app.game_time - kGameTimeSetBackSecs) {
            end_match(app, tracking, false);  // the match of the last good poll is over
        }
        if (!app.in_game) {
            app.match_state() = MatchState{};
            app.in_game = true;
        }
    } else if (app.in_game && !live && inputs.error) {
        // One failed poll says nothing about the match: keep it, and everything of it, until
        // the next good poll continues it or a poll finds no game.
    } else if (app.in_game) {
        end_match(app, tracking, false);
    }
}

std::optional<std::string> match_logic(App& app, MatchTracking& tracking, std::chrono::steady_clock::time_point now) {
    // A failed poll leaves app.live empty, so nothing below runs and the CS, game time and facts
    // keep their last values.
    if (!app.in_game || !app.live || app.live->phase == GamePhase::Unknown) return std::nullopt;
    std::optional<std::string> lookup;
    if (!tracking.lookup_sent) {
        lookup = app.live->active_name;
        app.party = party_status::Loading{};
        tracking.lookup_sent = true;
    }
    // -1 stands for an empty history, so a first sample counts even when its CS is 0.
    const std::int64_t last_sample = app.cs_history.empty() ? -1 : app.cs_history.back().cs;
    update_cs_history(app.cs_history, app.opponent_cs_history, app.max_cs_per_min, *app.live, app.ocr, now);
    const CsChoice choice = choose_cs(app.live->active_cs, app.ocr, now);
    app.cs = choice.cs;
    app.cs_source = choice.source;
    app.game_time = app.live->game_time;
    note_poll(app.match_facts, *app.live);
    follow_lane_max(app);
    // Compares the last CS before and after the update: 40 then 44 counts one sample, 40 then 40
    // none.
    if (!app.cs_history.empty() && app.cs_history.back().cs != last_sample) {
        ++app.match_facts.samples;
        if (choice.source == CsSource::Ocr) ++app.match_facts.screen_samples;
    }
    return lookup;
}

void follow_lane_max(App& app) {
    if (!app.live) return;
    // A poll without events says nothing of the first wave: the time seen before stands.
    const double first_wave = app.live->events.empty() ? app.first_wave_s : first_wave_time(*app.live);
    const double time = std::isfinite(app.game_time) ? app.game_time : 0.0;
    // As far as lane_max_curve goes: a day.
    const auto half_minutes = static_cast<std::size_t>(std::clamp(std::floor(time / 30.0), 0.0, 24.0 * 120.0));
    // The curve is rebuilt only when the first wave's time changed or the number of half minutes
    // differs from the number of points held.
    if (first_wave == app.first_wave_s && half_minutes == app.lane_max_line.size()) return;
    app.first_wave_s = first_wave;
    app.lane_max_line.clear();
    for (const LaneMaxPoint& point : lane_max_curve(time, first_wave)) {
        app.lane_max_line.push_back({point.minute, static_cast<double>(point.cs)});
    }
}

void set_usual(App& app, history::UsualCurve usual) {
    app.usual_line.clear();
    for (const history::UsualPoint& point : usual.points) app.usual_line.push_back({point.minute, point.cs});
    app.usual = std::move(usual);
}

void follow_usual(App& app, MatchTracking& tracking, UsualLookup& usual) {
    // Ending a match resets usual_asked but leaves its champion in match_facts, so the in_game
    // test is what stops a finished match from being asked for again.
    if (app.in_game && !tracking.usual_asked && !app.match_facts.champion.empty()) {
        tracking.usual_asked = true;
        tracking.usual_ticket = usual.ask({app.match_facts.champion, app.match_facts.role, app.match_facts.game_mode});
    }
    if (auto curve = usual.take(tracking.usual_ticket)) set_usual(app, std::move(*curve));
}

void update_app(App& app, LoopChannels& channels, MatchTracking& tracking, std::chrono::steady_clock::time_point now) {
    LoopInputs inputs = read_inputs(channels);
    // A new match starts before its first poll is taken in, so that poll's lists and
    // reading are the new match's first.
    follow_match(app, tracking, inputs);
    apply_inputs(app, std::move(inputs), now);
    if (auto lookup = match_logic(app, tracking, now)) channels.lookup_requests.send(std::move(lookup));
}

namespace {

// The panel keys: one table for the keys, their help and the help's note of hidden panels.
struct PanelKey {
    char32_t key;
    const char* name;
    bool PanelSwitches::*shown;
};
constexpr PanelKey kPanelKeys[] = {
    {U'1', "CS panel", &PanelSwitches::show_cs_panel},
    {U'2', "events panel", &PanelSwitches::show_events},
    {U'3', "summoners table", &PanelSwitches::show_summoners},
    {U'4', "match panel", &PanelSwitches::show_match_panel},
};

// Holds for ASCII keys only, since the cast keeps a single char.
std::string key_text(char32_t key) { return std::string(1, static_cast<char>(key)); }

}  // namespace

// Keeps references to app and channels and plain pointers to recorder and usual, so all of them
// must outlive the dashboard. An empty clock is replaced by the steady clock; the other optional
// parts may stay empty and are tested before use.
Dashboard::Dashboard(App& app, LoopChannels& channels, history::Recorder* recorder,
                     std::function<bool()> stop_requested, std::function<std::chrono::steady_clock::time_point()> clock,
                     UsualLookup* usual)
    : app_(app),
      channels_(channels),
      recorder_(recorder),
      usual_(usual),
      stop_requested_(std::move(stop_requested)),
      clock_(clock ? std::move(clock) : [] { return std::chrono::steady_clock::now(); }) {}

bool Dashboard::update() {
    // update_app comes first: it notes the champion that follow_usual needs and may finish a
    // match, which hand_over_records then passes on in the same pass.
    update_app(app_, channels_, tracking_, clock_());
    if (usual_ != nullptr) follow_usual(app_, tracking_, *usual_);
    hand_over_records(app_, recorder_);
    return !(stop_requested_ && stop_requested_());
}

void Dashboard::draw(tui::Buffer& buf) { draw_screen(buf, app_, tui::key_hint(keys())); }

void Dashboard::drawn() { ++app_.tick; }

// The bindings capture this, so they must not outlive the dashboard. The last function given with
// a key tells whether the key applies, and it reads the state when called, not when the list is
// built.
std::vector<tui::KeyBinding> Dashboard::keys() {
    std::vector<tui::KeyBinding> keys;
    keys.push_back(tui::quit_key({U'q'}, "q"));
    keys.push_back(tui::action_key(
        {U's'}, "s", "save the game client's answer as a JSON file in the working folder",
        [this](const tui::KeyEvent&) {
            // The read lock stays held while writing, so the poll task cannot replace the
            // body halfway through a save.
            std::string text = channels_.raw_body.with_value([](const std::optional<nlohmann::json>& body) {
                return body ? save_snapshot(*body) : std::string("Save failed: no live data available yet");
            });
            app_.status = StatusMessage{std::move(text), clock_()};
        },
        [this] { return channels_.raw_body.with_value([](const auto& body) { return body.has_value(); }); }));
    keys.push_back(tui::action_key(
        {U'r'}, "r", "look the players of the match up again",
        [this](const tui::KeyEvent&) {
            if (!app_.live) return;
            // Sent even if this match was looked up already; the worker's answer later replaces
            // Loading through apply_inputs.
            channels_.lookup_requests.send(app_.live->active_name);
            app_.party = party_status::Loading{};
        },
        [this] { return app_.live.has_value(); }));
    for (const PanelKey& panel : kPanelKeys) {
        keys.push_back(tui::action_key({panel.key}, key_text(panel.key), std::string("show or hide the ") + panel.name,
                                       [this, shown = panel.shown](const tui::KeyEvent&) {
                                           app_.panels.*shown = !(app_.panels.*shown);
                                       },
                                       // The waiting screen shows no panel to switch.
                                       [this] { return shows_in_game(app_); }));
    }
    keys.push_back(tui::action_key({U'g'}, "g", "show or hide the usual and the lane's maximum CS on the CS chart",
                                   [this](const tui::KeyEvent&) { app_.guides = !app_.guides; },
                                   [this] { return shows_in_game(app_); }));
    return keys;
}

tui::HelpContent Dashboard::help() {
    std::vector<PanelSwitch> panels;
    for (const PanelKey& panel : kPanelKeys) panels.push_back({key_text(panel.key), panel.name, app_.panels.*panel.shown});
    tui::HelpContent help =
        shows_in_game(app_) ? dashboard_help(panels, settings_in_use(app_)) : waiting_help(settings_in_use(app_));
    help.style = app_.palette.help;
    return help;
}

Result<void> run_event_loop(tui::Terminal& terminal, LoopChannels& channels, App& app, history::Recorder* recorder,
                            const std::function<bool()>& stop_requested, UsualLookup* usual) {
    Dashboard dashboard(app, channels, recorder, stop_requested, {}, usual);
    Result<void> result = tui::ScreenLoop(dashboard).run(terminal, kInputWait);
    // Whatever ended the loop (the quit key, the system, a terminal that is gone), the
    // process ends next: the match so far is kept.
    end_match_on_quit(app, dashboard.tracking());
    // No further pass will run, so a record just built has to be handed over here.
    hand_over_records(app, recorder);
    return result;
}

}  // namespace lanewatch
