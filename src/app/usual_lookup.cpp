/*
 * Looks up a usual CS curve on a worker thread and brings it back through a channel. ask() numbers
 * the request and starts the worker, which sends the curve with that number; take() is polled and
 * hands over the curve only if the number is the caller's. A missing or unreadable history still
 * sends an answer, with an empty curve.
 */
#include "app/usual_lookup.hpp"

#include <system_error>
#include <utility>

#include "platform/thread.hpp"

namespace lanewatch {

namespace {

history::UsualCurve usual_of(const std::optional<std::filesystem::path>& file, const UsualAsk& ask) {
    if (!file) return {};
    auto curve = history::usual_curve_from_file(*file, {ask.champion, ask.role, ask.game_mode});
    return curve ? std::move(*curve) : history::UsualCurve{};
}

}  // namespace

UsualLookup::UsualLookup(std::optional<std::filesystem::path> history_file)
    : UsualLookup(std::move(history_file), make_channel<std::optional<Answer>>(std::nullopt)) {}

UsualLookup::UsualLookup(std::optional<std::filesystem::path> history_file,
                         std::pair<Sender<std::optional<Answer>>, Receiver<std::optional<Answer>>> channel)
    : history_file_(std::move(history_file)),
      answer_tx_(std::move(channel.first)),
      answer_rx_(std::move(channel.second)) {}

UsualLookup::~UsualLookup() = default;

std::uint64_t UsualLookup::ask(UsualAsk ask) {
    // Incremented before use, so the first ticket is 1 and take() can read 0 as "nothing asked".
    const std::uint64_t ticket = ++last_ticket_;
    // One lookup at a time: the one before (a match that ended at once) is short.
    if (worker_.joinable()) worker_.join();
    try {
        worker_ = platform::start_thread(
            [file = history_file_, ask = std::move(ask), ticket, tx = answer_tx_](std::stop_token) mutable {
                tx.send(Answer{ticket, usual_of(file, ask)});
            });
    } catch (const std::system_error&) {
        // No thread to spare: the curve is worth the one frame it costs here.
        answer_tx_.send(Answer{ticket, usual_of(history_file_, ask)});
    }
    return ticket;
}

std::optional<history::UsualCurve> UsualLookup::take(std::uint64_t ticket) {
    if (ticket == 0 || !answer_rx_.changed()) return std::nullopt;
    std::optional<Answer> answer = answer_rx_.get_and_mark_seen();
    // The answer is already marked seen here, so one to an older ticket is used up and dropped,
    // not offered again.
    if (!answer || answer->ticket != ticket) return std::nullopt;
    return std::move(answer->curve);
}

}  // namespace lanewatch
