#pragma once
#include <cstdint>

#include "core/Color.h"
#include "core/Raster.h"

namespace glintmend {

// Channel-wise average of two colours, rounded down; invalid colours count
// as black.
TColor MixColors(TColor a, TColor b) noexcept;

// Overwrites the square of side 2*(W/2)+1 centred on (X, Y) in place with
// values interpolated from its surroundings. Every read sees the earlier
// writes of the same call: the order of the writes is the algorithm.
void RepairSpot(TBitmap& raster, std::int16_t X, std::int16_t Y, std::int16_t W);

}  // namespace glintmend
