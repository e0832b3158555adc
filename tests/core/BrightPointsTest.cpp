/*
 * Checks the bright-point detector on a 40 x 30 grey ramp. Each test lights small squares, lines
 * or blocks on the ramp and calls FindBrightPoints with a minimum excess of 40. The tests compare
 * the centres, channels and radii found, and check that lines, edges, faint spots and large
 * patches give nothing. They also check that a count limit keeps the strongest points and that
 * tiny or empty rasters are handled.
 */
#include "core/detect/BrightPoints.h"

#include <gtest/gtest.h>

namespace glintmend {
namespace {

// 40 x 30, a soft grey ramp.
TBitmap Ramp() {
  // Red and green rise by one per column and blue by one per row, so no pixel stands out from its
  // neighbours. For example, (10, 12) is RGB(70, 70, 82).
  TBitmap raster;
  raster.SetSize(40, 30, 24);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) raster.SetPixel(x, y, RGB(60 + x, 60 + x, 70 + y));
  return raster;
}

void Light(TBitmap& raster, int x0, int y0, int side, int r, int g, int b) {
  for (int y = y0; y < y0 + side; ++y)
    for (int x = x0; x < x0 + side; ++x) {
      const TColor c = raster.GetPixel(x, y);
      // A pixel whose colour reads as negative is left alone, and the rest of the square is still
      // lit.
      if (c < 0) continue;
      raster.SetPixel(x, y, RGB(std::min(255, GetRValue(c) + r), std::min(255, GetGValue(c) + g),
                                std::min(255, GetBValue(c) + b)));
    }
}

TEST(BrightPoints, FindsSmallSpotsWithTheirChannelsAndExtent) {
  struct Case {
    const char* what;
    int x, y, side;  // the lit square's top left corner and side
    int r, g, b;
    std::vector<TBrightPoint> expected;
  };
  // The expected point is the middle of the square, and the radius is half the side. A 3 x 3 at
  // (20, 10) gives (21, 11) with radius 1, and the 2 x 2 at (38, 28) gives (39, 29). Adding 30
  // stays under the excess of 40, and a 6 x 6 square is too large to count.
  const Case cases[] = {
      {"one white pixel", 10, 12, 1, 120, 120, 120, {{10, 12, 7, 0, 0}}},
      {"a red 3 x 3", 20, 10, 3, 100, 0, 0, {{21, 11, kChannelRed, 0, 1}}},
      {"a blue pixel", 30, 20, 1, 0, 0, 90, {{30, 20, kChannelBlue, 0, 0}}},
      {"5 x 5", 15, 15, 5, 100, 100, 100, {{17, 17, 7, 0, 2}}},
      {"left edge", 0, 14, 1, 100, 100, 100, {{0, 14, 7, 0, 0}}},
      {"top left corner", 0, 0, 1, 100, 100, 100, {{0, 0, 7, 0, 0}}},
      {"bottom right corner, 2 x 2", 38, 28, 2, 100, 100, 100, {{39, 29, 7, 0, 1}}},
      {"too faint", 10, 12, 1, 30, 30, 30, {}},
      {"too large: 6 x 6", 10, 10, 6, 100, 100, 100, {}},
  };
  for (const Case& c : cases) {
    TBitmap raster = Ramp();
    Light(raster, c.x, c.y, c.side, c.r, c.g, c.b);
    const std::vector<TBrightPoint> points = FindBrightPoints(raster, 40, 100);
    ASSERT_EQ(points.size(), c.expected.size()) << c.what;
    for (std::size_t i = 0; i < points.size(); ++i) {
      EXPECT_EQ(points[i].x, c.expected[i].x) << c.what;
      EXPECT_EQ(points[i].y, c.expected[i].y) << c.what;
      EXPECT_EQ(points[i].channels, c.expected[i].channels) << c.what;
      EXPECT_EQ(points[i].radius, c.expected[i].radius) << c.what;
      // The excess is only checked against the threshold, never compared with an exact value.
      EXPECT_GE(points[i].excess, 40) << c.what;
    }
  }
}

// A full row, a full column and a 12 x 12 block are all brighter than the ramp, yet none of them
// is a small spot.
TEST(BrightPoints, LinesAndEdgesAreNoPoints) {
  TBitmap raster = Ramp();
  for (int x = 0; x < 40; ++x) raster.SetPixel(x, 8, RGB(250, 250, 250));   // a wire
  for (int y = 0; y < 30; ++y) raster.SetPixel(25, y, RGB(250, 250, 250));  // a pole
  for (int y = 18; y < 30; ++y)                                              // a bright wall
    for (int x = 0; x < 12; ++x) raster.SetPixel(x, y, RGB(240, 240, 240));
  EXPECT_TRUE(FindBrightPoints(raster, 40, 100).empty());
}

TEST(BrightPoints, KeepsTheStrongestAndCopesWithTinyImages) {
  TBitmap raster = Ramp();
  Light(raster, 5, 5, 1, 60, 60, 60);
  Light(raster, 20, 5, 1, 150, 150, 150);
  Light(raster, 30, 20, 1, 100, 100, 100);
  // With a limit of 2, the points lit by +150 and +100 stay, strongest first, and the +60 point is
  // dropped.
  const std::vector<TBrightPoint> strongest = FindBrightPoints(raster, 40, 2);
  ASSERT_EQ(strongest.size(), 2u);
  EXPECT_EQ(strongest[0].x, 20);
  EXPECT_EQ(strongest[1].x, 30);

  for (int side : {1, 2, 4, 7}) {
    TBitmap tiny;
    tiny.SetSize(side, side, 24);
    tiny.SetPixel(side / 2, side / 2, RGB(255, 255, 255));
    // Nothing is asserted here: the call must only finish, even at side 1 where the lit pixel is
    // the whole image.
    FindBrightPoints(tiny, 40, 100);  // no read outside: the sanitizers watch
  }
  EXPECT_TRUE(FindBrightPoints(TBitmap(), 40, 100).empty());
}

}  // namespace
}  // namespace glintmend
