/*
 * Compares an upper-cased copy, so "utility" gives "Support"; a text matching no name goes to
 * printable_line in its original case.
 */
#include "match/roles.hpp"

#include "support/text.hpp"

namespace lanewatch {

std::string role_label(std::string_view role) {
    const std::string upper = upper_case(role);
    if (upper == "TOP") return "Top";
    if (upper == "JUNGLE") return "Jungle";
    if (upper == "MIDDLE") return "Mid";
    if (upper == "BOTTOM") return "Bot";
    if (upper == "UTILITY") return "Support";
    return printable_line(role);
}

}  // namespace lanewatch
