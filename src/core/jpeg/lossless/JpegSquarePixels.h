#pragma once
// The pixels the repair may overwrite, as they were before it: which pixels
// of a window lie in a spot's square, one bit a pixel, and the colour of
// each, kept apart from the raster that the repair then changes in place.
#include <cstdint>
#include <span>
#include <vector>

#include "core/pixels/Raster.h"
#include "core/jpeg/lossless/JpegRepairPlan.h"

namespace glintmend {

class TSquarePixels {
 public:
  // Marks the squares' pixels within the raster, whose pixel (0, 0) is
  // picture pixel (x0, y0), and keeps their colours.
  TSquarePixels(std::span<const TSpotRect> squares, const TBitmap& raster, int x0, int y0);

  // Picture pixels [x, x + count) of row y, one bit each, pixel x lowest;
  // every pixel must lie in the raster, count at most 32.
  std::uint32_t Row(int x, int y, int count) const {
    const std::size_t i = Index(x - x0_, y - y0_);
    const std::size_t word = i / 64, shift = i % 64;
    std::uint64_t bits = covered_[word] >> shift;
    if (shift + std::size_t(count) > 64) bits |= covered_[word + 1] << (64 - shift);
    return std::uint32_t(bits & ((std::uint64_t(1) << count) - 1));
  }
  // The blue, green and red bytes a covered picture pixel held.
  const std::uint8_t* Old(int x, int y) const {
    const std::size_t i = Index(x - x0_, y - y0_);
    const std::uint64_t below = covered_[i / 64] & ((std::uint64_t(1) << (i % 64)) - 1);
    return &old_[3 * (std::size_t(rank_[i / 64]) + std::size_t(__builtin_popcountll(below)))];
  }

 private:
  std::size_t Index(int x, int y) const { return std::size_t(y) * std::size_t(width_) + std::size_t(x); }

  int x0_, y0_, width_;
  std::vector<std::uint64_t> covered_;  // one spare word, so that Row may read one past
  std::vector<std::uint32_t> rank_;     // covered pixels before each word
  std::vector<std::uint8_t> old_;       // three bytes for each covered pixel, in raster order
};

}  // namespace glintmend
