/*
 * Describes a lookup as a variant whose alternatives carry just the data of their state, along
 * with the limits of the retry loop.
 */
#pragma once
// The state of the party lookup as the summoners table shows it.

#include <cstdint>
#include <string>
#include <variant>

#include "party/model.hpp"

namespace lanewatch {

// Counts the first try too, so seven failures mean six waits: 5, 10, 20, 40, then 60 twice,
// because doubling 40 is capped.
inline constexpr std::uint32_t PARTY_MAX_ATTEMPTS = 7;
inline constexpr std::uint64_t PARTY_INITIAL_DELAY_SECS = 5;
inline constexpr std::uint64_t PARTY_MAX_DELAY_SECS = 60;

namespace party_status {
struct Idle { friend bool operator==(const Idle&, const Idle&) = default; };
struct Loading { friend bool operator==(const Loading&, const Loading&) = default; };
struct Retrying {
    // The attempt that has just failed, counted from 1; `delay_secs` is the wait before the next.
    std::uint32_t attempt = 0;
    std::uint32_t max_attempts = 0;
    std::uint64_t delay_secs = 0;
    friend bool operator==(const Retrying&, const Retrying&) = default;
};
struct Loaded {
    PartyGame game;
    friend bool operator==(const Loaded&, const Loaded&) = default;
};
struct Error {
    std::string message;
    friend bool operator==(const Error&, const Error&) = default;
};
}  // namespace party_status

using PartyStatus = std::variant<party_status::Idle, party_status::Loading, party_status::Retrying,
                                 party_status::Loaded, party_status::Error>;

}  // namespace lanewatch
