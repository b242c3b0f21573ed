#pragma once
#include "views/palette.hpp"

namespace lanewatch::test {

// The theme the views' tests draw in unless they try another.
inline const Palette kDefaultPalette = theme_palette("default");

}  // namespace lanewatch::test
