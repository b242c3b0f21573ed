/*
 * Runs the program from opening the terminal to joining the last worker. The poll, OCR and party
 * workers never touch App: they exchange values with the event loop over channels, whose worker
 * ends are moved into the threads while the loop's ends stay here. App is filled from the settings
 * before the loop starts. Afterwards the console is restored, the recorder is waited for, and the
 * workers are stopped and joined.
 */
#include "app/run_app.hpp"

#include <chrono>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "app/loop.hpp"
#include "app/usual_lookup.hpp"
#include "history/reader.hpp"
#include "history/recorder.hpp"
#include "live_client/poll.hpp"
#include "ocr_task/worker.hpp"
#include "party/worker.hpp"
#include "platform/console.hpp"
#include "platform/file_paths.hpp"
#include "platform/stop_requests.hpp"
#include "platform/thread.hpp"
#include "support/text.hpp"
#include "update/package_manager.hpp"
#include "update/update.hpp"

namespace lanewatch {

namespace {

// Starts `start` and turns a thread-creation failure into the program's fatal error.
template <class F>
Result<void> spawn(F&& start) {
    // A thread that cannot be started is reported as std::system_error; only that becomes a
    // Result, and other exceptions pass through.
    try {
        std::forward<F>(start)();
        return {};
    } catch (const std::system_error& e) {
        return std::unexpected(Error("failed to spawn thread").caused_by(e.what()));
    }
}

}  // namespace

Result<void> run_app(Settings settings) {
    auto terminal = platform::open_console_terminal();
    if (!terminal) return std::unexpected(Error("failed to initialize terminal").caused_by(terminal.error()));

    AppChannels channels = make_app_channels();

    // Declared before the threads so a failed start below unwinds them (stop + join) while
    // the terminal is still restored last.
    std::jthread poll_task;
    std::jthread ocr_worker;
    std::jthread party_worker;

    if (settings.update_check) {
        auto started = spawn([&] {
            // Detached, so quitting does not wait for the release check. The thread owns its
            // sending end by move and uses nothing else of this function; when no version comes
            // back, nothing is sent.
            platform::start_thread([notice = std::move(channels.update_notice)](std::stop_token) mutable {
                if (auto version = check_latest_release()) notice.send(std::move(version));
            }).detach();
        });
        if (!started) return started;
    }

    if (auto started = spawn([&] {
            poll_task = platform::start_thread(
                [interval = settings.poll_interval,
                 ends = LivePollChannels{std::move(channels.live), std::move(channels.raw_body),
                                         std::move(channels.poll_error)}](
                    std::stop_token stop) mutable { run_live_poll(std::move(stop), interval, std::move(ends)); });
        });
        !started) {
        return started;
    }
    if (auto started = spawn([&] {
            // The live receiver is copied, not moved, since the party worker and the loop need
            // their own. The readings sender has one owner and is moved.
            ocr_worker = platform::start_thread([live = channels.loop.live, readings = std::move(channels.ocr),
                                       debug = settings.debug_ocr](std::stop_token stop) mutable {
                run_ocr_worker(std::move(stop), std::move(live), std::move(readings), debug);
            });
        });
        !started) {
        return started;
    }
    if (auto started = spawn([&] {
            party_worker = spawn_party_worker(
                settings.url, settings.region,
                PartyWorkerChannels{std::move(channels.lookups), std::move(channels.party), channels.loop.live});
        });
        !started) {
        return started;
    }

    std::optional<history::Recorder> recorder;
    // Without the history setting the optional stays empty and the loop is given a null recorder.
    if (settings.history) recorder.emplace(history::history_path());

    UsualLookup usual(history::history_path());
    App app;
    app.panels.show_match_panel = settings.match_panel;
    // The terminal's depth and the palette come from this one choice, so the two agree.
    const ScreenColours colours = screen_colours(settings.color, settings.theme, platform::console_colour_depth());
    terminal->set_colour_depth(colours.depth);
    app.palette = colours.palette;
    app.guides = settings.guides;
    if (auto manager = update::running_package_manager()) {
        app.update_advice = std::string(update::upgrade_advice(*manager));
    }
    if (settings.file.path) app.config_file = platform::path_display(*settings.file.path);
    app.config_found = settings.file.found;
    app.config_ignored = settings.file.ignored.has_value();
    app.region = settings.region;
    if (settings.file.ignored) {
        // The last two values are the message's lifetime and its warning flag, which
        // status_bar_input passes on.
        app.status = StatusMessage{"Settings file ignored: " + printable_line(*settings.file.ignored) +
                                       ". Run lanewatch --check-config",
                                   std::chrono::steady_clock::now(), std::chrono::seconds(10), true};
    }
    platform::StopRequests stop_requests;
    // Dashboard::update makes this stop test once per pass, so a request from the system ends the
    // loop normally and the same closing steps run as after the quit key.
    Result<void> result = run_event_loop(*terminal, channels.loop, app, recorder ? &*recorder : nullptr, [] {
        return platform::StopRequests::requested() != platform::StopReason::None;
    }, &usual);
    // Asked to end by the system, which may not wait long: the match is on the disk first.
    if (platform::StopRequests::requested() != platform::StopReason::None && recorder) recorder->wait();
    stop_requests.done();

    // The console comes back at once; the workers may take up to a capture cycle to end.
    platform::restore_console(*terminal);
    // The match the user quit is on the disk before the program ends.
    if (recorder) recorder->wait();
    if (ocr_worker.joinable()) {
        ocr_worker.request_stop();
        ocr_worker.join();
    }
    // Both are asked to stop before either is joined, so their endings overlap instead of adding
    // up. Joining a thread that is not joinable would throw, hence the tests.
    poll_task.request_stop();
    party_worker.request_stop();
    if (poll_task.joinable()) poll_task.join();
    if (party_worker.joinable()) party_worker.join();
    return result;
}

}  // namespace lanewatch
