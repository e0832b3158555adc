#pragma once
#include <cstdint>
#include <span>

#include "core/pixels/Color.h"
#include "core/pixels/Raster.h"

namespace glintmend {

// Channel-wise average of two colours, rounded down; invalid colours count
// as black.
TColor MixColors(TColor a, TColor b) noexcept;

// Overwrites the square of side 2*(W/2)+1 centred on (X, Y) in place with
// values interpolated from its surroundings. Every read sees the earlier
// writes of the same call: the order of the writes is the algorithm.
void RepairSpot(TBitmap& raster, std::int16_t X, std::int16_t Y, std::int16_t W);

// One spot to repair: its centre and repair size, as RepairSpot takes them.
struct TSpot {
  std::int16_t X = 0;
  std::int16_t Y = 0;
  std::int16_t W = 0;
  friend bool operator==(const TSpot&, const TSpot&) = default;
};

// RepairSpot for each spot in order; each reads what the ones before wrote.
void RepairSpots(TBitmap& raster, std::span<const TSpot> spots);

}  // namespace glintmend
