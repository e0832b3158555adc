#pragma once
#include <vector>

#include "core/pixels/Color.h"
#include "core/pixels/Raster.h"

namespace glintmend::testing {

// The 7 x 7 grey raster of the repair's worked example: 40 + 10x + 5y with
// a bright 3 x 3 spot of 255 over columns and rows 2 to 4.
inline TBitmap WorkedExample() {
  TBitmap raster;
  raster.SetSize(7, 7, 24);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x) {
      const int v = (x >= 2 && x <= 4 && y >= 2 && y <= 4) ? 255 : 40 + 10 * x + 5 * y;
      raster.SetPixel(x, y, RGB(v, v, v));
    }
  return raster;
}

// Its spot after the repair at X = Y = 3, W = 3, row by row.
inline const int kRepairedSpot[3][3] = {{62, 77, 92}, {69, 84, 99}, {77, 92, 107}};

// True when the raster is the worked example with its spot repaired.
inline bool IsRepairedExample(const TBitmap& raster) {
  if (raster.Width() != 7 || raster.Height() != 7) return false;
  const TBitmap input = WorkedExample();
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x) {
      const bool spot = x >= 2 && x <= 4 && y >= 2 && y <= 4;
      const int v = spot ? kRepairedSpot[y - 2][x - 2] : GetRValue(input.GetPixel(x, y));
      if (raster.GetPixel(x, y) != RGB(v, v, v)) return false;
    }
  return true;
}

}  // namespace glintmend::testing
