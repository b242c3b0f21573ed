#pragma once
// Which side of the map a player or an object is on. Two rules read a side out of a name, and
// they answer differently on purpose:
//  - `side_of_object` reads the prefixes the game gives its objects in real answers (minions,
//    turrets, inhibitors); the match panel counts objectives with it.
//  - `guessed_side` is the events feed's guess for a name no player has: the side's text
//    anywhere in the name. It misses the Turret_T1_/Turret_T2_/Barracks_ names that real
//    answers use, and places any name that merely contains "T100" or "TOrder"; the feed's
//    colours are defined by it, so it stays as it is.

#include <cstdint>
#include <string_view>

namespace lanewatch {

enum class Side : std::uint8_t { Order, Chaos, Unknown };

// "ORDER", "CHAOS"; "" for Unknown.
const char* side_name(Side side);

// The side of a team text as the game writes it ("ORDER", "CHAOS").
Side side_of_team(std::string_view team);

// ORDER for CHAOS and back; Unknown stays Unknown.
Side other_side(Side side);

// The side an object's name starts with: Minion_T100… / Minion_T200…, Turret_T1_… /
// Turret_T2_… (also Turret_TOrder_… / Turret_TChaos_…), Barracks_T1_… / Barracks_T2_…; T1
// and T100 are ORDER, T2 and T200 CHAOS.
Side side_of_object(std::string_view name);

// The events feed's guess: a name containing "TOrder" or "T100" is ORDER, else one containing
// "TChaos" or "T200" is CHAOS, tried in that order.
Side guessed_side(std::string_view name);

}  // namespace lanewatch
