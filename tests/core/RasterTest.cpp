#include <gtest/gtest.h>

#include <cstring>

#include "core/Errors.h"
#include "core/Raster.h"

namespace glintmend {
namespace {

TEST(Raster, ReadsOutsideGiveInvalidAndWritesOutsideAreDropped) {
  TBitmap empty;
  EXPECT_EQ(empty.GetPixel(0, 0), clInvalid);
  empty.SetPixel(0, 0, RGB(1, 2, 3));  // no crash, nothing happens
  EXPECT_EQ(ColorToRGB(empty.GetPixel(0, 0)), 0);

  TBitmap r;
  r.SetSize(3, 2, 24);
  for (auto [x, y] : {std::pair{-1, 0}, {3, 0}, {0, -1}, {0, 2}, {-40000, 5}}) {
    r.SetPixel(x, y, RGB(255, 255, 255));
    EXPECT_EQ(r.GetPixel(x, y), clInvalid);
  }
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(r.GetPixel(x, y), 0);
}

TEST(Raster, DirectFormatsKeepExactColoursAndReadsSeeWrites) {
  for (int bpp : {24, 32}) {
    TBitmap r;
    r.SetSize(5, 3, bpp);
    r.SetPixel(4, 2, RGB(1, 2, 3));
    r.SetPixel(0, 0, clInvalid);  // converts to black
    EXPECT_EQ(r.GetPixel(4, 2), RGB(1, 2, 3)) << bpp;
    EXPECT_EQ(r.GetPixel(0, 0), 0) << bpp;
    // Pixel memory is BGR(A), rows top-down.
    EXPECT_EQ(r.ScanLine(2)[4 * bpp / 8 + 0], 3);
    EXPECT_EQ(r.ScanLine(2)[4 * bpp / 8 + 2], 1);
  }
}

TEST(Raster, SixteenBitWidensAndNarrowsByItsMasks) {
  TBitmap r;
  r.SetSize(2, 1, 16);  // default 5-5-5
  r.SetPixel(0, 0, RGB(255, 0, 255));
  EXPECT_EQ(r.GetPixel(0, 0), RGB(255, 0, 255));
  r.SetBitFields({0xF800, 0x07E0, 0x001F});
  r.SetPixel(1, 0, RGB(0, 255, 0));
  EXPECT_EQ(r.ScanLine(0)[2] | r.ScanLine(0)[3] << 8, 0x07E0);
  EXPECT_EQ(r.GetPixel(1, 0), RGB(0, 255, 0));
}

TEST(Raster, PaletteFormatsStoreTheNearestPaletteColour) {
  for (int bpp : {1, 4, 8}) {
    TBitmap r;
    r.SetPalette({RGB(0, 0, 0), RGB(200, 200, 200)});
    r.SetSize(9, 2, bpp);
    r.SetPixel(8, 1, RGB(150, 160, 170));
    r.SetPixel(7, 1, RGB(20, 0, 0));
    EXPECT_EQ(r.GetPixel(8, 1), RGB(200, 200, 200)) << bpp;
    EXPECT_EQ(r.GetPixel(7, 1), RGB(0, 0, 0)) << bpp;
    EXPECT_EQ(r.GetPixel(6, 1), RGB(0, 0, 0)) << bpp;
  }
  // Leftmost pixel in the high-order bits.
  TBitmap one;
  one.SetPalette({0, RGB(255, 255, 255)});
  one.SetSize(8, 1, 1);
  one.SetPixel(0, 0, RGB(255, 255, 255));
  EXPECT_EQ(one.ScanLine(0)[0], 0x80);
}

TEST(Raster, CopiesAreIndependentBothWays) {
  TBitmap a;
  a.SetSize(4, 4, 24);
  a.SetPixel(1, 1, RGB(10, 20, 30));
  TBitmap b = a;
  b.SetPixel(1, 1, RGB(99, 99, 99));
  EXPECT_EQ(a.GetPixel(1, 1), RGB(10, 20, 30));
  a.SetPixel(2, 2, RGB(5, 5, 5));
  EXPECT_EQ(b.GetPixel(2, 2), 0);
  // A copy of a copy whose rows were unshared keeps its own rows too.
  TBitmap c = b;
  b.SetPixel(1, 1, RGB(1, 1, 1));
  EXPECT_EQ(c.GetPixel(1, 1), RGB(99, 99, 99));
  // Clearing or reshaping the source leaves the copy.
  a.Clear();
  EXPECT_EQ(c.GetPixel(2, 2), 0);
  EXPECT_EQ(b.Width(), 4);
}

// A raster refilled by copies and written in a few rows each time (a
// magnifier's work raster) reuses its row buffers: no copy may see another's
// writes through them, whatever the sizes.
TEST(Raster, RefilledCopiesStayIndependentOfEachOther) {
  auto ramp = [](int width, int height, int shift) {
    TBitmap r;
    r.SetSize(width, height, 24);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) r.SetPixel(x, y, RGB(std::uint8_t(x + shift), std::uint8_t(y), 1));
    return r;
  };
  const TBitmap wide = ramp(9, 4, 0), narrow = ramp(3, 4, 100);
  TBitmap edited = ramp(9, 4, 50);
  edited.SetPixel(0, 3, RGB(7, 7, 7));  // a raster with a row of its own
  const TBitmap sources[] = {wide, narrow, wide, edited, wide, narrow};

