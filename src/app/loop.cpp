#include "app/loop.hpp"

#include "app/cs_history.hpp"
#include "app/draw.hpp"
#include "app/snapshot.hpp"

namespace lanewatch {

namespace {

constexpr auto kStatusLifetime = std::chrono::seconds(5);
constexpr auto kInputWait = std::chrono::milliseconds(200);

history::MatchEnd match_end_of(const App& app, bool user_quit) {
    history::MatchEnd end;
    end.facts = app.match_facts;
    end.cs_history.reserve(app.cs_history.size());
    for (const CsSample& s : app.cs_history) end.cs_history.push_back({s.minute, s.cs});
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
        app.finished_match.reset();
    }
    if (recorder == nullptr) return;
    if (auto text = recorder->take_status()) app.status = StatusMessage{std::move(*text), std::chrono::steady_clock::now()};
}

}  // namespace

void end_match(App& app, MatchTracking& tracking, bool user_quit) {
    if (app.in_game && app.match_facts.started) app.finished_match = history::build_record(match_end_of(app, user_quit));
    app.in_game = false;
    tracking = MatchTracking{};
}

void end_match_on_quit(App& app, MatchTracking& tracking) {
    if (app.in_game && app.game_time >= kUnfinishedRecordSecs) end_match(app, tracking, true);
}

AppChannels make_app_channels() {
    auto [live_tx, live_rx] = make_channel<std::optional<LiveState>>(std::nullopt);
    auto [raw_tx, raw_rx] = make_channel<std::optional<nlohmann::json>>(std::nullopt);
    auto [error_tx, error_rx] = make_channel<std::optional<std::string>>(std::nullopt);
    auto [ocr_tx, ocr_rx] = make_channel<std::optional<OcrReading>>(std::nullopt);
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
    if (app.status &&
        std::chrono::duration_cast<std::chrono::seconds>(now - app.status->created) >= kStatusLifetime) {
        app.status.reset();
    }
    if (app.live && inputs.live_arrived) {
        app.live_received = now;
        if (app.live->phase != GamePhase::Unknown) app.match = derive_match_summary(*app.live);
    }
    if (app.live_received) app.live_age = std::chrono::duration<double>(now - *app.live_received).count();
    if (app.live) {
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
    if (!app.in_game || !app.live || app.live->phase == GamePhase::Unknown) return std::nullopt;
    std::optional<std::string> lookup;
    if (!tracking.lookup_sent) {
        lookup = app.live->active_name;
        app.party = party_status::Loading{};
        tracking.lookup_sent = true;
    }
    const std::int64_t last_sample = app.cs_history.empty() ? -1 : app.cs_history.back().cs;
    update_cs_history(app, now);
    const CsChoice choice = choose_cs(app.live->active_cs, app.ocr, now);
    app.cs = choice.cs;
    app.cs_source = choice.source;
    app.game_time = app.live->game_time;
    history::note_poll(app.match_facts, *app.live);
    if (!app.cs_history.empty() && app.cs_history.back().cs != last_sample) {
        ++app.match_facts.samples;
        if (choice.source == CsSource::Ocr) ++app.match_facts.screen_samples;
    }
    return lookup;
}

void update_app(App& app, LoopChannels& channels, MatchTracking& tracking, std::chrono::steady_clock::time_point now) {
    LoopInputs inputs = read_inputs(channels);
    // A new match starts before its first poll is taken in, so that poll's lists and
    // reading are the new match's first.
    follow_match(app, tracking, inputs);
    apply_inputs(app, std::move(inputs), now);
    if (auto lookup = match_logic(app, tracking, now)) channels.lookup_requests.send(std::move(lookup));
}

KeyOutcome handle_event(App& app, const tui::Event& event, LoopChannels& channels,
                        std::chrono::steady_clock::time_point now) {
    const auto* key = std::get_if<tui::KeyEvent>(&event);
    // F1 opens the key help; while it is open, any key press only closes it.
    if (key != nullptr && key->kind == tui::KeyEvent::Kind::Press &&
        (app.show_help || key->code == tui::KeyEvent::Code::F1)) {
        app.show_help = !app.show_help;
        return KeyOutcome::Continue;
    }
    if (key == nullptr || key->kind != tui::KeyEvent::Kind::Press || key->code != tui::KeyEvent::Code::Char) {
        return KeyOutcome::Continue;
    }
    switch (key->ch) {
        case U'q':
            return KeyOutcome::Quit;
        case U's': {
            // The read lock stays held while writing, so the poll task cannot replace the
            // body halfway through a save.
            std::string text = channels.raw_body.with_value([](const std::optional<nlohmann::json>& body) {
                return body ? save_snapshot(*body) : std::string("Save failed: no live data available yet");
            });
            app.status = StatusMessage{std::move(text), now};
            break;
        }
        case U'r':
            if (app.live) {
                channels.lookup_requests.send(app.live->active_name);
                app.party = party_status::Loading{};
            }
            break;
        case U'1': app.panels.show_cs_panel = !app.panels.show_cs_panel; break;
        case U'2': app.panels.show_events = !app.panels.show_events; break;
        case U'3': app.panels.show_summoners = !app.panels.show_summoners; break;
        case U'4': app.panels.show_match_panel = !app.panels.show_match_panel; break;
        case U'?': app.show_help = true; break;
        default: break;
    }
    return KeyOutcome::Continue;
}

Result<void> run_event_loop(tui::Terminal& terminal, LoopChannels& channels, App& app, history::Recorder* recorder,
                            const std::function<bool()>& stop_requested) {
    MatchTracking tracking;
    const auto run = [&]() -> Result<void> {
        for (;;) {
            update_app(app, channels, tracking, std::chrono::steady_clock::now());
            hand_over_records(app, recorder);
            if (stop_requested && stop_requested()) return {};
            if (auto drawn = terminal.draw([&](tui::Buffer& buf) { draw_screen(buf, app); }); !drawn) {
                return std::unexpected(drawn.error());
            }
            ++app.tick;
            auto event = terminal.wait_event(kInputWait);
            if (!event) return std::unexpected(event.error());
            if (!*event) continue;
            if (handle_event(app, **event, channels, std::chrono::steady_clock::now()) == KeyOutcome::Quit) return {};
        }
    };
    Result<void> result = run();
    // Whatever ended the loop (the quit key, the system, a terminal that is gone), the
    // process ends next: the match so far is kept.
    end_match_on_quit(app, tracking);
    hand_over_records(app, recorder);
    return result;
}

}  // namespace lanewatch
