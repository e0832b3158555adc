#pragma once
// What the lossless repair will write, seen before it is written: a band of
// the repaired file's picture, decoded as the picture decodes.
#include <cstdint>
#include <span>

#include "core/pixels/Raster.h"
#include "core/repair/SpotRepair.h"

namespace glintmend {

// Rows `top` to `bottom` - 1 (cut to the picture) of the picture of `jpeg`
// with `spots` repaired losslessly, into `band`, whose row 0 is picture row
// max(top, 0); 24 bits, or 8-bit greys as a greyscale file decodes. The
// errors of RepairJpegLosslessly and of the decoder.
void DecodeLosslessRepairBand(std::span<const std::uint8_t> jpeg, std::span<const TSpot> spots, int top, int bottom,
                              TBitmap& band);

}  // namespace glintmend
