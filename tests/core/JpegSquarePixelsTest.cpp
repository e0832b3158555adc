// The squares' pixels: which pixels of a window they cover, read a row at
// a time, and the colours those held before the raster changed.
#include <gtest/gtest.h>

#include <vector>

#include "core/jpeg/lossless/JpegSquarePixels.h"

namespace glintmend {
namespace {

// 150 pixels a row: rows start in the middle of the mask's 64-bit words.
constexpr int kWidth = 150, kHeight = 7, kX0 = 16, kY0 = 8;

std::uint8_t Channel(int x, int y, int c) { return std::uint8_t(x * 7 + y * 31 + c * 101); }

TEST(JpegSquarePixels, CoverageRowsAndOldColoursMatchTheSquares) {
  TBitmap raster;
  raster.SetSize(kWidth, kHeight, 24);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      for (int c = 0; c < 3; ++c) raster.MutableScanLine(y)[3 * x + c] = Channel(x, y, c);
  // In picture coordinates: overlapping ones, one across a word boundary,
  // ones cut by the window's edges, one wholly outside it, an empty one.
  const std::vector<TSpotRect> squares{{20, 9, 25, 14},   {23, 11, 30, 16},  {75, 8, 85, 11},
                                       {10, 5, 18, 10},   {160, 12, 170, 30}, {200, 8, 210, 15},
                                       {40, 10, 40, 14}};
  const TSquarePixels pixels(squares, raster, kX0, kY0);
  const auto covered = [&](int x, int y) {
    for (const TSpotRect& s : squares)
      if (x >= s.left && x < s.right && y >= s.top && y < s.bottom) return true;
    return false;
  };

  // The raster changes everywhere; the old colours stay.
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < 3 * kWidth; ++x) raster.MutableScanLine(y)[x] ^= 0x5A;

  int coveredPixels = 0;
  for (int y = kY0; y < kY0 + kHeight; ++y)
    for (int x = kX0; x < kX0 + kWidth; ++x) {
      for (int count = 1; count <= 32 && x + count <= kX0 + kWidth; ++count) {
        std::uint32_t expected = 0;
        for (int i = 0; i < count; ++i) expected |= std::uint32_t(covered(x + i, y)) << i;
        ASSERT_EQ(pixels.Row(x, y, count), expected) << x << "," << y << " count " << count;
      }
      if (!covered(x, y)) continue;
      ++coveredPixels;
      const std::uint8_t* old = pixels.Old(x, y);
      for (int c = 0; c < 3; ++c) ASSERT_EQ(old[c], Channel(x - kX0, y - kY0, c)) << x << "," << y;
    }
  EXPECT_EQ(coveredPixels, 25 + 28 - 6 + 30 + 4 + 18);  // the overlap counted once, cut squares in part
}

}  // namespace
}  // namespace glintmend
