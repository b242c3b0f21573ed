#pragma once
// Failures are values: every call that can fail returns std::expected<T, Error>.
// An Error carries the message, the chain of causes that led to it (outermost first)
// and the source location where it was raised.

#include <expected>
#include <source_location>
#include <string>
#include <utility>
#include <vector>

namespace lanewatch {

class Error {
public:
    explicit Error(std::string message, std::source_location where = std::source_location::current());

    // Adds a cause below the existing ones: the message of a lower-level failure.
    Error& caused_by(std::string cause) &;
    Error&& caused_by(std::string cause) &&;
    // Wraps another error: its message and causes become this error's causes.
    Error& caused_by(const Error& cause) &;
    Error&& caused_by(const Error& cause) &&;

    const std::string& message() const noexcept { return message_; }
    const std::vector<std::string>& causes() const noexcept { return causes_; }
    const std::source_location& location() const noexcept { return location_; }

    // The report the entry writes after "Error: ": the message, then one line per cause
    // ("  caused by: ..."), then the location ("  at file:line").
    std::string report() const;

private:
    std::string message_;
    std::vector<std::string> causes_;
    std::source_location location_;
};

template <class T>
using Result = std::expected<T, Error>;

// `return fail("...");` inside a function returning Result<T>.
inline std::unexpected<Error> fail(std::string message,
                                   std::source_location where = std::source_location::current()) {
    return std::unexpected<Error>(Error(std::move(message), where));
}

}  // namespace lanewatch
