#pragma once
// Failures are values: every call that can fail returns std::expected<T, Error>.
// An Error carries the message, the chain of causes that led to it (outermost first),
// the source location where it was raised and, when callers must tell failures apart, a kind
// (and, rarely, a number they compare).
//
// Kinds belong to the module that raises them: each names its own enum (update's FailureKind,
// the HTTP client's HttpFailureKind) and asks for that enum back, so this type knows none of
// them and a kind of one module is never mistaken for another's. A kind is not inherited by
// an error that wraps this one: the wrapper says what its callers need.

#include <cstdint>
#include <expected>
#include <optional>
#include <source_location>
#include <string>
#include <type_traits>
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

    template <class Kind>
        requires std::is_enum_v<Kind> && (sizeof(Kind) == 1)
    Error&& of_kind(Kind kind) && {
        kind_type_ = &kind_tag<Kind>;
        kind_ = static_cast<std::uint8_t>(kind);
        return std::move(*this);
    }
    template <class Kind>
        requires std::is_enum_v<Kind> && (sizeof(Kind) == 1)
    Error& of_kind(Kind kind) & {
        kind_type_ = &kind_tag<Kind>;
        kind_ = static_cast<std::uint8_t>(kind);
        return *this;
    }
    // The kind, when one of this enum was given.
    template <class Kind>
    std::optional<Kind> kind() const noexcept {
        if (kind_type_ != &kind_tag<Kind>) return std::nullopt;
        return static_cast<Kind>(kind_);
    }
    template <class Kind>
    bool is(Kind kind) const noexcept {
        return this->kind<Kind>() == kind;
    }

    // A number the failure carries for callers that compare it, not only show it: the status
    // of an HTTP answer whose body could not be read. Not inherited by a wrapper either.
    Error&& with_code(long code) && {
        code_ = code;
        return std::move(*this);
    }
    Error& with_code(long code) & {
        code_ = code;
        return *this;
    }
    std::optional<long> code() const noexcept { return code_; }

    // The report the entry writes after "Error: ": the message, then one line per cause
    // ("  caused by: ..."), then the location ("  at file:line").
    std::string report() const;

private:
    // One address per enum type, the same in every translation unit: the kind's identity.
    template <class Kind>
    static constexpr char kind_tag = 0;

    std::string message_;
    std::vector<std::string> causes_;
    std::source_location location_;
    const void* kind_type_ = nullptr;
    std::uint8_t kind_ = 0;
    std::optional<long> code_;
};

template <class T>
using Result = std::expected<T, Error>;

// `return fail("...");` inside a function returning Result<T>.
inline std::unexpected<Error> fail(std::string message,
                                   std::source_location where = std::source_location::current()) {
    return std::unexpected<Error>(Error(std::move(message), where));
}
// `return fail(kind, "...");` for a failure its callers tell apart.
template <class Kind>
    requires std::is_enum_v<Kind>
std::unexpected<Error> fail(Kind kind, std::string message, std::source_location where = std::source_location::current()) {
    return std::unexpected<Error>(Error(std::move(message), where).of_kind(kind));
}

}  // namespace lanewatch
