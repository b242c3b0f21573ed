/*
 * Keeps an error's causes as one flat list of messages, which report() prints in order between the
 * message and the location.
 */
#include "support/error.hpp"

#include <fmt/format.h>

namespace lanewatch {

Error::Error(std::string message, std::source_location where)
    : message_(std::move(message)), location_(where) {}

Error& Error::caused_by(std::string cause) & {
    causes_.push_back(std::move(cause));
    return *this;
}

Error&& Error::caused_by(std::string cause) && {
    causes_.push_back(std::move(cause));
    return std::move(*this);
}

Error& Error::caused_by(const Error& cause) & {
    // If this error wraps B, which was caused by C, the list gains B, then C; B's location is not
    // kept.
    causes_.push_back(cause.message());
    causes_.insert(causes_.end(), cause.causes().begin(), cause.causes().end());
    return *this;
}

Error&& Error::caused_by(const Error& cause) && {
    // Inside the method *this is an lvalue, so this calls the & overload, not itself.
    caused_by(cause);
    return std::move(*this);
}

std::string Error::report() const {
    std::string out = message_;
    for (const auto& cause : causes_) {
        out += fmt::format("\n  caused by: {}", cause);
    }
    out += fmt::format("\n  at {}:{}", location_.file_name(), location_.line());
    return out;
}

}  // namespace lanewatch
