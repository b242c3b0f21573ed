#pragma once
// Records finished matches without holding up the screen: the record's line is made on the
// caller's thread (cheap) and queued; one writer thread, for the whole run, appends the lines
// in the order they were asked for (locked, synced), and each outcome comes back as the
// status text the status bar shows. wait() (and the destructor) lets every queued line reach
// the disk.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "history/record.hpp"
#include "support/channel.hpp"

namespace lanewatch::history {

// "Match saved to history (CS 187, 7.1/min) — CS@10 82/107, usual 74 (+8)": the CS at 10:00
// against the lane's maximum then and the player's usual then (history::usual, over the
// records before this one). What is unknown is left out: all after the dash for a match that
// did not reach 10:00, the usual where there is none.
std::string saved_text(const Record& record, std::optional<double> usual_at_10 = std::nullopt);

// Shown while another lanewatch holds the history's lock past the wait, before each retry.
inline constexpr const char* kBusyText = "History busy: another lanewatch is writing; retrying";

// A lock held this long belongs to a stopped or hung process: the record is given up, saying so.
inline constexpr std::chrono::seconds kBusyGiveUp{30};

class Recorder {
public:
    // `path` nothing: the history's folder is unknown, and every record says so.
    // `lock_wait`: how long one attempt waits for another lanewatch's lock.
    explicit Recorder(std::optional<std::filesystem::path> path,
                      std::chrono::milliseconds lock_wait = std::chrono::milliseconds(3000));
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;
    ~Recorder();

    void record(const Record& record);

    // The outcome of a write that finished since the last call.
    std::optional<std::string> take_status();

    // Returns once every record asked for so far is on the disk (or given up). Called with
    // the console already given back, it says on standard error when it waits for another
    // lanewatch's lock, so no wait at quit is silent.
    void wait();

private:
    struct Pending {
        std::string line;
        Record record;  // without its curve: what the status text tells of it
    };

    Recorder(std::optional<std::filesystem::path> path, std::chrono::milliseconds lock_wait,
             std::pair<Sender<std::optional<std::string>>, Receiver<std::optional<std::string>>> channel);
    void run(std::stop_token stop);
    void write(const Pending& pending);

    std::optional<std::filesystem::path> path_;
    std::chrono::milliseconds lock_wait_;
    Sender<std::optional<std::string>> status_tx_;
    Receiver<std::optional<std::string>> status_rx_;
    std::mutex lock_;
    std::condition_variable_any queued_;  // a line was queued, or stop
    std::condition_variable done_;        // a line was written (or given up)
    std::deque<Pending> queue_;           // the front one is being written
    bool busy_ = false;                   // the front one waits for another lanewatch's lock
    bool threaded_ = false;               // the writer thread runs; else record() writes itself
    std::jthread writer_;                 // last: stopped and joined before the rest goes
};

}  // namespace lanewatch::history
