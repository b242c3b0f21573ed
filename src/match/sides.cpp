/*
 * Maps team names and object names to a side, with Unknown as the answer for whatever matches
 * nothing. side_of_object accepts known prefixes only, while guessed_side looks for a marker
 * anywhere in the name and so accepts more.
 */
#include "match/sides.hpp"

namespace lanewatch {

const char* side_name(Side side) {
    switch (side) {
        case Side::Order: return "ORDER";
        case Side::Chaos: return "CHAOS";
        case Side::Unknown: break;
    }
    return "";
}

Side side_of_team(std::string_view team) {
    // The match is exact and case-sensitive: "order" gives Unknown.
    if (team == "ORDER") return Side::Order;
    if (team == "CHAOS") return Side::Chaos;
    return Side::Unknown;
}

Side other_side(Side side) {
    switch (side) {
        case Side::Order: return Side::Chaos;
        case Side::Chaos: return Side::Order;
        case Side::Unknown: break;
    }
    return Side::Unknown;
}

Side side_of_object(std::string_view name) {
    struct Prefix {
        std::string_view text;
        Side side;
    };
    // No prefix here begins another, so their order does not matter. The closing underscore keeps
    // "Turret_T1_" from matching a name that starts with "Turret_T10".
    constexpr Prefix prefixes[] = {
        {"Minion_T100", Side::Order},   {"Minion_T200", Side::Chaos},   {"Turret_T1_", Side::Order},
        {"Turret_T2_", Side::Chaos},    {"Turret_TOrder_", Side::Order}, {"Turret_TChaos_", Side::Chaos},
        {"Barracks_T1_", Side::Order},  {"Barracks_T2_", Side::Chaos},
    };
    for (const Prefix& p : prefixes) {
        if (name.starts_with(p.text)) return p.side;
    }
    return Side::Unknown;
}

Side guessed_side(std::string_view name) {
    const auto contains = [name](std::string_view text) { return name.find(text) != std::string_view::npos; };
    // Order's markers are tested first, so a name holding markers of both sides counts as Order.
    if (contains("TOrder") || contains("T100")) return Side::Order;
    if (contains("TChaos") || contains("T200")) return Side::Chaos;
    return Side::Unknown;
}

}  // namespace lanewatch
