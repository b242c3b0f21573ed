/*
 * Passes diagnostic events to the one installed recorder and renders them as text. An emit that
 * finds the atomic flag set goes through emit_slow, which copies the shared pointer under g_lock
 * and calls the recorder after letting that lock go. set_recorder changes pointer and flag
 * together under the same lock. Recorders can be called from several threads at once, so both
 * kinds here guard their own file or list with a lock of their own.
 */
#include "support/diag.hpp"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace lanewatch::diag {

namespace {

// The recorder itself sits behind a mutex; the flag lets the common case (nothing installed)
// cost one relaxed-enough atomic load without touching the lock.
std::atomic<bool> g_enabled{false};
std::mutex g_lock;
std::shared_ptr<Recorder> g_recorder;

std::shared_ptr<Recorder> current_recorder() {
    std::lock_guard guard(g_lock);
    return g_recorder;
}

void append_quoted(std::string& out, std::string_view text) {
    out += '"';
    // The bytes are read as unsigned: as negative chars, those from 0x80 up would pass the test
    // for control characters, and UTF-8 text would come out as escapes.
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                // Other control characters become two hex digits, so byte 0x1b is written as \x1b.
                if (c < 0x20 || c == 0x7f) {
                    out += fmt::format("\\x{:02x}", c);
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

// Appends one line per event; each line is written with a single fwrite under a lock so
// lines from different threads never interleave.
class FileRecorder : public Recorder {
public:
    // Takes over an open file, which must not be null; the destructor closes it, so a copy would
    // close it twice.
    explicit FileRecorder(std::FILE* file) : file_(file) {}
    ~FileRecorder() override { std::fclose(file_); }
    FileRecorder(const FileRecorder&) = delete;
    FileRecorder& operator=(const FileRecorder&) = delete;

    void record(const EventView& event) override {
        // Formatted before the lock is taken, so other threads wait only for the write.
        const std::string line = format_event_line(std::chrono::system_clock::now(), event);
        std::lock_guard guard(lock_);
        std::fwrite(line.data(), 1, line.size(), file_);
        // Flushed after each line, so the lines already recorded aren't lost in stdio's buffer if
        // the process dies.
        std::fflush(file_);
    }

private:
    std::mutex lock_;
    std::FILE* file_;
};

}  // namespace

std::string_view level_name(Level level) {
    switch (level) {
        case Level::Error: return "ERROR";
        case Level::Warn: return "WARN";
        case Level::Info: return "INFO";
        case Level::Debug: return "DEBUG";
        case Level::Trace: return "TRACE";
    }
    return "UNKNOWN";
}

std::string to_string(const FieldValue& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::string_view>) {
                // No quotes or escapes here: format_event_line handles strings itself, and
                // CapturingRecorder stores them as they are.
                return std::string(v);
            } else if constexpr (std::is_same_v<V, bool>) {
                return v ? "true" : "false";
            } else {
                return fmt::format("{}", v);
            }
        },
        value);
}

std::string format_event_line(std::chrono::system_clock::time_point when, const EventView& event) {
    // Rounding down, also for times before 1970, keeps the remainder between 0 and 999999. A
    // remainder of 42 microseconds is padded to .000042.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(when);
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(when - seconds).count();
    std::string line = fmt::format("{:%Y-%m-%dT%H:%M:%S}.{:06}Z {} {}: {}",
                                   fmt::gmtime(std::chrono::system_clock::to_time_t(seconds)), micros,
                                   level_name(event.level), event.target, event.message);
    for (const Field& f : event.fields) {
        line += ' ';
        line += f.name;
        line += '=';
        if (const auto* s = std::get_if<std::string_view>(&f.value)) {
            append_quoted(line, *s);
        } else {
            line += to_string(f.value);
        }
    }
    line += '\n';
    return line;
}

void set_recorder(std::shared_ptr<Recorder> recorder) {
    std::lock_guard guard(g_lock);
    // Pointer and flag change under one lock, so two concurrent calls can't leave the flag of one
    // with the pointer of the other. The old recorder may be destroyed here with g_lock held, so
    // its destructor must not emit events.
    g_recorder = std::move(recorder);
    g_enabled.store(g_recorder != nullptr, std::memory_order_release);
}

bool install_recorder_from_env() {
    const char* path = std::getenv("LANEWATCH_LOG");
    if (path == nullptr || *path == '\0') return true;
    std::FILE* file = std::fopen(path, "ae");
    if (file == nullptr) return false;
    set_recorder(std::make_shared<FileRecorder>(file));
    return true;
}

bool enabled() noexcept { return g_enabled.load(std::memory_order_acquire); }

void emit_slow(Level level, std::string_view target, std::string_view message, std::initializer_list<Field> fields) {
    // A copy of the pointer keeps the recorder alive while it records, even if another
    // thread replaces it meanwhile.
    const auto recorder = current_recorder();
    // The recorder may have been removed after the caller saw the flag set.
    if (!recorder) return;
    recorder->record(EventView{level, target, message, fields});
}

std::string CapturingRecorder::Event::field(std::string_view name) const {
    // The first match wins when a name occurs twice.
    for (const auto& [n, v] : fields) {
        if (n == name) return v;
    }
    return "";
}

void CapturingRecorder::record(const EventView& event) {
    Event e{event.level, std::string(event.target), std::string(event.message), {}};
    // The event's views end with this call, so names and values are copied into owned strings.
    for (const Field& f : event.fields) e.fields.emplace_back(std::string(f.name), to_string(f.value));
    std::lock_guard guard(lock_);
    events_.push_back(std::move(e));
}

std::vector<CapturingRecorder::Event> CapturingRecorder::events() const {
    // The caller gets a copy made under the lock and can walk it while other threads record.
    std::lock_guard guard(lock_);
    return events_;
}

void CapturingRecorder::clear() {
    std::lock_guard guard(lock_);
    events_.clear();
}

}  // namespace lanewatch::diag
