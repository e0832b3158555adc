#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/pixels/Color.h"
#include "core/graphic/Graphic.h"
#include "core/pixels/Raster.h"
#include "core/repair/SpotRepair.h"

namespace glintmend {

// The magnifiers show the 20 x 20 raster pixels around the spot, columns
// X - 10 to X + 9 and rows Y - 10 to Y + 9, enlarged 2.5 times to 50 x 50.
inline constexpr int kMagnifierSourceSide = 20;
inline constexpr int kMagnifierSide = 50;

// A 32-bit pixel buffer owned by the caller (a window image's bits, say):
// 0xAARRGGBB, `stride` pixels from one row to the next.
struct TPixelView {
  std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  std::size_t stride = 0;
};

// An opaque pixel of the view's format.
constexpr std::uint32_t ViewPixel(TColor rgb) noexcept {
  const TColor c = ColorToRGB(rgb);
  return 0xFF000000u | std::uint32_t(GetRValue(c)) << 16 | std::uint32_t(GetGValue(c)) << 8 |
         GetBValue(c);
}

// Draws the square around (X, Y) enlarged by pixel replication at (0, 0):
// view pixel d shows source pixel X - 10 + floor(d * 20 / 50) (rows alike).
// View pixels whose source lies outside the raster keep what they hold.
void DrawMagnifiedSquare(const TBitmap& raster, int X, int Y, TPixelView view);

// The one-pixel outline of the rectangle (25 - W, 25 - W)-(25 + W, 25 + W),
// right and bottom edges exclusive, clipped by the view.
void DrawSpotFrame(int W, TColor color, TPixelView view);

// One paint of the before-magnifier: the square copied straight from the
// picture's raster into `preview` (no picture, or a square outside the
// raster, gives an empty raster), drawn, then the grey frame. A picture
// that has no raster fails with EConvertError before drawing.
// Rasters here keep the picture's coordinates less the origin of the part
// they hold: `preview` pixel (x, y) is picture pixel (x + left, y + top)
// for the part's left and top edges.
void PaintMagnifierBefore(TGraphic* picture, TBitmap& preview, std::int16_t X, std::int16_t Y,
                          std::int16_t W, TPixelView view);

// One paint of the after-magnifier: the part of the picture that the view
// and the repair of the spot touch (its square and the ring of pixels
// around it that the repair reads), copied into `work` in the picture's own
// format so that each write rounds as it would on the whole raster; the spot
// repaired there and the square drawn; no frame.
void PaintMagnifierAfter(TGraphic* picture, TBitmap& work, std::int16_t X, std::int16_t Y,
                         std::int16_t W, TPixelView view);

// The after-magnifier of a spot list, which a conversion repairs instead of
// the spot at X, Y, W: the square around (X, Y) as RepairSpots leaves it,
// from the listed spots that reach it, directly or through the pixels of
// another that does, repaired in list order.
void PaintMagnifierAfterSpots(TGraphic* picture, TBitmap& work, std::int16_t X, std::int16_t Y,
                              std::span<const TSpot> spots, TPixelView view);

}  // namespace glintmend
