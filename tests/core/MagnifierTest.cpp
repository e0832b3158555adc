/*
 * Checks the magnifier painters against pixels worked out by hand. PaintMagnifierBefore draws a
 * grey frame whose place depends only on W. DrawMagnifiedSquare enlarges the 20 x 20 source square
 * around the point by 2.5 into the left 50 columns of its box. PaintMagnifierAfter and
 * PaintMagnifierAfterSpots show that square as the spot repair leaves it. Canvas gives each
 * painter a row-major buffer filled with kBackground, so any pixel a painter did not write can be
 * seen. MemoryPicture wraps an in-memory bitmap, while IconPicture throws when its raster is asked
 * for.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/base/Errors.h"
#include "core/repair/Magnifier.h"
#include "core/repair/SpotRepair.h"
#include "support/WorkedExample.h"

namespace glintmend {
namespace {

// The canvas fill; a pixel that still holds this value after painting was not written by the
// painter under test.
constexpr std::uint32_t kBackground = 0x00ABCDEF;  // transparent, never drawn
// The frame colour the tests look for; IsGrey compares against it exactly.
constexpr std::uint32_t kGrey = 0xFF808080;

// A 61 x 49 canvas like the before-magnifier's box (65 x 49 for the after one).
struct Canvas {
  int width, height;
  std::vector<std::uint32_t> pixels;
  // Every pixel starts as kBackground, and the pixel count is multiplied in size_t rather than
  // int.
  explicit Canvas(int w = 61, int h = 49)
      : width(w), height(h), pixels(std::size_t(w) * std::size_t(h), kBackground) {}
  // The stride equals the width, so rows lie back to back and At can index y * width + x.
  TPixelView View() { return {pixels.data(), width, height, std::size_t(width)}; }
  std::uint32_t At(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

// A raster picture without a file behind it.
class MemoryPicture final : public TGraphic {
 public:
  explicit MemoryPicture(TBitmap b) : bitmap(std::move(b)) {}
  const char* ClassName() const noexcept override { return "TBitmap"; }
  int Width() const override { return bitmap.Width(); }
  int Height() const override { return bitmap.Height(); }
  void LoadFromFile(const std::string&) override {}
  const TBitmap& Raster() override { return bitmap; }
  std::unique_ptr<TGraphic> Clone() const override {
    return std::make_unique<MemoryPicture>(bitmap);
  }
  TBitmap bitmap;
};

class IconPicture final : public TGraphic {
 public:
  const char* ClassName() const noexcept override { return "TIcon"; }
  int Width() const override { return 32; }
  int Height() const override { return 32; }
  void LoadFromFile(const std::string&) override {}
  const TBitmap& Raster() override { throw EConvertError("TIcon", "TBitmap"); }
  std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<IconPicture>(); }
};

// Every pixel a colour of its own: red = x, green = y.
TBitmap Gradient(int width, int height) {
  TBitmap r;
  // At 24 bits each pixel reads back with red x, green y and blue 7; x and y are cut to 8 bits, so
  // sizes up to 256 keep every colour distinct.
  r.SetSize(width, height, 24);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) r.SetPixel(x, y, RGB(std::uint8_t(x), std::uint8_t(y), 7));
  return r;
}

bool IsGrey(const Canvas& c, int x, int y) { return c.At(x, y) == kGrey; }

// The frame spans 2W pixels, from 25 - W to 24 + W on both axes, whatever the point. W = 10 gives
// 15 to 34 and W = 3 gives 22 to 27. With no picture only the frame's one-pixel outline is drawn.
TEST(Magnifier, FrameOutlinesTwoWAroundTheCentre) {
  struct Case { int w, first, last; };
  for (const Case& c : {Case{10, 15, 34}, Case{3, 22, 27}, Case{24, 1, 48}}) {
    TBitmap scratch;
    Canvas canvas;
    PaintMagnifierBefore(nullptr, scratch, 50, 50, std::int16_t(c.w), canvas.View());
    for (int y = 0; y < canvas.height; ++y)
      for (int x = 0; x < canvas.width; ++x) {
        const bool inside = x >= c.first && x <= c.last && y >= c.first && y <= c.last;
        const bool edge = x == c.first || x == c.last || y == c.first || y == c.last;
        EXPECT_EQ(IsGrey(canvas, x, y), inside && edge) << "W=" << c.w << " at " << x << "," << y;
        if (!(inside && edge)) {
          EXPECT_EQ(canvas.At(x, y), kBackground);
        }
      }
  }
}

// In the 61 x 49 box the bottom edge at 24 + W leaves first, since W = 25 puts it at row 49. For W
// = 26 to 36 the top and left edges are negative and only the right column, 50 to 60, remains. W =
// 37 puts it at column 61, past the box.
TEST(Magnifier, FrameIsClippedByTheBox) {
  // Which of the frame's four edges show at all on the 61 x 49 box.
  struct Case { int w; bool top, bottom, left, right; };
  std::vector<Case> cases = {{24, true, true, true, true}, {25, true, false, true, true}};
  for (int w = 26; w <= 36; ++w) cases.push_back({w, false, false, false, true});
  for (int w : {37, 60, 99}) cases.push_back({w, false, false, false, false});
  for (const Case& c : cases) {
    TBitmap scratch;
    Canvas canvas;
    PaintMagnifierBefore(nullptr, scratch, 50, 50, std::int16_t(c.w), canvas.View());
    const int first = 25 - c.w, last = 24 + c.w;
    auto rowShows = [&](int y) {
      if (y < 0 || y >= canvas.height) return false;
      for (int x = 0; x < canvas.width; ++x)
        if (IsGrey(canvas, x, y)) return true;
      return false;
    };
    auto columnShows = [&](int x) {
      if (x < 0 || x >= canvas.width) return false;
      for (int y = 0; y < canvas.height; ++y)
        if (IsGrey(canvas, x, y)) return true;
      return false;
    };
    EXPECT_EQ(rowShows(first), c.top) << "W=" << c.w;
    EXPECT_EQ(rowShows(last), c.bottom) << "W=" << c.w;
    EXPECT_EQ(columnShows(first), c.left) << "W=" << c.w;
    EXPECT_EQ(columnShows(last), c.right) << "W=" << c.w;
    if (c.right && !c.top) {
      // The visible right edge runs the whole height of the box.
      for (int y = 0; y < canvas.height; ++y) EXPECT_TRUE(IsGrey(canvas, last, y)) << c.w << "," << y;
    }
  }
}

// View column dx shows source column x - 10 + dx * 2 / 5, so 50 view columns cover 20 source
// columns and columns 50 to 64 stay kBackground. Rows map the same way over all 49 rows. View
// pixels whose source lies outside the raster are left unwritten.
TEST(Magnifier, SquareIsEnlargedByPixelReplicationWithinTheRaster) {
  struct Case { const char* name; int x, y; int firstShownColumn, firstShownRow; };
  // For Y = 3 the first source row is -7, and dy * 2 / 5 first reaches 7 at dy = 18 (36 / 5), so
  // rows 0 to 17 stay kBackground.
  const Case cases[] = {
      {"inside", 50, 50, 0, 0},
      // X = 1: source columns -9 to -1 lie outside; column 0 begins at
      // view column 23 (floor(23 * 20 / 50) = 9).
      {"left edge X=1", 1, 30, 23, 0},
      {"top edge Y=3", 30, 3, 0, 18},
  };
  const TBitmap raster = Gradient(100, 80);
  for (const Case& c : cases) {
    Canvas canvas(65, 49);
    DrawMagnifiedSquare(raster, c.x, c.y, canvas.View());
    for (int dy = 0; dy < canvas.height; ++dy)
      for (int dx = 0; dx < canvas.width; ++dx) {
        std::uint32_t expected = kBackground;
        if (dx < 50 && dx >= c.firstShownColumn && dy >= c.firstShownRow) {
          const int sx = c.x - 10 + dx * 2 / 5, sy = c.y - 10 + dy * 2 / 5;
          // The view pixel has 0xFF in its top byte, red in bits 16 to 23, green in bits 8 to 15
          // and blue at the bottom, so Gradient's x and y can be read back directly.
          expected = 0xFF000000u | std::uint32_t(sx) << 16 | std::uint32_t(sy) << 8 | 7;
        }
        ASSERT_EQ(canvas.At(dx, dy), expected) << c.name << " at " << dx << "," << dy;
      }
  }
  // Replication, no smoothing: three, two, three, two view columns per source column.
  Canvas canvas;
  DrawMagnifiedSquare(raster, 50, 50, canvas.View());
  std::vector<int> runs;
  // Counts equal neighbours in row 0. Here dx * 2 / 5 is 0 for dx 0 to 2, 1 for 3 and 4, and 2 for
  // 5 to 7, so plain copies give runs of 3 and 2, while blending would change the colour at every
  // column.
  for (int dx = 0; dx < 50; ++dx) {
    if (dx == 0 || canvas.At(dx, 0) != canvas.At(dx - 1, 0)) runs.push_back(0);
    ++runs.back();
  }
  EXPECT_EQ(runs, std::vector<int>({3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2}));
}

// The worked example of the spot repair: a 7 x 7 grey ramp with a bright
// 3 x 3 spot, repaired at (3, 3) with W = 3.
TEST(Magnifier, AfterViewShowsTheRepairedSquareAndLeavesThePictureAlone) {
  // The before view copies the picture's raster into preview and the after view repairs into work;
  // neither may alter picture.bitmap.
  MemoryPicture picture(testing::WorkedExample());
  TBitmap preview, work;
  Canvas before, after(65, 49);
  PaintMagnifierBefore(&picture, preview, 3, 3, 3, before.View());
  PaintMagnifierAfter(&picture, work, 3, 3, 3, after.View());

  for (int dy = 0; dy < 49; ++dy)
    for (int dx = 0; dx < 65; ++dx) {
      // With the point at (3, 3), source column -7 + dx * 2 / 5 lies within 0 to 6 only for dx 18
      // to 34, and rows work the same way; everything else must stay kBackground.
      const int sx = 3 - 10 + dx * 2 / 5, sy = 3 - 10 + dy * 2 / 5;
      if (dx >= 50 || sx < 0 || sx > 6 || sy < 0 || sy > 6) {
        ASSERT_EQ(after.At(dx, dy), kBackground) << dx << "," << dy;
        continue;
      }
      const bool spot = sx >= 2 && sx <= 4 && sy >= 2 && sy <= 4;
      // Outside the 3 x 3 spot the ramp is 40 + 10x + 5y, for example 40 at (0, 0) and 130 at (6,
      // 6). Inside it the original is 255, and the repaired values come from kRepairedSpot,
      // indexed from the spot's corner (2, 2).
      const int plain = spot ? 255 : 40 + 10 * sx + 5 * sy;
      const int v = spot ? testing::kRepairedSpot[sy - 2][sx - 2] : plain;
      ASSERT_EQ(after.At(dx, dy), ViewPixel(RGB(v, v, v))) << dx << "," << dy;
      // The before view shows the unrepaired picture wherever the frame is not drawn over it.
      if (!IsGrey(before, dx, dy)) {
        ASSERT_EQ(before.At(dx, dy), ViewPixel(RGB(plain, plain, plain)));
      }
    }
  EXPECT_TRUE(IsGrey(before, 22, 22));  // the frame at W = 3
  // Only work holds the repair; the picture and preview keep white at the spot's centre.
  EXPECT_EQ(picture.bitmap.GetPixel(3, 3), RGB(255, 255, 255));
  EXPECT_EQ(preview.GetPixel(3, 3), RGB(255, 255, 255));
  EXPECT_EQ(work.GetPixel(3, 3), RGB(84, 84, 84));
}

// The after-magnifier repairs only the part of the picture around the spot;
// what it shows must be what the repair of the whole raster shows, in every
// format (each write rounds to what the format holds, and later reads see
// that) and wherever the spot lies, edges included.
TEST(Magnifier, AfterViewFromThePartEqualsTheWholeRasterRepaired) {
  // The palette formats get 2^bpp entries below, and the masked formats split their bits 5-6-5 at
  // 16 bits and 10-10-10 at 32 bits.
  struct Format { int bpp; bool bitFields; TChannelMasks masks; };
  const Format formats[] = {{1, false, {}}, {4, false, {}}, {8, false, {}}, {16, false, {}},
                            {16, true, {0xF800, 0x07E0, 0x001F}}, {24, false, {}}, {32, false, {}},
                            {32, true, {0x3FF00000, 0x000FFC00, 0x000003FF}}};
  struct Spot { int x, y, w; };
  // The spots cover the interior, tiny and huge W, corners and edges (row 59 is the last, column
  // 79 the last), and points beyond the 80 x 60 raster: x 85, y 75 and (200, 200).
  const Spot spots[] = {{40, 30, 10}, {40, 30, 3}, {40, 30, 99}, {1, 1, 10}, {0, 59, 7},
                        {79, 0, 24}, {78, 58, 4}, {85, 30, 10}, {40, 75, 30}, {200, 200, 10}};
  for (const Format& f : formats) {
    TBitmap raster;
    std::vector<TColor> palette;
    for (int i = 0; i < (f.bpp <= 8 ? 1 << f.bpp : 0); ++i)
      palette.push_back(RGB(std::uint8_t(i * 37), std::uint8_t(i * 11), std::uint8_t(255 - i * 3)));
    raster.SetPalette(palette);
    if (f.bitFields) raster.SetBitFields(f.masks);
    raster.SetSize(80, 60, f.bpp);
    // A fixed seed and multiply-add step give the same bytes on every run. The whole stride is
    // filled, so row padding and palette indices take arbitrary values too.
    std::uint32_t seed = 99;
    for (int y = 0; y < 60; ++y)
      for (std::size_t i = 0; i < raster.Stride(); ++i)
        raster.MutableScanLine(y)[i] = std::uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
    MemoryPicture picture(raster);
    for (const Spot& s : spots) {
      // Each spot starts from an unrepaired copy, so the results do not build on one another.
      TBitmap whole = raster;
      RepairSpot(whole, std::int16_t(s.x), std::int16_t(s.y), std::int16_t(s.w));
      Canvas expected(65, 49), shown(65, 49);
      DrawMagnifiedSquare(whole, s.x, s.y, expected.View());
      TBitmap work;
      PaintMagnifierAfter(&picture, work, std::int16_t(s.x), std::int16_t(s.y), std::int16_t(s.w), shown.View());
      ASSERT_EQ(shown.pixels, expected.pixels) << f.bpp << " bits, spot " << s.x << "," << s.y << " W=" << s.w;
      // The work bitmap may be at most the 20 viewed columns plus W / 2 + 1 on each side; W = 10
      // allows 32 of the raster's 80 columns.
      EXPECT_LE(work.Width(), 20 + 2 * (s.w / 2 + 1)) << "a part, not the whole picture";
    }
  }
}

// With a spot list the after-magnifier shows the square as RepairSpots
// leaves the whole raster, spots that overlap, chain or lie far away alike.
TEST(Magnifier, AfterViewOfASpotListEqualsTheWholeRasterRepaired) {
  TBitmap raster;
  raster.SetSize(120, 90, 24);
  std::uint32_t seed = 7;
  for (int y = 0; y < 90; ++y)
    for (std::size_t i = 0; i < raster.Stride(); ++i)
      raster.MutableScanLine(y)[i] = std::uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
  MemoryPicture picture(raster);
  // The reversed chain is compared with RepairSpots in that same reversed order, so any effect of
  // list order must match in both. The empty list is checked the same way.
  const std::vector<TSpot> lists[] = {
      {{40, 30, 10}},
      {{40, 30, 10}, {46, 30, 5}, {52, 31, 9}, {60, 33, 9}},  // a chain reaching into the view
      {{60, 33, 9}, {52, 31, 9}, {46, 30, 5}, {40, 30, 10}},  // the same the other way round
      {{100, 80, 3}, {40, 30, 99}, {1, 1, 5}},
      {},
  };
  for (const std::vector<TSpot>& spots : lists)
    for (const TSpot& at : {TSpot{40, 30, 3}, TSpot{30, 25, 3}, TSpot{110, 85, 3}}) {
      TBitmap whole = raster;
      RepairSpots(whole, spots);
      Canvas expected(65, 49), shown(65, 49);
      DrawMagnifiedSquare(whole, at.X, at.Y, expected.View());
      TBitmap work;
      PaintMagnifierAfterSpots(&picture, work, at.X, at.Y, spots, shown.View());
      EXPECT_EQ(shown.pixels, expected.pixels) << spots.size() << " spots, view at " << at.X << "," << at.Y;
    }
}

// With no picture both painters empty their bitmaps. The before view still draws the frame, whose
// corner at W = 10 is (15, 15), with nothing inside it, and the after view draws nothing.
TEST(Magnifier, NoPictureOrAPictureWithoutRaster) {
  TBitmap preview = Gradient(100, 100), work = Gradient(100, 100);
  Canvas before, after(65, 49);
  PaintMagnifierBefore(nullptr, preview, 50, 50, 10, before.View());
  PaintMagnifierAfter(nullptr, work, 50, 50, 10, after.View());
  EXPECT_TRUE(preview.Empty());
  EXPECT_TRUE(work.Empty());
  EXPECT_TRUE(IsGrey(before, 15, 15));
  EXPECT_EQ(before.At(16, 16), kBackground);  // the frame alone
  for (std::uint32_t p : after.pixels) ASSERT_EQ(p, kBackground);

  IconPicture icon;
  Canvas untouched;
  // When Raster throws, both painters pass on EConvertError before writing any pixel, the frame
  // included.
  EXPECT_THROW(PaintMagnifierBefore(&icon, preview, 50, 50, 10, untouched.View()), EConvertError);
  EXPECT_THROW(PaintMagnifierAfter(&icon, work, 50, 50, 10, untouched.View()), EConvertError);
  for (std::uint32_t p : untouched.pixels) ASSERT_EQ(p, kBackground);
}

}  // namespace
}  // namespace glintmend
