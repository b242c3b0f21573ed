#pragma once
// The event loop: each iteration copies the channels into App, runs the match logic, draws
// the whole screen and handles at most one key. The steps are separate functions over App
// and the channel ends so they run without a terminal.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/state.hpp"
#include "app/usual_lookup.hpp"
#include "history/recorder.hpp"
#include "support/channel.hpp"
#include "support/error.hpp"
#include "tui/event.hpp"
#include "tui/screen_loop.hpp"
#include "tui/terminal.hpp"

namespace lanewatch {

// The loop's ends of the seven channels.
struct LoopChannels {
    Receiver<std::optional<LiveState>> live;
    Receiver<std::optional<nlohmann::json>> raw_body;
    Receiver<std::optional<std::string>> poll_error;
    Receiver<std::optional<OcrReading>> ocr;
    Sender<std::optional<std::string>> lookup_requests;
    Receiver<std::optional<PartyStatus>> party;
    Receiver<std::optional<std::string>> update_notice;
};

// All seven channels, created in this order and all initially absent: the workers' ends,
// and the loop's ends. The live channel's receiver is cloned for each worker that reads it.
struct AppChannels {
    Sender<std::optional<LiveState>> live;
    Sender<std::optional<nlohmann::json>> raw_body;
    Sender<std::optional<std::string>> poll_error;
    Sender<std::optional<OcrReading>> ocr;
    Receiver<std::optional<std::string>> lookups;
    Sender<std::optional<PartyStatus>> party;
    Sender<std::optional<std::string>> update_notice;
    LoopChannels loop;
};

AppChannels make_app_channels();

// The channel values one iteration works from.
struct LoopInputs {
    std::optional<LiveState> live;
    bool live_arrived = false;  // the poll task published since the last look
    std::optional<OcrReading> ocr;
    std::optional<std::string> error;
    std::optional<std::string> update_notice;
    std::optional<PartyStatus> party;  // a new party status, when one arrived since the last look
};

// Copies every channel; the party status only when it changed (and the worker is still
// there), marking it seen. Notes whether the live value is new.
LoopInputs read_inputs(LoopChannels& channels);

// Copies the inputs into `app`: live, OCR reading and poll error always; the update notice
// only until one is known; the non-empty event and player lists; a new party status. Drops
// a status message once it is 5 whole seconds old. Notes when a live state arrived.
void apply_inputs(App& app, LoopInputs inputs, std::chrono::steady_clock::time_point now);

// What the loop remembers about the current match besides App.
struct MatchTracking {
    bool lookup_sent = false;  // this match's lookup request went out
    bool usual_asked = false;  // and its usual curve was asked for, with this ticket
    std::uint64_t usual_ticket = 0;
};

// A good poll whose game time lies more than this before the last good one's belongs to a
// new match: one that began while the game client could not be reached, or a game client
// that restarted between two polls.
inline constexpr double kGameTimeSetBackSecs = 5.0;

// Quitting during a match that has run at least this long records it, as unfinished.
inline constexpr double kUnfinishedRecordSecs = 5 * 60.0;

// Ends the current match: its record (when it got past loading) goes to app.finished_match,
// whatever ended it. Every end of a match passes here, so each is recorded exactly once.
void end_match(App& app, MatchTracking& tracking, bool user_quit);

// On quit: ends a match that has run long enough to be recorded.
void end_match_on_quit(App& app, MatchTracking& tracking);

// Detects the start and end of a match from the poll in `inputs`, before it is taken in: a
// new match replaces the per-match state. A failed poll (no live state, a poll error) does
// not end the match; a poll without a game, or with an unknown phase, does; so does a good
// poll whose game time went back.
void follow_match(App& app, MatchTracking& tracking, const LoopInputs& inputs);

// During a match: extends the CS history, chooses the CS to display and notes the poll's
// facts. Returns the lookup key to send when this match has not been looked up yet.
std::optional<std::string> match_logic(App& app, MatchTracking& tracking, std::chrono::steady_clock::time_point now);

// The lane's maximum so far, from the poll's game time and the first wave's spawn.
void follow_lane_max(App& app);

// Once the match's champion is known, asks `usual` for the player's usual curve; takes the
// answer in when it comes.
void follow_usual(App& app, MatchTracking& tracking, UsualLookup& usual);

// The usual curve as the app keeps it (and the chart draws it).
void set_usual(App& app, history::UsualCurve usual);

// read_inputs, follow_match, apply_inputs and match_logic, sending the lookup request.
void update_app(App& app, LoopChannels& channels, MatchTracking& tracking, std::chrono::steady_clock::time_point now);

// The dashboard as a screen of the loop (tui/screen_loop.hpp). Each pass takes the channels
// in (update_app), hands finished matches to `recorder` and ends when `stop_requested` says
// so; its keys: "q" quits, "s" saves the raw body, "r" asks for the lookup again, "1" to "4"
// show or hide the panels, "g" the CS chart's guides. `clock` stands in for the steady clock
// in tests; `usual` (none: no usual curve) takes each match's usual curve from the history.
class Dashboard final : public tui::Screen {
public:
    Dashboard(App& app, LoopChannels& channels, history::Recorder* recorder = nullptr,
              std::function<bool()> stop_requested = {},
              std::function<std::chrono::steady_clock::time_point()> clock = {}, UsualLookup* usual = nullptr);

    bool update() override;
    void draw(tui::Buffer& buf) override;
    void drawn() override;
    std::vector<tui::KeyBinding> keys() override;
    tui::HelpContent help() override;  // the dashboard's, or the waiting screen's

    MatchTracking& tracking() { return tracking_; }

private:
    App& app_;
    LoopChannels& channels_;
    history::Recorder* recorder_;
    UsualLookup* usual_;
    std::function<bool()> stop_requested_;
    std::function<std::chrono::steady_clock::time_point()> clock_;
    MatchTracking tracking_;
};

// Iterates until "q" or `stop_requested` (success) or a draw or input failure (that error).
// However it ends, a match that has run long enough is recorded as unfinished. Finished
// matches go to `recorder` (none: the history is off), whose outcome the status bar shows.
Result<void> run_event_loop(tui::Terminal& terminal, LoopChannels& channels, App& app,
                            history::Recorder* recorder = nullptr, const std::function<bool()>& stop_requested = {},
                            UsualLookup* usual = nullptr);

}  // namespace lanewatch
