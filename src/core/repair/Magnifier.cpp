#include "core/repair/Magnifier.h"

#include <algorithm>
#include <vector>

#include "core/repair/SpotRepair.h"

namespace glintmend {

namespace {

// The source offset (0 to 19) that view pixel d (0 to 49) replicates.
constexpr int SourceOffset(int d) noexcept { return d * kMagnifierSourceSide / kMagnifierSide; }

// The raster pixels the view shows around (X, Y).
TPixelRect ViewArea(int X, int Y) noexcept {
  const int left = X - kMagnifierSourceSide / 2, top = Y - kMagnifierSourceSide / 2;
  return {left, top, left + kMagnifierSourceSide, top + kMagnifierSourceSide};
}

// What the repair of a spot writes (its square) and reads (one pixel
// beyond it).
TPixelRect Written(const TSpot& s) noexcept {
  const int half = std::max(s.W / 2, 0);
  return {s.X - half, s.Y - half, s.X + half + 1, s.Y + half + 1};
}
TPixelRect Read(const TSpot& s) noexcept {
  const TPixelRect w = Written(s);
  return {w.Left - 1, w.Top - 1, w.Right + 1, w.Bottom + 1};
}

bool Overlap(TPixelRect a, TPixelRect b) noexcept {
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

TPixelRect Union(TPixelRect a, TPixelRect b) noexcept {
  return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
          std::max(a.Bottom, b.Bottom)};
}

// Where a part's pixel (0, 0) lies in the picture.
struct TOrigin {
  int left = 0, top = 0;
};

// Copies `area` of the picture's raster (clipped to it) into `part`. No
// picture empties it.
TOrigin CopyPart(TGraphic* picture, TPixelRect area, TBitmap& part) {
  if (!picture) {
    part.Clear();
    return {};
  }
  part.CopyArea(picture->Raster(), area);
  return {std::max(area.Left, 0), std::max(area.Top, 0)};
}

}  // namespace

void DrawMagnifiedSquare(const TBitmap& raster, int X, int Y, TPixelView view) {
  const int rows = std::min(kMagnifierSide, view.height);
  const int columns = std::min(kMagnifierSide, view.width);
  for (int dy = 0; dy < rows; ++dy) {
    const int sy = Y - kMagnifierSourceSide / 2 + SourceOffset(dy);
    if (sy < 0 || sy >= raster.Height()) continue;
    std::uint32_t* line = view.pixels + std::size_t(dy) * view.stride;
    for (int dx = 0; dx < columns; ++dx) {
      const TColor c = raster.GetPixel(X - kMagnifierSourceSide / 2 + SourceOffset(dx), sy);
      if (c != clInvalid) line[dx] = ViewPixel(c);
    }
  }
}

void DrawSpotFrame(int W, TColor color, TPixelView view) {
  const int first = 25 - W, last = 24 + W;
  if (last < first) return;
  const std::uint32_t pixel = ViewPixel(color);
  auto plot = [&](int x, int y) {
    if (x >= 0 && y >= 0 && x < view.width && y < view.height)
      view.pixels[std::size_t(y) * view.stride + std::size_t(x)] = pixel;
  };
  for (int i = first; i <= last; ++i) {
    plot(i, first);
    plot(i, last);
    plot(first, i);
    plot(last, i);
  }
}

void PaintMagnifierBefore(TGraphic* picture, TBitmap& preview, std::int16_t X, std::int16_t Y,
                          std::int16_t W, TPixelView view) {
  const TOrigin origin = CopyPart(picture, ViewArea(X, Y), preview);
  DrawMagnifiedSquare(preview, X - origin.left, Y - origin.top, view);
  DrawSpotFrame(W, clGray, view);
}

void PaintMagnifierAfter(TGraphic* picture, TBitmap& work, std::int16_t X, std::int16_t Y,
                         std::int16_t W, TPixelView view) {
  // The repair writes the square of half-side W / 2 and reads one pixel
  // beyond it; a read outside the raster gives clInvalid in the part too.
  const int reach = std::max(W / 2, 0) + 1;
  const TPixelRect repaired{X - reach, Y - reach, X + reach + 1, Y + reach + 1};
  const TOrigin origin = CopyPart(picture, Union(ViewArea(X, Y), repaired), work);
  RepairSpot(work, std::int16_t(X - origin.left), std::int16_t(Y - origin.top), W);
  DrawMagnifiedSquare(work, X - origin.left, Y - origin.top, view);
}

void PaintMagnifierAfterSpots(TGraphic* picture, TBitmap& work, std::int16_t X, std::int16_t Y,
                              std::span<const TSpot> spots, TPixelView view) {
  // From the last spot back: one counts when it writes into what the view
  // or a later counted spot reads; then what it reads counts too.
  TPixelRect area = ViewArea(X, Y);
  std::vector<bool> counted(spots.size());
  for (std::size_t i = spots.size(); i-- > 0;)
    if (Overlap(Written(spots[i]), area)) {
      counted[i] = true;
      area = Union(area, Read(spots[i]));
    }
  const TOrigin origin = CopyPart(picture, area, work);
  for (std::size_t i = 0; i < spots.size(); ++i)
    if (counted[i])
      RepairSpot(work, std::int16_t(spots[i].X - origin.left), std::int16_t(spots[i].Y - origin.top), spots[i].W);
  DrawMagnifiedSquare(work, X - origin.left, Y - origin.top, view);
}

}  // namespace glintmend
