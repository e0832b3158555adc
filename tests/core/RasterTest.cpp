/*
 * Exercises the pixel raster: reads outside the bounds give clInvalid while writes there are
 * dropped, and 24/32-bit pixels keep exact colours in BGR(A) byte order. 16-bit pixels narrow and
 * widen by their channel masks, and 1/4/8-bit pixels store the nearest palette entry. Copies never
 * see each other's later writes, and impossible sizes throw EOSError. Refilled memory keeps zeroed
 * row padding, and CopyArea clips to the source while keeping its format, palette, masks and
 * header fields.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/Errors.h"
#include "core/pixels/Raster.h"

namespace glintmend {
namespace {

TEST(Raster, ReadsOutsideGiveInvalidAndWritesOutsideAreDropped) {
  TBitmap empty;
  EXPECT_EQ(empty.GetPixel(0, 0), clInvalid);
  empty.SetPixel(0, 0, RGB(1, 2, 3));  // no crash, nothing happens
  EXPECT_EQ(ColorToRGB(empty.GetPixel(0, 0)), 0);

  TBitmap r;
  r.SetSize(3, 2, 24);
  // One point past each edge of the 3 x 2 raster (x -1 and 3, y -1 and 2), plus one far outside.
  for (auto [x, y] : {std::pair{-1, 0}, {3, 0}, {0, -1}, {0, 2}, {-40000, 5}}) {
    r.SetPixel(x, y, RGB(255, 255, 255));
    EXPECT_EQ(r.GetPixel(x, y), clInvalid);
  }
  // Every inside pixel still reads 0, so no outside write landed inside the raster.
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
  // Under 5-5-5, a channel of 255 narrows to 31 and widens back to 255, so the colour survives the
  // round trip.
  r.SetSize(2, 1, 16);  // default 5-5-5
  r.SetPixel(0, 0, RGB(255, 0, 255));
  EXPECT_EQ(r.GetPixel(0, 0), RGB(255, 0, 255));
  r.SetBitFields({0xF800, 0x07E0, 0x001F});
  r.SetPixel(1, 0, RGB(0, 255, 0));
  // Under 5-6-5 masks, full green fills exactly the middle mask 0x07E0; pixel 1 is bytes 2 and 3,
  // read low byte first.
  EXPECT_EQ(r.ScanLine(0)[2] | r.ScanLine(0)[3] << 8, 0x07E0);
  EXPECT_EQ(r.GetPixel(1, 0), RGB(0, 255, 0));
}

TEST(Raster, PaletteFormatsStoreTheNearestPaletteColour) {
  for (int bpp : {1, 4, 8}) {
    TBitmap r;
    r.SetPalette({RGB(0, 0, 0), RGB(200, 200, 200)});
    // The width of 9 makes row 1 run past its first byte at 1 and 4 bits per pixel.
    r.SetSize(9, 2, bpp);
    r.SetPixel(8, 1, RGB(150, 160, 170));
    r.SetPixel(7, 1, RGB(20, 0, 0));
    // (150,160,170) is nearer the grey entry than black; (20,0,0) is nearer black; pixel 6 was
    // never written and reads entry 0.
    EXPECT_EQ(r.GetPixel(8, 1), RGB(200, 200, 200)) << bpp;
    EXPECT_EQ(r.GetPixel(7, 1), RGB(0, 0, 0)) << bpp;
    EXPECT_EQ(r.GetPixel(6, 1), RGB(0, 0, 0)) << bpp;
  }
  // Leftmost pixel in the high-order bits.
  TBitmap one;
  one.SetPalette({0, RGB(255, 255, 255)});
  one.SetSize(8, 1, 1);
  one.SetPixel(0, 0, RGB(255, 255, 255));
  // Index 1 at pixel 0 sets only the top bit, giving 0x80.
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

// A raster refilled by copies of other sizes keeps memory that fits: no
// copy may see another's writes through it.
TEST(Raster, RefilledCopiesStayIndependentOfEachOther) {
  // Red is x + shift, green is y and blue is 1, so pixel (1,0) reads (1,0,1) in wide, (101,0,1) in
  // narrow and (51,0,1) in edited.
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
  // The widths alternate between 9 and 3, so work is refilled from smaller and larger sources in
  // turn.
  const TBitmap sources[] = {wide, narrow, wide, edited, wide, narrow};

  TBitmap work, kept;
  for (const TBitmap& source : sources) {
    work = source;
    for (int y = 0; y < 3; ++y) work.SetPixel(1, y, RGB(200, 200, 200));
    kept = work;
    // This write comes after kept was copied, so kept must not show (9,9,9).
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
  // 3000000 x 2000000 pixels cannot be allocated, and a negative width fails too; neither call
  // leaves the raster holding anything.
  EXPECT_THROW(r.SetSize(3000000, 2000000, 24), EOSError);
  EXPECT_THROW(r.SetSize(-1, 5, 24), EOSError);
  EXPECT_TRUE(r.Empty());
  try {
    r.SetSize(100000, 100000, 32);
    FAIL();
  } catch (const EOSError& e) {
    EXPECT_EQ(e.Code(), 12);
    EXPECT_EQ(std::string(e.what()), "システムエラー。コード：12.\r\n" + SystemErrorText(ENOMEM));
  }
}

TEST(Raster, RefilledMemoryStillHasZeroRowPadding) {
  TBitmap r;
  r.SetSize(1001, 500, 24);
  // A width of 1001 at 24 bits gives 3003 bytes per row; the padding byte after them is filled
  // with 0xAB here too.
  for (int y = 0; y < 500; ++y) std::memset(r.MutableScanLine(y), 0xAB, r.Stride());
  r.SetSize(1001, 500, 24, TBitmap::TInit::Uninitialized);
  // Even without initialising the pixels, the refill must zero the last padding byte of each row
  // again.
  for (int y = 0; y < 500; ++y) EXPECT_EQ(r.ScanLine(y)[r.Stride() - 1], 0);
  r.SetSize(1000, 499, 24);
  EXPECT_EQ(r.GetPixel(500, 250), 0);
  // The raster is empty afterwards, so even (0,0) reads as outside.
  r.ResetKeepingMemory();
  EXPECT_TRUE(r.Empty());
  EXPECT_EQ(r.GetPixel(0, 0), clInvalid);
}

// Every format: the copied area holds the source's bytes and format, the
// area is clipped to the source, and a pixel at (x, y) of the copy is the
// source's at (left + x, top + y).
TEST(Raster, CopyAreaKeepsFormatAndBytes) {
  struct Case { int bpp; bool bitFields; };
  const Case cases[] = {{1, false}, {4, false}, {8, false}, {16, false}, {16, true}, {24, false}, {32, false}, {32, true}};
  for (const Case& c : cases) {
    TBitmap source;
    std::vector<TColor> palette;
    // Index formats get 2^bpp entries; the other formats carry 3 entries, which must still be
    // copied.
    for (int i = 0; i < (c.bpp <= 8 ? 1 << c.bpp : 3); ++i) palette.push_back(RGB(std::uint8_t(i * 17), 3, std::uint8_t(255 - i)));
    source.SetPalette(palette);
    if (c.bitFields) source.SetBitFields(c.bpp == 16 ? TChannelMasks{0x7C00, 0x03E0, 0x001F} : TChannelMasks{0x3FF00000, 0x000FFC00, 0x000003FF});
    source.XPelsPerMeter = 2835;
    source.HeaderKind = THeaderKind::Core;
    source.SetSize(23, 9, c.bpp);
    std::uint32_t seed = 7;
    for (int y = 0; y < 9; ++y)
      for (std::size_t i = 0; i < source.Stride(); ++i) source.MutableScanLine(y)[i] = std::uint8_t((seed = seed * 1103515245u + 12345u) >> 16);

    // The areas are: inside; clipped at the top-left to 6 x 3; clipped at the bottom-right to 3 x
    // 3; and wholly right of the 23-pixel width, giving an empty copy.
    for (const TPixelRect area : {TPixelRect{3, 2, 17, 7}, TPixelRect{-5, -4, 6, 3}, TPixelRect{20, 6, 40, 30}, TPixelRect{30, 0, 40, 5}}) {
      TBitmap copy;
      // The 8-bit contents are already there, so CopyArea must replace the size and the format
      // rather than keep them.
      copy.SetSize(50, 50, 8);  // refilled, whatever it held
      copy.CopyArea(source, area);
      const int left = std::max(area.Left, 0), top = std::max(area.Top, 0);
      const int width = std::max(0, std::min(area.Right, 23) - left), height = std::max(0, std::min(area.Bottom, 9) - top);
      const std::string what = std::to_string(c.bpp) + " bits at " + std::to_string(area.Left) + "," + std::to_string(area.Top);
      if (width == 0 || height == 0) {
        EXPECT_TRUE(copy.Empty()) << what;
        continue;
      }
      ASSERT_EQ(copy.Width(), width) << what;
      ASSERT_EQ(copy.Height(), height) << what;
      EXPECT_EQ(copy.BitsPerPixel(), c.bpp) << what;
      EXPECT_EQ(copy.Palette(), source.Palette()) << what;
      EXPECT_EQ(copy.HasBitFields(), c.bitFields) << what;
      EXPECT_EQ(copy.Masks(), source.Masks()) << what;
      EXPECT_EQ(copy.XPelsPerMeter, 2835);
      EXPECT_EQ(copy.HeaderKind, THeaderKind::Core);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          ASSERT_EQ(copy.GetPixel(x, y), source.GetPixel(left + x, top + y)) << what << ": " << x << "," << y;
          if (c.bpp >= 8) {
            const std::size_t bytes = std::size_t(c.bpp) / 8;
            ASSERT_EQ(0, std::memcmp(copy.ScanLine(y) + std::size_t(x) * bytes,
                                     source.ScanLine(top + y) + std::size_t(left + x) * bytes, bytes)) << what;
          } else {
            ASSERT_EQ(PaletteIndexAt(copy.ScanLine(y), std::size_t(x), c.bpp),
                      PaletteIndexAt(source.ScanLine(top + y), std::size_t(left + x), c.bpp)) << what;
          }
        }
    }
  }
}

}  // namespace
}  // namespace glintmend
