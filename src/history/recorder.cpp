/*
 * Turns a finished match into one history line, appends it in the background and reports the
 * outcome through a status channel. record() makes the line first, then starts a thread that joins
 * the write before it, so the writes form a chain whose newest link is writer_. take_status()
 * polls the channel, and wait() joins the newest link and with it the whole chain. No lock guards
 * writer_, so record() and wait() belong on one thread.
 */
#include "history/recorder.hpp"

#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "history/append.hpp"
#include "history/record_json.hpp"

namespace lanewatch::history {

namespace {

std::string not_saved(const std::string& why) { return "Match not saved to history: " + why; }

}  // namespace

std::string saved_text(const Record& record) {
    return fmt::format("Match saved to history (CS {}, {:.1f}/min)", record.cs, record.cs_per_min);
}

Recorder::Recorder(std::optional<std::filesystem::path> path)
    : Recorder(std::move(path), make_channel<std::optional<std::string>>(std::nullopt)) {}

// Takes both ends of one channel, so that the public constructor can make the channel once and
// split it over two members.
Recorder::Recorder(std::optional<std::filesystem::path> path,
                   std::pair<Sender<std::optional<std::string>>, Receiver<std::optional<std::string>>> channel)
    : path_(std::move(path)), status_tx_(std::move(channel.first)), status_rx_(std::move(channel.second)) {}

Recorder::~Recorder() { wait(); }

void Recorder::record(const Record& record) {
    if (!path_) {
        status_tx_.send(not_saved("the local application-data folder is unknown"));
        return;
    }
    const std::string line = to_line(record);
    const std::string saved = saved_text(record);
    const auto write = [](const std::filesystem::path& file, const std::string& text, const std::string& done,
                          Sender<std::optional<std::string>>& status) {
        auto written = append_line(file, text);
        status.send(written ? done : not_saved(written.error().message()));
    };
    try {
        // The thread owns copies of all it needs, as the caller's record may be gone by then.
        // writer_ is already moved from when the new thread is assigned to it, so the assignment
        // joins nothing and the caller doesn't wait.
        writer_ = std::jthread([write, previous = std::move(writer_), path = *path_, line, saved,
                                status = status_tx_]() mutable {
            if (previous.joinable()) previous.join();
            write(path, line, saved, status);
        });
    } catch (const std::system_error&) {
        // No thread to spare: the write happens here. The write before it is done, as the
        // failed thread's state (which held it) joined it on the way out.
        write(*path_, line, saved, status_tx_);
    }
}

std::optional<std::string> Recorder::take_status() {
    if (!status_rx_.changed()) return std::nullopt;
    return status_rx_.get_and_mark_seen();
}

void Recorder::wait() {
    if (writer_.joinable()) writer_.join();
}

}  // namespace lanewatch::history
