#pragma once
#include <cstdint>
#include <vector>

#include "core/detect/PhotoEvidence.h"
#include "core/pixels/LargeArray.h"

namespace glintmend {

// Per pixel, the photos in which its light evidence peaks: the largest of
// its 3 x 3 and at least half a spread. A defect sits at its own pixel in
// every photo that shows it, so it peaks there in most of them; a sum that
// chance made of small terms lined up peaks at one pixel in about one photo
// of nine. A byte per pixel: the count stops at 255. The picture's outermost
// rows and columns, with fewer neighbours to beat, are not counted.
class TPeakCount {
 public:
  TPeakCount() = default;
  TPeakCount(int width, int height);

  // Counts the peaks of rows [top, bottom) of a photo's light evidence in
  // the tiles (of tileSize, row by row) where `counted[t]`, as the sums do.
  void AddRows(const TEvidencePlane& light, const std::vector<bool>& counted, int tileSize, int tileColumns,
               int top, int bottom);

  // The mean and deviation of a tile's counts, made when first asked for.
  struct TTileLevel {
    bool known = false;
    float mean = 0, deviation = 0;
  };
  // By how far the count at (x, y) stands out of the counts of its tile's
  // pixels, in their standard deviation; 0 for a pixel not counted.
  // `tiles` keeps the levels of the tiles asked, for the next pixels.
  float Standing(int x, int y, int tileSize, std::vector<TTileLevel>& tiles) const;

 private:
  int width_ = 0, height_ = 0;
  TLargeArray<std::uint8_t> counts_;
};

}  // namespace glintmend
