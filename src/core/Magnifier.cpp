/*
 * Paints the two magnifier views of a spot. The picture is copied into a caller-owned raster, and
 * a square of source pixels around (X, Y) is blown up into the view by pixel replication. The
 * before view then draws a gray frame sized by the spot width. The after view first runs
 * RepairSpot on its raster, so the repair lands on that raster rather than on the picture.
 */
#include "core/Magnifier.h"

#include <algorithm>

#include "core/SpotRepair.h"

namespace glintmend {

namespace {

// The source offset (0 to 19) that view pixel d (0 to 49) replicates.
constexpr int SourceOffset(int d) noexcept { return d * kMagnifierSourceSide / kMagnifierSide; }

// A null picture empties the raster, so the later draw finds no rows in range and leaves the
// view's pixels as they were.
void CopyPictureInto(TGraphic* picture, TBitmap& raster) {
  if (picture) {
    picture->AssignTo(raster);
  } else {
    raster.Clear();
  }
}

}  // namespace

void DrawMagnifiedSquare(const TBitmap& raster, int X, int Y, TPixelView view) {
  const int rows = std::min(kMagnifierSide, view.height);
  const int columns = std::min(kMagnifierSide, view.width);
  for (int dy = 0; dy < rows; ++dy) {
    // The square starts half a source side above and left of the point, so the point lands at the
    // view's centre; with a 20-pixel source side, dy = 0 reads row Y - 10.
    const int sy = Y - kMagnifierSourceSide / 2 + SourceOffset(dy);
    // Rows outside the raster are skipped whole, and columns outside come back as clInvalid and
    // are skipped below, so the view keeps its old pixels there.
    if (sy < 0 || sy >= raster.Height()) continue;
    std::uint32_t* line = view.pixels + std::size_t(dy) * view.stride;
    for (int dx = 0; dx < columns; ++dx) {
      const TColor c = raster.GetPixel(X - kMagnifierSourceSide / 2 + SourceOffset(dx), sy);
      if (c != clInvalid) line[dx] = ViewPixel(c);
    }
  }
}

void DrawSpotFrame(int W, TColor color, TPixelView view) {
  // The frame spans 2W pixels centred on the view's middle; W = 3 gives 22 to 27. A W of zero or
  // less draws nothing, and plot clips to the view.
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
  CopyPictureInto(picture, preview);
  DrawMagnifiedSquare(preview, X, Y, view);
  // The frame goes on after the pixels so it lies on top; the after view draws none.
  DrawSpotFrame(W, clGray, view);
}

void PaintMagnifierAfter(TGraphic* picture, TBitmap& work, std::int16_t X, std::int16_t Y,
                         std::int16_t W, TPixelView view) {
  CopyPictureInto(picture, work);
  RepairSpot(work, X, Y, W);
  DrawMagnifiedSquare(work, X, Y, view);
}

}  // namespace glintmend
