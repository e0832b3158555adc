#pragma once
#include <span>
#include <vector>

#include "core/pixels/Raster.h"
#include "core/repair/SpotRepair.h"

namespace glintmend {

// Rows of an image that a group of spot repairs reads and writes, and
// nothing else does: a band can be repaired on its own, holding only its
// rows, with the pixels the whole image would get.
struct TSpotBand {
  int top = 0;     // first row, inside the image
  int bottom = 0;  // last row, inside the image
  std::vector<TSpot> spots;  // in list order
};

// The bands of a spot list on an image `height` rows high, top-down and
// disjoint. A repair at Y with half size h touches rows Y-h-1 .. Y+h+1;
// repairs whose rows overlap share a band and keep their order, since each
// reads what the ones before wrote. Repairs that touch no row of the image
// (or have a negative size) change nothing and are left out.
std::vector<TSpotBand> SpotBands(std::span<const TSpot> spots, int height);

// Repairs a band whose rows top .. bottom are rows 0 .. of `rows` (the
// image's width and format). Rows above and below the band read as outside
// the raster, which is what they are where a repair reaches them.
void RepairBand(TBitmap& rows, const TSpotBand& band);

}  // namespace glintmend
