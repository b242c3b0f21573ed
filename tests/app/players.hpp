#pragma once
// Live players for the app tests: only the fields the CS and match rules look at.

#include <cstdint>
#include <string>
#include <utility>

#include "live_client/model.hpp"

namespace lanewatch::test {

inline LivePlayer player(std::string name, std::string team, std::string position, std::int64_t cs) {
    LivePlayer p;
    p.name = std::move(name);
    p.team = std::move(team);
    p.position = std::move(position);
    p.creep_score = cs;
    return p;
}

}  // namespace lanewatch::test
