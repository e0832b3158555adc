#include "core/jpeg/lossless/JpegSquarePixels.h"

#include <algorithm>
#include <cstring>

namespace glintmend {

TSquarePixels::TSquarePixels(std::span<const TSpotRect> squares, const TBitmap& raster, int x0, int y0)
    : x0_(x0), y0_(y0), width_(raster.Width()) {
  const int height = raster.Height();
  covered_.assign((std::size_t(width_) * std::size_t(height) + 63) / 64 + 1, 0);
  for (const TSpotRect& s : squares) {
    const int left = std::max(s.left - x0, 0), right = std::min(s.right - x0, width_);
    for (int y = std::max(s.top - y0, 0); y < std::min(s.bottom - y0, height); ++y)
      for (int x = left; x < right; ++x) {
        const std::size_t i = Index(x, y);
        covered_[i / 64] |= std::uint64_t(1) << (i % 64);
      }
  }
  rank_.resize(covered_.size());
  std::uint32_t count = 0;
  for (std::size_t w = 0; w < covered_.size(); ++w) {
    rank_[w] = count;
    count += std::uint32_t(__builtin_popcountll(covered_[w]));
  }
  old_.resize(3 * std::size_t(count));
  std::uint8_t* out = old_.data();
  for (std::size_t w = 0; w < covered_.size(); ++w)
    for (std::uint64_t bits = covered_[w]; bits; bits &= bits - 1) {
      const std::size_t i = w * 64 + std::size_t(__builtin_ctzll(bits));
      const std::size_t y = i / std::size_t(width_), x = i % std::size_t(width_);
      std::memcpy(out, raster.ScanLine(int(y)) + 3 * x, 3);
      out += 3;
    }
}

}  // namespace glintmend
