/*
 * Records which pixels of a window raster lie in any spot square, one bit per pixel in raster
 * order, and saves those pixels' three bytes apart from the raster. A per-word count of set bits
 * lets Old find a pixel's saved bytes by its rank among covered pixels. The mask is built first,
 * then the ranks, then the colour copy, which follows the mask's bit order.
 */
#include "core/jpeg/lossless/JpegSquarePixels.h"

#include <algorithm>
#include <cstring>

namespace glintmend {

TSquarePixels::TSquarePixels(std::span<const TSpotRect> squares, const TBitmap& raster, int x0, int y0)
    : x0_(x0), y0_(y0), width_(raster.Width()) {
  const int height = raster.Height();
  // Enough words for every pixel, plus the spare word Row may read.
  covered_.assign((std::size_t(width_) * std::size_t(height) + 63) / 64 + 1, 0);
  for (const TSpotRect& s : squares) {
    const int left = std::max(s.left - x0, 0), right = std::min(s.right - x0, width_);
    for (int y = std::max(s.top - y0, 0); y < std::min(s.bottom - y0, height); ++y)
      for (std::size_t i = Index(left, y), end = Index(right, y); i < end;) {
        // The row's bits in this word.
        const std::size_t bit = i % 64, count = std::min<std::size_t>(64 - bit, end - i);
        // Sets count bits starting at bit. At bit 60 with count 4, the mask is 0xF << 60. A full
        // word is special-cased because shifting by 64 is undefined.
        covered_[i / 64] |= (count == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << count) - 1) << bit;
        i += count;
      }
  }
  rank_.resize(covered_.size());
  std::uint32_t count = 0;
  for (std::size_t w = 0; w < covered_.size(); ++w) {
    // Prefix count: if words 0 and 1 hold 5 and 3 set bits, rank_ is 0, 5, 8.
    rank_[w] = count;
    count += std::uint32_t(__builtin_popcountll(covered_[w]));
  }
  old_.resize(3 * std::size_t(count));
  std::uint8_t* out = old_.data();
  std::size_t y = 0, rowStart = 0;  // the row of the pixel last found, and its first pixel's index
  for (std::size_t w = 0; w < covered_.size(); ++w)
    for (std::uint64_t bits = covered_[w]; bits; bits &= bits - 1) {
      const std::size_t i = w * 64 + std::size_t(__builtin_ctzll(bits));
      // Moves to the row holding pixel i. Pixels are found in increasing order, so the row only
      // moves forward.
      for (; i - rowStart >= std::size_t(width_); rowStart += std::size_t(width_)) ++y;
      std::memcpy(out, raster.ScanLine(int(y)) + 3 * (i - rowStart), 3);
      out += 3;
    }
}

}  // namespace glintmend
