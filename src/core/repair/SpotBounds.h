#pragma once
#include "core/repair/SpotRepair.h"

namespace glintmend {

// Whether the square a spot repairs (side 2*(W/2)+1 centred on X, Y) lies
// wholly outside a picture of width x height, so that it changes nothing:
// a spot list made for another camera, or a typing slip.
constexpr bool SpotOutside(const TSpot& spot, int width, int height) noexcept {
  const int half = spot.W / 2;
  return spot.X - half >= width || spot.Y - half >= height || spot.X + half < 0 || spot.Y + half < 0;
}

}  // namespace glintmend
