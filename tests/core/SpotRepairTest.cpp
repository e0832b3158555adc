/*
 * Tests spot repair on the 7 x 7 grey raster from WorkedExample. MixColors averages two colours
 * per channel, RepairSpot rewrites a square around a spot from its surroundings, and RepairSpots
 * applies a list in order. Greys turns a raster into one value per pixel and fails if any pixel is
 * not grey. With patches single cells of an expected grid, so each case lists only the pixels it
 * expects to change.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/repair/SpotRepair.h"
#include "support/WorkedExample.h"

namespace glintmend {
namespace {

using Grid = std::vector<std::vector<int>>;

using testing::WorkedExample;

Grid Greys(const TBitmap& raster) {
  Grid g(raster.Height(), std::vector<int>(raster.Width()));
  for (int y = 0; y < raster.Height(); ++y)
    for (int x = 0; x < raster.Width(); ++x) {
      const TColor c = raster.GetPixel(x, y);
      EXPECT_EQ(GetRValue(c), GetGValue(c));
      EXPECT_EQ(GetRValue(c), GetBValue(c));
      g[y][x] = GetRValue(c);
    }
  return g;
}

Grid Input() { return Greys(WorkedExample()); }

// Each change is {x, y, value}, and the grid is indexed row first.
Grid With(Grid g, std::initializer_list<std::array<int, 3>> changes) {
  for (auto [x, y, v] : changes) g[y][x] = v;
  return g;
}

TEST(MixColors, AveragesEachChannelRoundingDown) {
  struct Case { TColor a, b, expected; };
  const Case cases[] = {
      {RGB(60, 60, 60), RGB(65, 65, 65), RGB(62, 62, 62)},
      {RGB(255, 0, 1), RGB(255, 255, 0), RGB(255, 127, 0)},
      {RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255)},  // 9-bit sums
      {clInvalid, RGB(200, 100, 50), RGB(100, 50, 25)},              // invalid is black
      {clInvalid, clInvalid, 0},
      {RGB(1, 3, 5), RGB(0, 0, 0), RGB(0, 1, 2)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MixColors(c.a, c.b), c.expected) << std::hex << c.a << " " << c.b;
    EXPECT_EQ(MixColors(c.b, c.a), c.expected);
    EXPECT_EQ(MixColors(c.a, c.b) & 0xFF000000, 0);
  }
}

struct RepairCase {
  const char* name;
  int x, y, w;
  Grid expected;
};

TEST(RepairSpot, WorkedExamples) {
  const Grid input = Input();
  const Grid w4 = {
      {40, 50, 60, 70, 80, 90, 100},   {45, 47, 53, 70, 88, 97, 105},
      {50, 48, 50, 72, 95, 103, 110},  {55, 57, 61, 83, 106, 112, 115},
      {60, 66, 73, 95, 118, 121, 120}, {65, 72, 81, 98, 116, 122, 125},
      {70, 80, 90, 100, 110, 120, 130}};
  const RepairCase cases[] = {
      {"W=3 centre", 3, 3, 3,
       With(input, {{2, 2, 62}, {3, 2, 77}, {4, 2, 92}, {2, 3, 69}, {3, 3, 84}, {4, 3, 99},
                    {2, 4, 77}, {3, 4, 92}, {4, 4, 107}})},
      {"W=4", 3, 3, 4, w4},
      {"W=5 same square as W=4", 3, 3, 5, w4},
      {"corner X=Y=1", 1, 1, 3,
       With(input, {{0, 0, 0}, {1, 0, 17}, {2, 0, 35}, {0, 1, 13}, {1, 1, 79}, {2, 1, 145},
                    {0, 2, 27}, {1, 2, 141}, {2, 2, 255}})},
      {"whole raster covered", 20, 20, 99, Grid(7, std::vector<int>(7, 0))},
      {"all outside", 100, 100, 3, input},
  };
  for (const RepairCase& c : cases) {
    TBitmap raster = WorkedExample();
    RepairSpot(raster, std::int16_t(c.x), std::int16_t(c.y), std::int16_t(c.w));
    EXPECT_EQ(Greys(raster), c.expected) << c.name;
  }
}

TEST(RepairSpot, FarCornerBlendsBlackFromOutside) {
  TBitmap raster = WorkedExample();
  RepairSpot(raster, 6, 6, 3);
  const Grid g = Greys(raster);
  // (6,6) is written last by the row pass from (6,5) and the black below.
  EXPECT_EQ(g[6][6], g[5][6] / 2);
  // Nothing outside the 2 x 2 visible part of the square changed.
  const Grid in = Input();
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x)
      if (x < 5 || y < 5) {
        EXPECT_EQ(g[y][x], in[y][x]) << x << "," << y;
      }
}

TEST(RepairSpot, EmptyRasterAndNegativeSizeDoNothing) {
  TBitmap empty;
  RepairSpot(empty, 3, 3, 3);
  EXPECT_TRUE(empty.Empty());
  TBitmap raster = WorkedExample();
  RepairSpot(raster, 3, 3, -4);
  EXPECT_EQ(Greys(raster), Input());
}

TEST(RepairSpot, PaletteRasterStoresNearestPaletteColourBeforeLaterReads) {
  // A palette of every fourth grey: each average is snapped to it (ties to
  // the first, darker entry) before it is read again, so the results differ
  // from the 24-bit ones.
  std::vector<TColor> palette;
  for (int v = 0; v < 256; v += 4) palette.push_back(RGB(v, v, v));
  palette.push_back(RGB(255, 255, 255));
  TBitmap raster;
  raster.SetPalette(palette);
  // SetSize gives 8 bits per pixel with the palette already set, and SetPixel stores the nearest
  // entry. The input therefore already differs from the 24-bit example, as the snapped grid
  // records.
  raster.SetSize(7, 7, 8);
  const TBitmap rgb = WorkedExample();
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x) raster.SetPixel(x, y, rgb.GetPixel(x, y));
  const Grid snapped = {
      {40, 48, 60, 68, 80, 88, 100},   {44, 56, 64, 76, 84, 96, 104},
      {48, 60, 255, 255, 255, 100, 108}, {56, 64, 255, 255, 255, 104, 116},
      {60, 68, 255, 255, 255, 108, 120}, {64, 76, 84, 96, 104, 116, 124},
      {68, 80, 88, 100, 108, 120, 128}};
  ASSERT_EQ(Greys(raster), snapped);

  RepairSpot(raster, 3, 3, 3);
  // The centre ends at 80 here instead of 84 in the 24-bit case, because each snapped average
  // feeds the next one read.
  EXPECT_EQ(Greys(raster), With(snapped, {{2, 2, 60}, {3, 2, 76}, {4, 2, 92}, {2, 3, 68}, {3, 3, 80},
                                          {4, 3, 96}, {2, 4, 76}, {3, 4, 88}, {4, 4, 104}}));
}

TEST(RepairSpot, RepairingACopyLeavesTheSourceAlone) {
  const TBitmap source = WorkedExample();
  TBitmap copy = source;
  // Repairing the copy must leave the source equal to Input, while the copy's centre becomes 84.
  RepairSpot(copy, 3, 3, 3);
  EXPECT_EQ(Greys(source), Input());
  EXPECT_EQ(Greys(copy)[3][3], 84);
}

TEST(RepairSpots, OverlappingSpotsRepairInOrderEachReadingTheLast) {
  TBitmap expected = WorkedExample();
  RepairSpot(expected, 3, 3, 3);
  RepairSpot(expected, 4, 2, 4);
  TBitmap raster = WorkedExample();
  const TSpot spots[] = {{3, 3, 3}, {4, 2, 4}};
  RepairSpots(raster, spots);
  EXPECT_EQ(Greys(raster), Greys(expected));

  TBitmap swapped = WorkedExample();
  const TSpot reversed[] = {{4, 2, 4}, {3, 3, 3}};
  RepairSpots(swapped, reversed);
  // The two squares overlap, so the later spot reads pixels the earlier one rewrote, and reversing
  // them gives another result.
  EXPECT_NE(Greys(swapped), Greys(expected));  // the order matters

  TBitmap untouched = WorkedExample();
  RepairSpots(untouched, {});
  EXPECT_EQ(Greys(untouched), Input());
}

}  // namespace
}  // namespace glintmend
