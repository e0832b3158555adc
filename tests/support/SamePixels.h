#pragma once
#include <vector>

#include "core/pixels/Raster.h"

namespace glintmend::testing {

// Whether two rasters show the same colours, whatever their formats.
inline bool SamePixels(const TBitmap& a, const TBitmap& b) {
  std::vector<TColor> pa, pb;
  RasterToRGB(a, pa);
  RasterToRGB(b, pb);
  return a.Width() == b.Width() && a.Height() == b.Height() && pa == pb;
}

}  // namespace glintmend::testing
