#include "history/recorder.hpp"

#include <cmath>
#include <cstdio>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "history/append.hpp"
#include "history/reader.hpp"
#include "history/record_json.hpp"
#include "history/usual.hpp"
#include "match/lane_max.hpp"
#include "platform/thread.hpp"

namespace lanewatch::history {

namespace {

std::string not_saved(const std::string& why) { return "Match not saved to history: " + why; }

}  // namespace

namespace {

// A median of whole numbers is whole or halfway between two.
std::string cs_text(double cs) { return cs == std::floor(cs) ? fmt::format("{:.0f}", cs) : fmt::format("{:.1f}", cs); }

// The usual CS at 10:00 of the player's matches like this one already in the history at
// `path`; none where there is no such usual or the file cannot be read (the status then says less).
std::optional<double> usual_at_10_in(const std::filesystem::path& path, const Record& record) {
    if (!record.cs_at_10) return std::nullopt;
    auto text = read_history_bytes(path);
    if (!text) return std::nullopt;
    const UsualCurve usual = usual_curve_from_text(*text, {record.champion, record.role, record.game_mode});
    return usual_at(usual, 10.0);
}

}  // namespace

std::string saved_text(const Record& record, std::optional<double> usual_at_10) {
    std::string text = fmt::format("Match saved to history (CS {}, {:.1f}/min)", record.cs, record.cs_per_min);
    if (!record.cs_at_10) return text;
    const std::int64_t cs = *record.cs_at_10;
    text += fmt::format(" — CS@10 {}/{}", cs, record.max_at_10.value_or(lane_max_cs(600.0)));
    if (usual_at_10) {
        const double ahead = static_cast<double>(cs) - *usual_at_10;
        const std::string sign = ahead > 0 ? "+" : ahead < 0 ? "-" : "±";
        text += fmt::format(", usual {} ({}{})", cs_text(*usual_at_10), sign, cs_text(std::abs(ahead)));
    }
    return text;
}

Recorder::Recorder(std::optional<std::filesystem::path> path, std::chrono::milliseconds lock_wait)
    : Recorder(std::move(path), lock_wait, make_channel<std::optional<std::string>>(std::nullopt)) {}

Recorder::Recorder(std::optional<std::filesystem::path> path, std::chrono::milliseconds lock_wait,
                   std::pair<Sender<std::optional<std::string>>, Receiver<std::optional<std::string>>> channel)
    : path_(std::move(path)),
      lock_wait_(lock_wait),
      status_tx_(std::move(channel.first)),
      status_rx_(std::move(channel.second)) {
    if (!path_) return;
    try {
        writer_ = platform::start_thread([this](std::stop_token stop) { run(std::move(stop)); });
        threaded_ = true;
    } catch (const std::system_error&) {
        // No thread to spare: each record is written on the caller's thread instead.
    }
}

Recorder::~Recorder() {
    wait();
    writer_.request_stop();
}

void Recorder::record(const Record& record) {
    if (!path_) {
        status_tx_.send(not_saved("the local application-data folder is unknown"));
        return;
    }
    Pending pending{to_line(record), record};
    pending.record.curve = {};
    if (!threaded_) {
        write(pending);
        return;
    }
    {
        std::lock_guard hold(lock_);
        queue_.push_back(std::move(pending));
    }
    queued_.notify_one();
}

void Recorder::run(std::stop_token stop) {
    std::unique_lock hold(lock_);
    for (;;) {
        if (!queued_.wait(hold, stop, [&] { return !queue_.empty(); })) return;
        // The line stays queued while it is written, so wait() waits for it.
        const Pending pending = queue_.front();
        hold.unlock();
        write(pending);
        hold.lock();
        queue_.pop_front();
        busy_ = false;
        done_.notify_all();
    }
}

void Recorder::write(const Pending& pending) {
    const auto since = std::chrono::steady_clock::now();
    // Read before the line is added, so the usual is that of the matches before this one.
    const std::optional<double> usual = usual_at_10_in(*path_, pending.record);
    for (;;) {
        auto written = append_line(*path_, pending.line, lock_wait_);
        if (!written) {
            status_tx_.send(not_saved(written.error().message()));
            return;
        }
        if (*written == AppendOutcome::Written) {
            status_tx_.send(saved_text(pending.record, usual));
            return;
        }
        if (std::chrono::steady_clock::now() - since >= kBusyGiveUp) {
            status_tx_.send(not_saved(fmt::format("another lanewatch has held the history's lock for {} s",
                                                  kBusyGiveUp.count())));
            return;
        }
        status_tx_.send(std::string(kBusyText));
        std::lock_guard hold(lock_);
        busy_ = true;
        done_.notify_all();  // wait() tells of it
    }
}

std::optional<std::string> Recorder::take_status() {
    if (!status_rx_.changed()) return std::nullopt;
    return status_rx_.get_and_mark_seen();
}

void Recorder::wait() {
    std::unique_lock hold(lock_);
    bool told = false;
    while (!queue_.empty()) {
        if (busy_ && !told) {
            std::fprintf(stderr, "%s\n", kBusyText);
            told = true;
        }
        done_.wait(hold);
    }
}

}  // namespace lanewatch::history
