#pragma once
// The usual CS curve of the match being played, taken from the history file on a thread of
// its own: the file may be long or on a slow disk, and the screen does not wait for it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "history/usual.hpp"
#include "support/channel.hpp"

namespace lanewatch {

// What the usual is asked for: the active player's champion, role and the match's mode, as
// the game client names them.
struct UsualAsk {
    std::string champion;
    std::string role;
    std::string game_mode;
};

class UsualLookup {
public:
    // `history_file` nothing: no history to read, and every curve is none.
    explicit UsualLookup(std::optional<std::filesystem::path> history_file);
    UsualLookup(const UsualLookup&) = delete;
    UsualLookup& operator=(const UsualLookup&) = delete;
    ~UsualLookup();

    // Starts taking the curve for `ask`; returns the ticket its answer comes with. Only the
    // newest ticket's answer is kept.
    std::uint64_t ask(UsualAsk ask);

    // The answer to `ticket`, once, when it is ready. An unreadable file gives none.
    std::optional<history::UsualCurve> take(std::uint64_t ticket);

private:
    struct Answer {
        std::uint64_t ticket = 0;
        history::UsualCurve curve;
    };

    UsualLookup(std::optional<std::filesystem::path> history_file,
                std::pair<Sender<std::optional<Answer>>, Receiver<std::optional<Answer>>> channel);

    std::optional<std::filesystem::path> history_file_;
    Sender<std::optional<Answer>> answer_tx_;
    Receiver<std::optional<Answer>> answer_rx_;
    std::uint64_t last_ticket_ = 0;
    std::jthread worker_;  // last: joined before the channel goes
};

}  // namespace lanewatch