  TBitmap work, kept;
  for (const TBitmap& source : sources) {
    work = source;
    for (int y = 0; y < 3; ++y) work.SetPixel(1, y, RGB(200, 200, 200));
    kept = work;
    work.SetPixel(2, 0, RGB(9, 9, 9));
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < source.Width(); ++x) {
        const TColor expected = (x == 1 && y < 3) ? RGB(200, 200, 200) : source.GetPixel(x, y);
        ASSERT_EQ(kept.GetPixel(x, y), expected) << source.Width() << ": " << x << "," << y;
        ASSERT_EQ(work.GetPixel(x, y), x == 2 && y == 0 ? RGB(9, 9, 9) : expected);
      }
  }
  EXPECT_EQ(wide.GetPixel(1, 0), RGB(1, 0, 1));
  EXPECT_EQ(narrow.GetPixel(1, 0), RGB(101, 0, 1));
  EXPECT_EQ(edited.GetPixel(0, 3), RGB(7, 7, 7));
  EXPECT_EQ(edited.GetPixel(1, 0), RGB(51, 0, 1));
}

TEST(Raster, ImpossibleSizesFailWithTheSystemError) {
  TBitmap r;
  EXPECT_THROW(r.SetSize(3000000, 2000000, 24), EOSError);
  EXPECT_THROW(r.SetSize(-1, 5, 24), EOSError);
  EXPECT_TRUE(r.Empty());
  try {
    r.SetSize(100000, 100000, 32);
    FAIL();
  } catch (const EOSError& e) {
    EXPECT_EQ(e.Code(), 12);
    EXPECT_STREQ(e.what(), "システムエラー。コード：12.\r\nCannot allocate memory");
  }
}

TEST(Raster, ReusedMemoryStillHasZeroRowPadding) {
  {
    TBitmap big;
    big.SetSize(1001, 500, 24);
    for (int y = 0; y < 500; ++y) std::memset(big.MutableScanLine(y), 0xAB, big.Stride());
  }
  TBitmap again;
  again.SetSize(1001, 500, 24, TBitmap::TInit::Uninitialized);
  for (int y = 0; y < 500; ++y) EXPECT_EQ(again.ScanLine(y)[again.Stride() - 1], 0);
  TBitmap zeroed;
  zeroed.SetSize(1001, 500, 24);
  EXPECT_EQ(zeroed.GetPixel(500, 250), 0);
}

}  // namespace
}  // namespace glintmend

namespace glintmend {
namespace {

// Many written rows switch to one private copy of the whole array; a
// refilled raster reuses its spare rows. Neither may leak into the source.
TEST(Raster, HeavyAndRepeatedWritesToACopyNeverReachTheSource) {
  TBitmap source;
  source.SetSize(37, 200, 24);
  for (int y = 0; y < 200; ++y) source.SetPixel(y % 37, y, RGB(1, 2, 3));
  TBitmap work;
  for (int round = 0; round < 3; ++round) {
    work = source;
    const int rows = round == 1 ? 200 : 20;
    for (int y = 0; y < rows; ++y) work.SetPixel(5, y, RGB(200, 0, 0));
    TBitmap second = work;  // a copy of a partly private raster
    second.SetPixel(6, 0, RGB(0, 200, 0));
    EXPECT_EQ(work.GetPixel(6, 0), source.GetPixel(6, 0)) << round;
    EXPECT_EQ(second.GetPixel(5, rows - 1), RGB(200, 0, 0)) << round;
    EXPECT_EQ(work.GetPixel(5, rows - 1), RGB(200, 0, 0)) << round;
    for (int y = 0; y < 200; ++y) {
      ASSERT_EQ(source.GetPixel(5, y), y % 37 == 5 ? RGB(1, 2, 3) : 0) << round << " " << y;
      ASSERT_EQ(source.GetPixel(y % 37, y), RGB(1, 2, 3));
    }
  }
}

}  // namespace
}  // namespace glintmend
