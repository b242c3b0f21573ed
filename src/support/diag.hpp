#pragma once
// Structured diagnostic events: a level, a target such as "lanewatch::ocr_task", a message
// and named fields. Nothing is recorded unless a recorder is installed, and then the cost of
// an event that nobody records is one atomic load: field values are views, not copies.
// Events never reach the screen.
//
// The opt-in file recorder: when LANEWATCH_LOG names a file, install_recorder_from_env()
// appends one line per event to it.

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <type_traits>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace lanewatch::diag {

enum class Level : std::uint8_t { Error, Warn, Info, Debug, Trace };

std::string_view level_name(Level level);

using FieldValue = std::variant<std::string_view, std::int64_t, std::uint64_t, double, bool>;

struct Field {
    std::string_view name;
    FieldValue value;

    Field(std::string_view n, std::string_view v) : name(n), value(v) {}
    Field(std::string_view n, const char* v) : name(n), value(std::string_view(v)) {}
    Field(std::string_view n, const std::string& v) : name(n), value(std::string_view(v)) {}
    Field(std::string_view n, bool v) : name(n), value(v) {}
    Field(std::string_view n, double v) : name(n), value(v) {}
    template <class I>
        requires(std::is_integral_v<I> && !std::is_same_v<I, bool>)
    Field(std::string_view n, I v)
        : name(n),
          value(std::is_signed_v<I> ? FieldValue(static_cast<std::int64_t>(v))
                                    : FieldValue(static_cast<std::uint64_t>(v))) {}
};

// One event as a recorder sees it; the views are valid only during record().
struct EventView {
    Level level;
    std::string_view target;
    std::string_view message;
    std::initializer_list<Field> fields;
};

// Renders a field value as text: strings as they are, numbers in decimal, bools as true/false.
std::string to_string(const FieldValue& value);

// The file recorder's line for one event, newline included:
//   2024-05-01T12:00:00.123456Z WARN lanewatch::ocr_task: message name="text" count=3
// The time is UTC; string values are quoted, with \" \\ \n \r \t and \xHH escapes.
std::string format_event_line(std::chrono::system_clock::time_point when, const EventView& event);

class Recorder {
public:
    virtual ~Recorder() = default;
    virtual void record(const EventView& event) = 0;
};

// Installs (or, with nullptr, removes) the process-wide recorder. Thread-safe.
void set_recorder(std::shared_ptr<Recorder> recorder);

// Installs the file recorder when LANEWATCH_LOG is set and not empty (appending to the
// file, creating it if needed). Returns false when the file cannot be opened (nothing
// installed then); true otherwise, also when the variable is unset.
bool install_recorder_from_env();

bool enabled() noexcept;

void emit_slow(Level level, std::string_view target, std::string_view message,
               std::initializer_list<Field> fields);

inline void emit(Level level, std::string_view target, std::string_view message,
                 std::initializer_list<Field> fields = {}) {
    if (enabled()) emit_slow(level, target, message, fields);
}

inline void warn(std::string_view target, std::string_view message, std::initializer_list<Field> fields = {}) {
    emit(Level::Warn, target, message, fields);
}
inline void info(std::string_view target, std::string_view message, std::initializer_list<Field> fields = {}) {
    emit(Level::Info, target, message, fields);
}

// A recorder that keeps owned copies of every event; for tests.
class CapturingRecorder : public Recorder {
public:
    struct Event {
        Level level;
        std::string target;
        std::string message;
        std::vector<std::pair<std::string, std::string>> fields;
        std::string field(std::string_view name) const;  // "" when absent
    };
    void record(const EventView& event) override;
    std::vector<Event> events() const;
    void clear();

private:
    mutable std::mutex lock_;
    std::vector<Event> events_;
};

}  // namespace lanewatch::diag
