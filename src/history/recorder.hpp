#pragma once
// Records finished matches without holding up the screen: the record's line is made on the
// caller's thread (cheap), the locked, synced append runs on a thread of its own, and its
// outcome comes back as the status text the status bar shows. Writes happen one after the
// other in the order they were asked for; wait() (and the destructor) lets the last finish.

#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "history/record.hpp"
#include "support/channel.hpp"

namespace lanewatch::history {

// "Match saved to history (CS 187, 7.1/min)".
std::string saved_text(const Record& record);

class Recorder {
public:
    // `path` nothing: the history's folder is unknown, and every record says so.
    explicit Recorder(std::optional<std::filesystem::path> path);
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;
    ~Recorder();

    void record(const Record& record);

    // The outcome of a write that finished since the last call.
    std::optional<std::string> take_status();

    // Returns once every write asked for so far is done.
    void wait();

private:
    Recorder(std::optional<std::filesystem::path> path,
             std::pair<Sender<std::optional<std::string>>, Receiver<std::optional<std::string>>> channel);

    std::optional<std::filesystem::path> path_;
    Sender<std::optional<std::string>> status_tx_;
    Receiver<std::optional<std::string>> status_rx_;
    std::jthread writer_;  // the newest write; each write first waits for the one before
};

}  // namespace lanewatch::history
